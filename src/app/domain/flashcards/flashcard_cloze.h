// Cloze cards: the numbers that a front asks and the question and answer documents that a
// review shows for one number. A run's cloze number is its style's `cloze`.
#pragma once

#include "domain/notes/note_document.h"

#include <QList>

namespace tirven {

/** The distinct cloze numbers, ascending, of runs that hold a formula or a non-blank text (an
 *  image's object character is not blank, so a marked image counts). */
[[nodiscard]] QList<int> clozeNumbers(const NoteDocument &document);
/** The highest cloze number of any run (blank ones too) plus 1; 1 without cloze numbers. */
[[nodiscard]] int nextClozeNumber(const NoteDocument &document);
/** Every stretch of runs marked `n` becomes one bold "[...]" (still marked `n`); the other runs
 *  lose their marks. */
[[nodiscard]] NoteDocumentRef clozeQuestion(const NoteDocument &document, int n);
/** The runs marked `n` made bold, each stretch between bold "[" and "]"; the other runs lose
 *  their marks. */
[[nodiscard]] NoteDocumentRef clozeAnswer(const NoteDocument &document, int n);

} // namespace tirven
