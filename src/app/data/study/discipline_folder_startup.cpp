/*
 * Compares the state's disciplines with their folders at start-up and either syncs the folders or
 * drops the disciplines whose folder is gone. The shortened state is returned only after it has
 * been saved, so a failed copy or save reaches the caller as an error.
 */
#include "data/study/discipline_folder_startup.h"

#include "domain/disciplines/discipline_removal.h"

namespace tirven {

QCoro::Task<DisciplineFolderStart> openDisciplineFolders(FileStudyRepository &repository,
                                                         DisciplineFolders &folders, StudyStateRef state,
                                                         DateTime now)
{
    const QSet<QString> gone = co_await folders.open(state->disciplines());
    if (gone.isEmpty()) {
        co_await folders.sync(state->disciplines());
        co_return DisciplineFolderStart{.state = std::move(state), .removedNames = {}};
    }

    QStringList names;
    // The names come from the old state, as the shortened one no longer holds these disciplines.
    for (const DisciplineRef &discipline : state->disciplines()) {
        if (gone.contains(discipline->id))
            names.append(discipline->name);
    }
    // The copy comes first: if anything after it fails, the student still has the old state.
    co_await repository.keepCopy(now.toLocal());
    StudyStateRef kept = withoutDisciplines(state, gone);
    co_await repository.save(kept);
    co_return DisciplineFolderStart{.state = std::move(kept), .removedNames = std::move(names)};
}

} // namespace tirven
