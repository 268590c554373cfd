/*
 * Takes one material through the save dialog: the bytes are verified, a path is picked, a
 * replacement is confirmed if a file is there, and writeMaterialCopy does the writing.
 * `stillValid` is asked at the start and after the first two waits; after the replacement question
 * the writer's own guard asks it.
 */
#include "platform/materials/material_export_files.h"

#include "platform/materials/material_import.h"

#include <QFileInfo>

namespace tirven {

QCoro::Task<bool> FileSelectorMaterialExportFiles::save(StudyMaterial material, QByteArray bytes,
                                                        ConfirmReplace confirmReplace, StillValid stillValid,
                                                        QStringList protectedDirectories) const
{
    if (!stillValid())
        throw StaleMaterialCopy();
    auto verifying = verifyStudyMaterial(material, bytes);
    co_await std::move(verifying);
    if (!stillValid())
        throw StaleMaterialCopy();
    // Copied into the coroutine, so nothing past this line reads the object's members.
    const Picker picker = _picker;
    auto picking = picker(materialCopyName(material), material.extension);
    const std::optional<QString> chosen = co_await std::move(picking);
    if (!chosen)
        co_return false;
    if (!stillValid())
        throw StaleMaterialCopy();
    const QString path = QFileInfo(*chosen).absoluteFilePath();
    checkMaterialCopyTarget(path, material.extension, protectedDirectories);
    std::optional<MaterialFileStatus> existing;
    if (materialEntryType(path) == MaterialEntryType::file) {
        // Taken before the question, so the writer notices a file that changes while the student
        // decides.
        existing = materialFileStatus(path);
        auto asking = confirmReplace(path);
        const bool replace = co_await std::move(asking);
        if (!replace)
            co_return false;
    }
    // With no existing file, overwrite stays false and the writer refuses one that appears later.
    MaterialCopyOptions options{.expectedExisting = existing,
                                .overwrite = existing.has_value(),
                                .protectedDirectories = std::move(protectedDirectories)};
    auto writing = writeMaterialCopy(path, std::move(material), std::move(bytes), std::move(stillValid),
                                     std::move(options));
    co_await std::move(writing);
    co_return true;
}

} // namespace tirven
