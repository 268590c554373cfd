// The run of studied days that reaches today, and the longest run ever. A rest weekday without
// study neither adds to a run nor breaks it; today without study does not break it yet.
#pragma once

#include "base/date_time.h"
#include "domain/insights/study_report.h"
#include "domain/study/study_state.h"

#include <QList>

namespace tirven {

struct StudyStreak {
    int current = 0;
    int best = 0;

    friend bool operator==(const StudyStreak &, const StudyStreak &) = default;
};

/** `restWeekdays`: 1 Monday … 7 Sunday. The whole history counts. */
[[nodiscard]] StudyStreak studyStreak(const StudyState &state, const DateTime &now,
                                      const DisciplineFilter &disciplines, const QList<int> &restWeekdays);

/** The weekday of a day ordinal, 1 Monday … 7 Sunday (ordinal 0, 1 January 1970, is a Thursday). */
[[nodiscard]] int weekdayOfOrdinal(qint64 ordinal);

} // namespace tirven
