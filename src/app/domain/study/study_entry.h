// One stretch of studied time: discipline, start instant (held in UTC) and duration.
// No equality of its own: hold it as StudyEntryRef.
#pragma once

#include "base/date_time.h"
#include "base/ref.h"

#include <QString>

namespace tirven {

struct StudyEntry {
    QString disciplineId;
    /** Always held in UTC. */
    DateTime startedAt;
    /** More than 0. */
    qint64 durationMs = 0;

    [[nodiscard]] DateTime endedAt() const { return startedAt + Duration::fromMs(durationMs); }
};

using StudyEntryRef = Ref<StudyEntry>;

} // namespace tirven
