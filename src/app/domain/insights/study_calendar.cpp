/*
 * Lays out one calendar year as local days, each with its study time and its level against the
 * daily goal. The goal and the range of years are settled first, because the thresholds and the
 * clamped year depend on them. Entries are then cut at local midnights through LocalDays into a
 * plain array of sums, and a last pass turns each sum into a day with its level. The two counting
 * methods read only the finished days.
 */
#include "domain/insights/study_calendar.h"

#include "domain/insights/daily_progress.h"
#include "domain/insights/local_day_pieces.h"
#include "domain/settings/preference_rules.h"

#include <QDate>

#include <algorithm>
#include <optional>
#include <vector>

namespace tirven {

int StudyCalendarYear::studiedDays() const
{
    return int(std::count_if(days.cbegin(), days.cend(), [](const StudyDay &day) {
        return day.level != StudyDayLevel::future && day.ms >= 1;
    }));
}

int StudyCalendarYear::reachedDays() const
{
    // Relies on the levels stored at build time, so the count belongs to the goal the year was
    // built with.
    return int(std::count_if(days.cbegin(), days.cend(),
                             [](const StudyDay &day) { return day.level == StudyDayLevel::reached; }));
}

StudyCalendarYear studyCalendar(const QList<StudyEntryRef> &entries, int year, int goalMinutes,
                                const DateTime &now, const StudyEntryRef &pending)
{
    QList<StudyEntryRef> considered = entries;
    if (pending)
        considered.append(pending);

    const QDate today = now.toLocal().date();
    StudyCalendarYear calendar;
    // Must come before partialMs, which is worked out from the corrected goal and not from the
    // argument.
    calendar.goalMinutes = DailyGoal::valid(goalMinutes) ? goalMinutes : kMinDailyGoalMinutes;
    calendar.partialMs = DailyGoal::partialMs(calendar.goalMinutes);
    calendar.currentYear = today.year();
    calendar.firstYear = calendar.currentYear;
    // The first year is that of the earliest start. Local time only runs backwards by less than
    // two days at a change of offset, so only the starts within two days of the earliest can fall
    // in an earlier local year; the others need no conversion.
    std::optional<DateTime> earliest;
    // Starts later than now are passed over, so firstYear cannot go beyond the current year and
    // the clamp below keeps its bounds in order.
    for (const StudyEntryRef &entry : std::as_const(considered))
        if (!(now < entry->startedAt) && (!earliest || entry->startedAt < *earliest))
            earliest = entry->startedAt;
    if (earliest) {
        const qint64 window = earliest->ms() + 2 * 86'400'000LL;
        for (const StudyEntryRef &entry : std::as_const(considered))
            if (!(now < entry->startedAt) && entry->startedAt.ms() < window)
                calendar.firstYear = std::min(calendar.firstYear, entry->startedAt.toLocal().date().year());
    }
    calendar.year = std::clamp(year, calendar.firstYear, calendar.currentYear);

    const QDate january(calendar.year, 1, 1);
    const QDate nextJanuary(calendar.year + 1, 1, 1);
    const LocalDays localDays(january, nextJanuary.addDays(-1));
    const DateTime opening = localDays.midnight(0);
    // Index count is the midnight after 31 December, so the year is the half-open span from
    // opening to closing.
    const DateTime closing = localDays.midnight(localDays.count());
    const qint64 dayCount = localDays.count();
    std::vector<qint64> dayMs(size_t(dayCount), 0);
    for (const StudyEntryRef &entry : std::as_const(considered)) {
        const DateTime from = std::max(entry->startedAt, opening);
        // Whichever comes first ends the entry: its own end, now or the year's end. An entry
        // wholly outside gives from at or after to, and forEachPiece then yields nothing.
        const DateTime to = std::min({entry->endedAt(), now, closing});
        localDays.forEachPiece(from, to, [&](qint64 index, qint64 ms) {
            if (index >= 0 && index < dayCount)
                dayMs[size_t(index)] += ms;
        });
    }

    const qint64 goalMs = qint64(calendar.goalMinutes) * 60'000;
    calendar.days.reserve(dayCount);
    for (qint64 i = 0; i < dayCount; ++i) {
        const QDate day = january.addDays(i);
        const qint64 ms = dayMs[size_t(i)];
        // The order of the tests matters: the higher threshold comes before the lower one. With a
        // 60-minute goal, 24 minutes is below, 25 is partial and 60 is reached.
        StudyDayLevel level = StudyDayLevel::below;
        if (day > today)
            level = StudyDayLevel::future;
        else if (ms >= goalMs)
            level = StudyDayLevel::reached;
        else if (ms >= calendar.partialMs)
            level = StudyDayLevel::partial;
        calendar.days.append(StudyDay{.date = localDays.midnight(i), .ms = ms, .level = level});
    }
    return calendar;
}

} // namespace tirven
