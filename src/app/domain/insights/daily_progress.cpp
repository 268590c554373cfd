#include "domain/insights/daily_progress.h"

#include "domain/insights/study_insights.h"

#include <algorithm>

namespace tirven {

DisciplineTimes dailyTotals(const StudyState &state, const DateTime &now, const StudyEntryRef &pending)
{
    DisciplineTimes totals = studiedInWindow(state, now, 1);
    if (pending) {
        const DateTime from = std::max(pending->startedAt, DateTime::startOfDay(now.toLocal().date()));
        const DateTime to = std::min(pending->endedAt(), now);
        if (from < to)
            totals.add(pending->disciplineId, (to - from).inMs());
    }
    return totals;
}

} // namespace tirven
