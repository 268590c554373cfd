// The planned time of the queued blocks added up per discipline, for the allocation donut and
// the focus alerts. The time already spent plays no part.
#pragma once

#include "domain/disciplines/discipline_times.h"
#include "domain/study/study_state.h"

namespace tirven {

/** Milliseconds planned per discipline id, in the order the disciplines first appear in the queue. */
[[nodiscard]] DisciplineTimes plannedTime(const StudyState &state);

} // namespace tirven
