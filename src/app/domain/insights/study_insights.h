// Judgements drawn from the study entries over the last local days.
#pragma once

#include "base/date_time.h"
#include "domain/disciplines/discipline_times.h"
#include "domain/study/study_state.h"

namespace tirven {

/**
 * Milliseconds studied per discipline from the local midnight `days` − 1 days before today up to
 * `now`, each entry clipped to that window. Only disciplines with time, in the order they first
 * occur among the entries.
 */
[[nodiscard]] DisciplineTimes studiedInWindow(const StudyState &state, const DateTime &now, int days = 7);

} // namespace tirven
