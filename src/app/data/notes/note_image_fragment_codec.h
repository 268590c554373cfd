// The version-2 note fragment: a selection with images as one JSON text holding the runs, the
// image records under fragment ids ("clip-0", "clip-1", ...) and their PNG bytes in canonical
// base64. At most 10 images and 8 MiB of PNG; text runs obey every rule of version 1.
#pragma once

#include "domain/notes/note_image_fragment.h"

#include <QCoroTask>
#include <QString>

namespace tirven {

struct NoteImageFragmentLimits {
    static constexpr qsizetype maxImages = 10;
    static constexpr qsizetype maxImageBytes = 8'388'608;
    static constexpr qsizetype maxJsonBytes = 16'777'216;
    /** The base64 length of 8 MiB. */
    static constexpr qsizetype maxAttachmentUnits = 11'184'812;
};

/** The check writer and reader share; FormatError with the format's messages (and those of the
 *  version-1 check, the page codec and the PNG gate, unchanged). Pure. */
void validateNoteImageFragment(const NoteImageFragment &fragment);

/** The compact JSON text; FormatError "Seleção grande demais para copiar." above 16 MiB. */
[[nodiscard]] QString encodeNoteImageFragment(const NoteImageFragment &fragment);

/** The fragment of a version-2 text, its images under the ids the text gives them. */
[[nodiscard]] NoteImageFragment decodeNoteImageFragment(const QString &text);
/** decodeNoteImageFragment, always in a worker. */
[[nodiscard]] QCoro::Task<NoteImageFragment> parseNoteImageFragment(QString text);

} // namespace tirven
