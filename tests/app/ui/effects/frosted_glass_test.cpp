// The frosted glass: where butterflies and embers can land on a panel, the transparency veil,
// and the kept picture of the glass, which must match a fresh paint and follow the panel's
// size, place, the published capture and the theme.
#include "base/async.h"
#include "ui/effects/frosted_backdrop.h"
#include "ui/effects/frosted_glass.h"
#include "ui/effects/glass_pixels.h"
#include "ui/effects/glass_scroll.h"
#include "ui/effects/live_backdrop.h"
#include "ui/kit/tir_theme.h"

#include "glass_fixture.h"
#include "support/render.h"

#include <QCoreApplication>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace tirven {
namespace {

// A plain widget that counts its paints.
class PaintCounter final : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

TEST(GlassLedges, straightTopEdgesOfAtLeastSixtyBecomeLedges)
{
    struct Case {
        const char *name;
        QPainterPath path;
        QSizeF size;
        std::vector<GlassLedge> ledges;
    };
    QPainterPath stepFour; // the right half of the top edge lies 4 lower
    stepFour.addRect(0, 0, 200, 100);
    stepFour.addRect(200, 4, 200, 96);
    QPainterPath stepTwo;
    stepTwo.addRect(0, 0, 200, 100);
    stepTwo.addRect(200, 2, 200, 98);
    QPainterPath narrowStep; // only 48 wide before the step: dropped
    narrowStep.addRect(0, 0, 56, 100);
    narrowStep.addRect(56, 4, 344, 96);
    const std::vector<Case> cases{
        {"rect 400", test::rectPanel({0, 0, 400, 100}), {400, 100}, {{4, 396, 0}}},
        {"rect 72", test::rectPanel({0, 0, 72, 100}), {72, 100}, {{4, 68, 0}}},
        {"rect 71", test::rectPanel({0, 0, 71, 100}), {71, 100}, {}},
        {"step of 4", stepFour.simplified(), {400, 100}, {{4, 196, 0}, {204, 396, 4}}},
        {"step of 2", stepTwo.simplified(), {400, 100}, {{4, 396, 0}}},
        {"narrow before step", narrowStep.simplified(), {400, 100}, {{60, 396, 4}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(findGlassLedges(c.path, c.size), c.ledges) << c.name;
}

TEST(GlassLedges, aRoundedPanelKeepsOnlyTheStraightPartOfItsTop)
{
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, 400, 120), 16, 16);
    const std::vector<GlassLedge> ledges = findGlassLedges(rounded, {400, 120});
    ASSERT_EQ(ledges.size(), 1u);
    EXPECT_GT(ledges[0].left, 4); // the first corner column lies too low
    EXPECT_LE(ledges[0].left, 16);
    EXPECT_GE(ledges[0].right, 384);
    EXPECT_LT(ledges[0].right, 396);
    EXPECT_LE(ledges[0].top, 2);
}

// The window's pictures made ahead in a worker for the first frame's glass are handed out only for
// the size and pixel ratio they were made for, as blank as a picture made on the spot.
TEST(GlassBlankImages, picturesMadeAheadServeOnlyTheirSizeAndRatio)
{
    const auto clean = qScopeGuard([] { glass::forgetBlankImages(); });
    const auto isBlank = [](const QImage &image, const QSize &pixels, qreal ratio) {
        if (image.size() != pixels || image.devicePixelRatio() != ratio
            || image.format() != QImage::Format_ARGB32_Premultiplied)
            return false;
        for (int y = 0; y < image.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            if (std::any_of(line, line + image.width(), [](QRgb p) { return p != 0; }))
                return false;
        }
        return true;
    };
    struct Ask {
        const char *what;
        QSize size;
        qreal ratio;
    };
    const QSize window(300, 200);
    glass::prepareBlankImages(window, 2, 2);
    workerPool().waitForDone();
    // In this order: the two made ahead are taken by the asks of their size and ratio.
    for (const Ask &ask : {Ask{"the size made ahead", window, 2}, Ask{"another ratio", window, 1},
                           Ask{"another size", QSize(200, 300), 2}, Ask{"the size again", window, 2},
                           Ask{"past what was made", window, 2}}) {
        SCOPED_TRACE(ask.what);
        const QImage image = glass::blankImage(ask.size, ask.ratio);
        EXPECT_TRUE(isBlank(image, (QSizeF(ask.size) * ask.ratio).toSize(), ask.ratio));
    }
}

TEST(GlassClarityVeil, theVeilGrowsAsTransparencyFalls)
{
    const QColor panel(20, 30, 40);
    EXPECT_EQ(GlassClarity::veiled(std::nullopt, 1.0, panel), std::nullopt);
    EXPECT_EQ(GlassClarity::veiled(QColor(1, 2, 3, 4), 1.0, panel), QColor(1, 2, 3, 4));
    const std::optional<QColor> opaqueVeil = GlassClarity::veiled(std::nullopt, 0.0, panel);
    ASSERT_TRUE(opaqueVeil);
    EXPECT_EQ(opaqueVeil->rgb(), panel.rgb());
    EXPECT_NEAR(opaqueVeil->alphaF(), 0.9, 0.01);
    // Half transparent: a white tint at alpha 0.5 over the panel tone at alpha 0.45.
    const std::optional<QColor> mixed = GlassClarity::veiled(QColor(255, 255, 255, 128), 0.5, panel);
    ASSERT_TRUE(mixed);
    EXPECT_NEAR(mixed->alphaF(), 0.502 + 0.45 * 0.498, 0.01);
    EXPECT_GT(mixed->red(), 180);
    EXPECT_LT(mixed->red(), 255);

    QWidget scope;
    QWidget inside(&scope);
    EXPECT_DOUBLE_EQ(GlassClarity::of(&inside), 1.0);
    GlassClarity::provide(&scope, 0.25);
    EXPECT_DOUBLE_EQ(GlassClarity::of(&inside), 0.25);
}

// A window with the wallpaper layer behind a frosted panel.
class FrostedGlassTest : public test::GlassWindowFixture {
protected:
    FrostedGlassTest()
    {
        paintWallpaper(test::paintDiagonalWallpaper);
        panel = new FrostedBackdrop(QImage(), test::roundedPanel, nullptr, &window);
        panel->setGeometry(60, 50, 200, 120);
        window.show();
        clock.advance(0); // the first capture
    }

    QImage painted() { return test::paintedGlass(*panel); }

    FrostedBackdrop *panel = nullptr;
};

TEST_F(FrostedGlassTest, theKeptPictureMatchesAFreshPaintAndFollowsEveryChange)
{
    ASSERT_FALSE(backdrop.published().isNull());
    const QImage first = painted();
    const int renders = panel->glass().renders();
    EXPECT_EQ(painted(), first);
    EXPECT_EQ(panel->glass().renders(), renders); // nothing changed: the kept picture
    EXPECT_EQ(first, panel->glass().paintFresh().convertToFormat(first.format()));
    // The panel shows the capture behind it: its middle is neither clear nor one flat tone.
    EXPECT_GT(qAlpha(first.pixel(100, 60)), 200);
    EXPECT_NE(first.pixel(30, 60), first.pixel(170, 60));

    const auto changesTheGlass = [&](const char *what, const std::function<void()> &change) {
        const int before = panel->glass().renders();
        change();
        const QImage now = painted();
        EXPECT_EQ(panel->glass().renders(), before + 1) << what;
        EXPECT_EQ(now, panel->glass().paintFresh().convertToFormat(now.format())) << what;
        return now;
    };
    changesTheGlass("resize", [&] { panel->resize(240, 120); });
    const QImage beforeMove = painted();
    const QImage moved = changesTheGlass("move", [&] { panel->move(180, 50); });
    EXPECT_NE(moved, beforeMove); // another part of the wallpaper lies behind it now
    const QImage navy = painted();
    const QImage white = changesTheGlass(
        "theme", [&] { setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::white)); });
    changesTheGlass("transparency", [&] { GlassClarity::provide(&window, 0.0); });
    changesTheGlass("new capture", [&] {
        backdrop.setSigma(2);
        clock.advance(0);
    });
    changesTheGlass("window resize", [&] {
        window.resize(520, 400);
        wallpaper.setGeometry(window.rect());
        clock.advance(0);
    });
    (void)navy;
    (void)white;
}

