/*
 * Builds a QFont from a style; colour, line height and features are left out.
 */
#include "core/text_style.h"

namespace tirven {

QFont TextStyle::font() const
{
    QFont font(family);
    font.setPixelSize(qRound(size));
    font.setWeight(QFont::Weight(weight));
    return font;
}

} // namespace tirven
