// The bytes of every study material: a discipline's in the folder "materiais" of its discipline
// folder, planning documents in "study-materials" of the data folder. Trusts nothing it reads
// (exact size, content checks, no links anywhere on a path), never replaces a stored file by
// other bytes, and runs all its file work on the discipline folders' queue, the disk part of it
// in workers.
#pragma once

#include "data/folders/discipline_folders.h"
#include "domain/materials/study_material.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace tirven {

/** One material of a batch write: its record and its bytes. */
struct MaterialBytes {
    StudyMaterial material;
    QByteArray bytes;
};

class FileMaterialStore {
public:
    /**
     * `root` is "study-materials" in the data folder; `previousFolders` is the earlier layout's
     * folders in the data folder, or none. Touches no file.
     */
    FileMaterialStore(QString root, std::shared_ptr<DisciplineFolders> folders,
                      std::shared_ptr<DisciplineFolders> previousFolders = {});

    [[nodiscard]] const QString &root() const { return _root; }

    /**
     * Stores the bytes in the current layout. Checks them against the record first; an identical
     * file already in place is success, a stored file with other bytes fails with "Material
     * existente diverge; nada foi substituído.". On failure nothing was replaced.
     */
    [[nodiscard]] QCoro::Task<> write(StudyMaterial material, QByteArray bytes) const;
    /**
     * `write` for many materials as one unit: every one is checked first (a stored file with other
     * bytes fails the batch before anything is written), the new ones are written and synced, then
     * put in place, and each folder is synced once. A failure before the renames writes none.
     */
    [[nodiscard]] QCoro::Task<> writeAll(QList<MaterialBytes> materials) const;

    /** The checked bytes, found in the current layout or an earlier one. */
    [[nodiscard]] QCoro::Task<QByteArray> read(StudyMaterial material) const;

    /** Whether the file that `read` would use exists. */
    [[nodiscard]] QCoro::Task<bool> exists(StudyMaterial material) const;

    /**
     * Copies discipline materials of earlier layouts into place, then writes the marker
     * "materiais-v1" once every one of them is in place. Copies elsewhere are never deleted.
     */
    [[nodiscard]] QCoro::Task<> migrate(QList<StudyMaterialRef> materials) const;

    /**
     * Gives each of these disciplines its folder in the disciplines folder, as a save of a state
     * that holds them would: materials of disciplines that the saved state does not hold yet
     * (a restored backup's) then go where that state will look for them.
     */
    [[nodiscard]] QCoro::Task<> prepareFolders(QList<DisciplineRef> disciplines) const;
    /** The data folder, then the disciplines folder: copies for the student never go there. */
    [[nodiscard]] QStringList protectedDirectories() const;

private:
    QString _root;
    std::shared_ptr<DisciplineFolders> _folders;
    std::shared_ptr<DisciplineFolders> _previousFolders;
};

} // namespace tirven
