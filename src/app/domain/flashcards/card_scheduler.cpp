/*
 * Turns a rating into a card's next memory state: its phase, its due time and the interval later
 * answers build on. One pure function picks the step from the card's phase and the rating.
 * Answering stamps that step with the time and adds it to the card's answers, while the preview
 * runs it for the ratings and keeps just the waits, so what is offered and what is applied agree.
 */
#include "domain/flashcards/card_scheduler.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tirven {

namespace {

constexpr qint64 kMaxDays = 3650;
constexpr qint64 kUsPerDay = 86'400'000'000;

// The wait and the interval part ways in relearning: the card returns in minutes while the
// interval keeps the days it resumes with.
struct Step {
    CardPhase phase;
    Duration wait;
    std::optional<qint64> intervalDays;
};

// The interval a studied card builds on: the stored one, else the whole days from its last
// answer to its due time.
qint64 baseInterval(const CardMemory &memory)
{
    if (memory.intervalDays)
        return std::clamp<qint64>(*memory.intervalDays, 1, kMaxDays);
    qint64 spanUs = 0;
    // Times from a file may lie far apart; a span beyond 64 bits is simply very long.
    if (__builtin_sub_overflow(memory.due.us(), memory.last.us(), &spanUs))
        return memory.due > memory.last ? kMaxDays : 1;
    // Whole days only: 36 hours give 1, and a due time at or before the last answer is also raised
    // to 1.
    return std::clamp<qint64>(spanUs / kUsPerDay, 1, kMaxDays);
}

qint64 days(qint64 interval, double factor)
{
    // Rounding can hold a short interval still: 1 day times 1.2 stays 1, while 1 times 2.5 gives
    // 3.
    return std::clamp<qint64>(qint64(std::round(double(interval) * factor)), 1, kMaxDays);
}

Step inDays(CardPhase phase, qint64 n)
{
    return Step{phase, Duration::fromDays(n), n};
}

Step schedule(const Flashcard &card, CardRating rating)
{
    // A card without memory counts as learning, so the branches below that read the memory always
    // have one.
    const CardPhase phase = card.memory ? card.memory->phase : CardPhase::learning;
    switch (phase) {
    case CardPhase::learning:
        switch (rating) {
        case CardRating::again:
            return Step{CardPhase::learning, Duration::fromSeconds(120), std::nullopt};
        case CardRating::hard:
            return Step{CardPhase::learning, Duration::fromSeconds(480), std::nullopt};
        case CardRating::good:
            return inDays(CardPhase::review, 1);
        case CardRating::easy:
            return inDays(CardPhase::review, 4);
        }
        break;
    case CardPhase::relearning: {
        const qint64 interval = baseInterval(*card.memory);
        switch (rating) {
        case CardRating::again:
            return Step{CardPhase::relearning, Duration::fromSeconds(300), interval};
        case CardRating::hard:
            return Step{CardPhase::relearning, Duration::fromSeconds(900), interval};
        case CardRating::good:
            return inDays(CardPhase::review, interval);
        case CardRating::easy:
            return inDays(CardPhase::review, days(interval, 1.5));
        }
        break;
    }
    case CardPhase::review: {
        const qint64 interval = baseInterval(*card.memory);
        switch (rating) {
        case CardRating::again:
            // The cut is made once, here: a 10-day card keeps 4 through repeated again or hard,
            // then good waits 4 days and easy 6.
            return Step{CardPhase::relearning, Duration::fromSeconds(300), days(interval, 0.4)};
        case CardRating::hard:
            return inDays(CardPhase::review, days(interval, 1.2));
        case CardRating::good:
            return inDays(CardPhase::review, days(interval, 1.8));
        case CardRating::easy:
            return inDays(CardPhase::review, days(interval, 2.5));
        }
        break;
    }
    }
    return Step{CardPhase::learning, Duration(), std::nullopt};
}

} // namespace

Flashcard CardScheduler::answer(const Flashcard &card, CardRating rating, const DateTime &now)
{
    const DateTime t = now.toUtc();
    const Step step = schedule(card, rating);
    CardMemory memory;
    memory.phase = step.phase;
    memory.intervalDays = step.intervalDays;
    // Counted from this answer, not from the old due time, so lateness does not lengthen the
    // stored interval.
    memory.due = t + step.wait;
    memory.last = t;
    return card.answered(memory, CardAnswer{.time = t, .rating = rating});
}

QMap<CardRating, Duration> CardScheduler::intervals(const Flashcard &card)
{
    QMap<CardRating, Duration> waits;
    for (CardRating rating : kCardRatings)
        waits.insert(rating, schedule(card, rating).wait);
    return waits;
}

} // namespace tirven
