// The built-in wallpapers under the pages' text. Under the sessions page's right glass panel: the
// black and navy themes give that glass no tint, so what the panel shows is the wallpaper blurred
// and saturated as the glass does it. Its brightest spot there must still let the panel's light
// text and its grey secondary text read. Under the planning donut's caption: the bare picture.
#include "core/asset_bundle.h"
#include "domain/settings/app_theme.h"
#include "support/fakes/fake_engine.h"
#include "support/render.h"
#include "ui/effects/glass_blur.h"
#include "ui/effects/live_backdrop.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_colors.h"
#include "ui/shell/shell_wallpaper.h"

#include <QImage>
#include <QPainter>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// The relative luminance of `color` (WCAG).
double luminance(QRgb color)
{
    return test::luminance(QColor::fromRgb(color));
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

// The planning page's grey caption under the donut ("Passe o mouse numa disciplina para
// destacar.") stands on the bare library wallpaper, right where the desk lamp is drawn. The
// shell covers the window with the picture in every theme (the theme's canvas only shows where
// the picture would not reach), so each theme is painted as the shell paints it.
TEST(BuiltInWallpapers, thePlanningDonutsCaptionReadsOverTheLibrarysLamp)
{
    const QString root = AssetBundle::root();
    const auto restore = qScopeGuard([root] { AssetBundle::setRoot(root); });
    AssetBundle::setRoot(test::builtAssetFolder());
    const QImage wallpaper = AssetBundle::png(u"assets/branding/tirven-background-library.png"_s);
    ASSERT_FALSE(wallpaper.isNull());
    struct Place {
        const char *name;
        QSize window;
        QRect caption; // where the caption's two lines stand (measured on the running program)
    };
    const Place places[] = {
        {"1280x720", QSize(1280, 720), QRect(690, 525, 170, 45)},
        {"1366x768", QSize(1366, 768), QRect(715, 535, 185, 48)},
        // Narrow, the page scrolls: the caption may stand anywhere down the middle of the lamp.
        {"820x720", QSize(820, 720), QRect(200, 380, 420, 340)},
    };
    for (const AppTheme theme : kAppThemes) {
        SCOPED_TRACE(int(theme));
        for (const Place &place : places) {
            SCOPED_TRACE(place.name);
            QImage window(place.window, QImage::Format_RGB32);
            {
                QPainter p(&window);
                paintShellCover(p, place.window, AppSurfaces(theme).canvas(), wallpaper);
            }
            // The light behind the glyphs: the 95th percentile, so that a lone star or a book's
            // gilt line under one letter does not decide, while a glow under the words does.
            std::vector<double> light;
            for (int y = place.caption.top(); y <= place.caption.bottom(); ++y)
                for (int x = place.caption.left(); x <= place.caption.right(); ++x)
                    light.push_back(luminance(window.pixel(x, y)));
            std::sort(light.begin(), light.end());
            const double behind = light[light.size() * 95 / 100];
            const double ink = luminance(TirColors::muted);
            EXPECT_GE((ink + 0.05) / (behind + 0.05), 4.5) << "luminance behind " << behind;
        }
    }
}

} // namespace
} // namespace tirven
