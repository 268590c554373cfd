// Whether a period's study time went up or down against the period before, by the whole per
// cent that the insights page shows.
#pragma once

#include <QtGlobal>

#include <optional>

namespace tirven {

enum class ReportTrend { up, down, same, none };

/** (total − previous) ÷ previous × 100 rounded half away from zero; `previous` above 0. */
[[nodiscard]] qint64 changePercent(qint64 totalMs, qint64 previousMs);

/** `none` without a previous period; against 0 before, `up` for any time now. */
[[nodiscard]] ReportTrend reportTrend(qint64 totalMs, std::optional<qint64> previousMs);

} // namespace tirven
