// The live backdrop on the fake clock: captures only after a change that a glass panel can see,
// publishes at once behind static layers and at the next step (or 60 ms) behind animated ones,
// keeps the wallpaper layer between captures, and follows the blur settings.
#include "ui/effects/live_backdrop.h"

#include "support/fakes/fake_clock.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tirven {
namespace {

class LiveBackdropTest : public ::testing::Test {
protected:
    LiveBackdropTest()
    {
        window.resize(400, 300);
        wallpaper.setGeometry(0, 0, 400, 300);
        effects.setGeometry(0, 0, 400, 300);
        glass.setGeometry(40, 40, 120, 80);
        window.show();
    }

    // The wallpaper: a stripe picture, so that the blur has edges to soften.
    void addWallpaper()
    {
        backdrop.addSource(&wallpaper,
                           {.layer = 0,
                            .paint =
                                [this](QPainter &p, const QSizeF &size) {
                                    ++wallpaperPaints;
                                    p.fillRect(QRectF(QPointF(0, 0), size), Qt::darkBlue);
                                    p.fillRect(QRectF(100, 0, 100, size.height()), Qt::yellow);
                                },
                            .keep = true});
    }
    void addEffects()
    {
        backdrop.addSource(&effects,
                           {.layer = 1,
                            .paint = [](QPainter &p, const QSizeF &) { p.fillRect(10, 10, 4, 4, Qt::red); },
                            .animated = true});
    }
    // One frame: whatever the backdrop scheduled runs.
    void frame() { clock.advance(0); }

