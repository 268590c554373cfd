// The study report's periods, buckets, records and totals, and the run of studied days, in a zone
// without daylight saving and in one with it, across its changes.
#include "domain/insights/study_report.h"
#include "domain/insights/study_streak.h"

#include "support/failures.h"
#include "support/system_zone.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Checks the study report and the streak of studied days against histories worked out by hand.
// Each test builds a StudyState from a few entries, asks for a report at a fixed `now`, and
// compares period start, buckets, records and totals; the streak tests reuse the same helpers and
// fixture. Local days are the unit throughout, so the zone must be set before any local time is
// made. Most cases sit on an edge: midnight, the period's start, `now`, or a clock change.
constexpr qint64 kReportMinute = 60'000;
constexpr qint64 kReportHour = 60 * kReportMinute;

StudyEntryRef reportEntry(const QString &discipline, const DateTime &start, qint64 ms)
{
    return makeRef<StudyEntry>(
        StudyEntry{.disciplineId = discipline, .startedAt = start.toUtc(), .durationMs = ms});
}

StudyState reportState(QList<StudyEntryRef> entries)
{
    return StudyState{
        StudyState::Fields{.disciplines = {makeRef<Discipline>(Discipline{.id = u"a"_s, .name = u"A"_s}),
                                           makeRef<Discipline>(Discipline{.id = u"b"_s, .name = u"B"_s})},
                           .entries = std::move(entries)}};
}

class StudyReportTest : public ::testing::TestWithParam<const char *> {
protected:
    // Declared before `now` so that the zone is already in place when that local time is computed.
    test::SystemZone zone{GetParam()};
    // Saturday 7 March 2026, 12:00 local time.
    DateTime now = DateTime::local(2026, 3, 7, 12, 0);
};

