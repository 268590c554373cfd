/*
 * Refuses an oversized selection by throwing, and words the refusal caused by a single file.
 */
#include "domain/materials/material_selection.h"

#include "base/errors.h"

using namespace Qt::StringLiterals;

namespace tirven {

void validateMaterialSelection(qsizetype fileCount, qint64 totalBytes)
{
    // Both limits are inclusive: 10 files of 67,108,864 bytes together pass; an eleventh file or
    // one more byte throws.
    if (fileCount > kMaxMaterialFiles || totalBytes > kMaxMaterialSelectionBytes)
        throw FormatError(u"Selecione até 10 arquivos, total de até 64 MiB."_s);
}

QString materialRefusalMessage(const QString &name, const QString &reason)
{
    return name + u": arquivo inválido ou não suportado. Nenhum arquivo da seleção foi adicionado.\n"_s
        + reason;
}

} // namespace tirven
