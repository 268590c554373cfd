/*
 * Builds the insights report for a period and sums the period before it for comparison. The period
 * fixes the first day, the number of days decides between daily and monthly buckets, and one pass
 * over the entries fills the totals, records and bucket times together. Buckets are put together
 * after that pass, when their times are complete. Both public functions apply the same discipline
 * filter and clip entries to their own span.
 */
#include "domain/insights/study_report.h"

#include "domain/insights/local_day_pieces.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace tirven {

namespace {

bool reportKeeps(const DisciplineFilter &disciplines, const QString &id)
{
    // No filter keeps everything, whereas a filter holding an empty set keeps nothing.
    return !disciplines || disciplines->contains(id);
}

// The first day of the whole history: the local date of the earliest start of any entry with time
// that began before now, whatever the filter; today when there is none. The earliest instant has
// the earliest local date, so only that one is read in the zone.
QDate reportFirstStudiedDay(const StudyState &state, const DateTime &now, QDate today)
{
    std::optional<DateTime> earliest;
    for (const StudyEntryRef &entry : state.entries())
        if (entry->durationMs > 0 && entry->startedAt < now && (!earliest || entry->startedAt < *earliest))
            earliest = entry->startedAt;
    return earliest ? std::min(earliest->toLocal().date(), today) : today;
}

int reportMonthIndex(QDate day, QDate first)
{
    // Counts calendar months and ignores the day: from November 2023 to February 2024 it gives 12
    // + 2 − 11 = 3.
    return (day.year() - first.year()) * 12 + day.month() - first.month();
}

} // namespace

StudyReport buildStudyReport(const StudyState &state, const DateTime &now, ReportPeriod period,
                             const DisciplineFilter &disciplines)
{
    const QDate today = now.toLocal().date();
    QDate first;
    // Today is part of the period, so 6 and 29 days back make 7 and 30 days.
    switch (period) {
    case ReportPeriod::week:
        first = today.addDays(-6);
        break;
    case ReportPeriod::month:
        first = today.addDays(-29);
        break;
    case ReportPeriod::all:
        first = reportFirstStudiedDay(state, now, today);
        break;
    }

    StudyReport report;
    report.days = int(first.daysTo(today) + 1);
    report.monthly = period == ReportPeriod::all && report.days > kReportMaxDailyDays;
    const int monthsSpanned = reportMonthIndex(today, first) + 1;
    // Both divisions round up. A history spanning 250 months gives (250 + 119) / 120 = 3 months
    // per bucket, and then (250 + 2) / 3 = 84 buckets.
    if (report.monthly)
        report.monthsPerBucket =
            std::max(1, (monthsSpanned + kReportMaxMonthlyBuckets - 1) / kReportMaxMonthlyBuckets);
    const LocalDays localDays(first, today);
    report.start = localDays.midnight(0).toUtc();
    const int bucketCount =
        report.monthly ? (monthsSpanned + report.monthsPerBucket - 1) / report.monthsPerBucket : report.days;

    std::vector<DisciplineTimes> bucketTimes(size_t(std::max(bucketCount, 0)));
    for (const StudyEntryRef &entry : state.entries()) {
        if (!reportKeeps(disciplines, entry->disciplineId))
            continue;
        const DateTime from = std::max(entry->startedAt, report.start);
        const DateTime to = std::min(entry->endedAt(), now);
        if (!(from < to))
            continue;
        // Measured on the whole clipped span, while the pieces below are truncated one by one, so
        // the buckets can add up to slightly less than this total.
        const qint64 clippedMs = (to - from).inMs();
        if (clippedMs > 0)
            report.byDiscipline.add(entry->disciplineId, clippedMs);
        report.records.append(ReportRecord{.entry = entry, .start = from, .end = to});
        localDays.forEachPiece(from, to, [&](qint64 day, qint64 ms) {
            if (ms <= 0 || day < 0 || day >= localDays.count())
                return;
            // The table ends at today, so its last index is today's.
            if (day == localDays.count() - 1)
                report.todayMs += ms;
            // With 3 months per bucket, a day in the eighth month has month index 7 and lands in
            // bucket 7 / 3 = 2.
            const qint64 index =
                report.monthly ? reportMonthIndex(first.addDays(day), first) / report.monthsPerBucket : day;
            if (index < qint64(bucketTimes.size()))
                bucketTimes[size_t(index)].add(entry->disciplineId, ms);
        });
    }

    report.buckets.reserve(bucketCount);
    // Month steps start from day 1, which avoids short months shifting the date. The first monthly
    // bucket can therefore open before report.start, though its times are still clipped to the
    // period.
    const QDate firstMonth(first.year(), first.month(), 1);
    for (int i = 0; i < bucketCount; ++i) {
        const QDate day =
            report.monthly ? firstMonth.addMonths(i * report.monthsPerBucket) : first.addDays(i);
        // Each bucket's times are moved out exactly once; bucketTimes must not be read after this
        // loop.
        report.buckets.append(ReportBucket{.start = DateTime::startOfDay(day),
                                           .byDiscipline = std::move(bucketTimes[size_t(i)])});
    }

    // Sorts by the entry's own start, since clipped starts would tie for entries that began before
    // the period. Equal starts keep the state's order.
    std::stable_sort(
        report.records.begin(), report.records.end(),
        [](const ReportRecord &a, const ReportRecord &b) { return b.entry->startedAt < a.entry->startedAt; });
    return report;
}

qint64 previousPeriodMs(const StudyState &state, const DateTime &start, int days,
                        const DisciplineFilter &disciplines)
{
    // The start is an instant, so it is read as a local date first. A start on 10 May with 7 days
    // covers 3 May up to the midnight that opens 10 May, which leaves the report's own days out.
    const QDate firstDay = start.toLocal().date();
    const DateTime opening = DateTime::startOfDay(firstDay.addDays(-days));
    const DateTime closing = DateTime::startOfDay(firstDay);
    qint64 total = 0;
    for (const StudyEntryRef &entry : state.entries()) {
        if (!reportKeeps(disciplines, entry->disciplineId))
            continue;
        const DateTime from = std::max(entry->startedAt, opening);
        const DateTime to = std::min(entry->endedAt(), closing);
        if (from < to)
            total += (to - from).inMs();
    }
    return total;
}

} // namespace tirven
