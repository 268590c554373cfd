// The house style for study time, dates, clock durations and percentages.
// Pure functions of plain values; they never consult the locale.
#pragma once

#include <QString>

namespace tirven {

class DateTime;

/** Whole minutes: "0min", "< 1min" (under a minute but above zero), "59min", "1h 00min", "125h 05min". */
[[nodiscard]] QString formatStudy(qint64 milliseconds);
/** DD/MM/YYYY from the value's own fields (local or UTC); the year is not padded ("31/12/999"). */
[[nodiscard]] QString formatDate(const DateTime &value);
/** HH:MM:SS, any part of a second counting as a whole one; hours take as many digits as they need. */
[[nodiscard]] QString formatTime(qint64 milliseconds);
/** The percentage itself with two decimals and a decimal comma: 12.5 → "12,50%". */
[[nodiscard]] QString formatPercent(double percent);

} // namespace tirven
