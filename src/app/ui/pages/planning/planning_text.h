// The text pieces the planning page, its allocation panel and the notice board share.
#pragma once

#include <QString>

class QColor;
class QFont;
class QLabel;
class QWidget;

namespace tirven {

/** A wrapping label in `font` and `color`; with a key, that key and the text as its accessible name. */
[[nodiscard]] QLabel *planningLabel(const QString &text, const QFont &font, const QColor &color,
                                    const QString &key = {});

/** One line in `font` and `color`, cut with "…" at the width it gets; it asks for the whole text's
 *  width. With a key, that key and the whole text as its accessible name. While the text is cut,
 *  the whole of it is the tooltip of `tipHolder` (the label itself when null). */
[[nodiscard]] QLabel *planningLineLabel(const QString &text, const QFont &font, const QColor &color,
                                        const QString &key = {}, QWidget *tipHolder = nullptr);

/** As planningLabel, with every line `lineHeight` times the font's pixel size tall and the extra
 *  room shared above and below the glyphs. */
[[nodiscard]] QLabel *planningLinedLabel(const QString &text, const QFont &font, const QColor &color,
                                         const QString &key, qreal lineHeight);

/** The serif display face of the goal and the verse at `pixelSize`. */
[[nodiscard]] QFont planningDisplayFont(qreal pixelSize);

} // namespace tirven
