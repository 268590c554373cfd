// A note page written out as a reading copy: a self-contained HTML page (its images inside as
// data: URLs, a strict content policy, our stylesheet) or plain text. Never read back.
#pragma once

#include "domain/notes/note_page.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace tirven {

enum class NoteExportFormat { html, text };

/** "html" or "txt". */
[[nodiscard]] QString extensionOf(NoteExportFormat format);

/** The whole file, written as UTF-8, with the name suggested to the save dialog. */
struct NoteExportFile {
    QString contents;
    QString name;
    NoteExportFormat format = NoteExportFormat::text;
};

struct NoteExportLimits {
    static constexpr qsizetype maxBytes = 67'108'864;
    static constexpr qsizetype workerUnits = 32'768;
    static constexpr qsizetype maxNameCodePoints = 100;
};

/**
 * The file of `page` under the discipline's name. `images` maps each image id the document
 * shows to its PNG bytes (HTML only). FormatError "A página excede o limite de 64 MiB. Nenhum
 * conteúdo foi omitido.", "As imagens desta página estão incompletas. Nenhuma foi omitida.",
 * "Referência de imagem inválida na página.", "Tamanho de texto inválido na página.", or the
 * PNG gate's messages.
 */
[[nodiscard]] NoteExportFile encodeNoteExport(const QString &disciplineName, NoteExportFormat format,
                                              const QHash<QString, QByteArray> &images, const NotePage &page);

/** "Tirven-" + the cleaned "discipline - title" (at most 100 code points, "anotacao" when
 *  nothing is left) + "." + extension. */
[[nodiscard]] QString noteExportFileName(const QString &disciplineName, const QString &title,
                                         const QString &extension);

} // namespace tirven
