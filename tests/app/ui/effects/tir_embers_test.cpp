// The tir character's ember layer on the fake clock: it subscribes to the effect clock only
// while it is on, motion is not reduced and the window is shown; it steps the drift with the
// clock's time (a long pause counts 0.1 s), feeds it the glass panels' ledges, paints each
// ember and spark in exactly one of its two layers, and tells the glass where it changed.
#include "ui/effects/tir_embers.h"

#include "ui/effects/spark_brush.h"
#include "ui/kit/panel.h"

#include "ambient_layer_fixture.h"
#include "support/render.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

class TirEmbersTest : public test::AmbientLayerFixture {
protected:
    TirEmbers &embers()
    {
        if (!_embers)
            _embers = std::make_unique<TirEmbers>(
                TirEmbers::Args{
                    .host = &window,
                    .pages = pages,
                    .beat = &beat,
                    .pointer = [this] { return pointer; },
                },
                [] { return EmberDrift::alive(EffectRandom(11)); });
        return *_embers;
    }
    void expectRunning(bool running, const char *when)
    {
        AmbientLayerFixture::expectRunning(embers(), running, when);
    }

private:
    std::unique_ptr<TirEmbers> _embers;
};

TEST_F(TirEmbersTest, runsOnlyWhileOnWithMotionAndAShownWindow)
{
    expectRunning(false, "made off: nothing built, nothing ticks");
    EXPECT_EQ(embers().backLayer(), nullptr);
    EXPECT_EQ(embers().drift(), nullptr);

    embers().setEnabled(true);
    expectRunning(true, "on");
    ASSERT_NE(embers().backLayer(), nullptr);
    EXPECT_TRUE(embers().backLayer()->isVisible());
    EXPECT_TRUE(embers().frontLayer()->isVisible());
    EXPECT_EQ(embers().backLayer()->geometry(), window.rect());
    clock.advance(33 * 4);
    ASSERT_NE(embers().drift(), nullptr);
    EXPECT_EQ(embers().drift()->embers().size(), 14U) << "the first step seeds half the cap";

    expectPausesWithTheWindowAndTheApp(embers());

    setReducedMotion(true);
    expectRunning(false, "reduced motion");
    ASSERT_NE(embers().drift(), nullptr);
    EXPECT_EQ(embers().drift()->cap(), 0);
    EXPECT_TRUE(embers().drift()->embers().empty()) << "a still drift shows nothing";
    clock.advance(1'000);
    EXPECT_TRUE(embers().drift()->embers().empty());
    setReducedMotion(false);
    expectRunning(true, "motion back");
    EXPECT_EQ(embers().drift()->cap(), EmberDrift::kAliveCap);

    embers().setEnabled(false);
    expectRunning(false, "off");
    EXPECT_EQ(embers().drift(), nullptr) << "off drops the drift";
    EXPECT_FALSE(embers().backLayer()->isVisible());
    EXPECT_FALSE(embers().frontLayer()->isVisible());
}

TEST_F(TirEmbersTest, stepsWithTheClocksTimeAndALongPauseCountsATenthOfASecond)
{
    embers().setEnabled(true);
    clock.advance(33); // the first beat only sets the reference
    ASSERT_NE(embers().drift(), nullptr);
    EXPECT_DOUBLE_EQ(embers().drift()->time(), 0);
    clock.advance(66);
    EXPECT_NEAR(embers().drift()->time(), 0.066, 1e-9);
    clock.stall(500);
    clock.advance(0);
    EXPECT_NEAR(embers().drift()->time(), 0.166, 1e-9);

    // A pause of the app forgets the reference: the first beat after it does not step.
    embers().setAppState(Qt::ApplicationSuspended);
    embers().setAppState(Qt::ApplicationActive);
    clock.advance(33);
    EXPECT_NEAR(embers().drift()->time(), 0.166, 1e-9);
    clock.advance(33);
    EXPECT_NEAR(embers().drift()->time(), 0.199, 1e-9);
}

TEST_F(TirEmbersTest, theDriftLandsOnTheTopEdgesOfShownGlassPanels)
{
    panel({100, 200, 300, 120});
    panel({500, 4, 200, 100}); // its top lies within 8 of the layer's edge: no ledge
    panel({450, 400, 40, 60}); // too narrow for a ledge
    QWidget *hidden = panel({100, 450, 300, 100});
    hidden->hide();
    // A panel inside a panel is not looked at: the outer one is the ledge.
    auto *outer = panel({450, 480, 300, 100});
    auto *inner = new FrostedBackdrop(QImage(), test::ambientRectPath, nullptr, outer);
    inner->setGeometry(20, 30, 200, 40);
    // The shared panels are no ledges for the embers, but a glass panel inside one is.
    auto *plain = new Panel(nullptr, 16, PanelVariant::standard, pages);
    plain->setGeometry(60, 300, 400, 80);
    plain->show();
    panel({20, 30, 200, 40}, plain);

    const std::vector<Ledge> ledges = embers().ledges();
    ASSERT_EQ(ledges.size(), 3U);
    EXPECT_DOUBLE_EQ(ledges[2].left, 84);
    EXPECT_DOUBLE_EQ(ledges[2].top, 330);
    EXPECT_DOUBLE_EQ(ledges[0].left, 104);
    EXPECT_DOUBLE_EQ(ledges[0].top, 200);
    EXPECT_GT(ledges[0].right, 380);
    EXPECT_DOUBLE_EQ(ledges[1].left, 454);
    EXPECT_DOUBLE_EQ(ledges[1].top, 480);

    embers().setEnabled(true);
    clock.advance(66);
    ASSERT_NE(embers().drift(), nullptr);
    EXPECT_EQ(embers().drift()->ledges().size(), 3U) << "the first step reads the ledges";
}

// A drift with one ember or spark of each kind, placed by hand.
EmberDrift handMadeDrift()
{
    EmberDrift drift = EmberDrift::still();
    drift.setLedges({{100, 300, 100}});
    Ember rising;
    rising.position = {60, 60};
    rising.size = 3;
    rising.glow = 0.9;
    rising.mood = EmberMood::rising;
    Ember resting = rising;
    resting.position = {200, 100};
    resting.perch = {200, 100};
    resting.mood = EmberMood::resting;
    Ember ash = rising;
    ash.position = {60, 160};
    ash.mood = EmberMood::ash;
    ash.glow = 0;
    ash.ashTimer = 1.2;
    drift.embers() = {rising, resting, ash};
    Spark behind;
    behind.position = {260, 40};
    behind.velocity = {0, -200};
    behind.life = 1;
    Spark inFront = behind;
    inFront.position = {260, 160};
    inFront.front = true;
    drift.sparks() = {behind, inFront};
    return drift;
}

QImage emberLayerImage(const EmberDrift &drift, bool front, bool glass = false)
{
    QImage image(320, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const SparkBrush brush;
    if (glass)
        TirEmbers::paintSeenByGlass(painter, drift, QSizeF(image.size()), brush);
    else
        TirEmbers::paintDrift(painter, drift, QSizeF(image.size()), front, brush);
    return image;
}

TEST(TirEmbersPainting, eachEmberAndSparkIsPaintedInExactlyOneLayer)
{
    const EmberDrift drift = handMadeDrift();
    const QImage back = emberLayerImage(drift, false);
    const QImage front = emberLayerImage(drift, true);
    test::saveImagePng(back, u"tir-embers-back"_s);
    struct Case {
        const char *what;
        QPoint at;
        bool inFront;
    };
    for (const Case &c : {Case{"rising ember", {60, 60}, false}, Case{"resting ember", {200, 100}, true},
                          Case{"ash", {60, 160}, false}, Case{"spark", {260, 42}, false},
                          Case{"front spark", {260, 162}, true}}) {
        EXPECT_GT(qAlpha((c.inFront ? front : back).pixel(c.at)), 40) << c.what;
        EXPECT_EQ(qAlpha((c.inFront ? back : front).pixel(c.at)), 0) << c.what;
    }
    // The ash is grey and has no halo; the live ember glows around its body.
    const QColor ash = QColor::fromRgba(back.pixel(60, 160));
    EXPECT_LT(std::abs(ash.red() - ash.blue()), 40);
    EXPECT_EQ(qAlpha(back.pixel(60, 168)), 0);
    EXPECT_GT(qAlpha(back.pixel(60, 68)), 0);

    const std::vector<QRect> backAreas = TirEmbers::paintedAreas(drift, QSizeF(320, 200), false);
    const std::vector<QRect> frontAreas = TirEmbers::paintedAreas(drift, QSizeF(320, 200), true);
    EXPECT_EQ(backAreas.size(), 3U);
    EXPECT_EQ(frontAreas.size(), 2U);
    // Whatever a layer paints lies inside the areas it repaints.
    for (const auto &[image, areas] : {std::pair{back, backAreas}, std::pair{front, frontAreas}}) {
        QRegion region;
        for (const QRect &r : areas)
            region += r;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) != 0) {
                    ASSERT_TRUE(region.contains(QPoint(x, y))) << x << "," << y;
                }
            }
        }
    }
}

