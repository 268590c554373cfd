#include "application/flashcard_controller.h"

#include "base/async.h"
#include "base/errors.h"
#include "base/text.h"
#include "data/flashcard_codec.h"
#include "domain/card_scheduler.h"
#include "domain/flashcard_cloze.h"
#include "domain/flashcard_topic_tree.h"
#include "domain/note_search.h"

#include <QCoroFuture>
#include <QHash>
#include <QPromise>

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

const QString FlashcardController::kFutureLoadError =
    u"Os flashcards foram salvos por uma versão mais nova do app."_s;
const QString FlashcardController::kGeneralLoadError =
    u"O arquivo de flashcards não pôde ser lido. Ele foi preservado."_s;
const QString FlashcardController::kSaveError = u"Não foi possível salvar os flashcards."_s;

namespace {

// From this many UTF-16 units the backup's flashcard section is cut out in a worker.
constexpr qsizetype kSectionWorkerText = 32'768;

NoteDocumentRef sideOr(NoteDocumentRef document)
{
    return document ? std::move(document) : emptyCardSide();
}

// The records, in their order, of the images that at least one of the documents shows.
QList<NoteImageRef> usedImages(const QList<NoteImageRef> &images,
                               std::initializer_list<const NoteDocument *> documents)
{
    QSet<QString> ids;
    for (const NoteDocument *document : documents) {
        for (const QString &id : document->imageIds())
            ids.insert(id);
    }
    QList<NoteImageRef> used;
    for (const NoteImageRef &record : images) {
        if (record && ids.contains(record->id))
            used.append(record);
    }
    return used;
}

// The card as the card file reader would take it back. An edit that fails this would make the
// whole library unreadable at the next start.
bool readsBack(const Flashcard &card)
{
    try {
        (void)Flashcard::fromJson(card.toJson());
        return true;
    } catch (...) {
        return false;
    }
}

bool allReadBack(const QList<FlashcardRef> &cards)
{
    return std::all_of(cards.cbegin(), cards.cend(), [](const FlashcardRef &c) { return readsBack(*c); });
}

// Masks at least 0.01 a side (a NaN fails), the first of each number, by number.
QList<CardMask> orderedMasks(const QList<CardMask> &masks)
{
    QList<CardMask> kept;
    QSet<int> numbers;
    for (const CardMask &mask : masks) {
        if (mask.width >= 0.01 && mask.height >= 0.01 && !numbers.contains(mask.n)) {
            kept.append(mask);
            numbers.insert(mask.n);
        }
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const CardMask &a, const CardMask &b) { return a.n < b.n; });
    return kept;
}

std::optional<QString> flashcardSection(const QString &text)
{
    Json backup;
    try {
        backup = parseJson(text);
    } catch (const FormatError &) {
        throw FormatError(u"Backup inválido."_s);
    }
    if (!backup.is_object())
        throw FormatError(u"Backup inválido."_s);
    const auto it = backup.find("flashcards");
    if (it == backup.end() || it->is_null())
        return std::nullopt;
    return toJsonText(*it);
}

QCoro::Task<> runWrite(std::shared_ptr<FlashcardStore> store, QFuture<void> previous,
                       FlashcardLibraryRef library, std::function<void(bool)> finished,
                       std::shared_ptr<QPromise<void>> done)
{
    if (previous.isValid() && !previous.isFinished())
        co_await previous;
    bool ok = true;
    try {
        co_await store->save(std::move(library));
    } catch (...) {
        ok = false;
    }
    finished(ok);
    done->finish();
}

// Local midnight at the start of `day`'s calendar date.
DateTime midnightOf(const DateTime &day)
{
    const DateTime::Fields f = day.fields();
    return DateTime::local(f.year, f.month, f.day);
}

} // namespace

QString foldFlashcardName(QStringView name)
{
    return text::collapseWhiteSpace(normalizeNoteSearch(name));
}

