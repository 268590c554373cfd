// The picture size that suits a display, and the usual name of an aspect ratio ("16:9"); the
// settings page shows both for the current display.
#pragma once

#include <QString>

namespace tirven {

struct WallpaperSize {
    int width = 0;
    int height = 0;
    QString aspect;

    friend bool operator==(const WallpaperSize &, const WallpaperSize &) = default;
};

/** The longest stored side of a wallpaper picture. */
inline constexpr int kMaxWallpaperSide = 2560;

/** "16:9", "16:10", "21:9", "3:2", "4:3", "9:16" or "10:16" within 1 %, else the reduced ratio. */
[[nodiscard]] QString aspectName(int width, int height);

/** The display size capped at 2560 on its longer side; 1920 × 1080 for a size that reads as empty. */
[[nodiscard]] WallpaperSize wallpaperIdealSize(int width, int height);

} // namespace tirven
