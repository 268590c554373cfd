// TEMPORARY stand-in for domain/brand_theme.h and domain/app_theme.h (same
// names: BrandTheme, AppTheme, accentOf), until those land on this branch;
// replace its includes by the two domain headers and delete it.
#pragma once

#include <QtGlobal>

namespace tirven {

/** The accent colour chosen by the user (declaration order is the stored order). */
enum class BrandTheme { tirven, moss, kronos, silver, crimson, violet };

/** The tone family of every surface; all four are dark. */
enum class AppTheme { black, navy, green, white };

/** The accent colour as 32-bit ARGB. */
[[nodiscard]] constexpr quint32 accentOf(BrandTheme brand)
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
