/*
 * Names a display's aspect ratio and derives the picture size that suits it. The name comes from a
 * short table of known ratios, else from the reduced fraction; a valid display size shrinks to the
 * side limit and is not enlarged.
 */
#include "domain/settings/wallpaper_size.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

using namespace Qt::StringLiterals;

namespace tirven {

QString aspectName(int width, int height)
{
    struct Known {
        QStringView name;
        double ratio;
    };
    static constexpr std::array<Known, 7> known{{
        {u"16:9", 16.0 / 9.0},
        {u"16:10", 1.6},
        {u"21:9", 64.0 / 27.0},
        {u"3:2", 1.5},
        {u"4:3", 4.0 / 3.0},
        {u"9:16", 0.5625},
        {u"10:16", 0.625},
    }};
    if (width > 0 && height > 0) {
        const double ratio = double(width) / double(height);
        for (const Known &k : known) {
            // 3440 × 1440 gives 2.389 against 2.370, 0.8 % off, so it reads as 21:9.
            if (std::abs(ratio / k.ratio - 1.0) < 0.01)
                return k.name.toString();
        }
    }
    // Callers pass a display size of at least 1 × 1; a zero side still gives a readable text.
    const int g = std::max(1, std::gcd(width, height));
    return QString::number(width / g) + u':' + QString::number(height / g);
}

WallpaperSize wallpaperIdealSize(int width, int height)
{
    if (width < 1 || height < 1)
        return {1920, 1080, u"16:9"_s};
    // 3840 × 2160 scales by 2/3 to 2560 × 1440; 1366 × 768 keeps scale 1.0.
    const double scale = std::min(1.0, double(kMaxWallpaperSide) / double(std::max(width, height)));
    return {int(std::round(width * scale)), int(std::round(height * scale)), aspectName(width, height)};
}

} // namespace tirven
