/*
 * Adds the time left to the local time and formats the resulting hour and minute, marking a change
 * of day.
 */
#include "domain/sessions/session_forecast.h"

#include "base/date_time.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

QString sessionForecast(const DateTime &now, qint64 remainingMs)
{
    constexpr qint64 kDayMs = 86'400'000;
    const DateTime start = now.toLocal();
    // If the addition gives no result, the start itself is shown. From 23:30, 3,600,000 ms gives
    // "amanhã · 00:30".
    const DateTime end = start.tryAddMs(std::clamp<qint64>(remainingMs, 0, kDayMs)).value_or(start);
    const qint64 days = start.date().daysTo(end.date());
    const QString time =
        u"%1:%2"_s.arg(end.hour(), 2, 10, QLatin1Char('0')).arg(end.minute(), 2, 10, QLatin1Char('0'));
    return days >= 1 ? u"amanhã · "_s + time : time;
}

} // namespace tirven
