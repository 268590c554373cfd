// The rule for study time recorded by hand: a new record or the correction of a recorded entry
// must name an existing discipline, last a valid time, lie in or after 2000, have ended already
// and overlap no other recorded time. Pure: reads only its arguments.
#pragma once

#include "base/date_time.h"
#include "domain/study/study_entry.h"
#include "domain/study/study_state.h"

#include <QString>

#include <optional>

namespace tirven {

struct ManualStudyContext {
    /** Time being timed right now that is not in the state yet; it counts as recorded. */
    StudyEntryRef pending;
    /** The recorded entry a correction replaces (skipped by identity); selects the duration
     *  rule of corrections. */
    StudyEntryRef replacing;
};

/**
 * The message of the first rule `candidate` breaks, or none when it is acceptable. `now` is the
 * present moment in local time. Entries cover [start, end): touching entries do not overlap.
 */
[[nodiscard]] std::optional<QString> manualStudyError(const StudyState &state, const StudyEntry &candidate,
                                                      const DateTime &now,
                                                      const ManualStudyContext &context = {});

} // namespace tirven