QString cardFrontKey(const NoteDocument &front)
{
    QStringList ids = front.imageIds();
    std::sort(ids.begin(), ids.end());
    return foldFlashcardName(text::trim(front.plainText())) + u'|' + ids.join(u',');
}

FlashcardController::FlashcardController(std::shared_ptr<FlashcardStore> store, Clock &clock,
                                         std::function<DateTime()> now, QObject *parent)
    : ChangeNotifier(parent)
    , _store(std::move(store))
    , _clock(clock)
    , _now(std::move(now))
    , _library(makeRef<FlashcardLibrary>())
    , _lastWrite(QtFuture::makeReadyFuture())
{
}

FlashcardController::~FlashcardController() = default;

DateTime FlashcardController::now() const
{
    return _now ? _now() : _clock.now();
}

QCoro::Task<> FlashcardController::load()
{
    const std::weak_ptr<bool> alive = _alive;
    const std::shared_ptr<FlashcardStore> store = _store;
    FlashcardLibraryRef loaded;
    std::optional<QString> error;
    try {
        loaded = co_await store->load();
    } catch (const FutureFlashcardsException &) {
        error = kFutureLoadError;
    } catch (...) {
        error = kGeneralLoadError;
    }
    if (alive.expired() || _disposed)
        co_return;
    if (loaded)
        _library = std::move(loaded);
    else
        _loadError = error ? *error : kGeneralLoadError;
    changed(false);
}

QCoro::Task<> FlashcardController::flush()
{
    QFuture<void> done = startFlush();
    co_await done;
}

QFuture<void> FlashcardController::startFlush()
{
    _saveTimer.cancel();
    if (_dirty && !_loadError) {
        _dirty = false;
        const QFuture<void> previous = _pendingWrites > 0 ? _lastWrite : QFuture<void>();
        ++_pendingWrites;
        auto done = std::make_shared<QPromise<void>>();
        done->start();
        _lastWrite = done->future();
        std::function<void(bool)> finished = [this, alive = std::weak_ptr<bool>(_alive)](bool ok) {
            if (!alive.expired())
                writeFinished(ok);
        };
        runWrite(_store, previous, _library, std::move(finished), std::move(done));
    }
    return _pendingWrites > 0 ? _lastWrite : QtFuture::makeReadyFuture();
}

void FlashcardController::writeFinished(bool ok)
{
    if (ok) {
        if (_saveError) {
            _saveError.reset();
            if (!_disposed)
                notifyListeners();
        }
    } else {
        _dirty = true;
        _saveError = kSaveError;
        if (!_disposed)
            notifyListeners();
    }
    --_pendingWrites;
}

void FlashcardController::dispose()
{
    _saveTimer.cancel();
    _disposed = true;
}

void FlashcardController::changed(bool save)
{
    _overview.reset();
    _overviewAt.reset();
    if (save && !_loadError)
        scheduleSave();
    if (!_disposed)
        notifyListeners();
}

void FlashcardController::scheduleSave()
{
    if (_disposed)
        return;
    _dirty = true;
    _saveTimer = _clock.singleShot(kSaveDelayMs, [this] { startFlush(); });
}

void FlashcardController::commit(FlashcardLibraryRef library)
{
    _library = std::move(library);
    changed();
}

QString FlashcardController::makeId(const QString &prefix)
{
    return prefix + u'-' + QString::number(now().us(), 36) + u'-' + QString::number(_nextId++, 36);
}

bool FlashcardController::isPlace(const QString &disciplineId,
                                  const std::optional<QString> &topicId) const
{
    if (disciplineId.isEmpty())
        return false;
    if (!topicId)
        return true;
    return std::any_of(_library->topics.cbegin(), _library->topics.cend(), [&](const FlashcardTopicRef &t) {
        return t->id == *topicId && t->disciplineId == disciplineId;
    });
}

FlashcardLibraryRef FlashcardController::withCards(QList<FlashcardRef> cards)
{
    FlashcardLibrary library = *_library;
    library.cards = std::move(cards);
    return makeRef<FlashcardLibrary>(std::move(library));
}

