// TEMPORARY stand-in for the theme choices of the preferences (brand theme
// and app theme with their accents), until the domain headers land; the kit
// reads the choices only through the names below.
#pragma once

#include <QRgb>

namespace tirven {

/** The accent colour chosen by the user (declaration order is the stored order). */
enum class BrandTheme { tirven, moss, kronos, silver, crimson, violet };

/** The tone family of every surface; all four are dark. */
enum class AppTheme { black, navy, green, white };

/** The accent of a brand theme as 0xAARRGGBB. */
constexpr QRgb brandThemeAccent(BrandTheme brand)
{
    switch (brand) {
    case BrandTheme::tirven: return 0xFF79BAFF;
    case BrandTheme::moss: return 0xFF8DCC59;
    case BrandTheme::kronos: return 0xFFF4BE43;
    case BrandTheme::silver: return 0xFFD0DCE9;
    case BrandTheme::crimson: return 0xFFFF6B75;
    case BrandTheme::violet: return 0xFFC58AFF;
    }
    return 0xFF79BAFF;
}

} // namespace tirven
