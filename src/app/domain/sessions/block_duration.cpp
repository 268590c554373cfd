/*
 * Reads the two text fields into one total in minutes, then decides from a total which steps stay
 * within 0 to 1,440. Text that cannot be read gives no total, and no total switches the steps off.
 */
#include "domain/sessions/block_duration.h"

namespace tirven {

namespace {

std::optional<int> blockDurationNumber(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // The digits are checked first because toInt would also take a sign or surrounding spaces,
    // such as "+5".
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    // Digits alone may still be too large for an int; ok is then false.
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

std::optional<int> blockDurationTotal(const QString &hours, const QString &minutes)
{
    const auto h = blockDurationNumber(hours);
    const auto m = blockDurationNumber(minutes);
    if (!h || !m || *h > 24 || *m > 59)
        return std::nullopt;
    // Both parts are bounded by now, so this cannot overflow. 24 and 0 give 1,440 and pass; 24 and
    // 1 give 1,441 and fail.
    const int total = *h * 60 + *m;
    constexpr int kMax = int(kMaxBlockMinutes);
    if (total > kMax)
        return std::nullopt;
    return total;
}

BlockDurationSteps blockDurationSteps(std::optional<int> totalMinutes)
{
    if (!totalMinutes)
        return {};
    const int t = *totalMinutes;
    constexpr int kMax = int(kMaxBlockMinutes);
    // At 1,400 minutes an hour more would pass the limit (1,400 > 1,380), but a minute more is
    // allowed.
    return {.hoursMinus = t >= 60,
            .hoursPlus = t <= kMax - 60,
            .minutesMinus = t >= 1,
            .minutesPlus = t <= kMax - 1};
}

} // namespace tirven
