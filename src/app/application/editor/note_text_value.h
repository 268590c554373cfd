// What a text field edits: one UTF-16 text with a selection and an input method's composing
// range. Offsets are UTF-16 units of the text; (-1, -1) is "no caret" and "no composition".
#pragma once

#include <QString>

#include <algorithm>

namespace tirven {

struct NoteTextSelection {
    qsizetype base = -1;
    qsizetype extent = -1;
    /** The caret leans on the character before it (at a line wrap). */
    bool upstream = false;
    /** The selection was made in one direction (by Shift-extension or a drag). */
    bool directional = false;

    [[nodiscard]] static NoteTextSelection caret(qsizetype offset) { return {offset, offset}; }
    [[nodiscard]] static NoteTextSelection range(qsizetype base, qsizetype extent) { return {base, extent}; }

    [[nodiscard]] qsizetype start() const { return std::min(base, extent); }
    [[nodiscard]] qsizetype end() const { return std::max(base, extent); }
    [[nodiscard]] bool isValid() const { return start() >= 0; }
    [[nodiscard]] bool isCollapsed() const { return base == extent; }

    friend bool operator==(const NoteTextSelection &, const NoteTextSelection &) = default;
};

/** The composing range; empty unless both ends are at least 0 and differ. */
struct NoteTextRange {
    qsizetype start = -1;
    qsizetype end = -1;

    [[nodiscard]] bool isValid() const { return start >= 0 && end >= 0; }
    [[nodiscard]] bool isEmpty() const { return !isValid() || start == end; }

    friend bool operator==(const NoteTextRange &, const NoteTextRange &) = default;
};

struct NoteTextValue {
    QString text;
    NoteTextSelection selection;
    NoteTextRange composing;

    friend bool operator==(const NoteTextValue &, const NoteTextValue &) = default;
};

} // namespace tirven
