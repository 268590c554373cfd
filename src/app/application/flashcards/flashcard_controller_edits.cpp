/*
 * Applies edits to the flashcard library: topics, plain, cloze and image-mask cards, bulk changes,
 * flags, review dates, answers and undo. An edit checks that writing is allowed and the target
 * place exists, changes copies of the affected records, and publishes a new library through
 * commit, or through replaceCard when one card changes in its slot. Held references to the earlier
 * library or card therefore stay as they were, and many edits return one for undo: a library goes
 * back through restore, a card through restoreCard or undoAnswer. Where card content is written,
 * the result must pass readsBack before it is published, so a failure leaves the library
 * untouched.
 */
#include "application/flashcards/flashcard_controller.h"

#include "base/text.h"
#include "data/flashcards/flashcard_record_codec.h"
#include "domain/flashcards/card_scheduler.h"
#include "domain/flashcards/flashcard_cloze.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Turns a missing side into the empty one, so the code after it can dereference a side without a
// null check.
NoteDocumentRef sideOr(NoteDocumentRef document)
{
    return document ? std::move(document) : emptyCardSide();
}

// The records, in their order, of the images that at least one of the documents shows.
QList<NoteImageRef> usedImages(const QList<NoteImageRef> &images,
                               std::initializer_list<const NoteDocument *> documents)
{
    // The documents are dereferenced unchecked, so callers replace missing sides first. Records
    // may be null; the filter below drops them. An id shown in several documents is collected
    // once.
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
    // The parsed card is thrown away: the only question is whether writing or reading throws. Any
    // exception counts as a failure, whatever its type.
    try {
        (void)flashcardFromJson(toJson(card));
        return true;
    } catch (...) {
        return false;
    }
}

bool allReadBack(const QList<FlashcardRef> &cards)
{
    // An empty list passes. Callers run this over a whole group before committing, so a group is
    // stored complete or not at all.
    return std::all_of(cards.cbegin(), cards.cend(), [](const FlashcardRef &c) { return readsBack(*c); });
}

// Masks at least 0.01 a side (a NaN fails), the first of each number, by number.
QList<CardMask> orderedMasks(const QList<CardMask> &masks)
{
    // Masks numbered 3, 1, 3 and a 2 that is 0.005 wide give 1, 3: the second 3 is a repeat and
    // the 2 is too small. Only kept masks enter `numbers`, so a too small mask does not block a
    // later, larger one of the same number.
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

// Local midnight at the start of `day`'s calendar date.
DateTime midnightOf(const DateTime &day)
{
    const DateTime::Fields f = day.fields();
    return DateTime::local(f.year, f.month, f.day);
}

} // namespace

// --- topic edits

std::optional<QString> FlashcardController::addTopic(const QString &disciplineId, const QString &name,
                                                     const std::optional<QString> &parentId)
{
    // Trimmed before the check, so a name of blanks alone is refused and the stored name has no
    // blanks at its ends.
    const QString trimmed = text::trim(name);
    if (isReadOnly() || trimmed.isEmpty() || !isPlace(disciplineId, parentId))
        return std::nullopt;
    const QString id = makeId(u"topic"_s);
    // Copies the library value and swaps in the copy. The current library may be held elsewhere as
    // a snapshot, so its lists are not edited directly.
    FlashcardLibrary library = *_library;
    library.topics.append(makeRef<FlashcardTopic>(
        FlashcardTopic{.id = id, .disciplineId = disciplineId, .name = trimmed, .parentId = parentId}));
    commit(makeRef<FlashcardLibrary>(std::move(library)));
    return id;
}

// Puts a renamed copy in the topic's slot. Id, parent and discipline stay, so cards and child
// topics that refer to the topic by id need no change. True means the edit was allowed; an id that
// matches no topic gives true as well.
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
    // The place the topic already has is no move. This keeps moveTopic from committing, and
    // handing out an undo step, for nothing.
    if (topic.disciplineId == target.disciplineId && topic.parentId == target.topicId)
        return false;
    if (target.disciplineId.isEmpty())
        return false;
    // No target topic means the top level of the discipline. There is no parent that could close a
    // loop, so the checks below do not apply.
    if (!target.topicId)
        return true;
    // With B under A, moving A below B would make each the ancestor of the other and cut both off
    // from the top level. The set holds the topic itself too, so it cannot become its own parent.
    if (withChildren(topicId).contains(*target.topicId))
        return false;
    return isPlace(target.disciplineId, target.topicId);
}

