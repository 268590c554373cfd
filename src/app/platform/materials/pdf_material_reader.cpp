/*
 * Turns PDF bytes into a checked temporary copy and passes that copy's path to a launcher.
 * openStudyPdf validates first and then goes through one static reader, so successive openings
 * share the same remembered copies.
 */
#include "platform/materials/pdf_material_reader.h"

#include "base/errors.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace tirven {

QCoro::Task<> TemporaryPdfMaterialReader::open(StudyMaterial material, QByteArray bytes) const
{
    // Copied into the coroutine's frame before the first wait, so the call after it needs nothing
    // from this object.
    const MaterialLauncher launcher = _launcher;
    auto preparing = _copies.prepare(std::move(material), std::move(bytes));
    const QString copy = co_await std::move(preparing);
    // The launcher's own answer decides: a desktop hand-off has no exit code worth reading.
    if (!launcher(copy))
        throw FileSystemError(
            u"Não foi possível solicitar a abertura do PDF. Verifique o leitor do sistema."_s, copy);
}

QCoro::Task<> openStudyPdf(StudyMaterial material, QByteArray bytes)
{
    validateMaterialBytes(material, bytes);
    if (!material.isPdf())
        throw UnsupportedError(u"O leitor de PDF desta plataforma ainda não foi integrado."_s);
    static const TemporaryPdfMaterialReader reader(TemporaryPdfPreviewCopies([] { return QDir::tempPath(); }),
                                                   systemMaterialLauncher());
    auto opening = reader.open(std::move(material), std::move(bytes));
    co_await std::move(opening);
}

} // namespace tirven
