// The mage character's butterfly layer on the fake clock: it subscribes to the effect clock only
// while it is on, motion is not reduced and the window is shown; it steps the flock in its fixed
// scene fitted over the window (a step lasts between 1/60 and 1/15 s), feeds it the glass panels'
// ledges in scene units, lifts the resting butterflies when the page changes, and paints each
// butterfly in exactly one of its two layers.
#include "ui/effects/moon_butterflies.h"

#include "ui/effects/butterfly_brush.h"
#include "ui/kit/panel.h"

#include "ambient_layer_fixture.h"
#include "support/render.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

class MoonButterfliesTest : public test::AmbientLayerFixture {
protected:
    MoonButterflies &layer()
    {
        if (!_layer)
            _layer = std::make_unique<MoonButterflies>(
                MoonButterflies::Args{
                    .host = &window,
                    .pages = pages,
                    .beat = &beat,
                    .pointer = [this] { return pointer; },
                },
                [](bool moon) { return ButterflyFlock::alive(moon, EffectRandom(5)); });
        return *_layer;
    }
    void expectRunning(bool running, const char *when)
    {
        AmbientLayerFixture::expectRunning(layer(), running, when);
    }

private:
    std::unique_ptr<MoonButterflies> _layer;
};

TEST(MageRoomTest, theSceneCoversTheWindowCentred)
{
    struct Case {
        QSizeF size;
        double scale;
        QPointF offset;
    };
    for (const Case &c : {Case{{2000, 1125}, 1, {0, 0}}, Case{{1000, 1125}, 1, {-500, 0}},
                          Case{{800, 600}, 600.0 / 1125, {(800 - 2000 * 600.0 / 1125) / 2, 0}},
                          Case{{4000, 1125}, 2, {0, (1125 - 2250) / 2.0}}}) {
        const MageRoom room = MageRoom::fit(c.size);
        EXPECT_DOUBLE_EQ(room.scale, c.scale) << c.size.width() << "x" << c.size.height();
        EXPECT_NEAR(room.offset.x(), c.offset.x(), 1e-9) << c.size.width();
        EXPECT_NEAR(room.offset.y(), c.offset.y(), 1e-9) << c.size.width();
    }
}

