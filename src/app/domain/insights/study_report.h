// The figures of the insights page for one period: buckets of days (or of months for a long
// history) with time per discipline, totals, today's time and the clipped entries. Pure: built
// from the state and the current time, kept by nobody.
#pragma once

#include "base/date_time.h"
#include "domain/disciplines/discipline_times.h"
#include "domain/study/study_entry.h"
#include "domain/study/study_state.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace tirven {

enum class ReportPeriod { week, month, all };

/** Disciplines a report is limited to; none means every discipline. */
using DisciplineFilter = std::optional<QSet<QString>>;

/** One chart bucket: it ends where the next one starts, the last one at now. */
struct ReportBucket {
    /** Local midnight that opens the bucket (day 1 of its first month when monthly). */
    DateTime start;
    DisciplineTimes byDiscipline;

    [[nodiscard]] qint64 totalMs() const { return byDiscipline.total(); }
};

/** An entry with time in the period, clipped to the period's start and to now. */
struct ReportRecord {
    StudyEntryRef entry;
    DateTime start;
    DateTime end;

    [[nodiscard]] qint64 durationMs() const { return (end - start).inMs(); }
};

struct StudyReport {
    /** Local midnight of the period's first day, as a UTC instant. */
    DateTime start;
    /** Local days from the first day to today, both included; at least 1. */
    int days = 1;
    qint64 todayMs = 0;
    bool monthly = false;
    int monthsPerBucket = 1;
    /** Oldest first, contiguous, covering the period. */
    QList<ReportBucket> buckets;
    /** Only disciplines with time, in the order they first occur among the entries. */
    DisciplineTimes byDiscipline;
    /** Newest first, by the entry's own start. */
    QList<ReportRecord> records;

    [[nodiscard]] qint64 totalMs() const { return byDiscipline.total(); }
    /** Days without study count in the mean. */
    [[nodiscard]] double meanMs() const { return double(totalMs()) / days; }
};

/** A report stays daily up to this many days of history. */
inline constexpr int kReportMaxDailyDays = 731;
/** A monthly report never has more buckets. */
inline constexpr int kReportMaxMonthlyBuckets = 120;

[[nodiscard]] StudyReport buildStudyReport(const StudyState &state, const DateTime &now,
                                           ReportPeriod period = ReportPeriod::week,
                                           const DisciplineFilter &disciplines = std::nullopt);

/** Milliseconds studied by the filtered disciplines in the `days` local days that end at `start`. */
[[nodiscard]] qint64 previousPeriodMs(const StudyState &state, const DateTime &start, int days,
                                      const DisciplineFilter &disciplines = std::nullopt);

} // namespace tirven
