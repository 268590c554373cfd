// The study state on disk: "study.json" in the data folder, its previous generation
// "study.previous.json" and the checked new file "study.json.next" between the two renames of a
// save. Saves run one at a time; each syncs the discipline folders, writes the new file through
// the atomic write (read back and decoded before it takes the name "study.json.next"), keeps the
// previous generation and only then renames the new file in.
#pragma once

#include "base/async.h"
#include "base/clock.h"
#include "base/date_time.h"
#include "base/file_steps.h"
#include "data/folders/discipline_folder_sync.h"
#include "data/study/study_repository.h"

#include <QString>

#include <memory>
#include <optional>

namespace tirven {

class FileStudyRepository final : public StudyRepository {
public:
    /**
     * `clock` stamps "savedAt" and must outlive the repository; `steps` are the file operations
     * (tests pass ones that fail on purpose).
     */
    FileStudyRepository(QString directory, std::shared_ptr<DisciplineFolderSync> folders,
                        Clock &clock = systemClock(), std::shared_ptr<FileSteps> steps = plainFileSteps());

    [[nodiscard]] const QString &directory() const { return _directory; }
    [[nodiscard]] QString stateFile() const;
    [[nodiscard]] QString previousFile() const;
    [[nodiscard]] QString nextFile() const;

    /**
     * The saved state. A "study.json" that cannot be read or checked fails with the
     * preserved-file message and nothing is tried in its place; a newer schema fails with
     * FutureSchemaException. Without "study.json", a checked "study.json.next" left by a save
     * that died before its last rename wins over "study.previous.json"; without any, the empty state.
     */
    [[nodiscard]] QCoro::Task<StudyStateRef> load() override;
    /** `load` on the calling thread, for a worker that has just made the repository and holds it
     *  alone (the storage session's opening). */
    [[nodiscard]] StudyStateRef loadHere() const;
    [[nodiscard]] QCoro::Task<> save(StudyStateRef state) override;
    /**
     * Copies "study.json" to "study.antes-de-apagar-pastas-YYYYMMDD-HHMMSS.json" (stamp read from
     * `time` as given) and gives the copy's path; none when there is no "study.json".
     */
    [[nodiscard]] QCoro::Task<std::optional<QString>> keepCopy(DateTime time);

    /** What every queued save holds on to; defined in the source file. */
    struct Files;

private:
    QString _directory;
    // Held by every queued save, which may outlive the repository.
    std::shared_ptr<const Files> _files;
    SerialChain _chain;
};

} // namespace tirven