    test::FakeClock clock;
    LiveBackdrop backdrop{clock};
    QWidget window;
    QWidget wallpaper{&window};
    QWidget effects{&window};
    QWidget glass{&window};
    int wallpaperPaints = 0;
};

TEST_F(LiveBackdropTest, withoutSourcesNothingIsCapturedOrPublished)
{
    backdrop.afterFrame();
    EXPECT_EQ(backdrop.captureCount(), 0);
    EXPECT_TRUE(backdrop.published().isNull());
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(LiveBackdropTest, aStaticLayerIsCapturedAtHalfScaleAndPublishedAtOnceEvenWithoutGlass)
{
    addWallpaper();
    frame();
    ASSERT_EQ(backdrop.captureCount(), 1);
    ASSERT_FALSE(backdrop.published().isNull());
    EXPECT_EQ(backdrop.published().size(), QSize(200, 150));
    EXPECT_EQ(backdrop.cover(), QRectF(0, 0, 400, 300));
    EXPECT_FALSE(backdrop.publishWaiting());
    EXPECT_EQ(clock.pendingTimers(), 0); // nothing keeps running once published
    // The yellow stripe (x 100 to 200) is blurred into its blue surroundings.
    const QImage &image = backdrop.published();
    const QColor inside = image.pixelColor(75, 75);
    const QColor edge = image.pixelColor(50, 75);
    EXPECT_GT(inside.red(), 200);
    EXPECT_GT(edge.red(), 20);
    EXPECT_LT(edge.red(), inside.red());
}

TEST_F(LiveBackdropTest, nothingIsCapturedWhileTheLayersAreNotShown)
{
    window.hide();
    addWallpaper();
    frame();
    EXPECT_EQ(backdrop.captureCount(), 0);
    EXPECT_EQ(wallpaperPaints, 0);
    EXPECT_TRUE(backdrop.published().isNull());
    window.show();
    backdrop.ensurePublished();
    EXPECT_EQ(backdrop.captureCount(), 1);
    EXPECT_EQ(backdrop.published().size(), QSize(200, 150));
}

TEST_F(LiveBackdropTest, changesNoGlassCanSeeWaitUntilAPanelSeesThem)
{
    addWallpaper();
    frame();
    backdrop.addGlass(&glass);
    // A change far from the panel (below and right of it, beyond the 8 px margin).
    backdrop.sourceChanged(&wallpaper, std::vector<QRectF>{QRectF(300, 200, 20, 20)});
    frame();
    EXPECT_EQ(backdrop.captureCount(), 1);
    ASSERT_EQ(backdrop.dirtyAreas().size(), 1u);
    // A change that touches the panel's inflated rectangle is captured with the one waiting.
    backdrop.sourceChanged(&wallpaper, std::vector<QRectF>{QRectF(165, 40, 10, 10)});
    frame();
    EXPECT_EQ(backdrop.captureCount(), 2);
    EXPECT_TRUE(backdrop.dirtyAreas().empty());
}

TEST_F(LiveBackdropTest, anEmptyChangeListAndAMoveAreTold)
{
    addWallpaper();
    frame();
    backdrop.addGlass(&glass);
    backdrop.sourceChanged(&wallpaper, std::vector<QRectF>{});
    frame();
    EXPECT_TRUE(backdrop.dirtyAreas().empty());
    EXPECT_EQ(backdrop.captureCount(), 1);
    // Moved: the whole source counts, whatever the list says.
    wallpaper.move(5, 0);
    backdrop.sourceChanged(&wallpaper, std::vector<QRectF>{});
    frame();
    EXPECT_EQ(backdrop.captureCount(), 2);
}

TEST_F(LiveBackdropTest, manyChangesCollapseIntoTheirUnion)
{
    addWallpaper();
    frame();
    std::vector<QRectF> areas;
    for (int i = 0; i < 65; ++i)
        areas.emplace_back(300 + i, 250, 1, 1);
    backdrop.sourceChanged(&wallpaper, areas);
    frame(); // no glass sees them: they stay
    ASSERT_EQ(backdrop.dirtyAreas().size(), 1u);
    EXPECT_EQ(backdrop.dirtyAreas().front(), QRectF(300, 250, 65, 1));
}

TEST_F(LiveBackdropTest, theWallpaperLayerIsDrawnOnlyWhenItChanged)
{
    addWallpaper();
    addEffects();
    frame();
    EXPECT_EQ(wallpaperPaints, 1);
    backdrop.addGlass(&glass);
    backdrop.sourceChanged(&effects);
    frame();
    EXPECT_EQ(backdrop.captureCount(), 2);
    EXPECT_EQ(wallpaperPaints, 1);
    backdrop.sourceChanged(&wallpaper);
    frame();
    EXPECT_EQ(wallpaperPaints, 2);
}

TEST_F(LiveBackdropTest, behindAnAnimatedLayerTheCaptureWaitsForTheNextStepOrSixtyMs)
{
    addWallpaper();
    addEffects();
    frame();
    // The first capture includes the animated layer: it waits.
    EXPECT_TRUE(backdrop.published().isNull());
    EXPECT_TRUE(backdrop.publishWaiting());
    backdrop.sourceStepped(&effects);
    EXPECT_FALSE(backdrop.published().isNull());
    EXPECT_FALSE(backdrop.publishWaiting());
    const qint64 first = backdrop.published().cacheKey();

    backdrop.addGlass(&glass);
    backdrop.sourceChanged(&effects);
    frame();
    clock.advance(59);
    EXPECT_EQ(backdrop.published().cacheKey(), first);
    clock.advance(1);
    EXPECT_NE(backdrop.published().cacheKey(), first);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(LiveBackdropTest, theFirstGlassToPaintGetsACaptureAtOnce)
{
    addWallpaper();
    addEffects();
    backdrop.ensurePublished(); // no frame has run yet
    EXPECT_FALSE(backdrop.published().isNull());
    EXPECT_FALSE(backdrop.publishWaiting());
    EXPECT_EQ(backdrop.captureCount(), 1);
    backdrop.ensurePublished();
    frame();
    EXPECT_EQ(backdrop.captureCount(), 1);
}

// The window's first frame does not wait for a capture: while held, nothing is captured, not
// even for the first glass to paint; once the frame painting releases it is out, every change
// made meanwhile goes into one capture.
TEST_F(LiveBackdropTest, aHeldBackdropCapturesOnlyAfterThePaintedFrameIsOut)
{
    backdrop.hold();
    addWallpaper();
    addEffects();
    backdrop.addGlass(&glass);
    frame();
    backdrop.ensurePublished();
    backdrop.sourceChanged(&wallpaper);
    backdrop.setSigma(4);
    frame();
    EXPECT_EQ(backdrop.captureCount(), 0);
    EXPECT_EQ(wallpaperPaints, 0);
    EXPECT_TRUE(backdrop.published().isNull());
    EXPECT_TRUE(backdrop.held());

    backdrop.releaseAfterFrame(); // called during the frame: the capture waits for its end
    backdrop.releaseAfterFrame();
    EXPECT_EQ(backdrop.captureCount(), 0);
    EXPECT_TRUE(backdrop.held());
    frame();
    EXPECT_FALSE(backdrop.held());
    EXPECT_EQ(backdrop.captureCount(), 1);
    EXPECT_EQ(wallpaperPaints, 1);
    // Behind the animated layer the first capture goes out at its next step, as without a hold.
    EXPECT_TRUE(backdrop.publishWaiting());
    backdrop.sourceStepped(&effects);
    EXPECT_EQ(backdrop.published().size(), QSize(200, 150));
    frame();
    EXPECT_EQ(backdrop.captureCount(), 1);

    // Released, the backdrop captures as before; a later release asks for nothing.
    backdrop.releaseAfterFrame();
    EXPECT_EQ(clock.pendingTimers(), 0);
    backdrop.sourceChanged(&wallpaper);
    frame();
    EXPECT_EQ(backdrop.captureCount(), 2);
}

// What a widget was asked to paint, in its own coordinates.
class PaintedRegion final : public QObject {
public:
    explicit PaintedRegion(QWidget &widget) { widget.installEventFilter(this); }
    QRegion painted;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

// A panel repaints (and with it everything on it) only where the published picture changed,
// not over its whole area at every step of an animated layer.
TEST_F(LiveBackdropTest, aPublishedChangeRepaintsThePanelOnlyWhereItChanged)
{
    glass.setGeometry(0, 0, 400, 300);
    QWidget onGlass(&glass);
    onGlass.setGeometry(0, 0, 400, 300);
    onGlass.show();
    PaintedRegion panel(glass);
    PaintedRegion content(onGlass);
    addWallpaper();
    addEffects();
    backdrop.addGlass(&glass);
    frame();
    backdrop.sourceStepped(&effects);
    QApplication::processEvents();
    panel.painted = content.painted = QRegion();

    struct Case {
        QRectF changed;
        QRect repainted;
    };
    for (const Case c : {Case{QRectF(50, 60, 10, 10), QRect(50, 60, 10, 10)},
                         Case{QRectF(389.5, -5, 20, 20), QRect(389, 0, 11, 15)}}) {
        backdrop.sourceChanged(&effects, std::vector<QRectF>{c.changed});
        frame();
        backdrop.sourceStepped(&effects);
        QApplication::processEvents();
        EXPECT_EQ(panel.painted.boundingRect(), c.repainted) << c.changed.x();
        EXPECT_EQ(content.painted.boundingRect(), c.repainted) << c.changed.x();
        panel.painted = content.painted = QRegion();
    }
    // A change over the whole layer repaints the whole panel.
    backdrop.sourceChanged(&effects);
    frame();
    backdrop.sourceStepped(&effects);
    QApplication::processEvents();
    EXPECT_EQ(panel.painted.boundingRect(), glass.rect());
}

TEST_F(LiveBackdropTest, blurSettingsClampAndRecaptureOnlyWhenTheyChange)
{
    struct Case {
        double sigma;
        double stored;
        bool retakes;
    };
    for (const Case c :
         {Case{10.4, 10.4, false}, Case{25, 20.8, true}, Case{-1, 0, true}, Case{5, 5, true}}) {
        LiveBackdrop fresh(clock);
        fresh.setSigma(c.sigma);
        EXPECT_DOUBLE_EQ(fresh.sigma(), c.stored) << c.sigma;
        EXPECT_EQ(!fresh.dirtyAreas().empty(), c.retakes) << c.sigma;
        EXPECT_EQ(fresh.frameWaiting(), c.retakes) << c.sigma;
    }

    LiveBackdrop ratio(clock);
    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity(), 0.0, -2.0}) {
        ratio.setPixelRatio(bad);
        EXPECT_DOUBLE_EQ(ratio.pixelRatio(), 1.0);
    }
    ratio.setPixelRatio(2);
    EXPECT_DOUBLE_EQ(ratio.pixelRatio(), 2);
    EXPECT_TRUE(ratio.dirtyAreas().empty()); // not sharp: nothing to capture again
    ratio.setSharp(true);
    EXPECT_FALSE(ratio.dirtyAreas().empty());
}

TEST_F(LiveBackdropTest, aSharpCaptureUsesThePixelRatio)
{
    addWallpaper();
    frame();
    backdrop.addGlass(&glass);
    backdrop.setPixelRatio(1.5);
    backdrop.setSharp(true);
    frame();
    EXPECT_EQ(backdrop.published().size(), QSize(600, 450));
    EXPECT_DOUBLE_EQ(backdrop.publishedScale(), 1.5);
    EXPECT_EQ(backdrop.cover(), QRectF(0, 0, 400, 300));
}

TEST_F(LiveBackdropTest, afterDisposeNothingRunsOrStaysScheduled)
{
    addWallpaper();
    addEffects();
    frame();
    ASSERT_TRUE(backdrop.publishWaiting());
    backdrop.dispose();
    EXPECT_EQ(clock.pendingTimers(), 0);
    backdrop.sourceChanged(&wallpaper);
    backdrop.setSigma(3);
    backdrop.afterFrame();
    backdrop.sourceStepped(&effects);
    EXPECT_EQ(clock.pendingTimers(), 0);
    EXPECT_TRUE(backdrop.published().isNull());
}

TEST_F(LiveBackdropTest, theScopeIsFoundFromBelowAndGoneWithTheBackdrop)
{
    QWidget inner(&glass);
    EXPECT_EQ(LiveBackdrop::of(&inner), nullptr);
    auto *scoped = new LiveBackdrop(clock);
    LiveBackdrop::provide(&window, scoped);
    EXPECT_EQ(LiveBackdrop::of(&inner), scoped);
    delete scoped;
    EXPECT_EQ(LiveBackdrop::of(&inner), nullptr);
}

} // namespace
} // namespace tirven
