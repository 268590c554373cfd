// The one alphabetical order of disciplines and their split into the disciplines of the study
// queue and the others; also the even split of minutes over a discipline's blocks.
#pragma once

#include "domain/disciplines/discipline.h"
#include "domain/study/study_state.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace tirven {

/** By folded name key, then the name as stored, then the id; negative, zero or positive. */
[[nodiscard]] int compareDisciplineNames(const Discipline &a, const Discipline &b);

struct DisciplineGroups {
    /** The disciplines whose id was given, sorted. */
    QList<DisciplineRef> primary;
    /** The other disciplines kept, sorted. */
    QList<DisciplineRef> others;

    [[nodiscard]] QList<DisciplineRef> all() const { return primary + others; }
};

/**
 * `primary` holds the disciplines whose id is in `ids`; `others` the rest when `includeOthers`,
 * else only the discipline whose id is `keep`.
 */
[[nodiscard]] DisciplineGroups groupDisciplines(const QList<DisciplineRef> &disciplines,
                                                const QSet<QString> &ids, bool includeOthers,
                                                const std::optional<QString> &keep = std::nullopt);

/** The discipline ids that the state's blocks refer to. */
[[nodiscard]] QSet<QString> sessionDisciplineIds(const StudyState &state);

/** `parts` values adding up to `total` that differ by at most one, larger first; empty when
 *  `parts` < 1. */
[[nodiscard]] QList<qint64> splitEvenly(qint64 total, qint64 parts);

} // namespace tirven
