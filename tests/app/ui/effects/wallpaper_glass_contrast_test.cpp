// The built-in wallpapers under the sessions page's right glass panel: the black and navy themes
// give that glass no tint, so what the panel shows is the wallpaper blurred and saturated as the
// glass does it. Its brightest spot there must still let the panel's light text and its grey
// secondary text read.
#include "core/asset_bundle.h"
#include "support/fakes/fake_engine.h"
#include "support/render.h"
#include "ui/effects/glass_blur.h"
#include "ui/effects/live_backdrop.h"
#include "ui/kit/tir_colors.h"

#include <QImage>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// The relative luminance of `color` (WCAG).
double luminance(QRgb color)
{
    const auto channel = [](int v) {
        const double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(color)) + 0.7152 * channel(qGreen(color)) + 0.0722 * channel(qBlue(color));
}

TEST(BuiltInWallpapers, theRightGlassPanelsTextReadsOverTheBlurredPicture)
{
    const QString root = AssetBundle::root();
    const auto restore = qScopeGuard([root] { AssetBundle::setRoot(root); });
    AssetBundle::setRoot(test::builtAssetFolder());
    for (const QString &name : {u"library"_s, u"mage"_s, u"tir"_s}) {
        SCOPED_TRACE(name.toStdString());
        const QImage wallpaper = AssetBundle::png(u"assets/branding/tirven-background-%1.png"_s.arg(name));
        ASSERT_FALSE(wallpaper.isNull());
        // A 16:9 window of 1280 × 720 covered by the picture, blurred at the default strength.
        QImage window = wallpaper.scaled(1280, 720, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        blurAndSaturate(window, LiveBackdrop::kMaxSigma * 0.5);
        // The side card: from 64 % to 98 % of the width, from its top (130) down.
        QRgb brightest = 0;
        QPoint where;
        double most = -1;
        for (int y = 130; y < 720; y += 2)
            for (int x = 820; x < 1255; x += 2) {
                const QRgb p = window.pixel(x, y);
                if (luminance(p) > most) {
                    most = luminance(p);
                    brightest = p;
                    where = QPoint(x, y);
                }
            }
        const QColor behind = QColor::fromRgb(brightest);
        SCOPED_TRACE(testing::Message() << "brightest " << behind.name().toStdString() << " at " << where.x()
                                        << "," << where.y());
        EXPECT_GE(test::contrast(QColor::fromRgba(TirColors::lightInk), behind), 4.5)
            << behind.name().toStdString();
        EXPECT_GE(test::contrast(QColor::fromRgba(TirColors::muted), behind), 3.0)
            << behind.name().toStdString();
    }
}

} // namespace
} // namespace tirven