// Moves a topic with everything below it and returns the library from before the move, which
// restore accepts. Null means nothing changed.
FlashcardLibraryRef FlashcardController::moveTopic(const QString &topicId, const CardScope &target)
{
    if (isReadOnly() || !canMoveTopic(topicId, target))
        return nullptr;
    const QSet<QString> subtree = withChildren(topicId);
    FlashcardLibrary library = *_library;
    for (FlashcardTopicRef &topic : library.topics) {
        if (!subtree.contains(topic->id))
            continue;
        // The whole subtree takes the new discipline, but only its root gets a new parent. For A >
        // B > C moved below X, A's parent becomes X, while B still names A and C still names B.
        FlashcardTopic moved = *topic;
        moved.disciplineId = target.disciplineId;
        if (moved.id == topicId)
            moved.parentId = target.topicId;
        topic = makeRef<FlashcardTopic>(std::move(moved));
    }
    // A card stores its discipline beside its topic, so the cards of the subtree must follow, or
    // they would name a topic of another discipline. Their topic ids stay the same.
    for (qsizetype i = 0; i < library.cards.size(); ++i) {
        const FlashcardRef &card = library.cards.at(i);
        if (card->topicId && subtree.contains(*card->topicId)) {
            Flashcard moved = *card;
            moved.disciplineId = target.disciplineId;
            library.cards.replace(i, makeRef<Flashcard>(std::move(moved)));
        }
    }
    // Taken before the commit, which puts another library in `_library`.
    FlashcardLibraryRef before = _library;
    commit(makeRef<FlashcardLibrary>(std::move(library)));
    return before;
}

// Removes the topic, the topics below it and their cards in one commit, so one restore brings them
// all back. Cards without a topic are kept, whatever their discipline.
FlashcardLibraryRef FlashcardController::deleteTopic(const QString &topicId)
{
    if (isReadOnly())
        return nullptr;
    const QSet<QString> subtree = withChildren(topicId);
    FlashcardLibrary library = *_library;
    library.topics.removeIf([&](const FlashcardTopicRef &t) { return subtree.contains(t->id); });
    library.cards.removeIf(
        [&](const FlashcardRef &c) { return c->topicId && subtree.contains(*c->topicId); });
    FlashcardLibraryRef before = _library;
    commit(makeRef<FlashcardLibrary>(std::move(library)));
    return before;
}

// --- card edits

FlashcardRef FlashcardController::addCard(const CardScope &scope, NoteDocumentRef front, NoteDocumentRef back,
                                          NoteDocumentRef hint, const QList<NoteImageRef> &images)
{
    if (isReadOnly() || !isPlace(scope.disciplineId, scope.topicId))
        return nullptr;
    Flashcard card;
    card.front = sideOr(std::move(front));
    card.back = sideOr(std::move(back));
    card.setHint(sideOr(std::move(hint)));
    card.id = makeId(u"card"_s);
    card.disciplineId = scope.disciplineId;
    card.topicId = scope.topicId;
    card.created = now().toUtc();
    // Runs after the three sides are set, because it reads the image ids from them. Images offered
    // by the caller but shown on no side are not stored with the card.
    card.setImages(usedImages(images, {card.front.get(), card.back.get(), card.hint().get()}));
    if (!readsBack(card))
        return nullptr;
    // The same reference goes into the library and back to the caller.
    auto added = makeRef<Flashcard>(std::move(card));
    CardList cards = _library->cards;
    cards.append(added);
    commit(withCards(std::move(cards)));
    return added;
}

// Makes one card for each cloze number in the front. The cards share the same sides, images and
// group id and differ in id, number and creation time. The list is empty when nothing was added.
QList<FlashcardRef> FlashcardController::addClozeCards(const CardScope &scope, NoteDocumentRef front,
                                                       NoteDocumentRef back, NoteDocumentRef hint,
                                                       const QList<NoteImageRef> &images)
{
    // Filled in before clozeNumbers, which gets the front dereferenced.
    front = sideOr(std::move(front));
    back = sideOr(std::move(back));
    hint = sideOr(std::move(hint));
    const QList<int> numbers = clozeNumbers(*front);
    if (isReadOnly() || numbers.isEmpty() || !isPlace(scope.disciplineId, scope.topicId))
        return {};
    // The shared group id is how editCloze and moveCards later find the cards that belong
    // together.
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
        card.setHint(hint);
        // One millisecond apart, so that the creation times differ and follow the order of the
        // numbers: three cards get T, T + 1 ms and T + 2 ms.
        card.created = created + Duration::fromMs(k);
        card.setCloze(numbers.at(k));
        card.setGroup(group);
        card.setImages(used);
        added.append(makeRef<Flashcard>(std::move(card)));
    }
    if (!allReadBack(added))
        return {};
    CardList cards = _library->cards;
    for (const FlashcardRef &card : std::as_const(added))
        cards.append(card);
    commit(withCards(std::move(cards)));
    return added;
}

