// "Salvar cópia…": one material written where the student picks in the save dialog, through the
// guarded copy writer, after the student agreed to replace an existing file.
#pragma once

#include "platform/materials/material_copy.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace tirven {

class FileSelectorMaterialExportFiles {
public:
    /** Suggested file name and extension in; the chosen path, or none when cancelled. */
    using Picker =
        std::function<QCoro::Task<std::optional<QString>>(QString suggestedName, QString extension)>;
    /** Asked with the full path of an existing file; true replaces it. */
    using ConfirmReplace = std::function<QCoro::Task<bool>(QString path)>;

    explicit FileSelectorMaterialExportFiles(Picker picker)
        : _picker(std::move(picker))
    {
    }

    /** True when the copy was written; false when the dialog was cancelled or the replacement
     *  declined. StaleMaterialCopy whenever `stillValid` answers false after a wait. */
    [[nodiscard]] QCoro::Task<bool> save(StudyMaterial material, QByteArray bytes,
                                         ConfirmReplace confirmReplace, StillValid stillValid,
                                         QStringList protectedDirectories) const;

private:
    Picker _picker;
};

} // namespace tirven