TEST(TirEmbersPainting, theGlassSeesAGlowOfTheEmbersBehindButNotOfAshWhichStillReportsItsSquare)
{
    const EmberDrift drift = handMadeDrift();
    const QImage seen = emberLayerImage(drift, false, true);
    const QImage back = emberLayerImage(drift, false);
    EXPECT_GT(qAlpha(seen.pixel(60, 72)), qAlpha(back.pixel(60, 72))) << "the glow of the rising ember";
    EXPECT_EQ(qAlpha(seen.pixel(60, 168)), 0) << "no glow of the ash";
    EXPECT_EQ(qAlpha(seen.pixel(200, 110)), 0) << "nothing of the resting ember";

    const std::vector<QRectF> areas = TirEmbers::glassAreas(drift);
    ASSERT_EQ(areas.size(), 3U) << "two embers behind the pages and one spark";
    const double ashHalf = TirEmbers::haloRadius(drift.embers()[2]) + 62.4;
    EXPECT_EQ(areas[1], QRectF(60 - ashHalf, 160 - ashHalf, 2 * ashHalf, 2 * ashHalf));
    EXPECT_TRUE(areas[2].contains(QPointF(260, 40)));
    EXPECT_TRUE(areas[2].contains(SparkBrush::tailOf(drift.sparks()[0])));
    EXPECT_DOUBLE_EQ(areas[2].left(), 260 - 64.4);
    // What the glass sees lies inside the areas without their margin: the capture draws and
    // blurs again only from there.
    QRegion drawn;
    for (const QRectF &r : areas) {
        const double m = TirEmbers::kGlassMargin;
        drawn += r.adjusted(m, m, -m, -m).toAlignedRect();
    }
    for (int y = 0; y < seen.height(); ++y) {
        for (int x = 0; x < seen.width(); ++x) {
            if (qAlpha(seen.pixel(x, y)) != 0) {
                ASSERT_TRUE(drawn.contains(QPoint(x, y))) << x << "," << y;
            }
        }
    }
}

TEST_F(TirEmbersTest, theGlassCapturesTheEmbersBehindThePagesAsTheyStep)
{
    expectTheGlassCapturesTheLayerUntilItIsOff([this] { embers().setEnabled(true); },
                                               [this] { embers().setEnabled(false); });
}

// The glass shows the embers behind it blurred and dim: it takes their changes a few times a
// second, not on every step, so the backdrop is not captured again and every panel repainted at
// the full rate of the effect clock.
TEST_F(TirEmbersTest, theGlassTakesTheEmbersChangesAtALowerRateThanTheirSteps)
{
    LiveBackdrop backdrop(clock);
    LiveBackdrop::provide(&window, &backdrop);
    panel(window.rect());
    embers().setEnabled(true);
    clock.advance(33 * 4);
    ASSERT_FALSE(backdrop.published().isNull());
    const int before = backdrop.captureCount();
    clock.advance(33 * 30);
    const int captures = backdrop.captureCount() - before;
    EXPECT_GE(captures, 8) << "the glass still follows the embers";
    EXPECT_LE(captures, 11) << "30 steps, about one capture every third";
}

} // namespace
} // namespace tirven
