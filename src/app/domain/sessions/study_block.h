// One block of the study queue: planned and spent milliseconds of one discipline, planned in
// whole minutes. No equality of its own: hold it as StudyBlockRef.
#pragma once

#include "base/ref.h"

#include <QString>

#include <algorithm>

namespace tirven {

/** A block is planned for 1 to 1440 whole minutes: at most a day. */
inline constexpr qint64 kMaxBlockMinutes = 1'440;
inline constexpr qint64 kBlockMinuteMs = 60'000;

[[nodiscard]] constexpr bool isValidBlockMinutes(qint64 minutes)
{
    return minutes >= 1 && minutes <= kMaxBlockMinutes;
}

struct StudyBlock {
    /** Non-empty, unique among the blocks. */
    QString id;
    QString disciplineId;
    /** More than 0. */
    qint64 plannedMs = 0;
    /** 0 to plannedMs. */
    qint64 spentMs = 0;

    /** Time left, never below zero nor above the planned time. */
    [[nodiscard]] qint64 remainingMs() const
    {
        return std::clamp(plannedMs - spentMs, qint64{0}, std::max(plannedMs, qint64{0}));
    }
    /** The same block with `ms` (clamped to 0..plannedMs) spent. */
    [[nodiscard]] StudyBlock withSpent(qint64 ms) const;
    /** The same block (same id) planned for `plannedMs` of `disciplineId`; the spent time is
     *  kept, clamped to the new plan. */
    [[nodiscard]] StudyBlock resized(QString disciplineId, qint64 plannedMs) const;
};

using StudyBlockRef = Ref<StudyBlock>;

} // namespace tirven
