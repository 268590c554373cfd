// The trend of a period, the focus alerts and the milestone alerts.
#include "domain/insights/report_trend.h"
#include "domain/insights/study_insights.h"

#include "support/failures.h"
#include "support/system_zone.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Checks three kinds of judgement made from study data: whether a period went up or down against
// the one before, which disciplines get far less time than planned, and which milestones need
// attention. The trend tests pass plain numbers. The alert tests build a whole StudyState around a
// fixed `now` and compare the ids that come back, order included, once in each of two time zones.
constexpr qint64 kAlertsMinute = 60'000;

// The trend follows the sign of the change after rounding to a whole per cent, not the raw
// difference: 6,000,000 against 6,024,000 is -0.398 %, which rounds to 0 and counts as the same,
// while 201 against 200 is exactly 0.5 % and rounds to 1. A missing previous period differs from
// one of 0, against which any study is up.
TEST(ReportTrendTest, comparesByTheRoundedPerCent)
{
    struct Case {
        const char *name;
        qint64 total;
        std::optional<qint64> previous;
        ReportTrend trend;
    };
    const Case cases[] = {
        {"no previous period", 10, std::nullopt, ReportTrend::none},
        {"0 against 0", 0, 0, ReportTrend::same},
        {"5 min against 0", 5 * kAlertsMinute, 0, ReportTrend::up},
        {"100 against 100.4 rounds to 0 %", 6'000'000, 6'024'000, ReportTrend::same},
        {"99 against 100", 99 * kAlertsMinute, 100 * kAlertsMinute, ReportTrend::down},
        {"0.5 % rounds away from zero", 201, 200, ReportTrend::up},
        {"-0.5 % rounds away from zero", 199, 200, ReportTrend::down},
        {"0.4 % stays the same", 1004, 1000, ReportTrend::same},
        {"a share beyond 64 bits stays up", std::numeric_limits<qint64>::max(), 1, ReportTrend::up},
    };
    for (const Case &c : cases)
        EXPECT_EQ(reportTrend(c.total, c.previous), c.trend) << c.name;
    EXPECT_EQ(changePercent(150 * kAlertsMinute, 120 * kAlertsMinute), 25);
    EXPECT_EQ(changePercent(0, 7), -100);
    // The true percentage is about a hundred times the 64-bit maximum, so the result has to stop
    // at that maximum; a wrapped value could turn negative and report a fall.
    EXPECT_EQ(changePercent(std::numeric_limits<qint64>::max(), 1), std::numeric_limits<qint64>::max());
}

StudyEntryRef alertsEntry(const QString &discipline, const DateTime &start, qint64 ms)
{
    return makeRef<StudyEntry>(
        StudyEntry{.disciplineId = discipline, .startedAt = start.toUtc(), .durationMs = ms});
}

StudyBlockRef alertsBlock(const QString &id, const QString &discipline, qint64 plannedMs)
{
    return makeRef<StudyBlock>(StudyBlock{.id = id, .disciplineId = discipline, .plannedMs = plannedMs});
}

class StudyAlertsTest : public ::testing::TestWithParam<const char *> {
protected:
    // Comes before `now`, which is a local time and is initialised after it.
    test::SystemZone zone{GetParam()};
    DateTime now = DateTime::local(2026, 3, 7, 12, 0);

    static QList<DisciplineRef> disciplines()
    {
        QList<DisciplineRef> list;
        for (const QString &id : {u"a"_s, u"b"_s, u"c"_s, u"d"_s})
            list.append(makeRef<Discipline>(Discipline{.id = id, .name = id.toUpper()}));
        return list;
    }

    // Planned: a 50, b 30, c 20 (per cent of the queue); studied as given, in tenths of a per
    // cent of 1,000 minutes, on one day of the last week.
    StudyState focusState(int aTenths, int bTenths, int cTenths) const
    {
        QList<StudyEntryRef> entries;
        // All entries start at the same instant and overlap, which does not matter because
        // durations are summed. Even 1,000 minutes from 06:00 end at 22:40, so no entry crosses
        // midnight.
        const DateTime start = DateTime::local(2026, 3, 3, 6, 0);
        if (aTenths > 0)
            entries.append(alertsEntry(u"a"_s, start, aTenths * kAlertsMinute));
        if (bTenths > 0)
            entries.append(alertsEntry(u"b"_s, start, bTenths * kAlertsMinute));
        if (cTenths > 0)
            entries.append(alertsEntry(u"c"_s, start, cTenths * kAlertsMinute));
        // Discipline d takes the remainder, so the total stays at 1,000 minutes and each argument
        // reads directly as a share: 199 is 19.9 %. The three arguments must not add up to more
        // than 1,000.
        entries.append(alertsEntry(u"d"_s, start, (1000 - aTenths - bTenths - cTenths) * kAlertsMinute));
        // The plan adds up to 100 minutes, so minutes are per cents. Discipline a is split over k1
        // and k4, 40 + 10, so its share is right only if blocks of one discipline are added
        // together; d is planned at 0 and must not be alerted.
        return StudyState{StudyState::Fields{.disciplines = disciplines(),
                                             .blocks = {alertsBlock(u"k1"_s, u"a"_s, 40 * kAlertsMinute),
                                                        alertsBlock(u"k2"_s, u"b"_s, 30 * kAlertsMinute),
                                                        alertsBlock(u"k3"_s, u"c"_s, 20 * kAlertsMinute),
                                                        alertsBlock(u"k4"_s, u"a"_s, 10 * kAlertsMinute),
                                                        alertsBlock(u"k5"_s, u"d"_s, 0)},
                                             .entries = entries}};
    }

