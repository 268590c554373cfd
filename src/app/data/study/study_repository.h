// Where the study state lives between runs: load once at start-up, save after edits.
#pragma once

#include "domain/study/study_state.h"

#include <QCoroTask>

namespace tirven {

class StudyRepository {
public:
    virtual ~StudyRepository() = default;

    [[nodiscard]] virtual QCoro::Task<StudyStateRef> load() = 0;
    /** Fails with the error of this save; earlier failures never stop it. */
    [[nodiscard]] virtual QCoro::Task<> save(StudyStateRef state) = 0;
};

} // namespace tirven
