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
#include <QRadialGradient>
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
    auto *inner = new FrostedBackdrop(QImage(), test::rectPanel, nullptr, outer);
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
    EXPECT_TRUE(test::paintsOnlyInside(back, test::regionOf(backAreas))) << "behind";
    EXPECT_TRUE(test::paintsOnlyInside(front, test::regionOf(frontAreas))) << "in front";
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
    EXPECT_TRUE(test::paintsOnlyInside(seen, test::withoutMargin(areas, TirEmbers::kGlassMargin)));
}

// The embers' halos, bodies and glass glows drawn as radial gradients for every ember, as the
// layer once painted them: the pictures it keeps must show the same within a small tolerance.
QColor gradientAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

void paintEmbersWithGradients(QPainter &painter, const EmberDrift &drift, bool glass)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const Ember &e : drift.embers()) {
        const double base = e.radius() * (e.stir * 0.4 + 1);
        const double g = e.glow;
        const double a = std::clamp(g, 0.0, 1.4);
        const QColor c = SparkBrush::colorOf(g);
        const double halo = TirEmbers::haloRadius(e);
        QRadialGradient glow(e.position, halo);
        glow.setColorAt(0, gradientAlpha(c, 0.42 * a));
        glow.setColorAt(0.3, gradientAlpha(c, 0.12 * a));
        glow.setColorAt(1, gradientAlpha(c, 0));
        painter.setCompositionMode(QPainter::CompositionMode_Plus);
        painter.setBrush(glow);
        painter.drawEllipse(e.position, halo, halo);
        QRadialGradient body(e.position, base);
        body.setColorAt(0, SparkBrush::colorOf(g + 0.25));
        body.setColorAt(0.55, c);
        const QColor grey(0x6B625C);
        const QColor warm = SparkBrush::colorOf(0.7 * g);
        const double t = std::min(1.6 * g, 1.0);
        const auto mix = [t](int from, int to) { return int(std::lround(from + (to - from) * t)); };
        body.setColorAt(1,
                        QColor(mix(grey.red(), warm.red()), mix(grey.green(), warm.green()),
                               mix(grey.blue(), warm.blue())));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setBrush(body);
        painter.drawEllipse(e.position, base, base);
    }
    if (glass) {
        painter.setCompositionMode(QPainter::CompositionMode_Plus);
        for (const Ember &e : drift.embers()) {
            const double halo = TirEmbers::haloRadius(e);
            const QColor c = SparkBrush::colorOf(e.glow);
            QRadialGradient glow(e.position, halo);
            glow.setColorAt(0, gradientAlpha(c, 0.3 * std::clamp(e.glow, 0.0, 1.0)));
            glow.setColorAt(1, gradientAlpha(c, 0));
            painter.setBrush(glow);
            painter.drawEllipse(e.position, halo, halo);
        }
    }
    painter.restore();
}

TEST(TirEmbersPainting, keptPicturesOfTheEmbersShowWhatTheirGradientsShow)
{
    // Embers from the coolest to the brightest glow, small to large (fuel and stir), at whole and
    // fractional places; drawn on the window (scale 1), in the glass's half-scale capture and at
    // a device ratio of 2.
    EmberDrift drift = EmberDrift::still();
    const struct {
        double x, y, size, fuel, stir, glow;
    } made[] = {{40, 40, 1.5, 0.2, 0, 0.08},        {120.5, 44.25, 3.4, 1, 0, 0.45},
                {210.3, 50.7, 2.2, 0.6, 0.9, 0.8},  {300, 60, 3.4, 1, 1, 1.45},
                {60.75, 150.5, 2.8, 0.9, 0.3, 1.1}, {170, 160, 1.9, 0.4, 0, 0.3},
                {260.2, 150.1, 3.1, 1, 0.5, 1.3}};
    for (const auto &m : made) {
        Ember e;
        e.position = {m.x, m.y};
        e.size = m.size;
        e.fuel = m.fuel;
        e.stir = m.stir;
        e.glow = m.glow;
        e.mood = EmberMood::rising;
        drift.embers().push_back(e);
    }
    const QSize layer(360, 220);
    for (const bool glass : {false, true}) {
        for (const double scale : {1.0, 0.5, 2.0}) {
            const auto paint = [&](bool kept) {
                QImage image((QSizeF(layer) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::black);
                QPainter painter(&image);
                painter.scale(scale, scale);
                const SparkBrush brush;
                if (!kept)
                    paintEmbersWithGradients(painter, drift, glass);
                else if (glass)
                    TirEmbers::paintSeenByGlass(painter, drift, QSizeF(layer), brush);
                else
                    TirEmbers::paintDrift(painter, drift, QSizeF(layer), false, brush);
                return image;
            };
            const QImage kept = paint(true);
            const QImage fresh = paint(false);
            ASSERT_EQ(kept, paint(true)) << "the kept pictures draw the same every time";
            // The glow is kept in steps of 1/64 (at most half a step off: under 2 levels of colour
            // or alpha), the pictures are 8-bit premultiplied and scaled onto the ember (the raster
            // engine's smooth scaling rounds down, about half a level per sample, which shows on
            // the faint outer halo), and a body's hard rim moves by a fraction of a pixel. So a
            // pixel may differ by a few levels, a rim pixel more, and the lit pixels are on average
            // at most a level or two apart for each picture stacked there.
            int worst = 0;
            int lit = 0;
            int far = 0;
            long long apart = 0;
            for (int y = 0; y < kept.height(); ++y) {
                for (int x = 0; x < kept.width(); ++x) {
                    const QRgb k = kept.pixel(x, y);
                    const QRgb f = fresh.pixel(x, y);
                    const int d = std::max({std::abs(qRed(k) - qRed(f)), std::abs(qGreen(k) - qGreen(f)),
                                            std::abs(qBlue(k) - qBlue(f))});
                    worst = std::max(worst, d);
                    far += d > 8 ? 1 : 0;
                    if ((k | f) & 0xFFFFFF) {
                        ++lit;
                        apart += d;
                    }
                }
            }
            SCOPED_TRACE(testing::Message()
                         << (glass ? "glass" : "layer") << " at scale " << scale << ": worst " << worst
                         << ", far " << far << " of " << lit << " lit");
            ASSERT_GT(lit, 100);
            // Measured: at most 31 levels, 2.6 % of the lit pixels more than 8 levels apart, and
            // 1.2-1.5 levels on average (2.2-2.5 for the glass, which stacks the halo and the glow).
            EXPECT_LE(worst, 40);
            EXPECT_LE(far, lit / 30) << "only rim pixels differ by more than a few levels";
            EXPECT_LE(double(apart) / lit, 3.0);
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
