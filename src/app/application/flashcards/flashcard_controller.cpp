/*
 * Holds the current flashcard library as a shared snapshot and answers queries, removals, saving
 * and backup transfer around it. A removal copies the library, changes the copy and hands it to
 * commit(), which brings the review index along, swaps the pointer, drops the cached overview,
 * schedules a save and notifies. A library that arrives whole, from load() or applyBackup(), goes
 * through replaceLibrary() instead, and a worker counts its index. Queries about reviews pass
 * through indexAt(), which first takes in that worker's result. Coroutines that go on using the
 * controller after a suspension check a weak `_alive` first.
 */
#include "application/flashcards/flashcard_controller.h"

#include "base/async.h"
#include "base/errors.h"
#include "base/text.h"
#include "data/flashcards/flashcard_codec.h"
#include "domain/flashcards/card_scheduler.h"
#include "domain/flashcards/flashcard_topic_tree.h"
#include "domain/notes/note_search.h"

#include <QFuture>
#include <QHash>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace tirven {

const QString FlashcardController::kFutureLoadError =
    u"Os flashcards foram salvos por uma versão mais nova do app."_s;
const QString FlashcardController::kGeneralLoadError =
    u"O arquivo de flashcards não pôde ser lido. Ele foi preservado."_s;
const QString FlashcardController::kSaveError = u"Não foi possível salvar os flashcards."_s;

namespace {

// The discipline itself is gone from the state (its folder with it): only its id is left to name it.
QString unreadDisciplinesNotice(const QStringList &ids)
{
    return ids.size() == 1
        ? u"Não foi possível ler os flashcards da disciplina removida de código %1. Os das outras disciplinas foram carregados."_s
              .arg(ids.first())
        : u"Não foi possível ler os flashcards das disciplinas removidas de códigos %1. Os das outras disciplinas foram carregados."_s
              .arg(ids.join(u", "_s));
}

// From this many UTF-16 units the backup's flashcard section is cut out in a worker.
constexpr qsizetype kSectionWorkerText = 32'768;

// Gives the value under "flashcards" as JSON text of its own, since the decoder that follows takes
// text. A missing key and an explicit null both give none; text that does not parse, or whose root
// is not an object, throws.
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

} // namespace

QString foldFlashcardName(QStringView name)
{
    // An import folds every card front and topic name it reads, and nearly all of them are
    // Latin-1: those lower-case and fold unit by unit, white space stays white space, so one pass
    // into one buffer gives what lower-casing, folding, trimming and collapsing give in turn.
    static const auto latin1 = [] {
        // Lower-casing comes before accent folding, in the same order as the general path. The
        // table is filled once, on the first call, and indexed directly by code unit.
        std::array<char16_t, 0x100> table{};
        for (char32_t c = 0; c < 0x100; ++c)
            table[c] = text::foldAccent(char16_t(QChar::toLower(c)));
        return table;
    }();
    // One unit at 0x100 or above sends the whole name down the general path, so both paths must
    // give equal keys for equal names.
    if (!std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x100; }))
        return text::collapseWhiteSpace(normalizeNoteSearch(name));
    // The result never outgrows the name: a space written stands for at least one blank skipped. "
    // Foo   Bar " has 12 units and ends as "foo bar" with k = 7, which the truncate below cuts to.
    QString out(name.size(), Qt::Uninitialized);
    QChar *folded = out.data();
    qsizetype k = 0;
    bool gap = false;
    for (const QChar c : name) {
        if (text::isWhiteSpace(c.unicode())) {
            // While nothing has been written a blank leaves no gap, which drops leading ones.
            // Trailing ones vanish because a gap becomes a space only when another character
            // follows.
            gap = k > 0;
            continue;
        }
        if (gap)
            folded[k++] = u' ';
        gap = false;
        folded[k++] = QChar(latin1[c.unicode()]);
    }
    out.truncate(k);
    return out;
}

