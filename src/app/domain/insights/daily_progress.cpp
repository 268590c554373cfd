/*
 * Measures today's study per discipline, sets it against the daily goal and the week before, and
 * words the countdown to the goal date. The day's totals come from studiedInWindow with a one-day
 * window, plus whatever part of the pending run falls in today. The weekly comparison uses the
 * same window function but takes today's time from its caller. Nothing is kept between calls.
 */
#include "domain/insights/daily_progress.h"

#include "domain/insights/study_insights.h"
#include "domain/planning/daily_verse.h"
#include "domain/settings/preference_rules.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr qint64 kDailyGoalMinuteMs = 60'000;

} // namespace

double DailyGoal::progress(qint64 ms, int goalMinutes)
{
    if (goalMinutes <= 0)
        return ms > 0 ? 1.0 : 0.0;
    return std::clamp(double(ms) / (double(goalMinutes) * kDailyGoalMinuteMs), 0.0, 1.0);
}

int DailyGoal::percent(qint64 ms, int goalMinutes)
{
    // Rounding down keeps 100 for a goal really met: 3,599,999 ms of a 60-minute goal still gives
    // 99.
    return int(std::floor(progress(ms, goalMinutes) * 100));
}

qint64 DailyGoal::partialMs(int goalMinutes)
{
    // 18,000 ms is 30 % of one goal minute. A 60-minute goal gives 1,080,000 and is raised to
    // 1,500,000; a 120-minute goal gives 2,160,000 and stays.
    return std::max(qint64(goalMinutes) * 18'000, qint64(1'500'000));
}

bool DailyGoal::valid(int goalMinutes)
{
    return goalMinutes >= kMinDailyGoalMinutes && goalMinutes <= kMaxDailyGoalMinutes;
}

DisciplineTimes dailyTotals(const StudyState &state, const DateTime &now, const StudyEntryRef &pending)
{
    DisciplineTimes totals = studiedInWindow(state, now, 1);
    if (pending) {
        // A run from 23:50 to 00:20 adds only its 20 minutes after midnight.
        const DateTime from = std::max(pending->startedAt, DateTime::startOfDay(now.toLocal().date()));
        const DateTime to = std::min(pending->endedAt(), now);
        if (from < to)
            totals.add(pending->disciplineId, (to - from).inMs());
    }
    return totals;
}

} // namespace tirven

namespace tirven {

std::optional<DailyComparison> dailyComparison(const StudyState &state, const DateTime &now, qint64 todayMs)
{
    const QDate today = now.toLocal().date();
    const QDate weekBefore = today.addDays(-7);
    const bool longEnough =
        std::any_of(state.entries().cbegin(), state.entries().cend(), [&](const StudyEntryRef &entry) {
            return entry->durationMs > 0 && entry->startedAt.toLocal().date() <= weekBefore;
        });
    if (!longEnough)
        return std::nullopt;
    // Passing today's midnight as the window's end leaves today out, so the 8 days hold seven
    // whole days and an empty today.
    const qint64 week = studiedInWindow(state, DateTime::startOfDay(today), 8).total();
    return DailyComparison{.differenceMs = double(todayMs) - double(week) / 7.0};
}

QString goalCountdown(const std::optional<DateTime> &goalDate, const DateTime &now)
{
    if (!goalDate)
        return u"Defina uma data no Planejamento."_s;
    const qint64 days = calendarOrdinal(*goalDate) - calendarOrdinal(now.toLocal());
    if (days < 0)
        return u"Data do objetivo alcançada"_s;
    if (days == 0)
        return u"O dia do seu objetivo chegou"_s;
    if (days == 1)
        return u"Falta 1 dia"_s;
    return u"Faltam "_s + QString::number(days) + u" dias"_s;
}

} // namespace tirven
