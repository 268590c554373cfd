// Literal note search that ignores case and the accents of the shared accent table: over a plain
// text, over a document (formulas searched in their linear form, a hit selecting the whole
// formula), and the folded key that names are compared by. At most 1000 hits per search.
#pragma once

#include "domain/notes/note_document.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace tirven {

/** The most hits one search returns. */
inline constexpr qsizetype kNoteSearchHitLimit = 1000;

/** A hit: UTF-16 offsets [start, end) of the searched text (of a document's text()). */
struct NoteMatch {
    qsizetype start = 0;
    qsizetype end = 0;

    friend bool operator==(const NoteMatch &, const NoteMatch &) = default;
};

struct NoteSearchResult {
    /** In text order, without overlaps. */
    QList<NoteMatch> matches;
    /** More hits exist than `matches` holds. */
    bool truncated = false;
};

[[nodiscard]] NoteSearchResult findNoteMatches(QStringView text, QStringView query);
[[nodiscard]] NoteSearchResult findNoteDocumentMatches(const NoteDocument &document, QStringView query);

/** Lower-cased, accents of the table folded, trimmed; combining marks and the rest kept. */
[[nodiscard]] QString normalizeNoteSearch(QStringView text);

} // namespace tirven