QString cardFrontKey(const NoteDocument &front)
{
    QStringList ids = front.imageIds();
    // Sorted so that the order of the pictures in the front does not matter: text "Foo  Bar" with
    // images b and a gives "foo bar|a,b", and without images "foo bar|".
    std::sort(ids.begin(), ids.end());
    QString key = foldFlashcardName(front.plainText());
    key += u'|';
    if (!ids.isEmpty())
        key += ids.join(u',');
    return key;
}

// The save callback holds its own reference to the store, not `this`. It copies `_store` because
// the parameter has been moved from by then, which relies on `_store` being declared before
// `_saver`. The two hooks do use `this`.
FlashcardController::FlashcardController(std::shared_ptr<FlashcardStore> store, Clock &clock,
                                         std::function<DateTime()> now, QObject *parent)
    : ChangeNotifier(parent)
    , _store(std::move(store))
    , _clock(clock)
    , _now(std::move(now))
    , _library(makeRef<FlashcardLibrary>())
    , _saver(
          clock, SaveTiming{.quietMs = kSaveDelayMs},
          [store = _store](FlashcardLibraryRef library) { return store->save(std::move(library)); },
          SaveHooks{.status = {},
                    .saved = [this] { saveFinished(true); },
                    .failed = [this](std::exception_ptr) { saveFinished(false); }})
{
}

FlashcardController::~FlashcardController() = default;

DateTime FlashcardController::now() const
{
    return _now ? _now() : _clock.now();
}

QCoro::Task<> FlashcardController::load()
{
    // Taken before the first suspension: the controller may be destroyed while the store reads,
    // and from then on only these locals may be touched.
    const std::weak_ptr<bool> alive = _alive;
    const std::shared_ptr<FlashcardStore> store = _store;
    const qint64 backups = _backupsApplied;
    FlashcardLibraryRef loaded;
    std::optional<QString> error;
    try {
        loaded = co_await store->load();
    } catch (const FutureFlashcardsException &) {
        error = kFutureLoadError;
    } catch (...) {
        error = kGeneralLoadError;
    }
    // The order matters: `_disposed` is a member, so it may be read only once the controller is
    // known to exist.
    if (alive.expired() || _disposed)
        co_return;
    // A restored backup put in place meanwhile replaced what the load read, on disk too.
    if (_backupsApplied != backups)
        co_return;
    // Edits made while the load ran were on a library that is now replaced: none of them is saved.
    _saver.discard();
    // A load that returns no library without throwing is treated as a failure too, with the
    // general message.
    if (loaded) {
        replaceLibrary(std::move(loaded));
        if (const QStringList unread = store->unreadDisciplines(); !unread.isEmpty())
            _loadNotice = unreadDisciplinesNotice(unread);
    } else
        _loadError = error ? *error : kGeneralLoadError;
    // Notifies without scheduling a save, as what was just read is already on disk.
    changed(false);
}

QCoro::Task<> FlashcardController::flush()
{
    // A library that could not be loaded is never written over.
    if (_loadError)
        _saver.discard();
    return _saver.flush();
}

void FlashcardController::saveFinished(bool ok)
{
    // A success notifies only when it clears an earlier error, so ordinary saves stay silent; a
    // failure notifies each time.
    if (ok) {
        if (_saveError) {
            _saveError.reset();
            if (!_disposed)
                notifyListeners();
        }
    } else {
        _saveError = kSaveError;
        if (!_disposed)
            notifyListeners();
    }
}

void FlashcardController::dispose()
{
    _saver.stopTimers();
    _disposed = true;
}

void FlashcardController::changed(bool save)
{
    // The cached counts go before the listeners are told, because a listener may ask for
    // overview() right away.
    _overview.reset();
    _overviewAt.reset();
    if (save && !_loadError)
        scheduleSave();
    if (!_disposed)
        notifyListeners();
}

void FlashcardController::scheduleSave()
{
    if (!_disposed)
        _saver.schedule(_library);
}

void FlashcardController::commit(FlashcardLibraryRef library)
{
    // A count still running belongs to the library about to be replaced, so it is taken in first.
    // update() then compares that library with the new one, which is why `_library` is assigned
    // only afterwards.
    settleIndex();
    const DateTime t = now();
    // Only an index current at this moment can be carried forward by the difference; otherwise it
    // is emptied and the next query counts from scratch.
    if (_index.isCurrentAt(t))
        _index.update(*_library, *library, t);
    else
        _index.clear();
    _library = std::move(library);
    changed();
}

