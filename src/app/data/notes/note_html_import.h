// Clipboard HTML from other programs turned into note text: the "HTML Format" header and its
// offsets, the selection between two marker comments, read strictly (anything a note cannot show
// faithfully is refused with a message), and the images it carries as data: URLs.
#pragma once

#include "base/clock.h"
#include "data/notes/note_html_image.h"
#include "domain/notes/note_document.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>

#include <atomic>
#include <functional>

namespace tirven {

/** What a paste of clipboard HTML gives. */
struct ImportedNoteHtml {
    /** The selection as note runs; empty when `needsClipboardImage`. */
    NoteDocumentRef document = NoteDocument::plain({});
    /** The selection was one image without pixels of its own (a web address) and nothing else:
     *  the clipboard's own bitmap is to be pasted instead. */
    bool needsClipboardImage = false;
    /** Images decoded from data: URLs, in document order; each shown by one image run. */
    QList<EmbeddedNoteHtmlImage> images;
};

struct NoteHtmlImportLimits {
    static constexpr qsizetype maxBytes = 1'048'576;
    static constexpr qsizetype maxHeaderBytes = 8192;
    static constexpr qsizetype maxTags = 4096;
    static constexpr qsizetype maxEntities = 262'144;
    static constexpr qsizetype maxNodes = 4096;
    static constexpr int maxDepth = 64;
    static constexpr qsizetype maxRuns = 4096;
    static constexpr qsizetype maxUnits = 262'144;
    static constexpr qint64 timeLimitMs = 5000;
};

/**
 * Decodes the clipboard's "HTML Format" bytes; FormatError with the message the user sees
 * (most end in " Tente Ctrl+Shift+V para colar somente o texto."). `cancelled`, when given, is
 * read during the walk: once it is set the decoding stops with a FormatError of its own.
 */
[[nodiscard]] ImportedNoteHtml decodeNoteClipboardHtml(const QByteArray &bytes,
                                                       const std::atomic<bool> *cancelled = nullptr);

/** The decoding a paste runs in its worker; tests give one that stalls. */
using NoteHtmlDecoder = std::function<ImportedNoteHtml(const QByteArray &, const std::atomic<bool> &)>;

/**
 * decodeNoteClipboardHtml in a worker, for at most 5 s on `clock`; after that the paste is
 * refused ("O HTML demorou demais para ser lido."), the worker is told to stop and its late
 * answer is dropped. "HTML grande demais." before any worker for 0 bytes or more than 1 MiB.
 */
[[nodiscard]] QCoro::Task<ImportedNoteHtml> parseNoteClipboardHtml(QByteArray bytes,
                                                                   Clock &clock = systemClock());
[[nodiscard]] QCoro::Task<ImportedNoteHtml> parseNoteClipboardHtml(QByteArray bytes, Clock &clock,
                                                                   NoteHtmlDecoder decode);

} // namespace tirven
