// A school or exam subject of the study state: id, name, colour and planned minutes.
// No equality of its own: hold it as DisciplineRef.
#pragma once

#include "base/ref.h"

#include <QString>

namespace tirven {

struct Discipline {
    /** Longest trimmed name, in UTF-16 units, that a new discipline may have. */
    static constexpr qsizetype kMaxName = 80;
    /** Planned minutes a form accepts: 0 to a day. */
    static constexpr qint64 kMaxPlannedMinutes = 1'440;

    /** Non-empty, unique among the disciplines. */
    QString id;
    /** Not empty after trimming. */
    QString name;
    /** 32-bit ARGB. */
    quint32 color = 0xFF000000;
    /** 0 or more. */
    qint64 plannedMinutes = 0;

    /** `value` as a colour; FormatError "Dados de estudo inconsistentes." beyond 32 bits. */
    [[nodiscard]] static quint32 checkedColor(qint64 value);
};

using DisciplineRef = Ref<Discipline>;

} // namespace tirven
