// Time per discipline over the last local days and today, with a run still being timed.
#include "domain/insights/daily_progress.h"
#include "domain/insights/study_insights.h"

#include "support/system_zone.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Checks how much time each discipline gets in a window of local days that ends at `now`. One
// fixture history feeds both functions under test: studiedInWindow sums the stored entries, while
// dailyTotals covers today alone and takes an optional pending run beside the state. Entries are
// given in local time and stored in UTC.
StudyEntryRef entry(const QString &discipline, const DateTime &start, qint64 ms)
{
    return makeRef<StudyEntry>(
        StudyEntry{.disciplineId = discipline, .startedAt = start.toUtc(), .durationMs = ms});
}

class DailyTotalsTest : public ::testing::Test {
protected:
    // Has to stay the first member: members are initialised in declaration order, and `now` and
    // the entries are built from local times.
    test::SystemZone zone{"America/Sao_Paulo"};
    DateTime now = DateTime::local(2026, 3, 7, 12, 0);
    StudyState state{
        StudyState::Fields{.disciplines = {makeRef<Discipline>(Discipline{.id = u"a"_s, .name = u"A"_s}),
                                           makeRef<Discipline>(Discipline{.id = u"b"_s, .name = u"B"_s})},
                           .entries = {
                               // yesterday 23:00–01:00: one hour belongs to today
                               entry(u"b"_s, DateTime::local(2026, 3, 6, 23, 0), 2 * 3'600'000),
                               entry(u"a"_s, DateTime::local(2026, 3, 7, 9, 0), 1'800'000),
                               // six days ago, and seven days ago
                               entry(u"a"_s, DateTime::local(2026, 3, 1, 10, 0), 600'000),
                               entry(u"a"_s, DateTime::local(2026, 2, 28, 10, 0), 600'000),
                               // runs past now: only the part up to now counts
                               entry(u"a"_s, DateTime::local(2026, 3, 7, 11, 50), 1'200'000),
                           }}};
};

TEST_F(DailyTotalsTest, windowOfOneDayClipsAtMidnightAndNow)
{
    const DisciplineTimes today = studiedInWindow(state, now, 1);
    ASSERT_EQ(today.size(), 2);
    EXPECT_EQ(today.begin()->first, u"b"_s); // first occurrence among the entries
    EXPECT_EQ(today.value(u"b"_s), 3'600'000);
    EXPECT_EQ(today.value(u"a"_s), 1'800'000 + 600'000);
}

TEST_F(DailyTotalsTest, sevenDaysReachBackSixMidnights)
{
    // Seven days is the default and starts at midnight on 1 March, which leaves out 28 February;
    // the eighth day brings it in, so the two old entries give 1,200,000.
    const DisciplineTimes week = studiedInWindow(state, now);
    EXPECT_EQ(week.value(u"a"_s), 1'800'000 + 600'000 + 600'000);
    EXPECT_EQ(studiedInWindow(state, now, 8).value(u"a"_s), 1'800'000 + 600'000 + 1'200'000);
}

TEST_F(DailyTotalsTest, pendingRunAddsOnlyItsPartOfToday)
{
    // Ends at 12:30, so midnight to noon counts, 12 hours. The stored entry's hour after midnight
    // is added on top: overlapping entries are summed, not merged.
    const StudyEntryRef pending = entry(u"b"_s, DateTime::local(2026, 3, 6, 23, 30), 13 * 3'600'000);
    const DisciplineTimes totals = dailyTotals(state, now, pending);
    EXPECT_EQ(totals.value(u"b"_s), 3'600'000 + 12 * 3'600'000);
    EXPECT_EQ(dailyTotals(state, now), studiedInWindow(state, now, 1));
    // The state here is empty, so totals need no matching discipline in it.
    const StudyEntryRef other = entry(u"c"_s, DateTime::local(2026, 3, 7, 11, 0), 600'000);
    const DisciplineTimes withNew = dailyTotals(StudyState{}, now, other);
    ASSERT_EQ(withNew.size(), 1);
    EXPECT_EQ(withNew.value(u"c"_s), 600'000);
}

} // namespace
} // namespace tirven
