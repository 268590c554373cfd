// The start-up's one decision about the discipline folders: a discipline whose folder the student
// deleted while the program was closed goes too, after a copy of the state file has been kept.
#pragma once

#include "base/date_time.h"
#include "data/folders/discipline_folders.h"
#include "data/study/file_study_repository.h"
#include "domain/study/study_state.h"

#include <QCoroTask>
#include <QStringList>

namespace tirven {

struct DisciplineFolderStart {
    /** The state to start with: the loaded one, or it without the disciplines that lost their folder. */
    StudyStateRef state;
    /** Names of the dropped disciplines in the state's order; empty when none was dropped. */
    QStringList removedNames;
};

/**
 * Opens `folders` for the state's disciplines. When folders vanished: keeps a copy of the state
 * file named after `now` (local time), drops those disciplines and all they own, saves and gives
 * the new state with their names; otherwise syncs the folders and gives the state unchanged.
 * Every failure (a newer manifest, a link, the copy, the save) is passed on. Both objects must
 * outlive the operation.
 */
[[nodiscard]] QCoro::Task<DisciplineFolderStart> openDisciplineFolders(FileStudyRepository &repository,
                                                                       DisciplineFolders &folders,
                                                                       StudyStateRef state, DateTime now);

} // namespace tirven
