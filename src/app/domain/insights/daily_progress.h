// How much was studied today, per discipline, including a run still being timed.
#pragma once

#include "base/date_time.h"
#include "domain/disciplines/discipline_times.h"
#include "domain/study/study_entry.h"
#include "domain/study/study_state.h"

namespace tirven {

/**
 * Milliseconds per discipline between today's local midnight and `now`; the part of `pending`
 * (a run not yet in the state) that lies in that span is added to its discipline.
 */
[[nodiscard]] DisciplineTimes dailyTotals(const StudyState &state, const DateTime &now,
                                          const StudyEntryRef &pending = {});

} // namespace tirven