    static QStringList alertedIds(const QList<FocusAlert> &alerts)
    {
        QStringList ids;
        for (const FocusAlert &alert : alerts)
            ids.append(alert.discipline->id);
        return ids;
    }
};

TEST_P(StudyAlertsTest, focusAlertsAtTheFortyPerCentLine)
{
    // 20 % of a 50 % plan is exactly 0.4 × 50 %: not alerted; 19.9 % is.
    EXPECT_EQ(alertedIds(focusAlerts(focusState(200, 300, 200), now)), QStringList{});
    // One minute less for a, with b and c still studied exactly as planned, so only a can cross
    // the line.
    const QList<FocusAlert> alerts = focusAlerts(focusState(199, 300, 200), now);
    ASSERT_EQ(alertedIds(alerts), QStringList{u"a"_s});
    EXPECT_DOUBLE_EQ(alerts[0].plannedShare, 0.5);
    EXPECT_DOUBLE_EQ(alerts[0].studiedShare, 0.199);
}

// Order is by studied share over planned share, lowest first. a and b tie at 0, so the larger
// plan, 50 % against 30 %, goes first. Neither has an entry at all, so a discipline without study
// must still be found.
TEST_P(StudyAlertsTest, focusAlertsMostNeglectedFirstLargerPlanOnTies)
{
    // a: 0 of 50 %, b: 0 of 30 %, c: 5 % of 20 % (ratio 0.25).
    const QList<FocusAlert> alerts = focusAlerts(focusState(0, 0, 50), now);
    EXPECT_EQ(alertedIds(alerts), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_DOUBLE_EQ(alerts[2].studiedShare, 0.05);
}

TEST_P(StudyAlertsTest, focusAlertsNeedStudyAndAPlan)
{
    const StudyState planned = focusState(0, 0, 0);
    EXPECT_TRUE(focusAlerts(planned, now.addDays(8)).isEmpty()); // the study is 8 days old
    // Same study as above with the blocks emptied, so only the lack of a plan can empty the list.
    const StudyState unplanned = planned.copyWith({.blocks = QList<StudyBlockRef>{}});
    EXPECT_TRUE(focusAlerts(unplanned, now).isEmpty());
}

// The limit counts calendar days: 14 March is seven days ahead and included, 15 March is not. The
// milestone of 7 March is dated midnight, already past at noon, and still counts. A done one is
// left out however late. The input is out of order to show that the result is sorted by date.
TEST_P(StudyAlertsTest, milestonesDueWithinAWeekOrOverdue)
{
    const auto milestone = [](const QString &id, const DateTime &date, bool done) {
        return makeRef<Milestone>(Milestone{.id = id, .title = id, .date = date, .done = done});
    };
    const StudyState state{StudyState::Fields{.milestones = {
                                                  milestone(u"eight"_s, DateTime::local(2026, 3, 15), false),
                                                  milestone(u"seven"_s, DateTime::local(2026, 3, 14), false),
                                                  milestone(u"overdue"_s, DateTime::local(2026, 2, 1), false),
                                                  milestone(u"done"_s, DateTime::local(2026, 3, 1), true),
                                                  milestone(u"today"_s, DateTime::local(2026, 3, 7), false),
                                              }}};
    QStringList ids;
    for (const MilestoneRef &alert : milestoneAlerts(state, now))
        ids.append(alert->id);
    EXPECT_EQ(ids, (QStringList{u"overdue"_s, u"today"_s, u"seven"_s}));
}

INSTANTIATE_TEST_SUITE_P(Zones, StudyAlertsTest, ::testing::Values("America/Sao_Paulo", "Europe/Berlin"));

} // namespace
} // namespace tirven
