// The wallpaper choice, stored in the preferences by its name. `mage` and `tir` belong to their
// characters; `custom` is the picture the user imported.
#pragma once

#include "domain/settings/character_theme.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace tirven {

enum class Wallpaper { library, mage, tir, plain, custom };

inline constexpr std::array kWallpapers{Wallpaper::library, Wallpaper::mage, Wallpaper::tir, Wallpaper::plain,
                                        Wallpaper::custom};

[[nodiscard]] QString nameOf(Wallpaper wallpaper);
[[nodiscard]] QString labelOf(Wallpaper wallpaper);
/** The character that owns the wallpaper, or none. */
[[nodiscard]] std::optional<CharacterTheme> ownerOf(Wallpaper wallpaper);

/** The wallpaper whose stored name is exactly `name`; FormatError otherwise. */
[[nodiscard]] Wallpaper parseWallpaper(QStringView name);

/** The first wallpaper (in index order) owned by `character`, or none. */
[[nodiscard]] std::optional<Wallpaper> ownWallpaper(CharacterTheme character);

/** The character's own wallpaper when it has one, else `current`. */
[[nodiscard]] Wallpaper chosenWith(Wallpaper current, CharacterTheme character);

} // namespace tirven
