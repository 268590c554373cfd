// The live backdrop on the fake clock: captures only after a change that a glass panel can see,
// publishes at once behind static layers and at the next step (or 60 ms) behind animated ones,
// keeps the wallpaper layer between captures, and follows the blur settings.
#include "ui/effects/live_backdrop.h"

#include "glass_fixture.h"
#include "support/render.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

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
    LiveBackdrop::SourceArgs stripes()
    {
        return {.layer = 0,
                .paint =
                    [this](QPainter &p, const QSizeF &size) {
                        ++wallpaperPaints;
                        p.fillRect(QRectF(QPointF(0, 0), size), Qt::darkBlue);
                        p.fillRect(QRectF(100, 0, 100, size.height()), Qt::yellow);
                    },
                .keep = true};
    }
    void addWallpaper() { backdrop.addSource(&wallpaper, stripes()); }
    // The window at 800 × 600, both layers over the whole of it, the glass at `glassAt`.
    void wideWindow(QRect glassAt)
    {
        window.resize(800, 600);
        wallpaper.setGeometry(0, 0, 800, 600);
        effects.setGeometry(0, 0, 800, 600);
        glass.setGeometry(glassAt);
    }
    // What a backdrop made from nothing with these sources and the same blur publishes.
    QImage freshCapture(const std::vector<std::pair<QWidget *, LiveBackdrop::SourceArgs>> &sources)
    {
        LiveBackdrop made(clock);
        made.setSigma(backdrop.sigma());
        for (const auto &[source, args] : sources)
            made.addSource(source, args);
        made.ensurePublished();
        return made.published();
    }
    // What the glass reads (its place and the blur's reach), in the capture's pixels: half scale.
    QRegion glassReads() const
    {
        const QRect r = glass.geometry().adjusted(-64, -64, 64, 64);
        return QRegion(QRect(r.topLeft() / 2, r.size() / 2)).intersected(QRect(QPoint(), window.size() / 2));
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

// A capture after a few small changes draws and blurs again only around them, and shows what a
// capture made from nothing shows; a new size, a new look of the wallpaper, a new blur and a
// layer that leaves make it start from nothing again.
TEST_F(LiveBackdropTest, aCaptureOfSmallChangesShowsWhatAFreshCaptureShows)
{
    wideWindow({0, 0, 800, 600});
    QColor tone = Qt::darkBlue;
    std::vector<QPointF> glows{{60, 60}, {200, 150}, {790, 590}};
    const auto glowArea = [](QPointF at) { return QRectF(at - QPointF(20, 20), QSizeF(40, 40)); };
    const LiveBackdrop::SourceArgs wallpaperArgs{
        .layer = 0,
        .paint =
            [&](QPainter &p, const QSizeF &size) {
                p.fillRect(QRectF(QPointF(0, 0), size), tone);
                p.fillRect(QRectF(100, 0, 100, size.height()), Qt::yellow);
                p.fillRect(QRectF(0, 230, size.width(), 15), Qt::white);
            },
        .keep = true};
    // Soft additive glows, as the ember and butterfly layers draw them for the glass.
    const LiveBackdrop::SourceArgs effectArgs{
        .layer = 1,
        .paint =
            [&](QPainter &p, const QSizeF &) {
                test::paintGlows(p, glows, 16, QColor(255, 140, 40, 200), QPainter::CompositionMode_Plus);
            },
        .animated = true};
    backdrop.addSource(&wallpaper, wallpaperArgs);
    backdrop.addSource(&effects, effectArgs);
    backdrop.addGlass(&glass);
    frame();
    backdrop.sourceStepped(&effects);

    const auto fresh = [&](bool withEffects) {
        if (withEffects)
            return freshCapture({{&wallpaper, wallpaperArgs}, {&effects, effectArgs}});
        return freshCapture({{&wallpaper, wallpaperArgs}});
    };
    const auto moveGlow = [&](size_t i, QPointF to) {
        std::vector<QRectF> areas{glowArea(glows[i]), glowArea(to)};
        glows[i] = to;
        backdrop.sourceChanged(&effects, areas);
    };

    struct Case {
        const char *name;
        std::function<void()> change;
        bool partial;
        bool withEffects = true;
    };
    const std::vector<Case> cases{
        {"one glow moves",
         [&] {
             moveGlow(1, {206, 153});
         },
         true},
        {"glows at the corners and edges move",
         [&] {
             moveGlow(0, {4, 3});
             moveGlow(2, {798, 596});
         },
         true},
        {"a glow crosses the window",
         [&] {
             moveGlow(1, {630, 40});
         },
         true},
        {"the window grows",
         [&] {
             window.resize(860, 620);
             wallpaper.resize(860, 620);
             effects.resize(860, 620);
             backdrop.sourceChanged(&effects);
         },
         false},
        {"then a glow moves again",
         [&] {
             moveGlow(0, {30, 200});
         },
         true},
        {"the wallpaper takes another theme's tone",
         [&] {
             tone = QColor(0x0E5E2F);
             backdrop.sourceChanged(&wallpaper);
         },
         false},
        {"the blur changes",
         [&] {
             backdrop.setSigma(6);
             moveGlow(1, {320, 50});
         },
         false},
        {"the glow layer leaves while the wallpaper changes a little",
         [&] {
             backdrop.removeSource(&effects);
             backdrop.sourceChanged(&wallpaper, std::vector<QRectF>{QRectF(10, 10, 4, 4)});
         },
         false, false},
    };
    for (const Case &c : cases) {
        const int partial = backdrop.partialCaptureCount();
        const int captures = backdrop.captureCount();
        c.change();
        frame();
        backdrop.sourceStepped(&effects);
        ASSERT_EQ(backdrop.captureCount(), captures + 1) << c.name;
        EXPECT_EQ(backdrop.partialCaptureCount(), partial + (c.partial ? 1 : 0)) << c.name;
        const QImage expected = fresh(c.withEffects);
        ASSERT_EQ(backdrop.published().size(), expected.size()) << c.name;
        EXPECT_LE(test::largestDifference(backdrop.published(), expected), 0) << c.name;
    }
}

// A layer that moves or shrinks inside the window leaves nothing behind where it was: the
// capture after it shows what a capture made from nothing shows.
TEST_F(LiveBackdropTest, aLayerThatMovesOrShrinksLeavesNothingWhereItWas)
{
    window.resize(800, 600);
    wallpaper.setGeometry(0, 0, 800, 600);
    addWallpaper();
    effects.setGeometry(20, 20, 100, 80);
    const LiveBackdrop::SourceArgs patch{.layer = 1, .paint = [](QPainter &p, const QSizeF &size) {
                                             p.fillRect(QRectF(QPointF(0, 0), size), Qt::red);
                                         }};
    backdrop.addSource(&effects, patch);
    glass.setGeometry(0, 0, 800, 600);
    backdrop.addGlass(&glass);
    frame();
    const auto fresh = [&] { return freshCapture({{&wallpaper, stripes()}, {&effects, patch}}); };
    const std::vector<std::pair<const char *, QRect>> places{{"moved", QRect(250, 180, 100, 80)},
                                                             {"shrunk", QRect(250, 180, 30, 20)},
                                                             {"grown", QRect(200, 150, 120, 90)}};
    for (const auto &[name, place] : places) {
        const int captures = backdrop.captureCount();
        const int partial = backdrop.partialCaptureCount();
        effects.setGeometry(place);
        backdrop.sourceChanged(&effects);
        frame();
        ASSERT_EQ(backdrop.captureCount(), captures + 1) << name;
        EXPECT_EQ(backdrop.partialCaptureCount(), partial + 1) << name; // the small path is the one tried
        const QImage expected = fresh();
        ASSERT_EQ(backdrop.published().size(), expected.size()) << name;
        EXPECT_EQ(test::largestDifference(backdrop.published(), expected), 0) << name;
    }
}

// A layer whose areas reach a margin past what it drew, changes that glass does not read, and
// glass that comes to read them later: the capture blurs again only inside the margin and only
// where glass reads, and what glass reads is always what a capture made from nothing shows.
TEST_F(LiveBackdropTest, onlyWhatGlassReadsIsBlurredAgainAndTheRestOnceGlassReadsThere)
{
    wideWindow({40, 40, 200, 150});
    constexpr double margin = 62.4;
    std::vector<QPointF> glows{{120, 100}, {600, 450}};
    // What a glow draws, and the area it is reported in: that grown by the margin.
    const auto drawnArea = [](QPointF at) { return QRectF(at - QPointF(16, 16), QSizeF(32, 32)); };
    const auto told = [&](QPointF at) { return drawnArea(at).adjusted(-margin, -margin, margin, margin); };
    const LiveBackdrop::SourceArgs wallpaperArgs = stripes();
    const LiveBackdrop::SourceArgs effectArgs{
        .layer = 1,
        .paint =
            [&](QPainter &p, const QSizeF &) {
                test::paintGlows(p, glows, 16, QColor(255, 140, 40, 200), QPainter::CompositionMode_Plus);
            },
        .animated = true,
        .margin = margin};
    backdrop.setSigma(LiveBackdrop::kMaxSigma); // the widest blur the margin is made for
    backdrop.addSource(&wallpaper, wallpaperArgs);
    backdrop.addSource(&effects, effectArgs);
    backdrop.addGlass(&glass);
    frame();
    backdrop.sourceStepped(&effects);
    const auto fresh = [&] { return freshCapture({{&wallpaper, wallpaperArgs}, {&effects, effectArgs}}); };
    const auto moveGlow = [&](size_t i, QPointF to) {
        backdrop.sourceChanged(&effects, std::vector<QRectF>{told(glows[i]), told(to)});
        glows[i] = to;
    };

    struct Case {
        const char *name;
        std::function<void()> change;
        bool staleLeft; // something is left to blur once glass reads there
    };
    const std::vector<Case> cases{
        {"a glow moves under the glass",
         [&] {
             moveGlow(0, {130, 110});
         },
         false},
        // Glass sees the near change, not the far one: the far one is drawn, not blurred yet.
        {"both glows move",
         [&] {
             moveGlow(0, {150, 90});
             moveGlow(1, {640, 470});
         },
         true},
        {"the glass moves over where the far glow is", [&] { glass.setGeometry(520, 380, 240, 180); }, false},
        {"the far glow moves away, and the near one",
         [&] {
             moveGlow(1, {300, 520});
             moveGlow(0, {90, 60});
         },
         true},
        {"the glass grows over the whole window", [&] { glass.setGeometry(0, 0, 800, 600); }, false},
    };
    for (const Case &c : cases) {
        const int captures = backdrop.captureCount();
        const int partial = backdrop.partialCaptureCount();
        c.change();
        frame();
        backdrop.ensureCurrent(); // as the glass does before it paints
        backdrop.sourceStepped(&effects);
        EXPECT_GT(backdrop.captureCount(), captures) << c.name;
        EXPECT_EQ(backdrop.partialCaptureCount() - partial, backdrop.captureCount() - captures) << c.name;
        const QImage expected = fresh();
        ASSERT_EQ(backdrop.published().size(), expected.size()) << c.name;
        EXPECT_EQ(test::largestDifference(backdrop.published(), expected, glassReads()), 0) << c.name;
        EXPECT_FALSE(backdrop.staleArea().intersects(glassReads())) << c.name;
        EXPECT_EQ(!backdrop.staleArea().isEmpty(), c.staleLeft) << c.name;
    }
    EXPECT_EQ(test::largestDifference(backdrop.published(), fresh()), 0);
}

// Glass that moves over a part still waiting to be blurred, while a layer's step made a capture
// that waits for the layer's next step: the glass does not paint the old picture there.
TEST_F(LiveBackdropTest, glassMovingOverAWaitingPartDoesNotWaitForTheLayersStep)
{
    wideWindow({40, 40, 200, 150});
    constexpr double margin = 62.4;
    std::vector<QPointF> glows{{120, 100}, {600, 450}};
    const auto told = [&](QPointF at) {
        return QRectF(at - QPointF(16, 16), QSizeF(32, 32)).adjusted(-margin, -margin, margin, margin);
    };
    const LiveBackdrop::SourceArgs wallpaperArgs{
        .layer = 0,
        .paint = [](QPainter &p,
                    const QSizeF &size) { p.fillRect(QRectF(QPointF(0, 0), size), Qt::darkBlue); },
        .keep = true};
    const LiveBackdrop::SourceArgs effectArgs{.layer = 1,
                                              .paint =
                                                  [&](QPainter &p, const QSizeF &) {
                                                      p.setPen(Qt::NoPen);
                                                      p.setBrush(QColor(255, 140, 40));
                                                      for (const QPointF &at : glows)
                                                          p.drawEllipse(at, 16, 16);
                                                  },
                                              .animated = true,
                                              .margin = margin};
    backdrop.setSigma(LiveBackdrop::kMaxSigma);
    backdrop.addSource(&wallpaper, wallpaperArgs);
    backdrop.addSource(&effects, effectArgs);
    backdrop.addGlass(&glass);
    frame();
    backdrop.sourceStepped(&effects);
    const auto moveGlow = [&](size_t i, QPointF to) {
        backdrop.sourceChanged(&effects, std::vector<QRectF>{told(glows[i]), told(to)});
        glows[i] = to;
    };
    const auto fresh = [&] { return freshCapture({{&wallpaper, wallpaperArgs}, {&effects, effectArgs}}); };
    // The far glow moves where no glass reads: drawn, not blurred yet.
    moveGlow(0, {150, 90});
    moveGlow(1, {640, 470});
    frame();
    backdrop.sourceStepped(&effects);
    ASSERT_FALSE(backdrop.staleArea().isEmpty());

    // The glass moves over it, and the layer steps (far from there) before the glass paints.
    glass.setGeometry(520, 380, 240, 180);
    moveGlow(0, {90, 60});
    frame();
    backdrop.ensureCurrent(); // as the glass does before it paints
    const QImage expected = fresh();
    ASSERT_EQ(backdrop.published().size(), expected.size());
    EXPECT_EQ(test::largestDifference(backdrop.published(), expected, glassReads()), 0);
}

// A change no glass saw is not captured; glass that then moves over it shows it when it paints.
TEST_F(LiveBackdropTest, glassMovingOverAChangeNoGlassSawShowsItAtOnce)
{
    QColor square = Qt::red;
    const LiveBackdrop::SourceArgs args{.layer = 0,
                                        .paint =
                                            [&](QPainter &p, const QSizeF &size) {
                                                p.fillRect(QRectF(QPointF(0, 0), size), Qt::darkBlue);
                                                p.fillRect(QRectF(300, 200, 20, 20), square);
                                            },
                                        .keep = true};
    backdrop.addSource(&wallpaper, args);
    backdrop.addGlass(&glass);
    frame();
    const int captures = backdrop.captureCount();
    square = Qt::green;
    backdrop.sourceChanged(&wallpaper, std::vector<QRectF>{QRectF(300, 200, 20, 20)});
    frame();
    EXPECT_EQ(backdrop.captureCount(), captures); // nobody sees it yet
    glass.setGeometry(260, 160, 120, 80);
    backdrop.ensureCurrent(); // as the glass does before it paints
    LiveBackdrop made(clock);
    made.addSource(&wallpaper, args);
    made.ensurePublished();
    EXPECT_EQ(test::largestDifference(backdrop.published(), made.published(), QRegion(130, 80, 60, 40)), 0);
}

// Each partial capture says where it changed the picture, back to the last whole one.
TEST_F(LiveBackdropTest, aCaptureTellsWhereItChangedThePictureSinceAnEarlierOne)
{
    window.resize(800, 600);
    wallpaper.setGeometry(0, 0, 800, 600);
    glass.setGeometry(0, 0, 800, 600);
    addWallpaper();
    backdrop.addGlass(&glass);
    frame();
    const qint64 first = backdrop.published().cacheKey();
    EXPECT_EQ(backdrop.changedBetween(first, first), QRegion());
    backdrop.sourceChanged(&wallpaper, std::vector<QRectF>{QRectF(100, 100, 10, 10)});
    frame();
    const qint64 second = backdrop.published().cacheKey();
    ASSERT_NE(second, first);
    backdrop.sourceChanged(&wallpaper, std::vector<QRectF>{QRectF(600, 400, 10, 10)});
    frame();
    const qint64 third = backdrop.published().cacheKey();
    const std::optional<QRegion> one = backdrop.changedBetween(first, second);
    const std::optional<QRegion> both = backdrop.changedBetween(first, third);
    ASSERT_TRUE(one && both);
    // The changed square and as far as the blur reaches around it, and nothing far from it.
    EXPECT_TRUE(one->contains(QRect(80, 80, 50, 50)));
    EXPECT_FALSE(one->intersects(QRect(300, 300, 10, 10)));
    EXPECT_FALSE(one->intersects(QRect(580, 380, 50, 50)));
    EXPECT_TRUE(both->contains(QRect(80, 80, 50, 50)));
    EXPECT_TRUE(both->contains(QRect(580, 380, 50, 50)));
    EXPECT_EQ(backdrop.changedBetween(second, first), std::nullopt); // not a later picture
    EXPECT_EQ(backdrop.changedBetween(12345, third), std::nullopt); // not one of its captures
    backdrop.sourceChanged(&wallpaper); // a whole capture
    frame();
    EXPECT_EQ(backdrop.changedBetween(third, backdrop.published().cacheKey()), std::nullopt);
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
