// What a discipline holds in a study state, and the state without a set of disciplines and all
// they own. Pure rules: the callers remove folders, materials and flashcards on disk.
#pragma once

#include "domain/study/study_state.h"

#include <QSet>
#include <QString>

namespace tirven {

struct DisciplineFootprint {
    /** Study blocks of the discipline. */
    qint64 sessions = 0;
    /** Sum of the durations of its study entries. */
    qint64 historyMs = 0;
    /** Pages with an image or with text that is not blank. */
    qint64 notePages = 0;
    /** Its discipline-scope materials. */
    qint64 materials = 0;
};

/**
 * The state without the disciplines in `ids` and their blocks, entries, notebooks and
 * materials; every kept list keeps its order. The same state object when no discipline of the
 * state is in `ids`.
 */
[[nodiscard]] StudyStateRef withoutDisciplines(const StudyStateRef &state, const QSet<QString> &ids);

[[nodiscard]] DisciplineFootprint disciplineFootprint(const StudyState &state, const QString &id);

} // namespace tirven
