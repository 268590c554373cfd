// Where a reader of many documents keeps the texts of their runs: a card file keeps its texts
// side by side (CardTextArena) instead of one allocation each.
#pragma once

#include <QString>

namespace tirven {

class NoteTextKeeper {
public:
    /** The same text, kept where the keeper keeps its texts. */
    [[nodiscard]] virtual QString keep(const QString &text) = 0;

protected:
    NoteTextKeeper() = default;
    NoteTextKeeper(const NoteTextKeeper &) = default;
    NoteTextKeeper &operator=(const NoteTextKeeper &) = default;
    ~NoteTextKeeper() = default;
};

} // namespace tirven