// --- today and the sidebar

CardOverview FlashcardController::overview()
{
    const DateTime t = now();
    if (_overview && _overviewAt && _overviewAt->minute() == t.minute()
        && (t - *_overviewAt).abs() < Duration::fromSeconds(60))
        return *_overview;
    _overview = CardOverview(*_library, t);
    _overviewAt = t;
    return *_overview;
}

void FlashcardController::requestReview(const CardScope &scope)
{
    _reviewRequest = scope;
    if (!_disposed)
        notifyListeners();
}

std::optional<CardScope> FlashcardController::takeReviewRequest()
{
    return std::exchange(_reviewRequest, std::nullopt);
}

// --- queries

QList<FlashcardRef> FlashcardController::cardsIn(const CardScope &scope) const
{
    const FlashcardTopicTree tree(_library->topics);
    QList<FlashcardRef> cards;
    for (const FlashcardRef &card : _library->cards) {
        if (tree.contains(scope, *card))
            cards.append(card);
    }
    return cards;
}

FlashcardRef FlashcardController::cardById(const QString &id) const
{
    for (const FlashcardRef &card : _library->cards) {
        if (card->id == id)
            return card;
    }
    return nullptr;
}

QList<FlashcardTopicRef> FlashcardController::topicsOf(const QString &disciplineId,
                                                       const std::optional<QString> &parentId) const
{
    QList<FlashcardTopicRef> topics;
    for (const FlashcardTopicRef &topic : _library->topics) {
        if (topic->disciplineId == disciplineId && topic->parentId == parentId)
            topics.append(topic);
    }
    return topics;
}

QString FlashcardController::topicPath(const std::optional<QString> &topicId) const
{
    if (!topicId)
        return {};
    QHash<QString, FlashcardTopicRef> byId;
    for (const FlashcardTopicRef &topic : _library->topics)
        byId.insert(topic->id, topic);
    QStringList names;
    std::optional<QString> id = topicId;
    while (id && names.size() <= byId.size()) {
        const FlashcardTopicRef topic = byId.value(*id);
        if (!topic)
            break;
        names.prepend(topic->name);
        id = topic->parentId;
    }
    return names.join(u" > "_s);
}

qsizetype FlashcardController::cardsUnder(const QString &topicId) const
{
    const QSet<QString> ids = withChildren(topicId);
    return std::count_if(_library->cards.cbegin(), _library->cards.cend(), [&](const FlashcardRef &c) {
        return c->topicId && ids.contains(*c->topicId);
    });
}

QSet<QString> FlashcardController::withChildren(const QString &topicId) const
{
    return FlashcardTopicTree(_library->topics).withChildren(topicId);
}

FlashcardRef FlashcardController::next(const CardScope &scope) const
{
    return nextCard(*_library, scope, now());
}

std::optional<DateTime> FlashcardController::nextStep(const CardScope &scope) const
{
    return nextStepDue(*_library, scope, now());
}

QMap<CardRating, Duration> FlashcardController::intervals(const Flashcard &card) const
{
    return CardScheduler::intervals(card);
}

FlashcardRef FlashcardController::sameFront(const NoteDocument &front,
                                            const std::optional<QString> &exceptId,
                                            const std::optional<QString> &exceptGroup) const
{
    const QString key = cardFrontKey(front);
    for (const FlashcardRef &card : _library->cards) {
        if (exceptId && card->id == *exceptId)
            continue;
        if (exceptGroup && card->group == exceptGroup)
            continue;
        if (cardFrontKey(*card->front) == key)
            return card;
    }
    return nullptr;
}

// --- whole disciplines

void FlashcardController::removeDisciplines(const QSet<QString> &ids)
{
    if (isReadOnly())
        return;
    FlashcardLibrary library = *_library;
    library.topics.removeIf([&](const FlashcardTopicRef &t) { return ids.contains(t->disciplineId); });
    library.cards.removeIf([&](const FlashcardRef &c) { return ids.contains(c->disciplineId); });
    if (library.topics.size() == _library->topics.size() && library.cards.size() == _library->cards.size())
        return;
    commit(makeRef<FlashcardLibrary>(std::move(library)));
}

