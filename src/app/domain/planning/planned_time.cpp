/*
 * Adds up the queue's plans in one pass, filing each block under its discipline.
 */
#include "domain/planning/planned_time.h"

namespace tirven {

DisciplineTimes plannedTime(const StudyState &state)
{
    DisciplineTimes times;
    for (const StudyBlockRef &block : state.blocks()) {
        // A plan of zero or less is skipped, so it cannot introduce a discipline by itself.
        if (block->plannedMs > 0)
            times.add(block->disciplineId, block->plannedMs);
    }
    return times;
}

} // namespace tirven