TEST_F(FrostedGlassTest, edgesMadeAheadInAWorkerShowWhatEdgesMadeAtThePaintShow)
{
    // Shown at one size, then laid out again at another: the edges made ahead for the size the
    // panel is painted at, as a freshly painted glass shows them.
    panel->resize(230, 150);
    const QImage resized = painted();
    EXPECT_EQ(resized, panel->glass().paintFresh().convertToFormat(resized.format()));

    // A host that prepares on show only, resized after: the paint makes its own edges.
    QWidget host(&window);
    host.setGeometry(20, 200, 180, 90);
    host.show();
    FrostedGlass glass(&host, test::roundedPanel);
    glass.attach();
    host.resize(260, 110);
    QImage own(host.size(), QImage::Format_ARGB32_Premultiplied);
    own.fill(Qt::transparent);
    {
        QPainter p(&own);
        glass.paint(p);
    }
    EXPECT_EQ(own, glass.paintFresh().convertToFormat(own.format()));
    EXPECT_GT(qAlpha(own.pixel(130, 55)), 200);

    // Panels that go before their edges are taken leave the workers nothing of theirs to touch.
    for (int i = 0; i < 8; ++i) {
        auto *gone = new FrostedBackdrop(QImage(), test::roundedPanel, nullptr, &window);
        gone->setGeometry(10 * i, 10, 300, 200);
        gone->show();
        delete gone;
    }
    workerPool().waitForDone();
}

