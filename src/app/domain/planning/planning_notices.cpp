/*
 * Turns milestones into sorted notices by subtracting today's day number from each milestone's.
 * The current time is read once, when the list is built; the wording and the year check work from
 * the stored difference, so a list kept past midnight must be built again.
 */
#include "domain/planning/planning_notices.h"

#include "domain/planning/daily_verse.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

QString PlanningNotice::timing() const
{
    if (days < -1)
        return u"Vencido há "_s + QString::number(-days) + u" dias"_s;
    if (days == -1)
        return u"Venceu ontem"_s;
    if (days == 0)
        return u"Hoje"_s;
    if (days == 1)
        return u"Amanhã"_s;
    return u"Em "_s + QString::number(days) + u" dias"_s;
}

bool PlanningNotice::otherYear() const
{
    const QDate date = milestone->date.date();
    // Going back by the stored difference recovers today without a clock: a milestone on 2 January
    // with 3 days left gives 30 December, another year.
    return date.addDays(-days).year() != date.year();
}

QList<PlanningNotice> planningNotices(const QList<MilestoneRef> &milestones, const DateTime &now)
{
    const qint64 today = calendarOrdinal(now.toLocal());
    QList<PlanningNotice> notices;
    notices.reserve(milestones.size());
    for (const MilestoneRef &m : milestones)
        notices.append({.milestone = m, .days = calendarOrdinal(m->date) - today});
    std::stable_sort(notices.begin(), notices.end(), [](const PlanningNotice &a, const PlanningNotice &b) {
        if (a.days != b.days)
            return a.days < b.days;
        // Without the tie on id, milestones of one day would follow the order of the input list.
        return a.milestone->id < b.milestone->id;
    });
    return notices;
}

QList<PlanningNotice> boardNotices(const StudyState &state, const DateTime &now)
{
    return planningNotices(state.milestones(), now);
}

} // namespace tirven
