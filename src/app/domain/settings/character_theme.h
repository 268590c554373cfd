// The character: the figure behind the sidebar art, the wallpaper and the ambient effects,
// stored in the preferences by its name.
#pragma once

#include <QString>
#include <QStringView>

#include <array>

namespace tirven {

enum class CharacterTheme { book, mage, tir };

inline constexpr std::array kCharacterThemes{CharacterTheme::book, CharacterTheme::mage, CharacterTheme::tir};

[[nodiscard]] QString nameOf(CharacterTheme character);
[[nodiscard]] QString labelOf(CharacterTheme character);

/** The character whose stored name is exactly `name`; FormatError otherwise. */
[[nodiscard]] CharacterTheme parseCharacterTheme(QStringView name);

} // namespace tirven
