// Judgements drawn from the study entries over the last local days.
#pragma once

#include "base/date_time.h"
#include "domain/disciplines/discipline.h"
#include "domain/disciplines/discipline_times.h"
#include "domain/planning/milestone.h"
#include "domain/study/study_state.h"

#include <QList>

namespace tirven {

/**
 * Milliseconds studied per discipline from the local midnight `days` − 1 days before today up to
 * `now`, each entry clipped to that window. Only disciplines with time, in the order they first
 * occur among the entries.
 */
[[nodiscard]] DisciplineTimes studiedInWindow(const StudyState &state, const DateTime &now, int days = 7);

/** A discipline studied much less than planned over the last seven days. */
struct FocusAlert {
    DisciplineRef discipline;
    /** Its planned time ÷ all planned time of the queue, 0 to 1. */
    double plannedShare = 0;
    /** Its time in the last 7 days ÷ all time in those days, 0 to 1. */
    double studiedShare = 0;
};

/**
 * The disciplines whose studied share falls below 0.4 × their planned share, most neglected
 * first (smallest studied ÷ planned; ties put the larger planned share first). Empty when nothing
 * was studied in the last 7 days or nothing in the queue has a planned time.
 */
[[nodiscard]] QList<FocusAlert> focusAlerts(const StudyState &state, const DateTime &now);

/** Milestones not done and dated before the local midnight 8 days after today (overdue ones
    too), earliest first. */
[[nodiscard]] QList<MilestoneRef> milestoneAlerts(const StudyState &state, const DateTime &now);

} // namespace tirven
