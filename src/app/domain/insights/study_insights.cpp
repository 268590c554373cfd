/*
 * Judges recent study against the plan and picks out the milestones that are near or overdue.
 * studiedInWindow clips entries to the last local days and is the base for focusAlerts, which
 * turns studied and planned times into shares of their totals before comparing them.
 * milestoneAlerts stands apart and looks only at the milestones and the date.
 */
#include "domain/insights/study_insights.h"

#include "domain/planning/planned_time.h"

#include <algorithm>

namespace tirven {

DisciplineTimes studiedInWindow(const StudyState &state, const DateTime &now, int days)
{
    // Today counts as one of the days: with 7 days on the 10th, the window opens at midnight on
    // the 4th.
    const DateTime opening = DateTime::startOfDay(now.toLocal().date().addDays(-(days - 1)));
    DisciplineTimes times;
    for (const StudyEntryRef &entry : state.entries()) {
        const DateTime from = std::max(entry->startedAt, opening);
        const DateTime to = std::min(entry->endedAt(), now);
        if (from < to)
            times.add(entry->disciplineId, (to - from).inMs());
    }
    return times;
}

QList<FocusAlert> focusAlerts(const StudyState &state, const DateTime &now)
{
    const DisciplineTimes studied = studiedInWindow(state, now);
    const DisciplineTimes planned = plannedTime(state);
    const qint64 totalStudied = studied.total();
    const qint64 totalPlanned = planned.total();
    // Both totals are divisors below, so an empty side ends here.
    if (totalStudied <= 0 || totalPlanned <= 0)
        return {};
    // A share that equals 0.4 × its planned share is enough; the margin keeps reals that should
    // be equal (20 % against 0.4 × 50 %) from raising an alert.
    constexpr double kFocusMargin = 1e-12;
    QList<FocusAlert> alerts;
    for (const DisciplineRef &discipline : state.disciplines()) {
        if (!planned.contains(discipline->id))
            continue;
        const double plannedShare = double(planned.value(discipline->id)) / double(totalPlanned);
        const double studiedShare = double(studied.value(discipline->id)) / double(totalStudied);
        // With a planned share of 0.5 the limit is 0.2: a studied share of 0.15 raises an alert,
        // 0.2 does not. A planned share of 0 can never pass this test, which keeps the divisions
        // in the sort below from dividing by zero.
        if (studiedShare + kFocusMargin < 0.4 * plannedShare)
            alerts.append(FocusAlert{
                .discipline = discipline, .plannedShare = plannedShare, .studiedShare = studiedShare});
    }
    std::stable_sort(alerts.begin(), alerts.end(), [](const FocusAlert &a, const FocusAlert &b) {
        const double ratioA = a.studiedShare / a.plannedShare;
        const double ratioB = b.studiedShare / b.plannedShare;
        if (ratioA != ratioB)
            return ratioA < ratioB;
        return a.plannedShare > b.plannedShare;
    });
    return alerts;
}

QList<MilestoneRef> milestoneAlerts(const StudyState &state, const DateTime &now)
{
    // The limit itself is excluded: on the 10th, milestones dated up to the end of the 17th are
    // listed.
    const DateTime limit = DateTime::startOfDay(now.toLocal().date().addDays(8));
    QList<MilestoneRef> alerts;
    for (const MilestoneRef &milestone : state.milestones())
        if (!milestone->done && milestone->date < limit)
            alerts.append(milestone);
    std::stable_sort(alerts.begin(), alerts.end(),
                     [](const MilestoneRef &a, const MilestoneRef &b) { return a->date < b->date; });
    return alerts;
}

} // namespace tirven
