// The limits of one addition of study materials: at most 10 files and 64 MiB together, checked
// before any file is looked at, and the message that names the file that spoiled a selection.
#pragma once

#include <QString>

namespace tirven {

inline constexpr qsizetype kMaxMaterialFiles = 10;
inline constexpr qint64 kMaxMaterialSelectionBytes = 67'108'864;

/** FormatError "Selecione até 10 arquivos, total de até 64 MiB." beyond either limit. */
void validateMaterialSelection(qsizetype fileCount, qint64 totalBytes);

/** The refusal of a whole selection because of the file `name`, with the check's own text. */
[[nodiscard]] QString materialRefusalMessage(const QString &name, const QString &reason);

} // namespace tirven
