// The list buttons of the note editor: bullet ("• ") or number ("1. ") markers set on, or taken
// off, the paragraphs a selection touches, with the selection to show afterwards.
#pragma once

#include "domain/notes/note_document.h"

namespace tirven {

/** A toggled document and the selection in it (UTF-16 offsets of its text). */
struct NoteListEdit {
    NoteDocumentRef document;
    qsizetype selectionStart = 0;
    qsizetype selectionEnd = 0;
};

/**
 * Removes the markers when every touched paragraph already starts with the kind asked for;
 * otherwise gives every touched paragraph that kind, replacing a marker of the other kind and
 * numbering from 1. RangeError unless 0 <= start <= end <= length.
 */
[[nodiscard]] NoteListEdit toggleNoteList(const NoteDocument &document, qsizetype start, qsizetype end,
                                          bool numbered);

} // namespace tirven
