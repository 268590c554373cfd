// Turns the short outline strings of the painted icons, written in the usual
// vector-path notation (M L H V C A Z, absolute or relative), into one path.
#pragma once

#include <QPainterPath>
#include <QStringList>

namespace tirven {

/**
 * One path holding every outline in order. Each string starts afresh at
 * (0, 0). Numbers have no plus sign and no exponent ("1.5.5" is 1.5 and .5);
 * blanks and commas only separate. An unsupported command letter throws
 * ArgumentError "SVG command not supported: <letter>" (the outlines are fixed
 * program data, so this marks a programming error).
 */
[[nodiscard]] QPainterPath svgOutline(const QStringList &outlines);

} // namespace tirven
