// The theme extension carrying the user's accent colour.
#pragma once

#include "domain/settings/app_theme.h"
#include "domain/settings/brand_theme.h"

#include <QColor>

namespace tirven {

struct BrandColors {
    QColor accent;

    /** The accent of a brand theme, read byte by byte from its 0xAARRGGBB value. */
    [[nodiscard]] static BrandColors of(BrandTheme brand) { return {QColor::fromRgba(accentOf(brand))}; }

    bool operator==(const BrandColors &) const = default;
};

} // namespace tirven
