// The fixed text colours of the formatting toolbar and the names its tooltips and menu give them.
// The first entry only names the default colour; the menu offers the eight after it.
#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tirven {

struct NoteInk {
    /** 32-bit ARGB; 0 in the first entry stands for the default colour. */
    quint32 color = 0;
    QString label;
};

[[nodiscard]] const QList<NoteInk> &noteInkPalette();

/** "Cor padrão" for none, the palette's label for one of its eight colours, "Cor personalizada"
 *  for any other colour (0 included). */
[[nodiscard]] QString noteInkLabel(std::optional<quint32> color);

} // namespace tirven