void FlashcardController::removeDiscipline(const QString &id)
{
    removeDisciplines({id});
}

// --- backup section

QCoro::Task<Json> FlashcardController::exportBackupSection()
{
    if (_loadError)
        throw FormatError(*_loadError);
    const std::weak_ptr<bool> alive = _alive;
    co_await flush();
    if (alive.expired())
        throw StateError();
    const QString text = co_await encodeFlashcards(_library);
    co_return parseJson(text);
}

QCoro::Task<FlashcardLibraryRef> FlashcardController::readBackupSection(QString text)
{
    std::optional<QString> section;
    if (text.size() < kSectionWorkerText) {
        section = flashcardSection(text);
    } else {
        auto cut = runInWorker(&flashcardSection, std::move(text));
        section = co_await std::move(cut);
    }
    if (!section)
        co_return FlashcardLibraryRef();
    co_return co_await decodeFlashcardsOffThread(std::move(*section));
}

QCoro::Task<> FlashcardController::applyBackup(FlashcardLibraryRef library)
{
    if (!library || _disposed)
        co_return;
    _library = std::move(library);
    _loadError.reset();
    changed();
    co_await flush();
}

// --- topic edits

std::optional<QString> FlashcardController::addTopic(const QString &disciplineId, const QString &name,
                                                     const std::optional<QString> &parentId)
{
    const QString trimmed = text::trim(name);
    if (isReadOnly() || trimmed.isEmpty() || !isPlace(disciplineId, parentId))
        return std::nullopt;
    const QString id = makeId(u"topic"_s);
    FlashcardLibrary library = *_library;
    library.topics.append(makeRef<FlashcardTopic>(FlashcardTopic{
        .id = id, .disciplineId = disciplineId, .name = trimmed, .parentId = parentId}));
    commit(makeRef<FlashcardLibrary>(std::move(library)));
    return id;
}

bool FlashcardController::renameTopic(const QString &topicId, const QString &name)
{
    const QString trimmed = text::trim(name);
    if (isReadOnly() || trimmed.isEmpty())
        return false;
    FlashcardLibrary library = *_library;
    for (FlashcardTopicRef &topic : library.topics) {
        if (topic->id == topicId) {
            FlashcardTopic renamed = *topic;
            renamed.name = trimmed;
            topic = makeRef<FlashcardTopic>(std::move(renamed));
        }
    }
    commit(makeRef<FlashcardLibrary>(std::move(library)));
    return true;
}

bool FlashcardController::canMoveTopic(const QString &topicId, const CardScope &target) const
{
    const auto it = std::find_if(_library->topics.cbegin(), _library->topics.cend(),
                                 [&](const FlashcardTopicRef &t) { return t->id == topicId; });
    if (it == _library->topics.cend())
        return false;
    const FlashcardTopic &topic = **it;
    if (topic.disciplineId == target.disciplineId && topic.parentId == target.topicId)
        return false;
    if (target.disciplineId.isEmpty())
        return false;
    if (!target.topicId)
        return true;
    if (withChildren(topicId).contains(*target.topicId))
        return false;
    return isPlace(target.disciplineId, target.topicId);
}

FlashcardLibraryRef FlashcardController::moveTopic(const QString &topicId, const CardScope &target)
{
    if (isReadOnly() || !canMoveTopic(topicId, target))
        return nullptr;
    const QSet<QString> subtree = withChildren(topicId);
    FlashcardLibrary library = *_library;
    for (FlashcardTopicRef &topic : library.topics) {
        if (!subtree.contains(topic->id))
            continue;
        FlashcardTopic moved = *topic;
        moved.disciplineId = target.disciplineId;
        if (moved.id == topicId)
            moved.parentId = target.topicId;
        topic = makeRef<FlashcardTopic>(std::move(moved));
    }
    for (FlashcardRef &card : library.cards) {
        if (card->topicId && subtree.contains(*card->topicId)) {
            Flashcard moved = *card;
            moved.disciplineId = target.disciplineId;
            card = makeRef<Flashcard>(std::move(moved));
        }
    }
    FlashcardLibraryRef before = _library;
    commit(makeRef<FlashcardLibrary>(std::move(library)));
    return before;
}