TEST_F(FrostedGlassTest, aWindowThatGrewBeforeItsNextCaptureShowsThePictureInItsNewPart)
{
    ASSERT_FALSE(painted().isNull());
    const qint64 capture = backdrop.published().cacheKey();
    // The window grows; the capture of the smaller window stays published until the next one.
    window.resize(720, 520);
    panel->move(440, 320); // mostly beyond the old 480 × 360
    const QImage grown = painted();
    ASSERT_EQ(backdrop.published().cacheKey(), capture);
    EXPECT_EQ(grown, panel->glass().paintFresh().convertToFormat(grown.format()));
    EXPECT_GT(qAlpha(grown.pixel(100, 60)), 200); // beyond the old window the glass is not clear
}

TEST_F(FrostedGlassTest, theKeptPiecesShowWhatTheGlassDrawnDirectlyShows)
{
    // A second panel under a clearer veil shares the window but not its tint.
    QWidget scope(&window);
    scope.setGeometry(window.rect());
    GlassClarity::provide(&scope, 0.0);
    auto *veiled = new FrostedBackdrop(QImage(), test::rectPanel, nullptr, &scope);
    veiled->setGeometry(300, 200, 140, 90);
    scope.show();
    const std::vector<std::pair<const char *, FrostedGlass::Shape>> shapes{
        {"rounded", test::roundedPanel},
        {"ellipse",
         [](const QRectF &r) {
             QPainterPath path;
             path.addEllipse(r);
             return path;
         }},
    };
    for (const auto &[name, shape] : shapes) {
        auto *shaped = new FrostedBackdrop(QImage(), shape, nullptr, &window);
        shaped->setGeometry(30, 40, 190, 110);
        shaped->show();
        for (const AppTheme theme : {AppTheme::navy, AppTheme::white}) {
            setTirTheme(&window, tirThemeData(BrandTheme::tirven, theme));
            for (const QPoint place : {QPoint(30, 40), QPoint(250, 10), QPoint(5, 230)}) {
                shaped->move(place);
                const QImage kept = test::paintedGlass(*shaped);
                EXPECT_LE(test::largestDifference(kept, shaped->glass().paintDirect()), 2)
                    << name << " at " << place.x();
                EXPECT_GT(qAlpha(kept.pixel(95, 55)), 200) << name; // the middle is filled
                EXPECT_EQ(qAlpha(kept.pixel(0, 0)), 0) << name; // the corner is cut away
                const QImage other = test::paintedGlass(*veiled);
                EXPECT_LE(test::largestDifference(other, veiled->glass().paintDirect()), 2) << name;
            }
        }
        delete shaped;
    }
    // The panel of the window's own veil at the same place shows another tint.
    panel->setGeometry(veiled->geometry());
    EXPECT_NE(test::paintedGlass(*panel).pixel(70, 45), test::paintedGlass(*veiled).pixel(70, 45));
}

// The window's picture is made only where glass lies, and after a capture that changed a few
// patches it is made again only there: every panel still shows what a fresh paint shows, over
// the live capture and over a wallpaper's blurred copy scaled by an uneven factor.
TEST_F(FrostedGlassTest, theWindowPictureMadeInPartsShowsWhatAWholeOneShows)
{
    QWidget glows(&window);
    glows.setGeometry(window.rect());
    std::vector<QPointF> at{{100, 90}, {380, 280}};
    const auto area = [](QPointF p) { return QRectF(p - QPointF(20, 20), QSizeF(40, 40)); };
    backdrop.addSource(
        &glows,
        {.layer = 1,
         .paint = [&](QPainter &p,
                      const QSizeF &) { test::paintGlows(p, at, 18, QColor(255, 160, 40, 220)); },
         .animated = true});
    glows.show();
    auto *second = new FrostedBackdrop(QImage(), test::rectPanel, nullptr, &window);
    second->setGeometry(300, 220, 150, 110);
    second->show();
    clock.advance(0);
    backdrop.sourceStepped(&glows);
    for (FrostedBackdrop *glass : {panel, second})
        test::paintedGlass(*glass); // both hold the window's picture from here on

    const std::vector<std::pair<size_t, QPointF>> moves{
        {0, {110, 95}}, {1, {370, 270}}, {0, {250, 160}}, {1, {330, 250}}, {0, {70, 60}}};
    for (const auto &[i, to] : moves) {
        const int partial = backdrop.partialCaptureCount();
        backdrop.sourceChanged(&glows, std::vector<QRectF>{area(at[i]), area(to)});
        at[i] = to;
        clock.advance(0);
        backdrop.sourceStepped(&glows);
        ASSERT_EQ(backdrop.partialCaptureCount(), partial + 1) << to.x();
        for (FrostedBackdrop *glass : {panel, second}) {
            const QImage kept = test::paintedGlass(*glass);
            EXPECT_EQ(kept, glass->glass().paintFresh().convertToFormat(kept.format())) << to.x();
        }
    }

    // Without a backdrop the glass shows the wallpaper's blurred copy, scaled to cover the
    // window by an uneven factor.
    QWidget plain;
    plain.resize(480, 360);
    setTirTheme(&plain, tirThemeData(BrandTheme::tirven, AppTheme::navy));
    QImage blurred(97, 61, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&blurred);
        QLinearGradient g(0, 0, 97, 61);
        g.setColorAt(0, Qt::darkGreen);
        g.setColorAt(0.5, Qt::yellow);
        g.setColorAt(1, Qt::darkMagenta);
        p.fillRect(blurred.rect(), g);
    }
    std::vector<FrostedBackdrop *> panels;
    for (const QRect place : {QRect(300, 40, 150, 100), QRect(20, 200, 200, 120)}) {
        auto *glass = new FrostedBackdrop(blurred, test::rectPanel, nullptr, &plain);
        glass->setGeometry(place);
        panels.push_back(glass);
    }
    plain.show();
    for (FrostedBackdrop *glass : panels) {
        const QImage kept = test::paintedGlass(*glass);
        EXPECT_EQ(kept, glass->glass().paintFresh().convertToFormat(kept.format()));
    }
}

