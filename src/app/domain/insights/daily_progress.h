// How much was studied today, per discipline, including a run still being timed; how far that is
// towards the daily goal, against the week before, and how many days remain to the goal date.
#pragma once

#include "base/date_time.h"
#include "domain/disciplines/discipline_times.h"
#include "domain/study/study_entry.h"
#include "domain/study/study_state.h"

#include <QString>

#include <optional>

namespace tirven {

/**
 * Milliseconds per discipline between today's local midnight and `now`; the part of `pending`
 * (a run not yet in the state) that lies in that span is added to its discipline.
 */
[[nodiscard]] DisciplineTimes dailyTotals(const StudyState &state, const DateTime &now,
                                          const StudyEntryRef &pending = {});

/** The rules of the daily goal, a preference in minutes. */
struct DailyGoal {
    /** ms ÷ the goal, clamped to 0..1. */
    [[nodiscard]] static double progress(qint64 ms, int goalMinutes);
    /** The floor of progress × 100: 0..100. */
    [[nodiscard]] static int percent(qint64 ms, int goalMinutes);
    /** 30 % of the goal, never less than 25 minutes. */
    [[nodiscard]] static qint64 partialMs(int goalMinutes);
    /** 30 to 1440 minutes. */
    [[nodiscard]] static bool valid(int goalMinutes);
};

struct DailyComparison {
    /** Today's time minus the mean day of the seven days before today; negative when behind. */
    double differenceMs = 0;
};

/** None while the history is shorter than a week: no entry with time began on or before the
    day 7 days before today. Days before the first entry count as empty. */
[[nodiscard]] std::optional<DailyComparison> dailyComparison(const StudyState &state, const DateTime &now,
                                                             qint64 todayMs);

/** The planning page's countdown to the goal date, from now's local date. */
[[nodiscard]] QString goalCountdown(const std::optional<DateTime> &goalDate, const DateTime &now);

} // namespace tirven