FlashcardLibraryRef FlashcardController::deleteTopic(const QString &topicId)
{
    if (isReadOnly())
        return nullptr;
    const QSet<QString> subtree = withChildren(topicId);
    FlashcardLibrary library = *_library;
    library.topics.removeIf([&](const FlashcardTopicRef &t) { return subtree.contains(t->id); });
    library.cards.removeIf([&](const FlashcardRef &c) { return c->topicId && subtree.contains(*c->topicId); });
    FlashcardLibraryRef before = _library;
    commit(makeRef<FlashcardLibrary>(std::move(library)));
    return before;
}

// --- card edits

FlashcardRef FlashcardController::addCard(const CardScope &scope, NoteDocumentRef front,
                                          NoteDocumentRef back, NoteDocumentRef hint,
                                          const QList<NoteImageRef> &images)
{
    if (isReadOnly() || !isPlace(scope.disciplineId, scope.topicId))
        return nullptr;
    Flashcard card;
    card.front = sideOr(std::move(front));
    card.back = sideOr(std::move(back));
    card.hint = sideOr(std::move(hint));
    card.id = makeId(u"card"_s);
    card.disciplineId = scope.disciplineId;
    card.topicId = scope.topicId;
    card.created = now().toUtc();
    card.images = usedImages(images, {card.front.get(), card.back.get(), card.hint.get()});
    if (!readsBack(card))
        return nullptr;
    auto added = makeRef<Flashcard>(std::move(card));
    QList<FlashcardRef> cards = _library->cards;
    cards.append(added);
    commit(withCards(std::move(cards)));
    return added;
}

QList<FlashcardRef> FlashcardController::addClozeCards(const CardScope &scope, NoteDocumentRef front,
                                                       NoteDocumentRef back, NoteDocumentRef hint,
                                                       const QList<NoteImageRef> &images)
{
    front = sideOr(std::move(front));
    back = sideOr(std::move(back));
    hint = sideOr(std::move(hint));
    const QList<int> numbers = clozeNumbers(*front);
    if (isReadOnly() || numbers.isEmpty() || !isPlace(scope.disciplineId, scope.topicId))
        return {};
    const QString group = makeId(u"cloze"_s);
    const DateTime created = now().toUtc();
    const QList<NoteImageRef> used = usedImages(images, {front.get(), back.get(), hint.get()});
    QList<FlashcardRef> added;
    for (qsizetype k = 0; k < numbers.size(); ++k) {
        Flashcard card;
        card.id = makeId(u"card"_s);
        card.disciplineId = scope.disciplineId;
        card.topicId = scope.topicId;
        card.front = front;
        card.back = back;
        card.hint = hint;
        card.created = created + Duration::fromMs(k);
        card.cloze = numbers.at(k);
        card.group = group;
        card.images = used;
        added.append(makeRef<Flashcard>(std::move(card)));
    }
    if (!allReadBack(added))
        return {};
    commit(withCards(_library->cards + added));
    return added;
}

bool FlashcardController::editCard(const QString &cardId, NoteDocumentRef front, NoteDocumentRef back,
                                   NoteDocumentRef hint, const QList<NoteImageRef> &images,
                                   const QString &disciplineId, const std::optional<QString> &topicId)
{
    if (isReadOnly() || !isPlace(disciplineId, topicId))
        return false;
    front = sideOr(std::move(front));
    back = sideOr(std::move(back));
    hint = sideOr(std::move(hint));
    const QList<NoteImageRef> used = usedImages(images, {front.get(), back.get(), hint.get()});
    QList<FlashcardRef> cards = _library->cards;
    for (FlashcardRef &card : cards) {
        if (card->id != cardId)
            continue;
        Flashcard edited = *card;
        edited.front = front;
        edited.back = back;
        edited.hint = hint;
        edited.images = used;
        edited.disciplineId = disciplineId;
        edited.topicId = topicId;
        if (!readsBack(edited))
            return false;
        card = makeRef<Flashcard>(std::move(edited));
    }
    commit(withCards(std::move(cards)));
    return true;
}

