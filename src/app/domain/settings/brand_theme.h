// The brand theme: the accent colour the user picked, stored in the preferences by its name.
#pragma once

#include <QString>
#include <QStringView>

#include <array>

namespace tirven {

enum class BrandTheme { tirven, moss, kronos, silver, crimson, violet };

/** Every brand theme in declaration order. */
inline constexpr std::array kBrandThemes{BrandTheme::tirven, BrandTheme::moss,    BrandTheme::kronos,
                                         BrandTheme::silver, BrandTheme::crimson, BrandTheme::violet};

/** The accent used wherever no brand is known. */
inline constexpr quint32 kFallbackAccent = 0xFF79BAFF;

[[nodiscard]] QString nameOf(BrandTheme theme);
[[nodiscard]] QString labelOf(BrandTheme theme);
/** The accent colour as 32-bit ARGB. */
[[nodiscard]] quint32 accentOf(BrandTheme theme);

/** The theme whose stored name is exactly `name`; FormatError otherwise. */
[[nodiscard]] BrandTheme parseBrandTheme(QStringView name);

} // namespace tirven