TEST_F(MoonButterfliesTest, runsOnlyWhileOnWithMotionAndAShownWindow)
{
    expectRunning(false, "made off: nothing built, nothing ticks");
    EXPECT_EQ(layer().backLayer(), nullptr);
    EXPECT_EQ(layer().flock(), nullptr);

    layer().setEnabled(true, true);
    expectRunning(true, "on");
    ASSERT_NE(layer().backLayer(), nullptr);
    EXPECT_TRUE(layer().backLayer()->isVisible());
    EXPECT_TRUE(layer().frontLayer()->isVisible());
    EXPECT_EQ(layer().backLayer()->geometry(), window.rect());
    ASSERT_NE(layer().flock(), nullptr);
    EXPECT_EQ(layer().flock()->butterflies().size(), 6U);

    const double before = layer().flock()->time();
    window.hide();
    clock.advance(1'000);
    EXPECT_DOUBLE_EQ(layer().flock()->time(), before) << "nothing moves while hidden";
    window.show();
    expectPausesWithTheWindowAndTheApp(layer());

    setReducedMotion(true);
    expectRunning(false, "reduced motion");
    ASSERT_NE(layer().flock(), nullptr);
    EXPECT_EQ(layer().flock()->cap(), 0);
    EXPECT_TRUE(layer().flock()->butterflies().empty()) << "a still flock shows nothing";
    clock.advance(1'000);
    EXPECT_TRUE(layer().flock()->butterflies().empty());
    setReducedMotion(false);
    expectRunning(true, "motion back");
    EXPECT_EQ(layer().flock()->butterflies().size(), 6U) << "a live flock of six again";

    layer().setEnabled(false, true);
    expectRunning(false, "off");
    EXPECT_EQ(layer().flock(), nullptr) << "off drops the flock";
    EXPECT_FALSE(layer().backLayer()->isVisible());
    EXPECT_FALSE(layer().frontLayer()->isVisible());
}

TEST_F(MoonButterfliesTest, reducedMotionFromTheStartBuildsNoTimer)
{
    setReducedMotion(true);
    layer().setEnabled(true, true);
    expectRunning(false, "reduced motion");
    clock.advance(1'000);
    EXPECT_TRUE(layer().flock()->butterflies().empty());
}

TEST_F(MoonButterfliesTest, eachStepLastsBetweenASixtiethAndAFifteenthOfASecond)
{
    layer().setEnabled(true, true);
    clock.advance(33);
    EXPECT_NEAR(layer().flock()->time(), 1.0 / 60, 1e-9) << "the first step counts one frame";
    clock.advance(33);
    EXPECT_NEAR(layer().flock()->time(), 1.0 / 60 + 0.033, 1e-9);
    clock.stall(500);
    clock.advance(0);
    EXPECT_NEAR(layer().flock()->time(), 1.0 / 60 + 0.033 + 1.0 / 15, 1e-9) << "a long pause";

    // A pause of the app goes on where it was, with a first step of one frame.
    const double paused = layer().flock()->time();
    layer().setAppState(Qt::ApplicationSuspended);
    clock.advance(2'000);
    layer().setAppState(Qt::ApplicationActive);
    EXPECT_DOUBLE_EQ(layer().flock()->time(), paused);
    clock.advance(33);
    EXPECT_NEAR(layer().flock()->time(), paused + 1.0 / 60, 1e-9);
}

TEST_F(MoonButterfliesTest, theWallpaperChoosesTheFlockAndAnotherOneReplacesIt)
{
    layer().setEnabled(true, true);
    EXPECT_TRUE(layer().flock()->moon());
    clock.advance(33 * 5);
    layer().setEnabled(true, false);
    ASSERT_NE(layer().flock(), nullptr);
    EXPECT_FALSE(layer().flock()->moon());
    EXPECT_DOUBLE_EQ(layer().flock()->time(), 0) << "a new flock";
    expectRunning(true, "still on");
}

TEST_F(MoonButterfliesTest, ledgesAreTheShownGlassPanelsTopEdgesInSceneUnits)
{
    panel({100, 200, 300, 120});
    panel({500, 4, 200, 100}); // its top lies within 8 of the layer's edge: no ledge
    panel({450, 400, 40, 60}); // too narrow for a ledge
    panel({100, 450, 300, 100})->hide();
    auto *outer = panel({450, 480, 300, 100});
    panel({20, 30, 200, 40}, outer); // inside a panel: never a ledge
    // The shared panels' top edges are ledges too, 16 in from each side; a glass panel inside
    // one is not, nor is a shared panel too narrow for its markers.
    auto *plain = new Panel(nullptr, 16, PanelVariant::standard, pages);
    plain->setGeometry(60, 300, 400, 80);
    plain->show();
    panel({20, 30, 200, 40}, plain);
    auto *narrow = new Panel(nullptr, 16, PanelVariant::standard, pages);
    narrow->setGeometry(600, 300, 80, 80);
    narrow->show();

    const MageRoom room = MageRoom::fit(QSizeF(800, 600));
    const std::vector<Ledge> ledges = layer().ledges();
    ASSERT_EQ(ledges.size(), 3U);
    EXPECT_NEAR(ledges[0].left, (104 - room.offset.x()) / room.scale, 1e-9);
    EXPECT_NEAR(ledges[0].top, 200 / room.scale, 1e-9);
    EXPECT_NEAR(ledges[1].left, (454 - room.offset.x()) / room.scale, 1e-9);
    EXPECT_NEAR(ledges[1].top, 480 / room.scale, 1e-9);
    EXPECT_NEAR(ledges[2].left, (76 - room.offset.x()) / room.scale, 1e-9);
    EXPECT_NEAR(ledges[2].right, (444 - room.offset.x()) / room.scale, 1e-9);
    EXPECT_NEAR(ledges[2].top, 300 / room.scale, 1e-9);

    layer().setEnabled(true, true);
    clock.advance(33);
    EXPECT_EQ(layer().flock()->ledges().size(), 3U) << "the first step reads the ledges";
}

// A panel in a scroll area offers only the part of its top edge the scroll area shows: an edge
// scrolled out of view lies over whatever is drawn there, and no butterfly may rest on it in
// front of that.
TEST_F(MoonButterfliesTest, aPanelInAScrollAreaOffersOnlyThePartOfItsEdgeInView)
{
    auto *scroll = new QScrollArea(pages);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setGeometry(100, 200, 500, 300);
    auto *content = new QWidget;
    content->resize(900, 1000);
    scroll->setWidget(content);
    auto *hidden = new Panel(nullptr, 16, PanelVariant::standard, content);
    hidden->setGeometry(0, 100, 400, 80); // scrolled to 150: 50 above the scroll area's top
    auto *wide = new Panel(nullptr, 16, PanelVariant::standard, content);
    wide->setGeometry(200, 300, 700, 80); // reaches past the scroll area's right side
    scroll->show();
    scroll->verticalScrollBar()->setValue(150);
    ASSERT_EQ(hidden->mapTo(&window, QPoint(0, 0)), QPoint(100, 150));

    const MageRoom room = MageRoom::fit(QSizeF(800, 600));
    const std::vector<Ledge> ledges = layer().ledges();
    EXPECT_EQ(ledges.size(), 1U);
    ASSERT_FALSE(ledges.empty());
    EXPECT_NEAR(ledges[0].left, (316 - room.offset.x()) / room.scale, 1e-9);
    EXPECT_NEAR(ledges[0].right, (600 - room.offset.x()) / room.scale, 1e-9) << "cut at the view's side";
    EXPECT_NEAR(ledges[0].top, 350 / room.scale, 1e-9);

    // With only the hidden edge left, no butterfly ever rests in front where no edge shows.
    wide->hide();
    layer().setEnabled(true, true);
    const double hiddenTop = 150 / room.scale;
    int inFrontThere = 0;
    for (int i = 0; i < 60 * 30; ++i) {
        clock.advance(33);
        for (const Butterfly &b : layer().flock()->butterflies())
            inFrontThere += layer().flock()->inFront(b) && std::abs(b.position.y() - hiddenTop) < 3 ? 1 : 0;
    }
    EXPECT_EQ(inFrontThere, 0) << "steps with a butterfly in front on the hidden edge";
}

TEST_F(MoonButterfliesTest, anotherPageLiftsTheRestingButterfliesAndReadsTheLedgesAgain)
{
    panel({100, 200, 600, 200});
    layer().setPage(0);
    layer().setEnabled(true, true);
    clock.advance(33);
    ASSERT_EQ(layer().flock()->ledges().size(), 1U);
    // One butterfly rests on the ledge by hand.
    auto &b = const_cast<ButterflyFlock *>(layer().flock())->butterflies().front();
    b.goal = butterfly_goal::kLedge;
    b.mood = ButterflyMood::resting;
    b.target = b.position;
    ASSERT_TRUE(layer().flock()->inFront(b));

    layer().setPage(0);
    EXPECT_TRUE(layer().flock()->inFront(b)) << "the same page changes nothing";
    layer().setPage(2);
    EXPECT_FALSE(layer().flock()->inFront(b)) << "it takes off";
    EXPECT_EQ(b.mood, ButterflyMood::flying);
    EXPECT_TRUE(layer().flock()->ledges().empty());
    clock.advance(33);
    EXPECT_EQ(layer().flock()->ledges().size(), 1U) << "the next step reads the new page's ledges";
}

TEST_F(MoonButterfliesTest, thePointerReachesTheFlockInSceneUnits)
{
    layer().setEnabled(true, true);
    const MageRoom room = MageRoom::fit(QSizeF(800, 600));
    pointer = QPointF(400, 300);
    clock.advance(33);
    EXPECT_NEAR(layer().flock()->scareRadius(), 90 / room.scale, 1e-9);
    // Every butterfly near the pointer flies away from it.
    auto &b = const_cast<ButterflyFlock *>(layer().flock())->butterflies().front();
    const QPointF at = (QPointF(400, 300) - room.offset) / room.scale;
    b.position = at + QPointF(20, 0);
    b.velocity = {0, 0};
    b.mood = ButterflyMood::flying;
    clock.advance(33);
    EXPECT_GT(b.velocity.x(), 0) << "scared away from the pointer";
}

// A flock with one butterfly flying behind the pages and one resting on a ledge.
ButterflyFlock handMadeFlock()
{
    ButterflyFlock flock = ButterflyFlock::still(true);
    flock.setLedges({{400, 1400, 500}});
    Butterfly flying;
    flying.position = {500, 300};
    flying.size = 40;
    flying.seed = 3;
    flying.life = 10;
    Butterfly resting = flying;
    resting.position = {1000, 500};
    resting.target = resting.position;
    resting.goal = butterfly_goal::kLedge;
    resting.mood = ButterflyMood::resting;
    Butterfly away = flying;
    away.position = {-400, 300}; // far left of the window: never drawn
    flock.butterflies() = {flying, resting, away};
    return flock;
}

QImage moonLayerImage(const ButterflyFlock &flock, bool front, bool glass = false)
{
    QImage image(1000, 562, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    ButterflyBrush brush;
    if (glass)
        MoonButterflies::paintSeenByGlass(painter, flock, QSizeF(image.size()), brush);
    else
        MoonButterflies::paintFlock(painter, flock, QSizeF(image.size()), front, brush);
    return image;
}

TEST(MoonButterfliesPainting, eachButterflyIsPaintedInExactlyOneLayerInsideItsArea)
{
    const ButterflyFlock flock = handMadeFlock();
    const QImage back = moonLayerImage(flock, false);
    const QImage front = moonLayerImage(flock, true);
    test::saveImagePng(back, u"moon-butterflies-back"_s);
    // The scene is drawn at half size: (500, 300) lands at (250, 150), (1000, 500) at (500, 250).
    const auto litNear = [](const QImage &image, QPoint c) {
        int lit = 0;
        for (int y = c.y() - 8; y <= c.y() + 8; ++y)
            for (int x = c.x() - 8; x <= c.x() + 8; ++x)
                lit += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        return lit;
    };
    EXPECT_GT(litNear(back, {250, 150}), 20);
    EXPECT_EQ(litNear(front, {250, 150}), 0);
    EXPECT_GT(litNear(front, {500, 250}), 20);
    EXPECT_EQ(litNear(back, {500, 250}), 0);

    const QSizeF size(1000, 562);
    const std::vector<QRect> backAreas = MoonButterflies::paintedAreas(flock, size, false);
    const std::vector<QRect> frontAreas = MoonButterflies::paintedAreas(flock, size, true);
    EXPECT_EQ(backAreas.size(), 1U) << "the butterfly out of the window is not painted";
    EXPECT_EQ(frontAreas.size(), 1U);
    EXPECT_TRUE(test::paintsOnlyInside(back, test::regionOf(backAreas))) << "behind";
    EXPECT_TRUE(test::paintsOnlyInside(front, test::regionOf(frontAreas))) << "in front";
}

TEST(MoonButterfliesPainting, theGlassSeesAGlowOfTheButterfliesBehindOnly)
{
    const ButterflyFlock flock = handMadeFlock();
    const QImage seen = moonLayerImage(flock, false, true);
    const QImage back = moonLayerImage(flock, false);
    // 25 px from the flying butterfly's centre: its wings end before, the glow (radius 30) not.
    EXPECT_GT(qAlpha(seen.pixel(250, 175)), qAlpha(back.pixel(250, 175)));
    EXPECT_EQ(qAlpha(seen.pixel(500, 275)), 0) << "nothing of the resting one";
    const std::vector<QRectF> areas = MoonButterflies::glassAreas(flock, QSizeF(1000, 562));
    ASSERT_EQ(areas.size(), 2U) << "the two behind the pages";
    const MageRoom room = MageRoom::fit(QSizeF(1000, 562));
    const QPointF c = QPointF(500, 300) * room.scale + room.offset;
    const double half = 40 * room.scale / 2 * 3 + 62.4;
    EXPECT_EQ(areas[0], QRectF(c - QPointF(half, half), QSizeF(2 * half, 2 * half)));
    // What the glass sees lies inside the areas without their margin: the capture draws and
    // blurs again only from there.
    EXPECT_TRUE(test::paintsOnlyInside(seen, test::withoutMargin(areas, MoonButterflies::kGlassMargin)));
}

TEST_F(MoonButterfliesTest, theGlassCapturesTheButterfliesBehindThePagesUntilTheyAreOff)
{
    expectTheGlassCapturesTheLayerUntilItIsOff([this] { layer().setEnabled(true, true); },
                                               [this] { layer().setEnabled(false, true); });
}

} // namespace
} // namespace tirven
