// The folder of copies: the materials the panel shows, copied into a new private folder of the
// system's temporary folder and opened for the student. Changes there never reach the library.
#pragma once

#include "platform/materials/material_copy.h"

#include <QCoroTask>
#include <QList>

#include <functional>

namespace tirven {

/** Hands a local file or folder to the system's opener; false when the request was refused. */
using MaterialLauncher = std::function<bool(const QString &path)>;
/** The system's opener (the desktop's handler for the file's type). */
[[nodiscard]] MaterialLauncher systemMaterialLauncher();

/** The total size in bytes of 1 to 100 distinct, valid materials of at most 128 MiB together;
 *  FormatError otherwise. */
[[nodiscard]] qint64 validateFolderSelection(const QList<StudyMaterialRef> &materials);

class TemporaryMaterialFolderFiles {
public:
    using TemporaryFolder = std::function<QString()>;
    using Reader = std::function<QCoro::Task<QByteArray>(StudyMaterial)>;

    TemporaryMaterialFolderFiles(TemporaryFolder temporaryFolder, MaterialLauncher opener)
        : _temporaryFolder(std::move(temporaryFolder))
        , _opener(std::move(opener))
    {
    }

    /** The system's temporary folder and opener. */
    [[nodiscard]] static TemporaryMaterialFolderFiles system();

    /**
     * Copies the materials as "001-…" onwards into a new "Tirven-materiais-" folder and opens it;
     * answers the number copied. StaleMaterialCopy as soon as `stillValid` answers false; the
     * copies made so far stay. FileSystemError "Não foi possível abrir a pasta de cópias." when
     * the opener refuses.
     */
    [[nodiscard]] QCoro::Task<int> open(QList<StudyMaterialRef> materials, Reader read, StillValid stillValid,
                                        QStringList protectedDirectories) const;

private:
    TemporaryFolder _temporaryFolder;
    MaterialLauncher _opener;
};

} // namespace tirven
