/*
 * Checks how an answer moves a card to its next phase and due time, and how cards are then counted
 * and picked for study. The first tests pass cards through CardScheduler::answer and read the
 * memory it returns. The StudyQueue tests build small libraries and expect nextCard, nextStepDue
 * and CardOverview to agree on the same cards, scope and moment. The last ones cover the bounds of
 * the local day, which decide the reviews that count today, and the text shown for an interval.
 */
#include "domain/flashcards/card_overview.h"
#include "domain/flashcards/card_scheduler.h"
#include "domain/flashcards/card_time.h"

#include "support/builders/flashcard_builders.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::card;
using tirven::test::library;
using tirven::test::studied;
using tirven::test::topic;

namespace {

// A fixed UTC moment, so that every expected time can be written as an offset from it.
const DateTime kNow = DateTime::utc(2026, 3, 7, 12);

// One row of the table: the card before the answer, the rating, and what its memory must hold
// afterwards. The wait runs from the answer to the new due time; the interval is in days and stays
// empty while a card is still learning.
struct ScheduleCase {
    const char *name;
    std::optional<CardPhase> phase; // none: a new card
    std::optional<qint64> interval;
    CardRating rating;
    CardPhase expectedPhase;
    Duration expectedWait;
    std::optional<qint64> expectedInterval;
};

Duration days(qint64 n)
{
    return Duration::fromDays(n);
}

Duration seconds(qint64 n)
{
    return Duration::fromSeconds(n);
}

// Builds the card a row starts from. With a phase it fell due an hour before kNow, so each such
// answer comes slightly late and the lateness must not change the result; without one it is a new
// card and the interval is not used.
FlashcardRef withPhase(std::optional<CardPhase> phase, std::optional<qint64> interval)
{
    const FlashcardRef base = card(u"c"_s, u"d"_s);
    return phase ? studied(base, *phase, kNow - Duration::fromHours(1), interval) : base;
}

} // namespace

