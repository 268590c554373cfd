// The text pieces the planning page, its allocation panel and the notice board share.
#pragma once

#include <QString>

class QColor;
class QFont;
class QLabel;

namespace tirven {

/** A wrapping label in `font` and `color`; with a key, that key and the text as its accessible name. */
[[nodiscard]] QLabel *planningLabel(const QString &text, const QFont &font, const QColor &color,
                                    const QString &key = {});

/** As planningLabel, with every line `lineHeight` times the font's pixel size tall and the extra
 *  room shared above and below the glyphs. */
[[nodiscard]] QLabel *planningLinedLabel(const QString &text, const QFont &font, const QColor &color,
                                         const QString &key, qreal lineHeight);

/** The serif display face of the goal and the verse at `pixelSize`. */
[[nodiscard]] QFont planningDisplayFont(qreal pixelSize);

} // namespace tirven
