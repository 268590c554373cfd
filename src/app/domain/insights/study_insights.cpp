#include "domain/insights/study_insights.h"

#include <algorithm>

namespace tirven {

DisciplineTimes studiedInWindow(const StudyState &state, const DateTime &now, int days)
{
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

} // namespace tirven