struct FlashcardController::IndexBuild {
    QFuture<std::shared_ptr<CardReviewIndex>> index;
};

void FlashcardController::replaceLibrary(FlashcardLibraryRef library)
{
    _library = std::move(library);
    // A large library takes tens of milliseconds to count: at start-up the window is built
    // meanwhile, and only a page that shows counts waits for them. The worker reads the library
    // it is given, which nobody changes: an edit makes a new one.
    _index.clear();
    // Overwriting an earlier build drops its future, so a count made for a previous library can
    // never be taken for this one.
    _indexBuild = std::make_unique<IndexBuild>(IndexBuild{
        .index = QtConcurrent::run(&workerPool(),
                                   [library = _library, t = now()] {
                                       auto index = std::make_shared<CardReviewIndex>();
                                       index->rebuild(*library, t);
                                       return index;
                                   }),
    });
}

void FlashcardController::settleIndex() const
{
    if (!_indexBuild)
        return;
    // The count never waits for this thread: waiting here cannot stall (a count not started yet
    // runs here).
    const std::unique_ptr<IndexBuild> build = std::move(_indexBuild);
    // The build was moved out of `_indexBuild` beforehand, so even a failed count is asked for
    // only once.
    try {
        if (const std::shared_ptr<CardReviewIndex> index = build->index.result())
            _index = std::move(*index);
    } catch (...) {
        // Left current at no time: the next question counts again here.
        _index.clear();
    }
}

const CardReviewIndex &FlashcardController::indexAt(const DateTime &t) const
{
    // Settling comes first; otherwise a rebuild made here could later be overwritten by the
    // worker's older count.
    settleIndex();
    if (!_index.isCurrentAt(t))
        _index.rebuild(*_library, t);
    return _index;
}

QString FlashcardController::makeId(const QString &prefix)
{
    // Both numbers are in base 36: prefix "c", time value 1295 and counter 10 give "c-zz-a". The
    // counter separates ids made at the same instant; it restarts at 0 with each controller, where
    // the time takes over.
    return prefix + u'-' + QString::number(now().us(), 36) + u'-' + QString::number(_nextId++, 36);
}

bool FlashcardController::isPlace(const QString &disciplineId, const std::optional<QString> &topicId) const
{
    // A discipline without a topic is accepted for any non-empty id, with no check that the
    // discipline exists. A topic must exist and belong to that same discipline.
    if (disciplineId.isEmpty())
        return false;
    if (!topicId)
        return true;
    return std::any_of(_library->topics.cbegin(), _library->topics.cend(), [&](const FlashcardTopicRef &t) {
        return t->id == *topicId && t->disciplineId == disciplineId;
    });
}

FlashcardLibraryRef FlashcardController::withCards(CardList cards)
{
    // Works on a copy, so holders of the current library, such as an undo or a worker that is
    // counting, keep seeing it unchanged.
    FlashcardLibrary library = *_library;
    library.cards = std::move(cards);
    return makeRef<FlashcardLibrary>(std::move(library));
}

// --- today and the sidebar

CardOverview FlashcardController::overview()
{
    const DateTime t = now();
    // Both tests are needed. 10:00:50 and 10:01:05 are 15 s apart but in different minutes, so the
    // counts are made again; 10:05 and 11:05 share the minute number but fail the 60 s limit. The
    // absolute difference also covers a clock set back.
    if (_overview && _overviewAt && _overviewAt->minute() == t.minute()
        && (t - *_overviewAt).abs() < Duration::fromSeconds(60))
        return *_overview;
    _overview = indexAt(t).overview();
    _overviewAt = t;
    return *_overview;
}

void FlashcardController::requestReview(const CardScope &scope)
{
    // A newer request replaces one not yet taken. The serial is raised before notifying, so
    // listeners already see the new number.
    _reviewRequest = scope;
    ++_reviewSerial;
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
    return indexAt(now()).cardById(id);
}

