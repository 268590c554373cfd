#include "domain/flashcards/card_review_index.h"

#include "domain/flashcards/card_time.h"
#include "domain/flashcards/flashcard_topic_tree.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <memory_resource>
#include <set>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace tirven {

namespace {

// A card in a queue: ordered by time, then by library order (the first card among equals wins).
// The card is held by the index's entry of its id.
struct ReviewKey {
    qint64 at = 0;
    qint64 order = 0;
    const Flashcard *card = nullptr;
};

struct ReviewKeyLess {
    bool operator()(const ReviewKey &a, const ReviewKey &b) const
    {
        return std::tie(a.at, a.order) < std::tie(b.at, b.order);
    }
};

using ReviewQueue = std::pmr::set<ReviewKey, ReviewKeyLess>;

// One place (a discipline, or a topic with everything below it): its queues and today's tallies.
struct ReviewPlace {
    explicit ReviewPlace(std::pmr::memory_resource *nodes)
        : steps(nodes)
        , reviews(nodes)
        , fresh(nodes)
    {
    }

    ReviewQueue steps; ///< learning and relearning cards, by due time
    ReviewQueue reviews; ///< review cards, by due time
    ReviewQueue fresh; ///< new cards that may be offered, by creation
    qint64 stepsToday = 0;
    qint64 reviewsToday = 0;
};

struct ReviewEntry {
    FlashcardRef card;
    qint64 order = 0;
    qsizetype position = 0;
};

struct ReviewScopeHash {
    size_t operator()(const CardScope &scope) const noexcept { return qHash(scope); }
};

using ReviewShape = std::optional<QString>; // a topic's parent

bool reviewIsLearning(const CardMemory &memory)
{
    return memory.phase == CardPhase::learning || memory.phase == CardPhase::relearning;
}

bool reviewIntroducedSince(const Flashcard &card, const DateTime &start)
{
    return card.memory && !card.answers.isEmpty() && card.answers.first().time >= start;
}

QHash<QString, ReviewShape> reviewShapesOf(const QList<FlashcardTopicRef> &topics)
{
    QHash<QString, ReviewShape> shapes;
    shapes.reserve(topics.size());
    for (const FlashcardTopicRef &topic : topics) {
        if (!shapes.contains(topic->id))
            shapes.insert(topic->id, topic->parentId);
    }
    return shapes;
}

} // namespace

struct CardReviewIndex::Data {
    // The queues' nodes: many small ones, made and let go together.
    std::pmr::unsynchronized_pool_resource nodes;
    // Node-based: a place keeps its address while others are added, so chains may point at it.
    std::unordered_map<CardScope, ReviewPlace, ReviewScopeHash> places;
    QHash<QString, ReviewEntry> entries;
    FlashcardTopicTree tree{QList<FlashcardTopicRef>{}};
    QHash<QString, ReviewShape> shapes;
    // The places a card of a place counts in: its discipline, its topic and the topics above it.
    QHash<CardScope, std::vector<ReviewPlace *>> chains;
    qint64 nextOrder = 0;
    qint64 introduced = 0;
    std::optional<qint64> newPerDay;
    DateTime dayStart;
    DateTime dayEnd;
    DateTime since;
    DateTime until;
    bool built = false;
    // While building: the keys gathered for a sorted fill of each queue instead of one insertion each.
    std::vector<std::pair<ReviewQueue *, ReviewKey>> *gathered = nullptr;

    void put(ReviewQueue &queue, const ReviewKey &key)
    {
        if (gathered)
            gathered->emplace_back(&queue, key);
        else
            queue.insert(key);
    }

    ReviewPlace *placeOf(const CardScope &scope) { return &places.try_emplace(scope, &nodes).first->second; }

    const std::vector<ReviewPlace *> &chainOf(const Flashcard &card)
    {
        const CardScope place{card.disciplineId, card.topicId};
        const auto it = chains.constFind(place);
        if (it != chains.cend())
            return *it;
        std::vector<ReviewPlace *> chain{placeOf(CardScope{card.disciplineId, std::nullopt})};
        if (card.topicId) {
            for (const QString &topic : tree.upward(*card.topicId))
                chain.push_back(placeOf(CardScope{card.disciplineId, topic}));
        }
        return *chains.insert(place, std::move(chain));
    }

    // `at` is the time of the change: a new card waiting past it ends the time the index holds.
    void add(const FlashcardRef &card, qint64 order, qsizetype position, const DateTime &at)
    {
        entries.insert(card->id, ReviewEntry{.card = card, .order = order, .position = position});
        const std::vector<ReviewPlace *> &chain = chainOf(*card);
        if (!card->memory) {
            if (card->notBefore() && *card->notBefore() > at) {
                until = std::min(until, *card->notBefore());
                return;
            }
            const ReviewKey key{card->created.us(), order, card.get()};
            for (ReviewPlace *place : chain)
                put(place->fresh, key);
            return;
        }
        if (reviewIntroducedSince(*card, dayStart))
            ++introduced;
        const bool review = !reviewIsLearning(*card->memory);
        const bool today = card->memory->due < dayEnd;
        const ReviewKey key{card->memory->due.us(), order, card.get()};
        for (ReviewPlace *place : chain) {
            put(review ? place->reviews : place->steps, key);
            if (today)
                ++(review ? place->reviewsToday : place->stepsToday);
        }
    }

