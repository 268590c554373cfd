// Opening a PDF material: a verified temporary copy handed to the desktop's PDF reader, never the
// library's own file.
#pragma once

#include "platform/materials/material_folder_files.h"
#include "platform/materials/pdf_preview_copies.h"

#include <QCoroTask>

namespace tirven {

class TemporaryPdfMaterialReader {
public:
    TemporaryPdfMaterialReader(TemporaryPdfPreviewCopies copies, MaterialLauncher launcher)
        : _copies(std::move(copies))
        , _launcher(std::move(launcher))
    {
    }

    /** Prepares the copy, then asks the launcher to open it. FileSystemError "Não foi possível
     *  solicitar a abertura do PDF. Verifique o leitor do sistema." when the launcher refuses;
     *  the copy stays remembered for the next opening. */
    [[nodiscard]] QCoro::Task<> open(StudyMaterial material, QByteArray bytes) const;

private:
    TemporaryPdfPreviewCopies _copies;
    MaterialLauncher _launcher;
};

/**
 * Opens a PDF material with the app's one reader (system temporary folder, system launcher).
 * validateMaterialBytes' errors; UnsupportedError "O leitor de PDF desta plataforma ainda não foi
 * integrado." for a picture.
 */
[[nodiscard]] QCoro::Task<> openStudyPdf(StudyMaterial material, QByteArray bytes);

} // namespace tirven
