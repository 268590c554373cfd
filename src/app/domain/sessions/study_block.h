// One block of the study queue: planned and spent milliseconds of one discipline.
// No equality of its own: hold it as StudyBlockRef.
#pragma once

#include "base/json.h"
#include "base/ref.h"

#include <QString>

#include <algorithm>

namespace tirven {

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

    /** {"id", "disciplineId", "plannedMs", "spentMs"}. */
    [[nodiscard]] Json toJson() const;
    /** TypeError for a missing member or one of the wrong kind. */
    [[nodiscard]] static StudyBlock fromJson(const Json &object);
};

using StudyBlockRef = Ref<StudyBlock>;

} // namespace tirven
