// The figures of one discipline that the sessions page shows above the queue: time studied
// today and in total, its blocks and how many are done, its share of the planned cycle and its
// materials by category. One pure pass over the state.
#pragma once

#include "base/date_time.h"
#include "domain/materials/study_material.h"
#include "domain/study/study_entry.h"

#include <QMap>
#include <QString>

namespace tirven {

class StudyState;

struct DisciplineOverview {
    qint64 totalMs = 0;
    qint64 todayMs = 0;
    int blockCount = 0;
    int finishedCount = 0;
    double planShare = 0.0;
    /** A category without materials has no key. */
    QMap<MaterialCategory, int> materialCounts;

    [[nodiscard]] int materialCount() const;

    friend bool operator==(const DisciplineOverview &, const DisciplineOverview &) = default;
};

/**
 * The figures of discipline `id` at `now`; `pending` (the running block's run not yet written)
 * counts as one more entry. "Today" starts at the local midnight of `now`'s local date.
 */
[[nodiscard]] DisciplineOverview disciplineOverview(const StudyState &state, const QString &id,
                                                    const DateTime &now, const StudyEntryRef &pending = {});

} // namespace tirven