QList<FlashcardTopicRef> FlashcardController::topicsOf(const QString &disciplineId,
                                                       const std::optional<QString> &parentId) const
{
    QList<FlashcardTopicRef> topics;
    for (const FlashcardTopicRef &topic : _library->topics) {
        // None equals only none here, so an empty `parentId` picks exactly the topics without a
        // parent.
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
    // The size limit ends the walk if parents form a loop: two topics naming each other stop after
    // three names. A parent id that is not found ends the path at the names gathered so far.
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
    return std::count_if(_library->cards.cbegin(), _library->cards.cend(),
                         [&](const FlashcardRef &c) { return c->topicId && ids.contains(*c->topicId); });
}

QSet<QString> FlashcardController::withChildren(const QString &topicId) const
{
    return FlashcardTopicTree(_library->topics).withChildren(topicId);
}

FlashcardRef FlashcardController::next(const CardScope &scope) const
{
    // One reading of the clock serves both the index and the choice, so the two cannot disagree
    // about what is due.
    const DateTime t = now();
    return indexAt(t).next(scope, t);
}

std::optional<DateTime> FlashcardController::nextStep(const CardScope &scope) const
{
    return indexAt(now()).nextStep(scope);
}

QMap<CardRating, Duration> FlashcardController::intervals(const Flashcard &card) const
{
    return CardScheduler::intervals(card);
}

FlashcardRef FlashcardController::sameFront(const NoteDocument &front, const std::optional<QString> &exceptId,
                                            const std::optional<QString> &exceptGroup) const
{
    // The key of the given front is computed once, but that of each card compared is computed
    // anew, so the cost grows with the library.
    const QString key = cardFrontKey(front);
    for (const FlashcardRef &card : _library->cards) {
        if (exceptId && card->id == *exceptId)
            continue;
        if (exceptGroup && card->group() == exceptGroup)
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
    // Removal can only shrink the lists, so equal sizes mean nothing matched, and no save or
    // notification follows.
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
    // While a load error stands, the library in memory is not what the file holds, so exporting it
    // would pass off the wrong content as a backup.
    if (_loadError)
        throw FormatError(*_loadError);
    const std::weak_ptr<bool> alive = _alive;
    co_await flush();
    // The flush may outlast the controller, and `_library` is read next. A failed write does not
    // stop the export, which encodes the library in memory.
    if (alive.expired())
        throw StateError();
    const QString text = co_await encodeFlashcards(_library);
    co_return parseJson(text);
}

QCoro::Task<FlashcardLibraryRef> FlashcardController::readBackupSection(QString text)
{
    std::optional<QString> section;
    // Text of 32,767 units is cut right here; from 32,768 on it moves to a worker, keeping a long
    // parse off the calling thread.
    if (text.size() < kSectionWorkerText) {
        section = flashcardSection(text);
    } else {
        auto cut = runInWorker(&flashcardSection, std::move(text));
        section = co_await std::move(cut);
    }
    // A null library tells the caller that the backup has no flashcards; applyBackup() does
    // nothing when given one.
    if (!section)
        co_return FlashcardLibraryRef();
    co_return co_await decodeFlashcardsOffThread(std::move(*section));
}

QCoro::Task<> FlashcardController::applyBackup(FlashcardLibraryRef library)
{
    if (!library || _disposed)
        co_return;
    // Raised before anything is replaced, so a load() still waiting on the store finds the number
    // changed and drops its result.
    ++_backupsApplied;
    replaceLibrary(std::move(library));
    // Must be cleared before changed() and flush(): with a load error standing, the first
    // schedules no save and the second discards the pending one.
    _loadError.reset();
    _loadNotice.reset();
    changed();
    const std::weak_ptr<bool> alive = _alive;
    // Writes now instead of after the quiet delay, so the caller learns whether the restored
    // library reached the disk.
    co_await flush();
    // The saver reports every write; the error it leaves is that of the last one, this library's.
    if (!alive.expired() && _saveError)
        throw FileSystemError(kSaveError, QString());
}

} // namespace tirven