// Changes the content and place of one card. Other cards of its group, if it has one, are left
// alone; editCloze and editOcclusion handle whole groups.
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
        // Starting from the stored card keeps what is not set here, such as its id, creation time,
        // memory and answers, so an edit does not reset the learning progress.
        Flashcard edited = *card;
        edited.front = front;
        edited.back = back;
        edited.setHint(hint);
        edited.setImages(used);
        edited.disciplineId = disciplineId;
        edited.topicId = topicId;
        // `cards` is a local list, so leaving in the middle of the loop discards the edit and the
        // library stays as it is.
        if (!readsBack(edited))
            return false;
        card = makeRef<Flashcard>(std::move(edited));
    }
    commit(withCards(std::move(cards)));
    return true;
}

// Brings a cloze group in line with an edited front. If the group has cards 1, 2, 3 and the text
// now has 2, 3, 4, card 1 goes, 2 and 3 keep their id and progress with the new content, and 4 is
// created at the end of the list.
bool FlashcardController::editCloze(const Flashcard &card, NoteDocumentRef front, NoteDocumentRef back,
                                    NoteDocumentRef hint, const QList<NoteImageRef> &images,
                                    const QString &disciplineId, const std::optional<QString> &topicId)
{
    front = sideOr(std::move(front));
    back = sideOr(std::move(back));
    hint = sideOr(std::move(hint));
    const std::optional<QString> group = card.group();
    const QList<int> numbers = clozeNumbers(*front);
    if (isReadOnly() || !group || numbers.isEmpty() || !isPlace(disciplineId, topicId))
        return false;
    const QList<NoteImageRef> used = usedImages(images, {front.get(), back.get(), hint.get()});
    // Takes the card by value and sets only what the group shares. Id, creation time, cloze number
    // and memory pass through, which makes it usable for both kept and new cards.
    const auto rebuilt = [&](Flashcard c) {
        c.front = front;
        c.back = back;
        c.setHint(hint);
        c.setImages(used);
        c.disciplineId = disciplineId;
        c.topicId = topicId;
        return c;
    };
    QSet<int> kept;
    QList<FlashcardRef> cards;
    QList<FlashcardRef> touched;
    for (const FlashcardRef &c : _library->cards) {
        // `group` has a value here, so a card without a group compares as different and is carried
        // over unchanged.
        if (c->group() != group) {
            cards.append(c);
        } else if (c->cloze() && numbers.contains(*c->cloze()) && !kept.contains(*c->cloze())) {
            kept.insert(*c->cloze());
            touched.append(makeRef<Flashcard>(rebuilt(*c)));
            cards.append(touched.last());
        }
    }
    const DateTime created = now().toUtc();
    qint64 k = 0;
    for (int n : numbers) {
        // `k` advances only for cards really created, so their creation times follow each other
        // without gaps.
        if (kept.contains(n))
            continue;
        Flashcard added;
        added.id = makeId(u"card"_s);
        added.created = created + Duration::fromMs(k++);
        added.setCloze(n);
        added.setGroup(group);
        touched.append(makeRef<Flashcard>(rebuilt(std::move(added))));
        cards.append(touched.last());
    }
    // Only rebuilt and new cards need the check; the others go back as the same references.
    if (!allReadBack(touched))
        return false;
    commit(withCards(std::move(cards)));
    return true;
}

// Makes one card for each usable mask on a picture. With masks 1, 2 and 3, three cards each hold
// the full list of masks, and each card's own number tells which of them it is about.
QList<FlashcardRef> FlashcardController::addOcclusionCards(const CardScope &scope,
                                                           const NoteImageRef &picture,
                                                           const QList<CardMask> &masks, NoteDocumentRef back,
                                                           NoteDocumentRef hint,
                                                           const QList<NoteImageRef> &images)
{
    const QList<CardMask> ordered = orderedMasks(masks);
    // The null check on the picture must stay ahead of the id check, which dereferences it.
    if (isReadOnly() || !picture || ordered.isEmpty() || !isPlace(scope.disciplineId, scope.topicId)
        || !isValidNoteImageId(picture->id))
        return {};
    back = sideOr(std::move(back));
    hint = sideOr(std::move(hint));
    const NoteDocumentRef front = occlusionFront(picture->id);
    const QString group = makeId(u"mask"_s);
    const DateTime created = now().toUtc();
    // The picture's record goes first, and records in `images` with the same id are skipped, so
    // the picture is not stored twice on a card.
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
        card.setHint(hint);
        card.created = created + Duration::fromMs(k);
        card.setMask(ordered.at(k).n);
        card.setMasks(ordered);
        card.setGroup(group);
        card.setImages(used);
        added.append(makeRef<Flashcard>(std::move(card)));
    }
    if (!allReadBack(added))
        return {};
    CardList cards = _library->cards;
    for (const FlashcardRef &card : std::as_const(added))
        cards.append(card);
    commit(withCards(std::move(cards)));
    return added;
}

