// What a copied selection puts on the clipboard besides the private fragment: its plain text and
// the clipboard HTML ("HTML Format": a header of byte offsets, then UTF-8 HTML), so that word
// processors, browsers and mail programs receive the formatting too.
#pragma once

#include "domain/notes/note_clipboard_payload.h"
#include "domain/notes/note_document.h"
#include "domain/notes/note_image_fragment.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace tirven {

/** The clipboard HTML text's own limits, counted in UTF-8 bytes. */
struct NoteClipboardHtmlLimits {
    static constexpr qsizetype maxBytes = 16'777'216;
    static constexpr qsizetype headerBytes = 105;
    static constexpr qsizetype prefixBytes = 82;
    static constexpr qsizetype suffixBytes = 32;
};

/** Fragment (written first, so its refusals come first), plain text and HTML of a selection
 *  without images. FormatError "Seleção grande demais para copiar com HTML." above 16 MiB. */
[[nodiscard]] NoteClipboardPayload encodeNoteTextClipboard(const NoteDocumentRef &document);
/** encodeNoteTextClipboard, in a worker for 32,768 units of text or 256 runs and more. */
[[nodiscard]] QCoro::Task<NoteClipboardPayload> prepareNoteTextClipboard(NoteDocumentRef document);

/** The same for a selection with images; the images travel inside the HTML as data: URLs. */
[[nodiscard]] NoteClipboardPayload encodeNoteImagesClipboard(const NoteImageFragment &fragment);
/** encodeNoteImagesClipboard, always in a worker. */
[[nodiscard]] QCoro::Task<NoteClipboardPayload> prepareNoteImagesClipboard(NoteImageFragment fragment);

/** The whole clipboard HTML text (header, prefix, body, suffix) as UTF-8. `images` gives the
 *  records and bytes of the image runs; null for a selection without images. */
[[nodiscard]] QByteArray encodeNoteClipboardHtml(const NoteDocument &document,
                                                 const NoteImageFragment *images);

/** The inline CSS of a run: "font-size:16.0px;font-weight:400;…". */
[[nodiscard]] QString noteHtmlStyleCss(const NoteStyle &style);
/** "#rrggbb" for an opaque ARGB colour, "rgba(r,g,b,a)" otherwise. */
[[nodiscard]] QString noteHtmlColorCss(quint32 argb);
/** The shortest decimal that reads back as `value`, always with a fractional part ("16.0"). */
[[nodiscard]] QString shortestDecimal(double value);
/** Text for HTML: & < > " ' and / as character references. */
[[nodiscard]] QString escapedNoteHtml(QStringView text);

} // namespace tirven
