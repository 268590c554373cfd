// The one-line summary under the insights page's cards: the period against the period before,
// then how much of today's goal is left.
#pragma once

#include <QString>

#include <optional>

namespace tirven {

/**
 * Up to two sentences joined by a space, possibly empty. `previousMs` is absent for the whole
 * history; `todayMs` is today's time that counts for the daily goal.
 */
[[nodiscard]] QString reportSummary(int days, int goalMinutes, qint64 totalMs,
                                    std::optional<qint64> previousMs, qint64 todayMs);

} // namespace tirven
