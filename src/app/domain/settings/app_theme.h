// The app theme: the tone family of every surface, stored in the preferences by its name.
// All four are dark themes; `white` is the lightest of them.
#pragma once

#include <QString>
#include <QStringView>

#include <array>

namespace tirven {

enum class AppTheme { black, navy, green, white };

inline constexpr std::array kAppThemes{AppTheme::black, AppTheme::navy, AppTheme::green, AppTheme::white};

[[nodiscard]] QString nameOf(AppTheme theme);
[[nodiscard]] QString labelOf(AppTheme theme);

/** The theme whose stored name is exactly `name`; FormatError otherwise. */
[[nodiscard]] AppTheme parseAppTheme(QStringView name);

} // namespace tirven