bool FlashcardController::editCloze(const Flashcard &card, NoteDocumentRef front, NoteDocumentRef back,
                                    NoteDocumentRef hint, const QList<NoteImageRef> &images,
                                    const QString &disciplineId, const std::optional<QString> &topicId)
{
    front = sideOr(std::move(front));
    back = sideOr(std::move(back));
    hint = sideOr(std::move(hint));
    const std::optional<QString> group = card.group;
    const QList<int> numbers = clozeNumbers(*front);
    if (isReadOnly() || !group || numbers.isEmpty() || !isPlace(disciplineId, topicId))
        return false;
    const QList<NoteImageRef> used = usedImages(images, {front.get(), back.get(), hint.get()});
    const auto rebuilt = [&](Flashcard c) {
        c.front = front;
        c.back = back;
        c.hint = hint;
        c.images = used;
        c.disciplineId = disciplineId;
        c.topicId = topicId;
        return c;
    };
    QSet<int> kept;
    QList<FlashcardRef> cards;
    QList<FlashcardRef> touched;
    for (const FlashcardRef &c : _library->cards) {
        if (c->group != group) {
            cards.append(c);
        } else if (c->cloze && numbers.contains(*c->cloze) && !kept.contains(*c->cloze)) {
            kept.insert(*c->cloze);
            touched.append(makeRef<Flashcard>(rebuilt(*c)));
            cards.append(touched.last());
        }
    }
    const DateTime created = now().toUtc();
    qint64 k = 0;
    for (int n : numbers) {
        if (kept.contains(n))
            continue;
        Flashcard added;
        added.id = makeId(u"card"_s);
        added.created = created + Duration::fromMs(k++);
        added.cloze = n;
        added.group = group;
        touched.append(makeRef<Flashcard>(rebuilt(std::move(added))));
        cards.append(touched.last());
    }
    if (!allReadBack(touched))
        return false;
    commit(withCards(std::move(cards)));
    return true;
}

QList<FlashcardRef> FlashcardController::addOcclusionCards(const CardScope &scope,
                                                           const NoteImageRef &picture,
                                                           const QList<CardMask> &masks,
                                                           NoteDocumentRef back, NoteDocumentRef hint,
                                                           const QList<NoteImageRef> &images)
{
    const QList<CardMask> ordered = orderedMasks(masks);
    if (isReadOnly() || !picture || ordered.isEmpty() || !isPlace(scope.disciplineId, scope.topicId)
        || !isValidNoteImageId(picture->id))
        return {};
    back = sideOr(std::move(back));
    hint = sideOr(std::move(hint));
    const NoteDocumentRef front = occlusionFront(picture->id);
    const QString group = makeId(u"mask"_s);
    const DateTime created = now().toUtc();
    QList<NoteImageRef> records{picture};
    for (const NoteImageRef &record : images) {
        if (record && record->id != picture->id)
            records.append(record);
    }
    const QList<NoteImageRef> used = usedImages(records, {front.get(), back.get(), hint.get()});
    QList<FlashcardRef> added;
    for (qsizetype k = 0; k < ordered.size(); ++k) {
        Flashcard card;
        card.id = makeId(u"card"_s);
        card.disciplineId = scope.disciplineId;
        card.topicId = scope.topicId;
        card.front = front;
        card.back = back;
        card.hint = hint;
        card.created = created + Duration::fromMs(k);
        card.mask = ordered.at(k).n;
        card.masks = ordered;
        card.group = group;
        card.images = used;
        added.append(makeRef<Flashcard>(std::move(card)));
    }
    if (!allReadBack(added))
        return {};
    commit(withCards(_library->cards + added));
    return added;
}