// Does for mask groups what editCloze does for cloze groups, with the numbers taken from the
// masks. Going from masks 1, 2 to 2, 3 drops card 1, keeps card 2 with its progress and creates
// card 3.
bool FlashcardController::editOcclusion(const Flashcard &card, NoteDocumentRef back, NoteDocumentRef hint,
                                        const QList<NoteImageRef> &images, const QList<CardMask> &masks,
                                        const QString &disciplineId, const std::optional<QString> &topicId)
{
    const std::optional<QString> group = card.group();
    const QList<CardMask> ordered = orderedMasks(masks);
    if (isReadOnly() || !group || !card.mask() || ordered.isEmpty() || !isPlace(disciplineId, topicId))
        return false;
    back = sideOr(std::move(back));
    hint = sideOr(std::move(hint));
    // The front is not editable here. It is needed to find the images in use and to give new cards
    // the same picture; kept cards hold on to their own front.
    const NoteDocumentRef front = sideOr(card.front);
    // Only records passed in `images` can be kept, so the caller has to include the one of the
    // masked picture.
    const QList<NoteImageRef> used = usedImages(images, {front.get(), back.get(), hint.get()});
    QSet<int> numbers;
    for (const CardMask &mask : ordered)
        numbers.insert(mask.n);
    const auto rebuilt = [&](Flashcard c) {
        c.back = back;
        c.setHint(hint);
        c.setImages(used);
        c.disciplineId = disciplineId;
        c.topicId = topicId;
        // Kept cards receive the new list as well, so the whole group agrees on the masks.
        c.setMasks(ordered);
        return c;
    };
    QSet<int> kept;
    QList<FlashcardRef> cards;
    QList<FlashcardRef> touched;
    for (const FlashcardRef &c : _library->cards) {
        if (c->group() != group) {
            cards.append(c);
        } else if (c->mask() && numbers.contains(*c->mask()) && !kept.contains(*c->mask())) {
            kept.insert(*c->mask());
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
        added.setMask(mask.n);
        added.setGroup(group);
        touched.append(makeRef<Flashcard>(rebuilt(std::move(added))));
        cards.append(touched.last());
    }
    if (!allReadBack(touched))
        return false;
    commit(withCards(std::move(cards)));
    return true;
}

// Moves the given cards, and with them every card that shares a group with one of them, so a group
// is not split between places. The references may be out of date: only their ids and groups are
// used, and the cards that move are the library's current ones.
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
        if (card->group())
            groups.insert(*card->group());
    }
    bool moving = false;
    QList<FlashcardRef> moved = _library->cards;
    for (FlashcardRef &card : moved) {
        if (!ids.contains(card->id) && !(card->group() && groups.contains(*card->group())))
            continue;
        // Cards already in place do not count as moved. If that holds for all of them, nothing is
        // committed and no undo step is returned.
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

// Removes this one card; others of its group remain.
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
    // removeIf returns how many cards it removed. With none, there is no commit and nothing to
    // undo.
    if (cards.removeIf([&](const FlashcardRef &c) { return cardIds.contains(c->id); }) == 0)
        return nullptr;
    FlashcardLibraryRef before = _library;
    commit(withCards(std::move(cards)));
    return before;
}