TEST_F(FrostedGlassTest, withoutAnyPictureThePanelIsAFaintWhiteFill)
{
    FrostedBackdrop bare(QImage(), test::rectPanel, nullptr);
    bare.resize(40, 30);
    const QImage image = bare.glass().paintFresh();
    const QColor middle = image.pixelColor(20, 15);
    EXPECT_NEAR(middle.alpha(), 15, 2);
    EXPECT_EQ(bare.glass().ledges(), std::vector<GlassLedge>{}); // 40 wide: too short to land on
}

TEST_F(FrostedGlassTest, onlyPanelsOverAPublishedChangeRepaint)
{
    auto *far = new FrostedBackdrop(QImage(), test::rectPanel, nullptr, &window);
    far->setGeometry(300, 220, 120, 100);
    far->show();
    // Both panels paint and join the backdrop; their shadows come after their first frame.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    const int nearRenders = panel->glass().renders();
    const int farRenders = far->glass().renders();
    ASSERT_GT(nearRenders, 0);
    ASSERT_GT(farRenders, 0);

    backdrop.sourceChanged(&wallpaper, std::vector<QRectF>{QRectF(70, 60, 10, 10)});
    clock.advance(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->glass().renders(), nearRenders + 1);
    EXPECT_EQ(far->glass().renders(), farRenders);

    // A hidden panel leaves the backdrop and sees nothing.
    panel->hide();
    backdrop.sourceChanged(&wallpaper, std::vector<QRectF>{QRectF(70, 60, 10, 10)});
    clock.advance(0);
    EXPECT_EQ(backdrop.captureCount(), 2);
}

TEST_F(FrostedGlassTest, scrollingRepaintsThePanelsInsideWithWhatIsBehindTheirNewPlace)
{
    panel->hide();
    QScrollArea scroll(&window);
    scroll.setGeometry(0, 0, 480, 360);
    scroll.setFrameShape(QFrame::NoFrame);
    scroll.viewport()->setAutoFillBackground(false);
    auto *holder = new QWidget;
    holder->setAutoFillBackground(false);
    holder->resize(460, 900);
    auto *inside = new FrostedBackdrop(QImage(), test::rectPanel, nullptr, holder);
    inside->setGeometry(40, 100, 300, 120);
    auto *plain = new PaintCounter(holder); // clear of the panel and of its shadows
    plain->setGeometry(420, 250, 36, 50);
    scroll.setWidget(holder);
    GlassScroll::follow(&scroll);
    scroll.show();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    const QImage before = inside->glass().paintFresh();
    const int renders = inside->glass().renders();
    ASSERT_GT(renders, 0);
    ASSERT_GT(plain->paints, 0);
    plain->paints = 0;

    scroll.verticalScrollBar()->setValue(60);
    QCoreApplication::processEvents();
    EXPECT_EQ(inside->glass().renders(), renders + 1);
    EXPECT_NE(inside->glass().paintFresh(), before);
    EXPECT_EQ(test::paintedGlass(*inside), inside->glass().paintFresh());
    // Only the glass repaints: the scrolled picture of the rest is still right.
    EXPECT_EQ(plain->paints, 0);
}

} // namespace
} // namespace tirven
