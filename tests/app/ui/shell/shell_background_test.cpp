// The window's background as the bottom layer of the live backdrop: the first frame goes out
// before any capture, with a stand-in (the wallpaper's blurred copy) behind the glass; the capture is taken
// from the picture already scaled for the window; a new wallpaper, a new theme or a new size
// each give one new scaling and one new capture.
#include "ui/shell/shell_background.h"

#include "support/fakes/fake_clock.h"
#include "ui/effects/frosted_backdrop.h"
#include "ui/effects/frosted_glass.h"
#include "ui/effects/live_backdrop.h"
#include "ui/kit/tir_theme.h"

#include <QCoreApplication>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <functional>

namespace tirven {
namespace {

// A wallpaper whose left half is one colour and right half another, `alpha` opaque.
QImage halves(QColor left, QColor right, int alpha = 255)
{
    left.setAlpha(alpha);
    right.setAlpha(alpha);
    QImage image(320, 180, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, x < image.width() / 2 ? left : right);
    return image;
}

QImage solid(QColor color)
{
    QImage image(64, 36, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

class ShellBackgroundTest : public ::testing::Test {
protected:
    ShellBackgroundTest()
    {
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        LiveBackdrop::provide(&window, &backdrop);
        // As the shell does: nothing is captured before the first frame is out.
        backdrop.hold();
        background = new ShellBackground(&window, backdrop);
        background->setPicture(halves(Qt::red, Qt::blue));
        // The glass stands in front of both halves; until a capture, it shows the green stand-in.
        backdrop.setStandIn(solid(Qt::green));
        panel = new FrostedBackdrop(
            QImage(),
            [](const QRectF &r) {
                QPainterPath path;
                path.addRect(r);
                return path;
            },
            nullptr, &window);
        panel->setGeometry(40, 40, 400, 120);
        window.resize(480, 360);
    }

    void showFirstFrame()
    {
        window.show();
        QCoreApplication::processEvents();
        ASSERT_EQ(background->size(), QSize(480, 360));
        ASSERT_GE(background->scalings(), 1) << "the window did not paint";
    }

    static QColor at(const QImage &image, double fx, double fy)
    {
        return image.pixelColor(int(image.width() * fx), int(image.height() * fy));
    }

    test::FakeClock clock;
    LiveBackdrop backdrop{clock};
    QWidget window;
    ShellBackground *background = nullptr;
    FrostedBackdrop *panel = nullptr;
};

TEST_F(ShellBackgroundTest, theFirstFrameGoesOutBeforeAnyCaptureWithTheStandInBehindTheGlass)
{
    showFirstFrame();
    EXPECT_EQ(background->scalings(), 1);
    EXPECT_EQ(backdrop.captureCount(), 0);
    EXPECT_TRUE(backdrop.published().isNull());
    EXPECT_TRUE(backdrop.held());
    // The glass painted in that frame shows the stand-in, not clear glass.
    const QImage standIn = panel->glass().paintFresh();
    EXPECT_GT(at(standIn, 0.5, 0.5).green(), 200);
    EXPECT_LT(at(standIn, 0.5, 0.5).red(), 60);

    clock.advance(0); // the frame is out
    EXPECT_FALSE(backdrop.held());
    EXPECT_EQ(backdrop.captureCount(), 1);
    EXPECT_EQ(background->scalings(), 1) << "the capture scaled the wallpaper again";
    ASSERT_EQ(backdrop.published().size(), QSize(240, 180));
    EXPECT_GT(at(backdrop.published(), 0.1, 0.5).red(), 150);
    EXPECT_GT(at(backdrop.published(), 0.9, 0.5).blue(), 150);
    EXPECT_TRUE(backdrop.standIn().isNull()) << "the stand-in is kept after the capture";
    backdrop.setStandIn(solid(Qt::green)); // a late one changes nothing
    EXPECT_TRUE(backdrop.standIn().isNull());
    const QImage live = panel->glass().paintFresh();
    EXPECT_LT(at(live, 0.5, 0.5).green(), 100);
    EXPECT_GT(at(live, 0.05, 0.5).red(), 150);
}

TEST_F(ShellBackgroundTest, aNewWallpaperThemeOrSizeGivesOneScalingAndOneNewCapture)
{
    background->setPicture(halves(Qt::red, Qt::blue, 128)); // the canvas tone shows through
    showFirstFrame();
    clock.advance(0);
    ASSERT_EQ(backdrop.captureCount(), 1);

    // A repaint of the same look is a plain copy and nothing new for the backdrop.
    background->update();
    QCoreApplication::processEvents();
    clock.advance(0);
    EXPECT_EQ(background->scalings(), 1);
    EXPECT_EQ(backdrop.captureCount(), 1);

    struct Change {
        const char *what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"wallpaper", [&] { background->setPicture(halves(Qt::yellow, Qt::cyan, 128)); }},
        {"theme", [&] { setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::white)); }},
        {"size", [&] { window.resize(400, 300); }},
    };
    for (const Change &change : changes) {
        const int scalings = background->scalings();
        const int captures = backdrop.captureCount();
        const QImage before = backdrop.published();
        change.apply();
        QCoreApplication::processEvents();
        clock.advance(0);
        QCoreApplication::processEvents();
        clock.advance(0);
        EXPECT_EQ(background->scalings(), scalings + 1) << change.what;
        EXPECT_EQ(backdrop.captureCount(), captures + 1) << change.what;
        EXPECT_NE(backdrop.published(), before) << change.what;
    }
    EXPECT_EQ(backdrop.cover(), QRectF(0, 0, 400, 300));
}

} // namespace
} // namespace tirven