bool FlashcardController::editOcclusion(const Flashcard &card, NoteDocumentRef back, NoteDocumentRef hint,
                                        const QList<NoteImageRef> &images, const QList<CardMask> &masks,
                                        const QString &disciplineId, const std::optional<QString> &topicId)
{
    const std::optional<QString> group = card.group;
    const QList<CardMask> ordered = orderedMasks(masks);
    if (isReadOnly() || !group || !card.mask || ordered.isEmpty() || !isPlace(disciplineId, topicId))
        return false;
    back = sideOr(std::move(back));
    hint = sideOr(std::move(hint));
    const NoteDocumentRef front = sideOr(card.front);
    const QList<NoteImageRef> used = usedImages(images, {front.get(), back.get(), hint.get()});
    QSet<int> numbers;
    for (const CardMask &mask : ordered)
        numbers.insert(mask.n);
    const auto rebuilt = [&](Flashcard c) {
        c.back = back;
        c.hint = hint;
        c.images = used;
        c.disciplineId = disciplineId;
        c.topicId = topicId;
        c.masks = ordered;
        return c;
    };
    QSet<int> kept;
    QList<FlashcardRef> cards;
    QList<FlashcardRef> touched;
    for (const FlashcardRef &c : _library->cards) {
        if (c->group != group) {
            cards.append(c);
        } else if (c->mask && numbers.contains(*c->mask) && !kept.contains(*c->mask)) {
            kept.insert(*c->mask);
            touched.append(makeRef<Flashcard>(rebuilt(*c)));
            cards.append(touched.last());
        }
    }
    const DateTime created = now().toUtc();
    qint64 k = 0;
    for (const CardMask &mask : ordered) {
        if (kept.contains(mask.n))
            continue;
        Flashcard added;
        added.id = makeId(u"card"_s);
        added.front = front;
        added.created = created + Duration::fromMs(k++);
        added.mask = mask.n;
        added.group = group;
        touched.append(makeRef<Flashcard>(rebuilt(std::move(added))));
        cards.append(touched.last());
    }
    if (!allReadBack(touched))
        return false;
    commit(withCards(std::move(cards)));
    return true;
}

FlashcardLibraryRef FlashcardController::moveCards(const QList<FlashcardRef> &cards, const CardScope &target)
{
    if (isReadOnly() || !isPlace(target.disciplineId, target.topicId))
        return nullptr;
    QSet<QString> ids;
    QSet<QString> groups;
    for (const FlashcardRef &card : cards) {
        if (!card)
            continue;
        ids.insert(card->id);
        if (card->group)
            groups.insert(*card->group);
    }
    bool moving = false;
    QList<FlashcardRef> moved = _library->cards;
    for (FlashcardRef &card : moved) {
        if (!ids.contains(card->id) && !(card->group && groups.contains(*card->group)))
            continue;
        if (card->disciplineId == target.disciplineId && card->topicId == target.topicId)
            continue;
        Flashcard placed = *card;
        placed.disciplineId = target.disciplineId;
        placed.topicId = target.topicId;
        card = makeRef<Flashcard>(std::move(placed));
        moving = true;
    }
    if (!moving)
        return nullptr;
    FlashcardLibraryRef before = _library;
    commit(withCards(std::move(moved)));
    return before;
}

FlashcardLibraryRef FlashcardController::deleteCard(const QString &cardId)
{
    if (isReadOnly())
        return nullptr;
    QList<FlashcardRef> cards = _library->cards;
    cards.removeIf([&](const FlashcardRef &c) { return c->id == cardId; });
    FlashcardLibraryRef before = _library;
    commit(withCards(std::move(cards)));
    return before;
}

