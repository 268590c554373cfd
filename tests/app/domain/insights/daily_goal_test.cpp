// The daily goal, today against the week before, the goal countdown and the year calendar.
#include "domain/insights/daily_progress.h"
#include "domain/insights/study_calendar.h"

#include "support/failures.h"
#include "support/system_zone.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

constexpr qint64 kGoalMinute = 60'000;
constexpr qint64 kGoalHour = 60 * kGoalMinute;

// Takes a local start and stores it in UTC, so the code under test has to convert back to find the
// local day. The default discipline is the one goalState defines.
StudyEntryRef goalEntry(const DateTime &start, qint64 ms, const QString &discipline = u"a"_s)
{
    return makeRef<StudyEntry>(
        StudyEntry{.disciplineId = discipline, .startedAt = start.toUtc(), .durationMs = ms});
}

StudyState goalState(QList<StudyEntryRef> entries)
{
    return StudyState{
        StudyState::Fields{.disciplines = {makeRef<Discipline>(Discipline{.id = u"a"_s, .name = u"A"_s})},
                           .entries = std::move(entries)}};
}

// Progress is held between 0 and 1, so overshooting and negative time do not leak through. The
// percentage rounds down: 29:59 of 60 minutes is 49.97 and shows as 49.
TEST(DailyGoalTest, progressPercentPartialAndValidity)
{
    EXPECT_EQ(DailyGoal::progress(45 * kGoalMinute, 30), 1.0);
    EXPECT_EQ(DailyGoal::percent(45 * kGoalMinute, 30), 100);
    EXPECT_EQ(DailyGoal::percent(29 * kGoalMinute + 59'000, 60), 49);
    EXPECT_EQ(DailyGoal::progress(-5, 30), 0.0);
    EXPECT_EQ(DailyGoal::progress(15 * kGoalMinute, 60), 0.25);

    // The expected values fit 30 % of the goal with a floor of 25 minutes: 120 minutes gives 36
    // and 1440 gives 432, but 30 minutes would give 9 and gets 25 (1500000 ms).
    const std::pair<int, qint64> partial[] = {
        {30, 1'500'000}, {120, 36 * kGoalMinute}, {1440, 432 * kGoalMinute}};
    for (const auto &[goal, ms] : partial)
        EXPECT_EQ(DailyGoal::partialMs(goal), ms) << goal;

    // Both ends of the range, 30 and 1440 minutes, are valid.
    const std::pair<int, bool> valid[] = {{29, false}, {30, true}, {1440, true}, {1441, false}, {0, false}};
    for (const auto &[goal, ok] : valid)
        EXPECT_EQ(DailyGoal::valid(goal), ok) << goal;
}

TEST(DailyGoalTest, countdownToTheGoalDate)
{
    test::SystemZone zone("Europe/Berlin");
    // Calendar days count, not elapsed hours. Midnight is only 30 minutes away, yet 29 March is
    // one day ahead; 7 April is 10 days ahead although the 29th has only 23 hours.
    const DateTime now = DateTime::local(2026, 3, 28, 23, 30); // the night before the clocks go forward
    EXPECT_EQ(goalCountdown(std::nullopt, now), u"Defina uma data no Planejamento."_s);
    const std::pair<DateTime, QString> cases[] = {
        {DateTime::local(2026, 3, 29), u"Falta 1 dia"_s},
        {DateTime::local(2026, 4, 7), u"Faltam 10 dias"_s},
        {DateTime::local(2026, 3, 28), u"O dia do seu objetivo chegou"_s},
        {DateTime::local(2026, 3, 27), u"Data do objetivo alcançada"_s},
        // A date read from the file as a calendar date in UTC keeps its own day.
        {DateTime::utc(2026, 3, 29), u"Falta 1 dia"_s},
    };
    for (const auto &[date, text] : cases)
        EXPECT_EQ(goalCountdown(date, now), text) << date.toIso().toStdString();
}

class DailyGoalZoneTest : public ::testing::TestWithParam<const char *> {
protected:
    // Must stay declared before now: members are initialised in declaration order, and
    // DateTime::local depends on the zone being set.
    test::SystemZone zone{GetParam()};
    DateTime now = DateTime::local(2026, 3, 7, 12, 0);
};

TEST_P(DailyGoalZoneTest, comparisonNeedsAWeekOfHistory)
{
    const StudyEntryRef today = goalEntry(DateTime::local(2026, 3, 7, 9, 0), kGoalHour);
    // The oldest entry, on 1 March, is six days before today, one short of the history the
    // comparison needs.
    const StudyState sixDays =
        goalState({goalEntry(DateTime::local(2026, 3, 1, 9, 0), 7 * kGoalHour), today});
    EXPECT_FALSE(dailyComparison(sixDays, now, kGoalHour));

    // Seven days ago, plus a stretch across last midnight whose evening part counts.
    const StudyState sevenDays =
        goalState({goalEntry(DateTime::local(2026, 2, 28, 9, 0), 7 * kGoalHour),
                   goalEntry(DateTime::local(2026, 3, 6, 23, 0), 2 * kGoalHour), today});
    // The week before holds 7 h on 28 February plus the hour before midnight on 6 March, so its
    // daily mean is 8/7 h. Today's total comes from the caller: one hour after midnight plus the
    // hour at 9:00 makes 2 h.
    const std::optional<DailyComparison> comparison = dailyComparison(sevenDays, now, 2 * kGoalHour);
    ASSERT_TRUE(comparison);
    EXPECT_DOUBLE_EQ(comparison->differenceMs, 2.0 * kGoalHour - 8.0 * kGoalHour / 7.0);
}

TEST_P(DailyGoalZoneTest, calendarLevelsAgainstTheGoal)
{
    const int goal = 60;
    // For a goal of 60 minutes the partial threshold is 25 minutes, and the entries sit exactly on
    // it and one millisecond below it. Today's entry runs until 12:30 but now is 12:00, so only 30
    // minutes count and the day is partial, not reached.
    const StudyState state = goalState({
        goalEntry(DateTime::local(2026, 1, 2, 9, 0), kGoalHour), // reached
        goalEntry(DateTime::local(2026, 1, 3, 9, 0), DailyGoal::partialMs(goal)), // partial
        goalEntry(DateTime::local(2026, 1, 4, 9, 0), DailyGoal::partialMs(goal) - 1), // below
        goalEntry(DateTime::local(2026, 1, 5, 9, 0), 1), // below, studied
        goalEntry(DateTime::local(2026, 3, 7, 11, 30), kGoalHour), // today, up to now
    });
    const StudyCalendarYear calendar = studyCalendar(state.entries(), 2026, goal, now);
    ASSERT_EQ(calendar.days.size(), 365);
    EXPECT_EQ(calendar.days[0].date, DateTime::local(2026, 1, 1));
    // The index is the day of the year minus one: 7 March is 31 + 28 + 7 = 66, so index 65. Day 66
    // is the first one in the future.
    const std::pair<int, StudyDayLevel> levels[] = {
        {0, StudyDayLevel::below},   {1, StudyDayLevel::reached},  {2, StudyDayLevel::partial},
        {3, StudyDayLevel::below},   {4, StudyDayLevel::below},    {65, StudyDayLevel::partial},
        {66, StudyDayLevel::future}, {364, StudyDayLevel::future},
    };
    for (const auto &[index, level] : levels)
        EXPECT_EQ(calendar.days[index].level, level) << index;
    EXPECT_EQ(calendar.days[65].ms, 30 * kGoalMinute); // 7 March, today: never future
    // Any time at all makes a day studied, even the single millisecond on 5 January, so the five
    // entries give five days.
    EXPECT_EQ(calendar.studiedDays(), 5);
    EXPECT_EQ(calendar.reachedDays(), 1);
    EXPECT_EQ(calendar.partialMs, 1'500'000);
}

TEST_P(DailyGoalZoneTest, calendarYearIsClampedAndTheGoalRepaired)
{
    const StudyState state = goalState({goalEntry(DateTime::local(2024, 12, 31, 23, 0), 2 * kGoalHour),
                                        goalEntry(DateTime::local(2027, 1, 1, 9, 0), kGoalHour)}); // future
    struct Case {
        int asked;
        int shown;
    };
    // The year shown is held between the year of the earliest entry and the current one, so 2020
    // becomes 2024 and 2030 becomes 2026. The entry in 2027 does not extend the range. The goal of
    // 0 passed here is out of range and comes back as 30.
    for (const Case c : {Case{2020, 2024}, Case{2025, 2025}, Case{2030, 2026}}) {
        const StudyCalendarYear calendar = studyCalendar(state.entries(), c.asked, 0, now);
        EXPECT_EQ(calendar.year, c.shown) << c.asked;
        EXPECT_EQ(calendar.firstYear, 2024);
        EXPECT_EQ(calendar.currentYear, 2026);
        EXPECT_EQ(calendar.goalMinutes, 30);
    }
    // 31 December 23:00 to 1 January 01:00: one hour on each side of the new year.
    EXPECT_EQ(studyCalendar(state.entries(), 2024, 60, now).days.back().ms, kGoalHour);
    // The session begun in 2024 must also reach the calendar of 2025, so entries cannot be
    // filtered by their start year alone.
    const StudyCalendarYear next = studyCalendar(state.entries(), 2025, 60, now);
    EXPECT_EQ(next.days.front().ms, kGoalHour);
    EXPECT_EQ(next.days.size(), 365);
    // Without entries the current year is the only one on offer.
    EXPECT_EQ(studyCalendar({}, 1999, 60, now).year, 2026);
}

TEST_P(DailyGoalZoneTest, pendingRunCountsOnlyItsPartOfToday)
{
    // Runs from 22:00 on 6 March to 11:00 on the 7th, so 2 h belong to yesterday (index 64) and 11
    // h to today (index 65). The state has no entries, so these times can come only from the
    // pending argument.
    const StudyEntryRef pending = goalEntry(DateTime::local(2026, 3, 6, 22, 0), 13 * kGoalHour);
    const StudyState state = goalState({});
    EXPECT_EQ(dailyTotals(state, now, pending).value(u"a"_s), 11 * kGoalHour);
    const StudyCalendarYear calendar = studyCalendar(state.entries(), 2026, 60, now, pending);
    EXPECT_EQ(calendar.days[64].ms, 2 * kGoalHour);
    EXPECT_EQ(calendar.days[65].ms, 11 * kGoalHour);
}

INSTANTIATE_TEST_SUITE_P(Zones, DailyGoalZoneTest, ::testing::Values("America/Sao_Paulo", "Europe/Berlin"));

TEST(DailyGoalDaylightSaving, calendarDaysFollowTheLocalDayLength)
{
    test::SystemZone zone("Europe/Berlin");
    const DateTime now = DateTime::local(2026, 3, 30, 12, 0);
    // Starts at midnight on a day of 23 hours, so the 24th hour falls on 30 March. Days of a fixed
    // 24 hours would put all of it on the 29th.
    const StudyEntryRef wholeDay = goalEntry(DateTime::local(2026, 3, 29), 24 * kGoalHour);
    const StudyCalendarYear calendar = studyCalendar({wholeDay}, 2026, 60, now);
    EXPECT_EQ(calendar.days[87].date, DateTime::local(2026, 3, 29));
    EXPECT_EQ(calendar.days[87].ms, 23 * kGoalHour);
    EXPECT_EQ(calendar.days[88].ms, kGoalHour);
}

TEST(DailyGoalDaylightSaving, calendarFirstYearIsTheEarliestLocalYearInEveryZone)
{
    // The earliest start is not always in the earliest local year: where the clocks go back
    // across midnight of 1 January, a later start can read as the year before.
    struct Case {
        const char *zone;
        QList<DateTime> starts; // instants
        int firstYear;
    };
    // Given in UTC because it is created before a zone is set; it falls in 2026 in each of the
    // zones below.
    const DateTime now = DateTime::utc(2026, 3, 7, 12, 0);
    // The starts lie close to the local new year. 01:30 UTC on 1 January 2019 is 23:30 on 31
    // December 2018 in São Paulo, at UTC-2, hence 2018. In the AAA3BBB2 zone 02:10 UTC reads as
    // 00:10 on 1 January 2024 and the later 02:40 UTC as 23:40 on 31 December 2023, so converting
    // only the earliest instant would give 2024 instead of 2023.
    const Case cases[] = {
        // Summer time in the southern hemisphere over the new year.
        {"America/Sao_Paulo",
         {DateTime::utc(2019, 1, 1, 1, 30), DateTime::utc(2019, 1, 1, 3, 0), DateTime::utc(2020, 6, 1)},
         2018},
        {"Europe/Berlin", {DateTime::utc(2020, 12, 31, 22, 59), DateTime::utc(2020, 12, 31, 23, 1)}, 2020},
        {"Europe/Berlin", {DateTime::utc(2020, 12, 31, 23, 1), DateTime::utc(2021, 3, 28, 1, 30)}, 2021},
        // Fourteen hours ahead and eleven behind.
        {"Pacific/Kiritimati",
         {DateTime::utc(2023, 12, 31, 10, 30), DateTime::utc(2023, 12, 31, 9, 30)},
         2023},
        {"Pacific/Pago_Pago", {DateTime::utc(2024, 1, 1, 10, 30), DateTime::utc(2024, 1, 1, 11, 30)}, 2023},
        // Summer time ending at 00:30 on 1 January: 00:10 on the new year's summer clock comes
        // before 23:40 of 31 December on the standard one.
        {"AAA3BBB2,M10.1.0/0,J1/0:30",
         {DateTime::utc(2024, 1, 1, 2, 10), DateTime::utc(2024, 1, 1, 2, 40), DateTime::utc(2024, 1, 5)},
         2023},
        {"AAA3BBB2,M10.1.0/0,J1/0:30", {DateTime::utc(2024, 1, 1, 2, 10), DateTime::utc(2024, 1, 2)}, 2024},
        // Starts after now are not offered.
        {"America/Sao_Paulo", {DateTime::utc(2027, 1, 1), DateTime::utc(2025, 7, 1)}, 2025},
        {"America/Sao_Paulo", {DateTime::utc(2027, 1, 1)}, 2026},
    };
    for (const Case &c : cases) {
        // Scoped to the loop body, so one case's zone is gone before the next is set.
        test::SystemZone zone(c.zone);
        for (const bool pendingLast : {false, true}) {
            QList<StudyEntryRef> entries;
            for (const DateTime &start : c.starts)
                entries.append(goalEntry(start, kGoalMinute));
            // Also reversed, with the first start as the running session.
            if (pendingLast)
                std::reverse(entries.begin(), entries.end());
            // After the reversal the last element is the first start of the case. Where there is
            // only one start, the entry list becomes empty and the pending session alone must
            // decide the year.
            const StudyEntryRef pending = pendingLast ? entries.takeLast() : StudyEntryRef{};
            // The year asked for, 2000, lies before the first year of each case and does not
            // influence firstYear.
            EXPECT_EQ(studyCalendar(entries, 2000, 60, now, pending).firstYear, c.firstYear)
                << c.zone << " " << c.starts.first().toIso().toStdString() << " pending " << pendingLast;
        }
    }
}

} // namespace
} // namespace tirven
