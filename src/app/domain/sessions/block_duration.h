// The duration of a block as the editor's two fields give it (hours and minutes, 1 minute to
// 24 hours), and which of the four step buttons may step it.
#pragma once

#include "domain/sessions/study_block.h"

#include <QString>

#include <optional>

namespace tirven {

/** Hours × 60 + minutes when both are decimal integers with 0 ≤ h ≤ 24, 0 ≤ min ≤ 59 and a total of at most
 * 1,440; none otherwise. */
[[nodiscard]] std::optional<int> blockDurationTotal(const QString &hours, const QString &minutes);

struct BlockDurationSteps {
    bool hoursMinus = false;
    bool hoursPlus = false;
    bool minutesMinus = false;
    bool minutesPlus = false;

    friend bool operator==(const BlockDurationSteps &, const BlockDurationSteps &) = default;
};

/** The step buttons a total allows; without a total every one is off. */
[[nodiscard]] BlockDurationSteps blockDurationSteps(std::optional<int> totalMinutes);

} // namespace tirven