TEST(CardScheduler, followsTheTableForEveryPhaseAndRating)
{
    using enum CardPhase;
    using enum CardRating;
    const std::optional<qint64> none;
    // The review rows agree with factors of 0.4 for again, 1.2 for hard, 1.8 for good and 2.5 for
    // easy, rounded to whole days and kept within 1 and 3650: 10 days become 4, 12 or 18, and 5
    // days with easy give 12.5, so 13. Relearning keeps its interval on good and takes 1.5 times
    // it on easy. The learning rows carry a stored 30 to show that it is ignored.
    const ScheduleCase cases[] = {
        {"new again", std::nullopt, none, again, learning, seconds(120), none},
        {"new hard", std::nullopt, none, hard, learning, seconds(480), none},
        {"new good", std::nullopt, none, good, review, days(1), 1},
        {"new easy", std::nullopt, none, easy, review, days(4), 4},
        {"learning again", learning, none, again, learning, seconds(120), none},
        {"learning hard", learning, none, hard, learning, seconds(480), none},
        {"learning good", learning, 30, good, review, days(1), 1},
        {"learning easy", learning, 30, easy, review, days(4), 4},
        {"relearning again", relearning, 1, again, relearning, seconds(300), 1},
        {"relearning hard", relearning, 1, hard, relearning, seconds(900), 1},
        {"relearning good", relearning, 1, good, review, days(1), 1},
        {"relearning easy 1.5 rounds up", relearning, 1, easy, review, days(2), 2},
        {"relearning easy 4.5 rounds up", relearning, 3, easy, review, days(5), 5},
        {"relearning 3000 again", relearning, 3000, again, relearning, seconds(300), 3000},
        {"relearning 3000 good", relearning, 3000, good, review, days(3000), 3000},
        {"relearning 3000 easy", relearning, 3000, easy, review, days(3650), 3650},
        {"review 1 again clamps to 1", review, 1, again, relearning, seconds(300), 1},
        {"review 1 hard", review, 1, hard, review, days(1), 1},
        {"review 1 good", review, 1, good, review, days(2), 2},
        {"review 1 easy 2.5 rounds up", review, 1, easy, review, days(3), 3},
        {"review 5 easy 12.5 rounds up", review, 5, easy, review, days(13), 13},
        {"review 10 again", review, 10, again, relearning, seconds(300), 4},
        {"review 10 hard", review, 10, hard, review, days(12), 12},
        {"review 10 good", review, 10, good, review, days(18), 18},
        {"review 3000 again", review, 3000, again, relearning, seconds(300), 1200},
        {"review 3000 hard", review, 3000, hard, review, days(3600), 3600},
        {"review 3000 good", review, 3000, good, review, days(3650), 3650},
        {"review 3000 easy", review, 3000, easy, review, days(3650), 3650},
        {"stored interval above the cap", review, 9000, hard, review, days(3650), 3650},
    };
    for (const ScheduleCase &c : cases) {
        // Names the row in a failure, as all rows share the same checks.
        SCOPED_TRACE(c.name);
        const FlashcardRef before = withPhase(c.phase, c.interval);
        // The answer time is passed as local time on purpose: the stored times must still come out
        // in UTC.
        const Flashcard after = CardScheduler::answer(*before, c.rating, kNow.toLocal());
        // The lines below read through memory, so a card without one has to end the test here.
        ASSERT_TRUE(after.memory);
        EXPECT_EQ(after.memory->phase, c.expectedPhase);
        EXPECT_EQ(after.memory->due - kNow, c.expectedWait);
        EXPECT_TRUE(after.memory->due.isUtc());
        EXPECT_EQ(after.memory->last, kNow);
        EXPECT_EQ(after.memory->intervalDays, c.expectedInterval);
        // The answer is added to the history the card already had; earlier answers stay.
        EXPECT_EQ(after.answers.size(), before->answers.size() + 1);
        EXPECT_EQ(after.answers.last().time, kNow);
        EXPECT_EQ(after.answers.last().rating, c.rating);
        // intervals() is given no time, so the wait offered for a rating has to be the same one
        // that answering with it sets.
        EXPECT_EQ(CardScheduler::intervals(*before).value(c.rating), c.expectedWait);
    }
}

