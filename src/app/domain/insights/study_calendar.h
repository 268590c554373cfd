// A year of local days with the time studied on each and its level against the daily goal, for
// the study calendar panel. Pure: built from the entries, the goal and the current time.
#pragma once

#include "base/date_time.h"
#include "domain/study/study_entry.h"

#include <QList>

namespace tirven {

enum class StudyDayLevel { future, below, partial, reached };

struct StudyDay {
    /** Local midnight of the day. */
    DateTime date;
    /** Studied on that local day, up to now. */
    qint64 ms = 0;
    StudyDayLevel level = StudyDayLevel::below;
};

struct StudyCalendarYear {
    int year = 0;
    /** 1 January to 31 December of `year`, in order. */
    QList<StudyDay> days;
    int goalMinutes = 0;
    qint64 partialMs = 0;
    /** The earliest year with study, or the current year. */
    int firstYear = 0;
    int currentYear = 0;

    /** Days not in the future with at least 1 ms. */
    [[nodiscard]] int studiedDays() const;
    [[nodiscard]] int reachedDays() const;
};

/**
 * The year `year` (clamped to firstYear..currentYear) of `entries` plus the run being recorded,
 * against `goalMinutes` (an invalid goal counts as 30 minutes).
 */
[[nodiscard]] StudyCalendarYear studyCalendar(const QList<StudyEntryRef> &entries, int year, int goalMinutes,
                                              const DateTime &now, const StudyEntryRef &pending = {});

} // namespace tirven
