#include "domain/insights/report_trend.h"

#include <algorithm>
#include <limits>

namespace tirven {

qint64 changePercent(qint64 totalMs, qint64 previousMs)
{
    // Exact in integers, so that 100.4 against 100 or a half per cent never hinge on rounding
    // of reals; 128 bits hold any pair of millisecond counts times 200.
    const __int128 change = __int128(totalMs) - previousMs;
    const __int128 magnitude = change < 0 ? -change : change;
    const __int128 exact = (magnitude * 200 + previousMs) / (__int128(previousMs) * 2);
    // A tiny previous period can give a share beyond 64 bits: it saturates, keeping its sign.
    const __int128 rounded = std::min<__int128>(exact, std::numeric_limits<qint64>::max());
    return qint64(change < 0 ? -rounded : rounded);
}

ReportTrend reportTrend(qint64 totalMs, std::optional<qint64> previousMs)
{
    if (!previousMs)
        return ReportTrend::none;
    if (*previousMs <= 0)
        return totalMs != 0 ? ReportTrend::up : ReportTrend::same;
    const qint64 percent = changePercent(totalMs, *previousMs);
    if (percent == 0)
        return ReportTrend::same;
    return percent < 0 ? ReportTrend::down : ReportTrend::up;
}

} // namespace tirven