FlashcardLibraryRef FlashcardController::deleteCards(const QSet<QString> &cardIds)
{
    if (isReadOnly())
        return nullptr;
    QList<FlashcardRef> cards = _library->cards;
    if (cards.removeIf([&](const FlashcardRef &c) { return cardIds.contains(c->id); }) == 0)
        return nullptr;
    FlashcardLibraryRef before = _library;
    commit(withCards(std::move(cards)));
    return before;
}

FlashcardLibraryRef FlashcardController::changeMany(
    const QSet<QString> &cardIds, const std::function<FlashcardRef(const FlashcardRef &)> &change)
{
    if (isReadOnly())
        return nullptr;
    QList<FlashcardRef> cards = _library->cards;
    bool any = false;
    for (FlashcardRef &card : cards) {
        if (!cardIds.contains(card->id))
            continue;
        if (FlashcardRef result = change(card)) {
            any = any || !same(result, card);
            card = std::move(result);
        }
    }
    if (!any)
        return nullptr;
    FlashcardLibraryRef before = _library;
    commit(withCards(std::move(cards)));
    return before;
}

FlashcardRef FlashcardController::setFlag(const QString &cardId, std::optional<CardFlag> flag)
{
    const FlashcardRef card = cardById(cardId);
    if (isReadOnly() || !card || card->flag == flag)
        return nullptr;
    return replaceCard(makeRef<Flashcard>(card->flagged(flag))) ? card : nullptr;
}

FlashcardLibraryRef FlashcardController::setFlags(const QSet<QString> &cardIds, std::optional<CardFlag> flag)
{
    return changeMany(cardIds, [&](const FlashcardRef &card) -> FlashcardRef {
        return card->flag == flag ? nullptr : makeRef<Flashcard>(card->flagged(flag));
    });
}

FlashcardRef FlashcardController::setReviewDate(const QString &cardId, const DateTime &day)
{
    const FlashcardRef card = cardById(cardId);
    if (isReadOnly() || !card)
        return nullptr;
    return replaceCard(makeRef<Flashcard>(card->dueAt(midnightOf(day)))) ? card : nullptr;
}

FlashcardLibraryRef FlashcardController::setReviewDates(const QSet<QString> &cardIds, const DateTime &day)
{
    const DateTime midnight = midnightOf(day);
    return changeMany(cardIds, [&](const FlashcardRef &card) -> FlashcardRef {
        return makeRef<Flashcard>(card->dueAt(midnight));
    });
}

FlashcardRef FlashcardController::answer(const FlashcardRef &card, CardRating rating)
{
    if (isReadOnly() || !card)
        return nullptr;
    if (!replaceCard(makeRef<Flashcard>(CardScheduler::answer(*card, rating, now()))))
        return nullptr;
    return card;
}

bool FlashcardController::replaceCard(const FlashcardRef &card)
{
    // An earlier version of a card may name a topic that has since moved to another discipline.
    if (isReadOnly() || !card || !isPlace(card->disciplineId, card->topicId))
        return false;
    QList<FlashcardRef> cards = _library->cards;
    for (FlashcardRef &c : cards) {
        if (c->id == card->id)
            c = card;
    }
    commit(withCards(std::move(cards)));
    return true;
}

bool FlashcardController::restore(const FlashcardLibraryRef &library)
{
    if (isReadOnly() || !library)
        return false;
    FlashcardLibrary restored = *library;
    restored.newPerDay = _library->newPerDay;
    commit(makeRef<FlashcardLibrary>(std::move(restored)));
    return true;
}

bool FlashcardController::restoreCard(const FlashcardRef &card)
{
    if (isReadOnly() || !card || !cardById(card->id))
        return false;
    return replaceCard(card);
}

bool FlashcardController::setNewPerDay(std::optional<qint64> limit)
{
    if (isReadOnly() || (limit && *limit < 0))
        return false;
    FlashcardLibrary library = *_library;
    library.newPerDay = limit;
    commit(makeRef<FlashcardLibrary>(std::move(library)));
    return true;
}

} // namespace tirven