    void remove(const ReviewEntry &entry)
    {
        if (!entry.card)
            return;
        const Flashcard &card = *entry.card;
        const std::vector<ReviewPlace *> &chain = chainOf(card);
        if (!card.memory) {
            // A waiting card is in no queue: erasing finds nothing.
            const ReviewKey key{card.created.us(), entry.order, nullptr};
            for (ReviewPlace *place : chain)
                place->fresh.erase(key);
        } else {
            if (reviewIntroducedSince(card, dayStart))
                --introduced;
            const bool review = !reviewIsLearning(*card.memory);
            const bool today = card.memory->due < dayEnd;
            const ReviewKey key{card.memory->due.us(), entry.order, nullptr};
            for (ReviewPlace *place : chain) {
                (review ? place->reviews : place->steps).erase(key);
                if (today)
                    --(review ? place->reviewsToday : place->stepsToday);
            }
        }
        entries.remove(card.id);
    }

    // The topics whose cards count in other places after `topics`: those added, removed or put
    // under another parent, with everything that was below them.
    QSet<QString> movedTopics(const QHash<QString, ReviewShape> &next) const
    {
        QSet<QString> moved;
        const auto mark = [&](const QString &id) {
            if (!moved.contains(id))
                moved.unite(tree.withChildren(id));
        };
        for (auto it = shapes.cbegin(); it != shapes.cend(); ++it) {
            const auto now = next.constFind(it.key());
            if (now == next.cend() || *now != it.value())
                mark(it.key());
        }
        for (auto it = next.cbegin(); it != next.cend(); ++it) {
            if (!shapes.contains(it.key()))
                mark(it.key());
        }
        return moved;
    }
};

CardReviewIndex::CardReviewIndex()
    : _d(std::make_unique<Data>())
{
}

CardReviewIndex::~CardReviewIndex() = default;
CardReviewIndex::CardReviewIndex(CardReviewIndex &&) noexcept = default;
CardReviewIndex &CardReviewIndex::operator=(CardReviewIndex &&) noexcept = default;

void CardReviewIndex::clear()
{
    _d = std::make_unique<Data>();
}

void CardReviewIndex::rebuild(const FlashcardLibrary &library, const DateTime &now)
{
    clear();
    Data &d = *_d;
    d.tree = FlashcardTopicTree(library.topics);
    d.shapes = reviewShapesOf(library.topics);
    d.newPerDay = library.newPerDay;
    d.dayStart = startOfLocalDay(now);
    d.dayEnd = endOfLocalDay(now);
    d.since = now;
    d.until = d.dayEnd;
    d.entries.reserve(library.cards.size());
    std::vector<std::pair<ReviewQueue *, ReviewKey>> gathered;
    gathered.reserve(std::size_t(library.cards.size()) * 2);
    d.gathered = &gathered;
    for (qsizetype i = 0; i < library.cards.size(); ++i)
        d.add(library.cards.at(i), i, i, now);
    d.gathered = nullptr;
    // In order, each key goes in at the end of its queue without a search.
    const ReviewKeyLess less;
    std::sort(gathered.begin(), gathered.end(), [&](const auto &a, const auto &b) {
        return a.first != b.first ? std::less<>()(a.first, b.first) : less(a.second, b.second);
    });
    for (const auto &[queue, key] : gathered)
        queue->emplace_hint(queue->end(), key);
    d.nextOrder = library.cards.size();
    d.built = true;
}

bool CardReviewIndex::isCurrentAt(const DateTime &now) const
{
    if (!_d->built || now < _d->since || now >= _d->until)
        return false;
    // The system zone may have changed since the build: the local day must still be the one
    // counted.
    return startOfLocalDay(now) == _d->dayStart;
}

