/*
 * Checks how milestones become dated notices: their order, the signed number of days to each one,
 * the wording of that distance and whether the year differs from the current one. Each test pins
 * the system zone first and then takes a late evening as the current time, so that a day count
 * made from UTC dates would come out one too high for now and fail. The same list is also passed
 * through a StudyState, to show that the board gives the notices in the same order.
 */
#include "domain/planning/planning_notices.h"

#include "support/failures.h"
#include "support/system_zone.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

MilestoneRef noticeMilestone(const QString &id, const DateTime &date, bool done = false,
                             const QString &title = u"Marco"_s)
{
    return makeRef<Milestone>(Milestone{.id = id, .title = title, .date = milestoneDay(date), .done = done});
}

QStringList noticeIds(const QList<PlanningNotice> &notices)
{
    QStringList ids;
    for (const PlanningNotice &n : notices)
        ids.append(n.milestone->id);
    return ids;
}

TEST(PlanningNotices, sortByDayThenByIdWhateverTitleOrDoneFlag)
{
    // Must stand before the first local date is made. In this zone 23:30 on 7 March is already
    // 02:30 UTC on the 8th.
    const test::SystemZone zone("America/Sao_Paulo");
    const DateTime now = DateTime::local(2026, 3, 7, 23, 30);
    // On 9 March the open "m2" has the earlier title and "m1" is done, so sorting by title or
    // putting done ones last would swap them.
    const QList<MilestoneRef> milestones = {
        noticeMilestone(u"m2"_s, DateTime::local(2026, 3, 9), false, u"A primeira"_s),
        noticeMilestone(u"m1"_s, DateTime::local(2026, 3, 9), true, u"Z última"_s),
        noticeMilestone(u"m0"_s, DateTime::local(2026, 3, 20)),
        noticeMilestone(u"m9"_s, DateTime::local(2026, 3, 1), true),
        // "B" sorts before "a" in code-unit order.
        noticeMilestone(u"a"_s, DateTime::local(2026, 3, 7)),
        noticeMilestone(u"B"_s, DateTime::local(2026, 3, 7)),
    };
    const QList<PlanningNotice> notices = planningNotices(milestones, now);
    EXPECT_EQ(noticeIds(notices), (QStringList{u"m9"_s, u"B"_s, u"a"_s, u"m1"_s, u"m2"_s, u"m0"_s}));
    QList<qint64> days;
    for (const PlanningNotice &n : notices)
        days.append(n.days);
    // Whole calendar days from 7 March, negative once past: 1 March gives -6 and 20 March gives
    // 13.
    EXPECT_EQ(days, (QList<qint64>{-6, 0, 0, 2, 2, 13}));

    const StudyState state(StudyState::Fields{.milestones = milestones});
    EXPECT_EQ(noticeIds(boardNotices(state, now)), noticeIds(notices));
}

TEST(PlanningNotices, timingWordsAndOtherYear)
{
    const test::SystemZone zone("America/Sao_Paulo");
    // Late in the evening of the last day of the year: the local date decides, not the UTC one.
    const DateTime now = DateTime::local(2026, 12, 31, 22, 30);
    struct Case {
        DateTime date;
        qint64 days;
        QString timing;
        bool otherYear;
    };
    // The year flag compares calendar years, not distance: tomorrow is already another year here,
    // while two days ago is not.
    const Case cases[] = {
        {DateTime::local(2026, 12, 29), -2, u"Vencido há 2 dias"_s, false},
        {DateTime::local(2026, 12, 30), -1, u"Venceu ontem"_s, false},
        {DateTime::local(2026, 12, 31), 0, u"Hoje"_s, false},
        {DateTime::local(2027, 1, 1), 1, u"Amanhã"_s, true},
        {DateTime::local(2027, 1, 2), 2, u"Em 2 dias"_s, true},
        {DateTime::local(2025, 12, 31), -365, u"Vencido há 365 dias"_s, true},
    };
    for (const Case &c : cases) {
        const QList<PlanningNotice> notices = planningNotices({noticeMilestone(u"m"_s, c.date)}, now);
        // The checks below index the first notice, so an empty list has to end the test here.
        ASSERT_EQ(notices.size(), 1);
        EXPECT_EQ(notices[0].days, c.days) << c.date.toIso().toStdString();
        EXPECT_EQ(notices[0].timing(), c.timing) << c.date.toIso().toStdString();
        EXPECT_EQ(notices[0].otherYear(), c.otherYear) << c.date.toIso().toStdString();
    }
}

} // namespace
} // namespace tirven