// Runs `change` on the chosen cards and commits all results together, so a single restore undoes
// the whole batch. The callback returns null to leave a card as it is.
FlashcardLibraryRef
FlashcardController::changeMany(const QSet<QString> &cardIds,
                                const std::function<FlashcardRef(const FlashcardRef &)> &change)
{
    if (isReadOnly())
        return nullptr;
    QList<FlashcardRef> cards = _library->cards;
    bool any = false;
    for (FlashcardRef &card : cards) {
        if (!cardIds.contains(card->id))
            continue;
        if (FlashcardRef result = change(card)) {
            // Compared before the move below, which empties `result`. A result that equals the
            // card does not count as a change.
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

// Returns the card as it was before, which restoreCard takes to undo the change. Null means that
// nothing changed, also when the card already had this flag.
FlashcardRef FlashcardController::setFlag(const QString &cardId, std::optional<CardFlag> flag)
{
    const FlashcardRef card = cardById(cardId);
    if (isReadOnly() || !card || card->flag() == flag)
        return nullptr;
    // `card` holds its own reference, so the earlier version outlives its replacement in the
    // library.
    return replaceCard(makeRef<Flashcard>(card->flagged(flag))) ? card : nullptr;
}

FlashcardLibraryRef FlashcardController::setFlags(const QSet<QString> &cardIds, std::optional<CardFlag> flag)
{
    return changeMany(cardIds, [&](const FlashcardRef &card) -> FlashcardRef {
        return card->flag() == flag ? nullptr : makeRef<Flashcard>(card->flagged(flag));
    });
}

// Only the calendar date of `day` matters: 14:30 and 09:00 on the same date both give that date's
// midnight. Like setFlag, it returns the earlier card.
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

FlashcardRef FlashcardController::answer(FlashcardRef card, CardRating rating)
{
    // `card` is held by value: the caller's may be the library's own, which the commit replaces.
    if (isReadOnly() || !card)
        return nullptr;
    // The scheduler works out a new card from the current one, the rating and the time. The one
    // passed in stays unchanged and is returned, ready for undoAnswer.
    if (!replaceCard(makeRef<Flashcard>(CardScheduler::answer(*card, rating, now()))))
        return nullptr;
    return card;
}

bool FlashcardController::replaceCard(const FlashcardRef &card)
{
    // An earlier version of a card may name a topic that has since moved to another discipline.
    if (isReadOnly() || !card || !isPlace(card->disciplineId, card->topicId))
        return false;
    // Ids are unique: the card takes the one place of its id, and the index follows that change alone.
    const DateTime t = now();
    // The same `t` is used for the lookup and for the index update below, so both refer to one
    // moment even if the clock moves on in between.
    const std::optional<qsizetype> position = indexAt(t).positionOf(card->id);
    if (!position) {
        commit(withCards(_library->cards));
        return true;
    }
    // The next library shares the current one's list until the slot changes. When nothing else
    // holds the current library (no pending or running save, no snapshot), it goes first, so that
    // the slot changes in place instead of the whole list being copied; whoever does hold it keeps
    // it as it was. No other thread can take a new hold on it: they are handed values, not this.
    const auto next = std::make_shared<FlashcardLibrary>(*_library);
    if (_library.use_count() == 1)
        _library = next;
    next->cards.replace(*position, card);
    // The index is given the library that already has the new card in its slot, so the replacement
    // above must come first.
    _index.replace(*next, *position, card, t);
    _library = next;
    // Announced last, once library and index agree, so listeners that read them see the new card
    // in both.
    changed();
    return true;
}

// Puts back a library that an earlier edit returned. The whole library is swapped, so topic and
// card edits made after that snapshot are undone too.
bool FlashcardController::restore(const FlashcardLibraryRef &library)
{
    if (isReadOnly() || !library)
        return false;
    FlashcardLibrary restored = *library;
    // The daily limit is a setting and not part of the undone edit: with 20 in the snapshot and 10
    // set since, 10 stays.
    restored.newPerDay = _library->newPerDay;
    commit(makeRef<FlashcardLibrary>(std::move(restored)));
    return true;
}

// Puts an earlier version of a card back in its slot, place and content included. A card deleted
// in the meantime is not brought back.
bool FlashcardController::restoreCard(const FlashcardRef &card)
{
    if (isReadOnly() || !card || !cardById(card->id))
        return false;
    return replaceCard(card);
}

// Takes back an answer without losing later edits. It starts from the current card and copies only
// memory, answers and the not-before date from the earlier one, so text, flag or topic changed
// since the answer remain.
bool FlashcardController::undoAnswer(const FlashcardRef &before)
{
    if (isReadOnly() || !before)
        return false;
    const FlashcardRef current = cardById(before->id);
    if (!current)
        return false;
    Flashcard card = *current;
    card.memory = before->memory;
    card.answers = before->answers;
    card.setNotBefore(before->notBefore());
    return replaceCard(makeRef<Flashcard>(std::move(card)));
}

// Zero is a valid limit and no value means none is set; negative numbers are refused.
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