// Without entries the whole history still has one day, today, so there is a bucket to show and the
// mean is 0 rather than a division by zero. The fixed periods keep all their days, each with an
// empty bucket.
TEST_P(StudyReportTest, emptyHistoryIsTodayAloneOrAnEmptyWeek)
{
    const StudyState state = reportState({});
    const StudyReport all = buildStudyReport(state, now, ReportPeriod::all);
    EXPECT_EQ(all.start, DateTime::local(2026, 3, 7));
    // The start equals a local midnight as an instant but is held in UTC.
    EXPECT_TRUE(all.start.isUtc());
    EXPECT_EQ(all.days, 1);
    EXPECT_FALSE(all.monthly);
    ASSERT_EQ(all.buckets.size(), 1);
    EXPECT_TRUE(all.buckets[0].byDiscipline.isEmpty());
    EXPECT_TRUE(all.byDiscipline.isEmpty());
    EXPECT_TRUE(all.records.isEmpty());
    EXPECT_EQ(all.todayMs, 0);
    EXPECT_EQ(all.meanMs(), 0.0);

    const StudyReport week = buildStudyReport(state, now);
    EXPECT_EQ(week.start, DateTime::local(2026, 3, 1));
    EXPECT_EQ(week.days, 7);
    ASSERT_EQ(week.buckets.size(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(week.buckets[i].start, DateTime::local(2026, 3, 1 + i));
        EXPECT_EQ(week.buckets[i].totalMs(), 0);
    }
    EXPECT_EQ(buildStudyReport(state, now, ReportPeriod::month).buckets.size(), 30);
}

TEST_P(StudyReportTest, studyAcrossMidnightIsSplitBetweenItsDays)
{
    // Runs from 23:30 to 00:45. Buckets run from 1 March at index 0 to 7 March at index 6, so 30
    // minutes fall in bucket 5 and 45 in bucket 6. The record is not split: it stays one row of 75
    // minutes.
    const StudyEntryRef late = reportEntry(u"a"_s, DateTime::local(2026, 3, 6, 23, 30), 75 * kReportMinute);
    const StudyReport report = buildStudyReport(reportState({late}), now);
    EXPECT_EQ(report.buckets[5].byDiscipline.value(u"a"_s), 30 * kReportMinute);
    EXPECT_EQ(report.buckets[6].byDiscipline.value(u"a"_s), 45 * kReportMinute);
    EXPECT_EQ(report.todayMs, 45 * kReportMinute);
    ASSERT_EQ(report.records.size(), 1);
    EXPECT_EQ(report.records[0].durationMs(), 75 * kReportMinute);
    EXPECT_EQ(report.totalMs(), 75 * kReportMinute);
}

TEST_P(StudyReportTest, entriesAreClippedToThePeriodAndToNow)
{
    // Ends at 01:00 on 1 March, so one of its three hours lies in the week.
    const StudyEntryRef before = reportEntry(u"b"_s, DateTime::local(2026, 2, 28, 22, 0), 3 * kReportHour);
    const StudyEntryRef running = reportEntry(u"a"_s, DateTime::local(2026, 3, 7, 11, 0), 2 * kReportHour);
    const StudyEntryRef middle = reportEntry(u"a"_s, DateTime::local(2026, 3, 3, 8, 0), kReportHour);
    // Starts today but after `now`, so it must add neither time nor a record.
    const StudyEntryRef future = reportEntry(u"a"_s, DateTime::local(2026, 3, 7, 13, 0), kReportHour);
    const StudyEntryRef old = reportEntry(u"b"_s, DateTime::local(2026, 2, 20, 8, 0), kReportHour);
    const StudyReport report = buildStudyReport(reportState({before, running, middle, future, old}), now);

    // Keys in the order of the entry list; the future and the old entry add nothing.
    ASSERT_EQ(report.byDiscipline.size(), 2);
    EXPECT_EQ(report.byDiscipline.begin()->first, u"b"_s);
    EXPECT_EQ(report.byDiscipline.value(u"b"_s), kReportHour);
    EXPECT_EQ(report.byDiscipline.value(u"a"_s), kReportHour + kReportHour);
    EXPECT_EQ(report.todayMs, kReportHour);

    // Records go from newest to oldest, unlike the discipline keys, which follow the entry list.
    // Their start and end are clipped to the period and to `now`, while the entry they point to
    // keeps its real start.
    ASSERT_EQ(report.records.size(), 3);
    EXPECT_TRUE(same(report.records[0].entry, running));
    EXPECT_EQ(report.records[0].end, now);
    EXPECT_TRUE(same(report.records[1].entry, middle));
    EXPECT_TRUE(same(report.records[2].entry, before));
    EXPECT_EQ(report.records[2].start, report.start);
    EXPECT_EQ(report.records[2].entry->startedAt, DateTime::local(2026, 2, 28, 22, 0));
    EXPECT_EQ(report.records[2].durationMs(), kReportHour);
}

TEST_P(StudyReportTest, wholeHistoryStartsAtTheFirstStudyOfAnyDiscipline)
{
    // The filter keeps only a, yet the period starts at b's entry of 10 February: changing the
    // filter does not move the start. The entry of 1 January has no duration and does not count as
    // study. From 10 February to 7 March is 19 + 7 = 26 days, and index 23 is 5 March.
    const StudyState state =
        reportState({reportEntry(u"b"_s, DateTime::local(2026, 2, 10, 9, 0), kReportHour),
                     reportEntry(u"a"_s, DateTime::local(2026, 3, 5, 9, 0), kReportHour),
                     reportEntry(u"a"_s, DateTime::local(2026, 1, 1, 9, 0), 0)});
    const StudyReport report = buildStudyReport(state, now, ReportPeriod::all, QSet<QString>{u"a"_s});
    EXPECT_EQ(report.start, DateTime::local(2026, 2, 10));
    EXPECT_EQ(report.days, 26);
    EXPECT_EQ(report.totalMs(), kReportHour);
    EXPECT_EQ(report.buckets[23].totalMs(), kReportHour);
}

TEST_P(StudyReportTest, longHistoriesTurnMonthly)
{
    struct Case {
        const char *name;
        DateTime first;
        bool monthly;
        int monthsPerBucket;
        qsizetype buckets;
    };
    // Days turn into months above 731 days. Months are then grouped so that no more than 120
    // buckets result: 240 months in twos give 120, but 241 in twos would give 121, so they go in
    // threes and the last of the 81 buckets holds one month.
    const Case cases[] = {
        // 731 days end today, 7 March 2026: the first is 7 March 2024 (a leap year in between).
        {"731 days", DateTime::local(2024, 3, 7, 9, 0), false, 1, 731},
        {"732 days", DateTime::local(2024, 3, 6, 9, 0), true, 1, 25},
        {"240 months", DateTime::local(2006, 4, 15, 9, 0), true, 2, 120},
        {"241 months", DateTime::local(2006, 3, 15, 9, 0), true, 3, 81},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // a studies only on the first day and b only today, so the first and last buckets show
        // that both ends of the history are kept.
        const StudyState state =
            reportState({reportEntry(u"a"_s, c.first, kReportHour),
                         reportEntry(u"b"_s, DateTime::local(2026, 3, 7, 9, 0), kReportHour)});
        const StudyReport report = buildStudyReport(state, now, ReportPeriod::all);
        EXPECT_EQ(report.monthly, c.monthly);
        EXPECT_EQ(report.monthsPerBucket, c.monthsPerBucket);
        ASSERT_EQ(report.buckets.size(), c.buckets);
        EXPECT_EQ(report.buckets.front().byDiscipline.value(u"a"_s), kReportHour);
        EXPECT_EQ(report.buckets.back().byDiscipline.value(u"b"_s), kReportHour);
        if (c.monthly) {
            // Monthly buckets step from the first of the month, not from the day of the first
            // study: 15 April 2006 with two months per bucket puts the second bucket at 1 June.
            const QDate firstMonth(c.first.year(), c.first.month(), 1);
            EXPECT_EQ(report.buckets[1].start, DateTime::startOfDay(firstMonth.addMonths(c.monthsPerBucket)));
        }
    }
}

// More days than the report tabulates at once (about 137 years): the days are read one by one.
TEST_P(StudyReportTest, centuriesOfHistoryStillCountEveryPiece)
{
    // The first entry crosses midnight into 2 January, so it touches two days but stays within the
    // first bucket.
    const StudyState state =
        reportState({reportEntry(u"a"_s, DateTime::local(1880, 1, 1, 23, 30), kReportHour),
                     reportEntry(u"b"_s, DateTime::local(2026, 3, 7, 9, 0), kReportHour)});
    const StudyReport report = buildStudyReport(state, now, ReportPeriod::all);
    EXPECT_EQ(report.start, DateTime::local(1880, 1, 1));
    // January 1880 to March 2026 is 1,755 months; 14 per bucket would need 126 buckets, 15 need
    // 117.
    EXPECT_EQ(report.monthsPerBucket, 15);
    ASSERT_EQ(report.buckets.size(), 117);
    EXPECT_EQ(report.buckets.front().byDiscipline.value(u"a"_s), kReportHour);
    EXPECT_EQ(report.buckets.back().byDiscipline.value(u"b"_s), kReportHour);
    EXPECT_EQ(report.todayMs, kReportHour);
    // Only Sundays can break this streak. The best is 2, from 1 and 2 January 1880, and the next
    // Sunday ends it; the current one is today alone.
    EXPECT_EQ(studyStreak(state, now, std::nullopt, {1, 2, 3, 4, 5, 6}), (StudyStreak{1, 2}));
}

TEST_P(StudyReportTest, meanCountsDaysWithoutStudy)
{
    const StudyState state =
        reportState({reportEntry(u"a"_s, DateTime::local(2026, 3, 2, 9, 0), 2 * kReportHour),
                     reportEntry(u"b"_s, DateTime::local(2026, 3, 4, 9, 0), 90 * kReportMinute)});
    // 3.5 hours over all seven days is 30 minutes a day; dividing by the two studied days would
    // give 105.
    EXPECT_EQ(buildStudyReport(state, now).meanMs(), 1'800'000.0);
}

TEST_P(StudyReportTest, previousPeriodIsTheWeekBeforeTheFirstDay)
{
    const StudyState state = reportState({
        reportEntry(u"a"_s, DateTime::local(2026, 2, 21, 23, 0), 2 * kReportHour), // one hour inside
        reportEntry(u"b"_s, DateTime::local(2026, 2, 25, 9, 0), kReportHour),
        reportEntry(u"a"_s, DateTime::local(2026, 2, 28, 23, 30), kReportHour), // half an hour inside
        reportEntry(u"a"_s, DateTime::local(2026, 3, 3, 9, 0), kReportHour), // this week
    });
    const StudyReport week = buildStudyReport(state, now);
    // The week before runs from 22 to 28 February and is clipped at both ends: 1 hour, 1 hour and
    // 30 minutes. The filter then leaves b's hour.
    EXPECT_EQ(previousPeriodMs(state, week.start, week.days), kReportHour + kReportHour + 30 * kReportMinute);
    EXPECT_EQ(previousPeriodMs(state, week.start, week.days, QSet<QString>{u"b"_s}), kReportHour);
}

INSTANTIATE_TEST_SUITE_P(Zones, StudyReportTest, ::testing::Values("America/Sao_Paulo", "Europe/Berlin"));

// Days whose length is not 24 hours: the daylight-saving changes of each zone, one of them a gap
// at midnight itself (São Paulo, 4 November 2018).
TEST(StudyReportDaylightSaving, eachBucketHoldsItsWholeLocalDay)
{
    // Holds a QDate, not a DateTime: the table is built before any zone is set, and an instant
    // would be fixed in the wrong one.
    struct Case {
        const char *zone;
        QDate day;
        qint64 hours;
    };
    const Case cases[] = {
        {"America/Sao_Paulo", QDate(2018, 11, 4), 23},
        {"America/Sao_Paulo", QDate(2019, 2, 16), 25},
        {"Europe/Berlin", QDate(2026, 3, 29), 23},
        {"Europe/Berlin", QDate(2026, 10, 25), 25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zone);
        test::SystemZone zone(c.zone);
        // Durations are added to local midnights, so they are elapsed hours. The single entry
        // covers the last 12 hours of the day before, the whole changed day and the first 12 hours
        // of the day after: 12 + 23 + 12 or 12 + 25 + 12.
        const DateTime from = DateTime::startOfDay(c.day.addDays(-1)) + Duration::fromHours(12);
        const DateTime to = DateTime::startOfDay(c.day.addDays(1)) + Duration::fromHours(12);
        const StudyState state = reportState({reportEntry(u"a"_s, from, (to - from).inMs())});
        // With today three days after the changed day, the seven buckets centre on it, at index 3.
        const DateTime later = DateTime::startOfDay(c.day.addDays(3));
        const StudyReport report = buildStudyReport(state, later);
        ASSERT_EQ(report.buckets.size(), 7);
        EXPECT_EQ(report.buckets[3].start, DateTime::startOfDay(c.day));
        EXPECT_EQ(report.buckets[2].totalMs(), 12 * kReportHour);
        EXPECT_EQ(report.buckets[3].totalMs(), c.hours * kReportHour);
        EXPECT_EQ(report.buckets[4].totalMs(), 12 * kReportHour);
        EXPECT_EQ(report.totalMs(), (c.hours + 24) * kReportHour);
    }
}

// A suite of its own with the same zone and `now`; parameters are not inherited, so it needs its
// own instantiation below.
class StudyStreakTest : public StudyReportTest { };

TEST_P(StudyStreakTest, restDaysNeitherAddNorBreak)
{
    struct Case {
        const char *name;
        // Days of the week from Monday 2 March 2026 (0) with study; today is `today`.
        QList<int> studied;
        int today;
        QList<int> rest;
        StudyStreak expected;
    };
    // Expected values are the current streak, then the best. With study on Monday, Tuesday and
    // Thursday, a resting Wednesday is skipped and gives 3; a working one resets the count,
    // leaving 1 now and 2 at best. Today without study does not break anything yet. In the gap of
    // a week only Sunday 8 March is a working day, and that one miss is enough.
    const Case cases[] = {
        {"nothing ever", {}, 4, {}, {0, 0}},
        {"rest Wednesday bridges", {0, 1, 3}, 4, {3}, {3, 3}},
        {"working Wednesday breaks", {0, 1, 3}, 4, {}, {1, 2}},
        {"today studied", {0, 1, 3, 4}, 4, {3}, {4, 4}},
        {"yesterday missed", {0, 1}, 4, {}, {0, 2}},
        {"studied rest day counts", {0, 1, 2}, 3, {3}, {3, 3}},
        {"rest weekend", {4, 7}, 7, {6, 7}, {2, 2}},
        {"gap of a week", {0, 8}, 8, {1, 2, 3, 4, 5, 6}, {1, 1}},
        {"every day rests", {0, 9}, 9, {1, 2, 3, 4, 5, 6, 7}, {2, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<StudyEntryRef> entries;
        for (int day : c.studied)
            entries.append(reportEntry(u"a"_s, DateTime::local(2026, 3, 2 + day, 8, 0), 30 * kReportMinute));
        const DateTime today = DateTime::local(2026, 3, 2 + c.today, 10, 0);
        EXPECT_EQ(studyStreak(reportState(entries), today, std::nullopt, c.rest), c.expected);
    }
}

TEST_P(StudyStreakTest, studyAcrossMidnightMarksBothDaysAndTheFilterApplies)
{
    // The first entry marks 5 and 6 March, b adds the 4th, and the last starts an hour after
    // `now`, so today is not studied. That gives 3 days, or 2 when only a counts.
    const StudyState state =
        reportState({reportEntry(u"a"_s, DateTime::local(2026, 3, 5, 23, 30), kReportHour),
                     reportEntry(u"b"_s, DateTime::local(2026, 3, 4, 9, 0), kReportHour),
                     reportEntry(u"a"_s, DateTime::local(2026, 3, 7, 13, 0), kReportHour)});
    EXPECT_EQ(studyStreak(state, now, std::nullopt, {}), (StudyStreak{3, 3}));
    EXPECT_EQ(studyStreak(state, now, QSet<QString>{u"a"_s}, {}), (StudyStreak{2, 2}));
    // Day 0 is a Thursday, as 1 January 1970 was. A negative ordinal must still land in 1 to 7: in
    // C++ (-4 + 3) % 7 + 1 is 0, where Sunday is 7.
    EXPECT_EQ(weekdayOfOrdinal(0), 4);
    EXPECT_EQ(weekdayOfOrdinal(-4), 7);
}

INSTANTIATE_TEST_SUITE_P(Zones, StudyStreakTest, ::testing::Values("America/Sao_Paulo", "Europe/Berlin"));

} // namespace
} // namespace tirven