TEST(CardScheduler, withoutAStoredIntervalBuildsOnTheWholeDaysFromLastToDue)
{
    // Due five minutes after the last answer is zero whole days, yet the interval must come out as
    // at least 1.
    Flashcard c = *card(u"c"_s, u"d"_s);
    c.memory = makeRef<CardMemory>(
        CardMemory{.phase = CardPhase::relearning, .due = kNow + seconds(300), .last = kNow});
    EXPECT_EQ(CardScheduler::answer(c, CardRating::good, kNow).memory->intervalDays, 1);

    // A due time before the last answer gives a span of -1 day. The base is raised to 1, and 1.8
    // then rounds to 2.
    c.memory =
        makeRef<CardMemory>(CardMemory{.phase = CardPhase::review, .due = kNow - days(1), .last = kNow});
    EXPECT_EQ(CardScheduler::answer(c, CardRating::good, kNow).memory->intervalDays, 2);

    // 10 days and 23 hours count as 10.
    c.memory = makeRef<CardMemory>(CardMemory{
        .phase = CardPhase::review, .due = kNow + days(10) + Duration::fromHours(23), .last = kNow});
    // 10 times 1.8 is 18; rounding the span up to 11 days would have given 20.
    EXPECT_EQ(CardScheduler::answer(c, CardRating::good, kNow).memory->intervalDays, 18);

    // Times from a file at the two ends of the range must not overflow the span.
    c.memory = makeRef<CardMemory>(CardMemory{.phase = CardPhase::review,
                                              .due = DateTime::fromMs(8'000'000'000'000'000, true),
                                              .last = DateTime::fromMs(-8'000'000'000'000'000, true)});
    // The two times are 1.6e16 ms apart, which is 1.6e19 microseconds and more than a signed
    // 64-bit number holds. A wrapped span could turn negative and give 1 day in place of the cap
    // of 3650.
    EXPECT_EQ(CardScheduler::answer(c, CardRating::hard, kNow).memory->intervalDays, 3650);
}

TEST(CardScheduler, answeringDropsTheCarriedFieldsAndTheWait)
{
    Flashcard c = *card(u"c"_s, u"d"_s);
    c.setFlag(CardFlag::important);
    // Step, stability and difficulty are set here so that the answer has something to drop; the
    // interval of 3 is the base for the next one.
    c.memory = makeRef<CardMemory>(CardMemory{.phase = CardPhase::review,
                                              .step = 2,
                                              .intervalDays = 3,
                                              .stability = 4.5,
                                              .difficulty = 6.0,
                                              .due = kNow,
                                              .last = kNow - days(3)});
    const Flashcard after = CardScheduler::answer(c, CardRating::good, kNow);
    EXPECT_FALSE(after.memory->step);
    EXPECT_FALSE(after.memory->stability);
    EXPECT_FALSE(after.memory->difficulty);
    // What belongs to the card and not to its schedule, such as its flag and id, has to survive
    // the answer.
    EXPECT_EQ(after.flag(), CardFlag::important);
    EXPECT_EQ(after.id, c.id);

    Flashcard fresh = *card(u"n"_s, u"d"_s);
    // The card is answered two days before its wait ends. The wait must go, and the new due time
    // counts from the answer, not from the date it waited for.
    fresh.setNotBefore(kNow + days(2));
    const Flashcard answered = CardScheduler::answer(fresh, CardRating::again, kNow);
    EXPECT_FALSE(answered.notBefore());
    EXPECT_EQ(answered.answers.size(), 1);
    EXPECT_EQ(answered.memory->due, kNow + seconds(120));
}

// Fixes the zone, the moment and the scope for the queue tests, because counts and order depend on
// the local day around now.
class StudyQueue : public ::testing::Test {
protected:
    // A zone without daylight saving in March, so that the local day is plain.
    test::SystemZone zone{"America/Sao_Paulo"};
    // Nine in the morning leaves 15 hours of the day, room for reviews that are due later today.
    const DateTime now = DateTime::local(2026, 3, 7, 9);
    // Without a topic the scope is the whole discipline, including cards that are in no topic.
    const CardScope scope{u"d"_s, std::nullopt};
};

TEST_F(StudyQueue, reviewsCountUntilLocalMidnight)
{
    // This review is 14 hours away and still counts as today's; the next one, half an hour past
    // midnight, does not.
    const auto late = studied(card(u"late"_s, u"d"_s), CardPhase::review, DateTime::local(2026, 3, 7, 23));
    const auto tomorrow =
        studied(card(u"tomorrow"_s, u"d"_s), CardPhase::review, DateTime::local(2026, 3, 8, 0, 30));
    const FlashcardLibrary lib = library({}, {tomorrow, late});
    EXPECT_EQ(nextCard(lib, scope, now), late);
    // The positional values are new, learning and review cards, in that order.
    EXPECT_EQ(CardOverview(lib, now).of(scope), (CardCounts{0, 0, 1}));

    const FlashcardLibrary onlyTomorrow = library({}, {tomorrow});
    EXPECT_EQ(nextCard(onlyTomorrow, scope, now), nullptr);
    EXPECT_EQ(CardOverview(onlyTomorrow, now).of(scope), CardCounts{});
}

TEST_F(StudyQueue, aStepDueWithinTwentyMinutesComesOnlyWhenNothingElseIsLeft)
{
    // Nineteen and twenty-one minutes stand on either side of the limit for showing a learning
    // step ahead of its time.
    const auto soon = studied(card(u"soon"_s, u"d"_s), CardPhase::learning, now + Duration::fromMinutes(19));
    EXPECT_EQ(nextCard(library({}, {soon}), scope, now), soon);

    const auto later =
        studied(card(u"later"_s, u"d"_s), CardPhase::relearning, now + Duration::fromMinutes(21));
    EXPECT_EQ(nextCard(library({}, {later}), scope, now), nullptr);
    // A step too far off to be offered is still reported, so a caller can tell when there will be
    // something to study.
    EXPECT_EQ(nextStepDue(library({}, {later}), scope, now), later->memory->due);

    const auto fresh = card(u"new"_s, u"d"_s);
    // The same step that was offered alone now gives way to a new card.
    EXPECT_EQ(nextCard(library({}, {soon, fresh}), scope, now), fresh);
}

TEST_F(StudyQueue, stepsDueNowComeBeforeReviewsAndReviewsBeforeNewCards)
{
    // The cards are listed in nearly the reverse of the order they should come in, so library
    // order cannot produce the right answer by chance.
    const auto fresh = card(u"new"_s, u"d"_s);
    const auto review = studied(card(u"review"_s, u"d"_s), CardPhase::review, now + Duration::fromHours(5));
    const auto earlierReview =
        studied(card(u"early"_s, u"d"_s), CardPhase::review, now + Duration::fromHours(2));
    const auto step = studied(card(u"step"_s, u"d"_s), CardPhase::relearning, now - Duration::fromMinutes(1));
    EXPECT_EQ(nextCard(library({}, {fresh, review, earlierReview, step}), scope, now), step);
    // Both reviews are due later today, and the one with the earlier due time wins although it
    // stands later in the list.
    EXPECT_EQ(nextCard(library({}, {fresh, review, earlierReview}), scope, now), earlierReview);
    EXPECT_EQ(nextCard(library({}, {fresh}), scope, now), fresh);
    // A step that is already overdue is reported with its own past due time, not with now.
    EXPECT_EQ(nextStepDue(library({}, {fresh, review, step}), scope, now), step->memory->due);
}

TEST_F(StudyQueue, newCardsGoByCreationAndWaitForTheirDate)
{
    // The oldest card would come first, but it waits one more minute.
    Flashcard older = *card(u"older"_s, u"d"_s);
    older.created = DateTime::utc(2025, 1, 1);
    older.setNotBefore(now + Duration::fromMinutes(1));
    Flashcard second = *card(u"second"_s, u"d"_s);
    Flashcard third = *card(u"third"_s, u"d"_s); // created at the same time: library order wins
    const auto waiting = makeRef<Flashcard>(older);
    const auto a = makeRef<Flashcard>(second);
    const auto b = makeRef<Flashcard>(third);
    // The waiting card is skipped, and b beats a because it stands before it in the list.
    EXPECT_EQ(nextCard(library({}, {b, waiting, a}), scope, now), b);
    // A card is free at the very minute it waited for, and its earlier creation then puts it
    // ahead.
    EXPECT_EQ(nextCard(library({}, {b, waiting, a}), scope, now + Duration::fromMinutes(1)), waiting);
    // The waiting card is left out of the count as well as out of the queue.
    EXPECT_EQ(CardOverview(library({}, {b, waiting, a}), now).of(scope).fresh, 2);
}

TEST_F(StudyQueue, theDailyLimitCountsCardsFirstAnsweredToday)
{
    QList<FlashcardRef> cards;
    // Due in 48 hours, these cards take up today's allowance without counting as reviews for
    // today.
    for (int i = 0; i < 3; ++i)
        cards.append(studied(card(u"today"_s + QString::number(i), u"d"_s), CardPhase::review,
                             now + Duration::fromHours(48)));
    // studied() answers a day before the due time; make these first answers fall today.
    for (FlashcardRef &c : cards) {
        // The cards are held by shared refs, so each change is made on a copy that then replaces
        // the ref in the list.
        Flashcard copy = *c;
        copy.answers = {CardAnswer{.time = now - Duration::fromHours(1), .rating = CardRating::good}};
        c = makeRef<Flashcard>(copy);
    }
    Flashcard yesterday = *studied(card(u"yesterday"_s, u"d"_s), CardPhase::review, now + days(3));
    // Answered both yesterday and today. The first answer decides, so this card takes nothing from
    // today's allowance.
    yesterday.answers = {CardAnswer{.time = now - days(1)}, CardAnswer{.time = now - Duration::fromHours(1)}};
    cards.append(makeRef<Flashcard>(yesterday));
    cards.append(card(u"new1"_s, u"d"_s));
    cards.append(card(u"new2"_s, u"e"_s));

    const CardOverview limited(library({}, cards, 10), now);
    // Three of the ten were first answered today, which leaves 7.
    EXPECT_EQ(limited.newLeftToday(), 7);
    EXPECT_EQ(newCardsLeftToday(library({}, cards, 10), now), 7);
    // The allowance is a cap, not a count: 7 are left, but discipline d has a single new card.
    EXPECT_EQ(limited.of(scope).fresh, 1);
    // Without a limit the result is empty, which is different from a limit with 0 left.
    EXPECT_EQ(CardOverview(library({}, cards), now).newLeftToday(), std::nullopt);

    // Three cards against a limit of 0 would leave -3, so the count of new cards must stop at
    // zero.
    const FlashcardLibrary closed = library({}, cards, 0);
    EXPECT_EQ(nextCard(closed, scope, now), nullptr);
    EXPECT_EQ(CardOverview(closed, now).of(scope).fresh, 0);
    EXPECT_EQ(CardOverview(closed, now).of(CardScope{u"e"_s, std::nullopt}).fresh, 0);

    // The cap applies to each place: two disciplines may each show the whole allowance.
    const CardOverview two(library({}, cards, 4), now);
    // 4 less the 3 of today leaves 1.
    EXPECT_EQ(two.newLeftToday(), 1);
    EXPECT_EQ(two.of(scope).fresh, 1);
    EXPECT_EQ(two.of(CardScope{u"e"_s, std::nullopt}).fresh, 1);
}

TEST_F(StudyQueue, topicScopesTakeInTheirSubtopics)
{
    // t2 lies under t1, while t3 stands beside it, so a card of t2 must show in t1 and not in t3.
    const auto topics = QList<FlashcardTopicRef>{topic(u"t1"_s, u"d"_s, u"Álgebra"_s),
                                                 topic(u"t2"_s, u"d"_s, u"Equações"_s, u"t1"_s),
                                                 topic(u"t3"_s, u"d"_s, u"Geometria"_s)};
    const auto deep = studied(card(u"deep"_s, u"d"_s, u"t2"_s), CardPhase::learning, now);
    const auto top = card(u"top"_s, u"d"_s, u"t1"_s);
    const auto loose = card(u"loose"_s, u"d"_s);
    const auto other = card(u"other"_s, u"d"_s, u"t3"_s);
    const FlashcardLibrary lib = library(topics, {deep, top, loose, other});
    const CardOverview overview(lib, now);
    // The new card is t1's own and the learning one comes up from t2.
    EXPECT_EQ(overview.of(CardScope{u"d"_s, u"t1"_s}), (CardCounts{1, 1, 0}));
    EXPECT_EQ(overview.of(CardScope{u"d"_s, u"t2"_s}), (CardCounts{0, 1, 0}));
    EXPECT_EQ(overview.of(CardScope{u"d"_s, u"t3"_s}), (CardCounts{1, 0, 0}));
    EXPECT_EQ(overview.of(scope), (CardCounts{3, 1, 0}));
    // A place without cards reads as zero counts, though the table holds no entry for it.
    EXPECT_EQ(overview.of(CardScope{u"x"_s, std::nullopt}), CardCounts{});
    EXPECT_FALSE(overview.counts().contains(CardScope{u"x"_s, std::nullopt}));

    // The card of the subtopic is a step due now, so it goes before the new card placed directly
    // in t1.
    EXPECT_EQ(nextCard(lib, CardScope{u"d"_s, u"t1"_s}, now), deep);
    EXPECT_EQ(nextCard(lib, CardScope{u"d"_s, u"t3"_s}, now), other);
    // A card without a topic is in no topic scope.
    EXPECT_EQ(nextCard(library(topics, {loose}), CardScope{u"d"_s, u"t1"_s}, now), nullptr);
}

// The expected times are written in UTC because a local time in the skipped or repeated hour would
// be missing or ambiguous.
TEST(LocalDay, aDaylightSavingDayIsShorterOrLonger)
{
    test::SystemZone zone("America/Sao_Paulo");
    // Clocks went from 00:00 to 01:00 on 2018-11-04: that day starts at 01:00 and lasts 23 h.
    const DateTime evening = DateTime::local(2018, 11, 3, 21);
    // The end of one day is the same instant as the start of the next, with no gap at the skipped
    // hour: 01:00 at UTC-2 is 03:00 UTC.
    EXPECT_EQ(endOfLocalDay(evening), DateTime::utc(2018, 11, 4, 3));
    EXPECT_EQ(startOfLocalDay(DateTime::local(2018, 11, 4, 10)), DateTime::utc(2018, 11, 4, 3));
    EXPECT_EQ(endOfLocalDay(DateTime::local(2018, 11, 4, 10)) - DateTime::utc(2018, 11, 4, 3),
              Duration::fromHours(23));
    // Clocks went from 00:00 back to 23:00 on 2019-02-17: 2019-02-16 lasts 25 h.
    const DateTime saturday = DateTime::local(2019, 2, 16, 12);
    // The day starts at 02:00 UTC, while the offset is -2, and ends at 03:00 UTC of the next date,
    // when it is -3.
    EXPECT_EQ(endOfLocalDay(saturday) - startOfLocalDay(saturday), Duration::fromHours(25));

    // A review due in the repeated hour still counts for that long day; one due at its end not.
    const CardScope scope{u"d"_s, std::nullopt};
    // 02:30 UTC is 23:30 on the second pass through that hour, still Saturday the 16th; 03:00 UTC
    // is midnight and belongs to Sunday.
    const auto repeated = studied(card(u"a"_s, u"d"_s), CardPhase::review, DateTime::utc(2019, 2, 17, 2, 30));
    const auto atEnd = studied(card(u"b"_s, u"d"_s), CardPhase::review, DateTime::utc(2019, 2, 17, 3));
    EXPECT_EQ(CardOverview(library({}, {repeated, atEnd}), saturday).of(scope), (CardCounts{0, 0, 1}));
    EXPECT_EQ(nextCard(library({}, {atEnd}), scope, saturday), nullptr);
}

TEST(FormatCardInterval, roundsToTheUnitOfItsSize)
{
    // Minutes and hours are cut down, so 90 seconds are 1 min and 23:59 is 23 h. From a day on,
    // values are rounded: 36 hours make 2 days, and 45 days over 30 make 2 months. Years have one
    // decimal until 3650 days: 383 / 365 is 1.05 less a little and reads as 1, 384 gives 1.1, and
    // 3649 still shows its decimal as 10,0. A negative wait reads as less than a minute.
    const std::pair<Duration, const char16_t *> cases[] = {
        {seconds(59), u"< 1 min"},
        {-seconds(90), u"< 1 min"},
        {seconds(90), u"1 min"},
        {Duration::fromMinutes(59), u"59 min"},
        {Duration::fromMinutes(60), u"1 h"},
        {Duration::fromHours(23) + Duration::fromMinutes(59), u"23 h"},
        {Duration::fromHours(35), u"1 dia"},
        {Duration::fromHours(36), u"2 dias"},
        {days(29), u"29 dias"},
        {days(30), u"1 mês"},
        {days(45), u"2 meses"},
        {days(364), u"12 meses"},
        {days(365), u"1 ano"},
        {days(383), u"1 ano"},
        {days(384), u"1,1 anos"},
        {days(3649), u"10,0 anos"},
        {days(3650), u"10 anos"},
        {days(5658), u"16 anos"},
    };
    // The microseconds identify the failing row.
    for (const auto &[duration, text] : cases)
        EXPECT_EQ(formatCardInterval(duration), QString::fromUtf16(text)) << duration.inUs();
}
