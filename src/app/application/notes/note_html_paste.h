// Pasted clipboard HTML made ready for a note: parsed in a worker, and its embedded images
// re-encoded as note PNGs and bundled with the text as a fragment with images.
#pragma once

#include "application/notes/note_clipboard.h"
#include "data/notes/note_html_import.h"
#include "domain/notes/note_image_fragment.h"

#include <QByteArray>
#include <QCoroTask>

namespace tirven {

/**
 * The images of `imported` as PNGs of at most 1600 pixels a side, named "Imagem colada n.png",
 * with its document. FormatError "Seleção HTML sem imagens embutidas válidas." without 1 to 10
 * images or when the clipboard's own image is wanted; "As imagens preparadas excedem 8 MiB.
 * Nada foi inserido."; "Não foi possível preparar todas as imagens embutidas. Nada foi
 * inserido." for a failure that is no FormatError; the image intake's and the fragment check's
 * own refusals.
 */
[[nodiscard]] QCoro::Task<NoteImageFragment> prepareEmbeddedNoteHtml(ImportedNoteHtml imported);

/** The paste of "HTML Format" bytes: parsed, then its images prepared when it has any. */
[[nodiscard]] QCoro::Task<NoteHtmlPaste> importNoteClipboardHtml(QByteArray bytes);

} // namespace tirven
