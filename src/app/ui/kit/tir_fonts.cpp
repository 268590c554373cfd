/*
 * Builds the app's text fonts from one family list, whose order is the fallback order.
 */
#include "ui/kit/tir_fonts.h"

using namespace Qt::StringLiterals;

namespace tirven {

QStringList TirFonts::families()
{
    return {u"Manrope"_s, u"Segoe UI"_s, u"Segoe UI Symbol"_s, u"Segoe UI Emoji"_s};
}

QFont TirFonts::text(qreal pixelSize, int weight, qreal letterSpacing)
{
    QFont font;
    font.setFamilies(families());
    // QFont takes whole pixels, so 13.5 becomes 14.
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(QFont::Weight(weight));
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace tirven
