// The time of a timed run as the study state records it. Each checkpoint writes the time since
// the previous one onto the block and into the study entries, continuing the run's entry, so a
// run stays one entry; a run the user stops too soon is taken back out. Pure: the caller measures
// the time and says where the run stands.
#pragma once

#include "base/date_time.h"
#include "domain/sessions/study_block.h"
#include "domain/study/study_state.h"

namespace tirven {

/**
 * The state with `ms` more spent on `block` (clamped to its plan) and recorded as study of its
 * discipline from `start`: merged into the last entry when that one is of the same discipline
 * and ends at `start`, else a new entry at the end.
 */
[[nodiscard]] StudyStateRef withRunTime(const StudyState &state, const StudyBlock &block,
                                        const DateTime &start, qint64 ms);

/**
 * The state with the last `ms` of the run of `block` that was recorded up to `end` taken back:
 * off the block's spent time and off the last entry, which goes, or keeps the part before the run
 * when the run had continued it. `state` itself when the last entry is not that run's.
 */
[[nodiscard]] StudyStateRef withoutRunTime(const StudyStateRef &state, const StudyBlock &block,
                                           const DateTime &end, qint64 ms);

} // namespace tirven
