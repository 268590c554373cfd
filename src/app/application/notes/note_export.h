// Exporting a note page: its images read from the store and checked, then the file encoded (in a
// worker for large pages). The notes page saves the result unless the page changed meanwhile.
#pragma once

#include "base/errors.h"
#include "data/notes/note_export.h"
#include "data/notes/note_image_store.h"
#include "domain/notes/note_page.h"

#include <QCoroTask>
#include <QString>

namespace tirven {

/** The page or the selection changed while its export was being prepared. */
class StaleNoteExport : public StateError {
public:
    StaleNoteExport();
};

/**
 * The file of `page`. For HTML the images the document shows are read from `store` and verified
 * against their records (their refusals reach the caller); FormatError "A página excede o
 * limite de 64 MiB. Nenhuma imagem foi omitida." past 64 MiB of base64; then encodeNoteExport's.
 */
[[nodiscard]] QCoro::Task<NoteExportFile> prepareNoteExport(QString disciplineName, NoteExportFormat format,
                                                            FileNoteImageStore store, NotePageRef page);

} // namespace tirven
