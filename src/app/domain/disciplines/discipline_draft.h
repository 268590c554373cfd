// A discipline still to be created, as a dialog or the block subject picker typed it: the
// study controller creates it only when the block that names it is saved.
#pragma once

#include <QString>

namespace tirven {

struct DisciplineDraft {
    QString name;
    /** ARGB; wider than 32 bits so that the controller can refuse a value out of range. */
    qint64 color = 0;

    [[nodiscard]] bool hasValidColor() const { return color >= 0 && color <= 0xFFFFFFFF; }
};

} // namespace tirven
