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
    co_await verifyStudyMaterial(material, bytes);
    if (!stillValid())
        throw StaleMaterialCopy();
    const Picker picker = _picker;
    const std::optional<QString> chosen = co_await picker(materialCopyName(material), material.extension);
    if (!chosen)
        co_return false;
    if (!stillValid())
        throw StaleMaterialCopy();
    const QString path = QFileInfo(*chosen).absoluteFilePath();
    checkMaterialCopyTarget(path, material.extension, protectedDirectories);
    std::optional<MaterialFileStatus> existing;
    if (materialEntryType(path) == MaterialEntryType::file) {
        existing = materialFileStatus(path);
        const bool replace = co_await confirmReplace(path);
        if (!replace)
            co_return false;
    }
    co_await writeMaterialCopy(path, std::move(material), std::move(bytes), std::move(stillValid),
                               {.expectedExisting = existing,
                                .overwrite = existing.has_value(),
                                .protectedDirectories = std::move(protectedDirectories)});
    co_return true;
}

} // namespace tirven
