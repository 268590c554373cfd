// The expected end of a study block, as the mini timer shows it under the time left.
#pragma once

#include <QString>

namespace tirven {

class DateTime;

/**
 * "HH:MM" of `now` plus `remainingMs` (held to [0, 24 h]) in local time, after "amanhã · " when
 * that falls on a later calendar day. Days are counted between the two calendar dates, so a
 * daylight-saving change never moves the count.
 */
[[nodiscard]] QString sessionForecast(const DateTime &now, qint64 remainingMs);

} // namespace tirven
