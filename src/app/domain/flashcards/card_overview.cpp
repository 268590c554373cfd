/*
 * Decides what can be studied at a given instant: counts per place, the next card, and the time of
 * the next learning step. Each function walks the whole library and judges cards by the same
 * tests, with `now` passed in and no clock read here. Review cards are judged by the local day,
 * learning steps mostly by the instant. The new-card limit covers the whole library, so its count
 * ignores the scope asked for.
 */
#include "domain/flashcards/card_overview.h"

#include "domain/flashcards/card_time.h"
#include "domain/flashcards/flashcard_topic_tree.h"

#include <algorithm>

namespace tirven {

namespace {

bool isLearning(const CardMemory &memory)
{
    return memory.phase == CardPhase::learning || memory.phase == CardPhase::relearning;
}

// A new card that may be offered now.
bool isAvailable(const Flashcard &card, const DateTime &now)
{
    return !card.memory && (!card.notBefore() || *card.notBefore() <= now);
}

// Takes the first answer as the card's introduction, so the answers must be in order of time.
bool introducedSince(const Flashcard &card, const DateTime &start)
{
    return card.memory && !card.answers.isEmpty() && card.answers.first().time >= start;
}

// Keeps the first card among equals: a later one wins only when strictly earlier.
void keepEarliest(FlashcardRef &best, DateTime &bestAt, const FlashcardRef &card, const DateTime &at)
{
    if (!best || at < bestAt) {
        best = card;
        bestAt = at;
    }
}

} // namespace

std::optional<qint64> newCardsLeftToday(const FlashcardLibrary &library, const DateTime &now)
{
    if (!library.newPerDay)
        return std::nullopt;
    const DateTime start = startOfLocalDay(now);
    qint64 introduced = 0;
    for (const FlashcardRef &card : library.cards) {
        if (introducedSince(*card, start))
            ++introduced;
    }
    // With a limit of 20 and 23 cards introduced, 0 are left, not -3.
    return std::max<qint64>(0, *library.newPerDay - introduced);
}

CardOverview::CardOverview(const FlashcardLibrary &library, const DateTime &now)
{
    const DateTime start = startOfLocalDay(now);
    const DateTime end = endOfLocalDay(now);
    const FlashcardTopicTree tree(library.topics);

    QHash<CardScope, qint64> available;
    qint64 introduced = 0;
    // A card counts for its discipline and again for each topic that `upward` gives. Adding a
    // discipline's count to those of its topics would therefore count cards twice.
    const auto forEachScope = [&](const Flashcard &card, auto &&apply) {
        apply(CardScope{card.disciplineId, std::nullopt});
        if (card.topicId) {
            for (const QString &topic : tree.upward(*card.topicId))
                apply(CardScope{card.disciplineId, topic});
        }
    };
    for (const FlashcardRef &ref : library.cards) {
        const Flashcard &card = *ref;
        if (!card.memory) {
            if (isAvailable(card, now))
                forEachScope(card, [&](const CardScope &scope) { ++available[scope]; });
            continue;
        }
        // Counted before the due test: a card introduced today uses up the allowance even if it is
        // not due again today.
        if (introducedSince(card, start))
            ++introduced;
        // Has no lower bound, so overdue cards count as well.
        if (card.memory->due < end) {
            const bool review = card.memory->phase == CardPhase::review;
            forEachScope(card, [&](const CardScope &scope) {
                CardCounts &counts = _counts[scope];
                ++(review ? counts.review : counts.learning);
            });
        }
    }
    if (library.newPerDay)
        _newLeftToday = std::max<qint64>(0, *library.newPerDay - introduced);
    // The limit can be applied only now that all introductions are counted. Each place is capped
    // by the same allowance: with 5 left, places holding 3 and 8 new cards show 3 and 5.
    for (auto it = available.cbegin(); it != available.cend(); ++it) {
        _counts[it.key()].fresh = _newLeftToday ? std::min(*_newLeftToday, it.value()) : it.value();
    }
}

FlashcardRef nextCard(const FlashcardLibrary &library, const CardScope &scope, const DateTime &now)
{
    const DateTime end = endOfLocalDay(now);
    const DateTime soon = now + Duration::fromMinutes(20);
    const FlashcardTopicTree tree(library.topics);

    // The best card of each kind is gathered in one pass and ranked after it. The time beside a
    // card means nothing while that card is null.
    FlashcardRef fresh, review, dueStep, soonStep;
    DateTime freshAt, reviewAt, dueStepAt, soonStepAt;
    for (const FlashcardRef &card : library.cards) {
        if (!tree.contains(scope, *card))
            continue;
        if (!card->memory) {
            // New cards go by creation time, oldest first.
            if (isAvailable(*card, now))
                keepEarliest(fresh, freshAt, card, card->created);
            continue;
        }
        const DateTime due = card->memory->due;
        // A review due at 23:00 is offered from the start of that day, whereas a learning step
        // waits for its instant.
        if (!isLearning(*card->memory)) {
            if (due < end)
                keepEarliest(review, reviewAt, card, due);
        } else if (due <= now) {
            keepEarliest(dueStep, dueStepAt, card, due);
        } else if (due < soon) {
            // At 10:00 a step due at 10:15 qualifies, one due at 10:20 does not. The end of the
            // day plays no part here.
            keepEarliest(soonStep, soonStepAt, card, due);
        }
    }
    if (dueStep)
        return dueStep;
    if (review)
        return review;
    if (fresh) {
        // This walks the library again, so it is done only when a new card is about to be chosen.
        const auto left = newCardsLeftToday(library, now);
        if (!left || *left > 0)
            return fresh;
    }
    // Null when there is no such step either.
    return soonStep;
}

std::optional<DateTime> nextStepDue(const FlashcardLibrary &library, const CardScope &scope,
                                    const DateTime &now)
{
    const DateTime end = endOfLocalDay(now);
    const FlashcardTopicTree tree(library.topics);
    std::optional<DateTime> earliest;
    for (const FlashcardRef &card : library.cards) {
        // These tests need only the card itself, so they run before the scope is looked up in the
        // tree.
        if (!card->memory || !isLearning(*card->memory) || card->memory->due >= end)
            continue;
        if (!tree.contains(scope, *card))
            continue;
        if (!earliest || card->memory->due < *earliest)
            earliest = card->memory->due;
    }
    return earliest;
}

} // namespace tirven