void CardReviewIndex::update(const FlashcardLibrary &before, const FlashcardLibrary &after,
                             const DateTime &now)
{
    Data &d = *_d;
    d.since = now;
    d.newPerDay = after.newPerDay;
    QSet<QString> moved;
    std::optional<QHash<QString, ReviewShape>> shapes;
    if (before.topics.constData() != after.topics.constData()
        || before.topics.size() != after.topics.size()) {
        shapes = reviewShapesOf(after.topics);
        moved = d.movedTopics(*shapes);
    }
    if (before.cards.isSharedWith(after.cards) && moved.isEmpty()) {
        if (shapes) {
            d.tree = FlashcardTopicTree(after.topics);
            d.shapes = std::move(*shapes);
        }
        return;
    }

    // Walk both lists side by side: the same object is kept, the same id replaced, anything else
    // in `before` removed; what is left of `after` is added at the end of the order.
    const CardList &from = before.cards;
    const CardList &to = after.cards;
    const auto isMoved = [&](const Flashcard &card) {
        return !moved.isEmpty() && card.topicId && moved.contains(*card.topicId);
    };
    QList<ReviewEntry> gone;
    QList<ReviewEntry> coming;
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < from.size() && j < to.size()) {
        // A chunk both lists share, at the same place, holds the same cards in the same slots.
        if (i == j && i % CardList::kChunk == 0 && moved.isEmpty() && from.sharesChunkAt(to, i)) {
            i = j = std::min(i + CardList::kChunk, std::min(from.size(), to.size()));
            continue;
        }
        const FlashcardRef &old = from.at(i);
        const FlashcardRef &card = to.at(j);
        if (same(old, card) || old->id == card->id) {
            ReviewEntry entry = d.entries.value(old->id);
            if (!same(old, card) || isMoved(*old)) {
                gone.append(entry);
                coming.append(ReviewEntry{.card = card, .order = entry.order, .position = j});
            } else if (i != j) {
                d.entries[old->id].position = j;
            }
            ++i;
            ++j;
        } else {
            gone.append(d.entries.value(old->id));
            ++i;
        }
    }
    for (; i < from.size(); ++i)
        gone.append(d.entries.value(from.at(i)->id));
    for (; j < to.size(); ++j)
        coming.append(ReviewEntry{.card = to.at(j), .order = d.nextOrder++, .position = j});

    for (const ReviewEntry &entry : std::as_const(gone))
        d.remove(entry);
    if (shapes) {
        d.tree = FlashcardTopicTree(after.topics);
        d.shapes = std::move(*shapes);
        d.chains.clear();
    }
    for (const ReviewEntry &entry : std::as_const(coming))
        d.add(entry.card, entry.order, entry.position, now);
}

void CardReviewIndex::replace(const FlashcardLibrary &library, qsizetype position, const FlashcardRef &after,
                              const DateTime &now)
{
    Data &d = *_d;
    d.since = now;
    d.newPerDay = library.newPerDay;
    const ReviewEntry entry = d.entries.value(after->id);
    d.remove(entry);
    d.add(after, entry.order, position, now);
}

FlashcardRef CardReviewIndex::cardById(const QString &id) const
{
    const auto it = _d->entries.constFind(id);
    return it == _d->entries.cend() ? nullptr : it->card;
}

std::optional<qsizetype> CardReviewIndex::positionOf(const QString &id) const
{
    const auto it = _d->entries.constFind(id);
    if (it == _d->entries.cend())
        return std::nullopt;
    return it->position;
}

CardOverview CardReviewIndex::overview() const
{
    const Data &d = *_d;
    std::optional<qint64> left;
    if (d.newPerDay)
        left = std::max<qint64>(0, *d.newPerDay - d.introduced);
    QHash<CardScope, CardCounts> counts;
    for (const auto &[scope, place] : d.places) {
        const auto available = qint64(place.fresh.size());
        if (available == 0 && place.stepsToday == 0 && place.reviewsToday == 0)
            continue;
        counts.insert(scope,
                      CardCounts{.fresh = left ? std::min(*left, available) : available,
                                 .learning = place.stepsToday,
                                 .review = place.reviewsToday});
    }
    return CardOverview(std::move(counts), left);
}

FlashcardRef CardReviewIndex::next(const CardScope &scope, const DateTime &now) const
{
    const Data &d = *_d;
    const auto it = d.places.find(scope);
    if (it == d.places.end())
        return nullptr;
    const ReviewPlace &place = it->second;
    const Flashcard *soon = nullptr;
    if (!place.steps.empty()) {
        const ReviewKey &first = *place.steps.begin();
        if (first.at <= now.us())
            return cardById(first.card->id);
        if (first.at < (now + Duration::fromMinutes(20)).us())
            soon = first.card;
    }
    if (!place.reviews.empty() && place.reviews.begin()->at < d.dayEnd.us())
        return cardById(place.reviews.begin()->card->id);
    if (!place.fresh.empty() && (!d.newPerDay || *d.newPerDay - d.introduced > 0))
        return cardById(place.fresh.begin()->card->id);
    return soon ? cardById(soon->id) : nullptr;
}

std::optional<DateTime> CardReviewIndex::nextStep(const CardScope &scope) const
{
    const Data &d = *_d;
    const auto it = d.places.find(scope);
    if (it == d.places.end() || it->second.steps.empty())
        return std::nullopt;
    const Flashcard *first = it->second.steps.begin()->card;
    if (first->memory->due >= d.dayEnd)
        return std::nullopt;
    return first->memory->due;
}

} // namespace tirven
