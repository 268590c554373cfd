// Alignment rules that work on whole paragraphs of a note document: the paragraphs a selection
// touches, aligning them, the alignment at an offset, keeping the first paragraph's alignment
// when an edit joins paragraphs, and the segments of consecutive paragraphs of one alignment.
#pragma once

#include "domain/notes/note_align.h"
#include "domain/notes/note_document.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>

namespace tirven {

/** Paragraphs [start, end) of a text, the line break ending the last one included. */
struct NoteParagraphRange {
    qsizetype start = 0;
    qsizetype end = 0;

    friend bool operator==(const NoteParagraphRange &, const NoteParagraphRange &) = default;
};

/** Consecutive paragraphs of one alignment. `end` is the line break before the next segment,
 *  which belongs to neither; the last segment runs to the end of the text. */
struct NoteAlignSegment {
    qsizetype start = 0;
    qsizetype end = 0;
    NoteAlign align = NoteAlign::left;

    /** "NoteAlignSegment(0, 12, center)". */
    [[nodiscard]] QString toString() const;

    friend bool operator==(const NoteAlignSegment &, const NoteAlignSegment &) = default;
};

[[nodiscard]] size_t qHash(const NoteAlignSegment &segment, size_t seed = 0) noexcept;

/**
 * The paragraphs that the selection [start, end) touches. A non-empty selection whose last unit
 * is a line break does not touch the paragraph after it. RangeError unless
 * 0 <= start <= end <= text length.
 */
[[nodiscard]] NoteParagraphRange noteParagraphsAround(QStringView text, qsizetype start, qsizetype end);

/** Every paragraph the selection touches aligned to `align`; `document` itself when the
 *  paragraph range is empty (the caret in an empty last paragraph). */
[[nodiscard]] NoteDocumentRef alignNoteParagraphs(const NoteDocumentRef &document, qsizetype start,
                                                  qsizetype end, NoteAlign align);

/** The alignment of the paragraph at `offset`; left for an empty document. */
[[nodiscard]] NoteAlign noteAlignAt(const NoteDocument &document, qsizetype offset);

/**
 * `updated` (made from `old` by replacing [start, end) with `inserted`), with the joined
 * paragraph given the alignment of the first paragraph of the join; `updated` itself when the
 * edit joined no paragraphs or the alignment already holds.
 */
[[nodiscard]] NoteDocumentRef keepJoinedAlign(const NoteDocument &old, qsizetype start, qsizetype end,
                                              QStringView inserted, const NoteDocumentRef &updated);

/** The segments of the document in order; never empty ((0, 0, left) for an empty one). */
[[nodiscard]] QList<NoteAlignSegment> noteAlignSegments(const NoteDocument &document);

} // namespace tirven
