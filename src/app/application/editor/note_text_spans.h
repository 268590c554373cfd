// How a range of a note is drawn: the document cut into pieces wherever the look changes (runs,
// cloze brackets, search hits, the shared selection, the composing range), each with the colours
// and flags a field paints it with. Pure: the fields turn the pieces into character formats.
#pragma once

#include "application/editor/note_editing_controller.h"

#include <QList>

#include <optional>

namespace tirven {

/** Backgrounds of the drawing, 32-bit ARGB. */
struct NoteSpanColors {
    static constexpr quint32 hit = 0xFF354B63;
    static constexpr quint32 currentHit = 0xFF755B1E;
    static constexpr quint32 oddCloze = 0xFF2F4F7A;
    static constexpr quint32 evenCloze = 0xFF4A3A6E;
};

struct NoteSpanPiece {
    enum class Kind { text, image, math };

    Kind kind = Kind::text;
    /** Offsets into the document text; an object piece is its one unit. */
    qsizetype start = 0;
    qsizetype end = 0;
    /** The run's style; a formula found by the search or covered by the shared selection
     *  carries that background as its highlight. */
    NoteStyle style;
    /** The colour behind the piece: selection, hit, highlight or cloze tint, or none. */
    std::optional<quint32> background;
    bool underline = false;
    /** The piece is the first character of a cloze and shows "[" before it. */
    bool opensCloze = false;
    /** The piece is the last character of a cloze and shows "]" after it. */
    bool closesCloze = false;
    bool composing = false;
    bool selected = false;
    bool hit = false;
    bool currentHit = false;

    friend bool operator==(const NoteSpanPiece &, const NoteSpanPiece &) = default;
};

/** A selection that a field without focus paints itself, and its colour. */
struct NoteSharedSelection {
    qsizetype start = 0;
    qsizetype end = 0;
    quint32 color = 0;
};

/**
 * The pieces of [start, end) of the controller's document, in text order. The composing range
 * is marked only when `markComposing`; `selected` is used only when it is not empty.
 */
[[nodiscard]] QList<NoteSpanPiece> noteRangePieces(const NoteEditingController &controller, qsizetype start,
                                                   qsizetype end, bool markComposing,
                                                   std::optional<NoteSharedSelection> selected = {});

} // namespace tirven
