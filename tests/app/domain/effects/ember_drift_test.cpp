// The drift's edge rows: no time no change, the first scatter, the 90-spark cap with
// splits, lift-off from a vanished or a stirred perch, the straight-up push, the bottom
// band that always rises, and a still drift.
#include "domain/effects/ember_drift.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tirven {
namespace {

constexpr double kDriftStep = 1.0 / 30;
// Round numbers keep the expected values readable: the top quarter ends at y 150 and the bottom
// edge is 600.
const QSizeF kDriftLayer(1000, 600);

// A live drift that has taken its first step with no size: seeded, but empty.
EmberDrift emptyDrift(quint64 seed = 1)
{
    auto drift = EmberDrift::alive(EffectRandom(seed));
    // The time must be positive, because a step of zero is ignored and would leave the first
    // scatter pending. Tests can then add their own embers and find them at index 0.
    drift.step({}, 1e-6);
    return drift;
}

Ember driftEmber(QPointF at, EmberMood mood)
{
    // The mood and spark timers are long enough that neither runs out within a single short step;
    // a test that needs one to expire overrides it.
    Ember e;
    e.position = at;
    e.mood = mood;
    e.size = 2;
    e.seed = 10.25;
    e.burnRate = 1.0 / 40;
    e.glow = 0.3; // below the spark threshold
    e.moodTimer = 5;
    e.sparkTimer = 50;
    return e;
}

TEST(EmberDrift, stepWithoutTimeChangesNothing)
{
    for (const double dt : {0.0, -1.0, double(NAN), double(INFINITY)}) {
        auto drift = EmberDrift::alive(EffectRandom(2));
        drift.step(kDriftLayer, dt);
        EXPECT_TRUE(drift.embers().empty()) << dt;
        EXPECT_EQ(drift.time(), 0);
        // A rejected step must not record the layer either: the size stays the default QSizeF,
        // which is invalid rather than 1000 by 600.
        EXPECT_EQ(drift.size(), QSizeF());
    }
}

TEST(EmberDrift, firstStepScattersFourteenOverTheLowerThreeQuarters)
{
    auto drift = EmberDrift::alive(EffectRandom(8));
    // The step is tiny so the embers are still practically where they were scattered; the small
    // tolerances below cover the little they move and burn.
    drift.step(kDriftLayer, 1e-4);
    ASSERT_EQ(drift.embers().size(), 14U);
    for (const Ember &e : drift.embers()) {
        EXPECT_GE(e.position.y(), 150 - 0.01);
        EXPECT_LE(e.position.y(), 600 + 0.01);
        EXPECT_GE(e.fuel, 0.35 - 1e-3);
        // Starting glow follows fuel up to half full and then levels off: fuel 0.35 gives 0.63,
        // and 0.5 or more gives 0.9.
        EXPECT_NEAR(e.glow, std::min(e.fuel / 0.5, 1.0) * 0.9, 0.01);
    }
}

TEST(EmberDrift, stillDriftNeverChanges)
{
    auto drift = EmberDrift::still();
    drift.setLedges({{100, 400, 300}});
    drift.setPointer(QPointF(200, 290));
    for (int i = 0; i < 300; ++i)
        drift.step(kDriftLayer, kDriftStep);
    // One very long step on top of the ten seconds of short ones, in case a timer responds only to
    // a large jump.
    drift.step(kDriftLayer, 50);
    EXPECT_TRUE(drift.embers().empty());
    EXPECT_TRUE(drift.sparks().empty());
}

TEST(EmberDrift, sparksNeverPassNinetyAndSplittingSparksStillEnd)
{
    auto drift = emptyDrift();
    drift.embers().push_back(driftEmber({500, 300}, EmberMood::rising));
    drift.embers().back().glow = 1;
    drift.embers().back().sparkTimer = 0; // wants to spark this very step
    Spark ripe;
    ripe.position = QPointF(200, 200);
    ripe.velocity = QPointF(0, -100);
    ripe.life = 1;
    ripe.splitAt = 0.5;
    // Half a step short of the split point, so this step carries the age to about 0.517 and every
    // spark splits at once.
    ripe.age = 0.5 - kDriftStep / 2;
    // The list starts at its cap, so the splits and the ember's own spark all compete for room
    // that only the ending parents free.
    drift.sparks().assign(EmberDrift::kMaxSparks, ripe);

    drift.step(kDriftLayer, kDriftStep);
    ASSERT_EQ(drift.sparks().size(), std::size_t(EmberDrift::kMaxSparks));
    EXPECT_TRUE(
        std::all_of(drift.sparks().begin(), drift.sparks().end(), [](const Spark &s) { return s.child; }));
    for (const Spark &s : drift.sparks()) {
        // A split point of 1 lies at the very end of a child's life, and that life is at most
        // about half the parent's. Chains of splits therefore die out instead of refilling the
        // list.
        EXPECT_EQ(s.splitAt, 1);
        EXPECT_EQ(s.age, 0);
        EXPECT_LE(s.life, 0.5 + kDriftStep);
    }
}

TEST(EmberDrift, vanishedPerchLiftsOffQuietlyAStirredOneWithThreeFrontSparks)
{
    for (const bool stirred : {false, true}) {
        auto drift = emptyDrift();
        drift.setLedges({{400, 700, 300}});
        Ember e = driftEmber({550, 300}, EmberMood::resting);
        e.perch = e.position;
        if (stirred) {
            // The stir is already high and the pointer sits 10 to the left, so even a tiny step is
            // enough to launch the ember.
            e.stir = 0.9;
            drift.setPointer(QPointF(540, 300));
        } else {
            drift.setLedges({});
        }
        drift.embers().push_back(e);
        // So short a step that drag and lift have no time to alter the launch velocity, which can
        // then be read almost exactly.
        drift.step(kDriftLayer, 1e-6);
        const Ember &after = drift.embers()[0];
        EXPECT_EQ(after.mood, EmberMood::rising);
        const auto front = std::count_if(drift.sparks().begin(), drift.sparks().end(),
                                         [](const Spark &s) { return s.front; });
        if (stirred) {
            EXPECT_EQ(front, 3);
            EXPECT_EQ(drift.sparks().size(), 3U);
            EXPECT_NEAR(after.velocity.x(), 50 * 1.0, 1e-3); // straight away from the pointer
            // Lift-off speed grows with the stir: -40 - 0.9 * 30 = -67, against a mere -10 when
            // the perch simply vanishes.
            EXPECT_NEAR(after.velocity.y(), -40 - 0.9 * 30, 1e-3);
        } else {
            EXPECT_TRUE(drift.sparks().empty());
            EXPECT_NEAR(after.velocity.x(), 0, 1e-3);
            EXPECT_NEAR(after.velocity.y(), -10, 1e-3);
        }
    }
}

TEST(EmberDrift, pointerOnTopOfAnEmberPushesItStraightUp)
{
    auto calm = emptyDrift();
    calm.embers().push_back(driftEmber({500, 300}, EmberMood::rising));
    auto pushed = calm;
    // About 0.22 away, too close for a dependable direction, so the push goes up instead of away.
    // Copying the calm drift after adding the ember keeps everything else equal.
    pushed.setPointer(QPointF(500.2, 300.1));
    calm.step(kDriftLayer, kDriftStep);
    pushed.step(kDriftLayer, kDriftStep);
    const QPointF extra = pushed.embers()[0].velocity - calm.embers()[0].velocity;
    EXPECT_EQ(extra.x(), 0);
    EXPECT_LT(extra.y(), -1);
}

TEST(EmberDrift, emberNearTheBottomAlwaysChoosesToRise)
{
    int elsewhere = 0;
    for (quint64 seed = 1; seed <= 40; ++seed) {
        // 561 is 39 above the bottom edge and inside the band; 300 is the control at mid-height.
        for (const double y : {600.0 - 39, 300.0}) {
            auto drift = emptyDrift(seed);
            drift.setLedges({{300, 700, 250}});
            Ember e = driftEmber({500, y}, EmberMood::hovering);
            // Half a step of mood time left forces a new choice during the single step that
            // follows.
            e.moodTimer = kDriftStep / 2;
            drift.embers().push_back(e);
            drift.step(kDriftLayer, kDriftStep);
            const EmberMood mood = drift.embers()[0].mood;
            if (y > 300) {
                EXPECT_EQ(mood, EmberMood::rising) << seed;
            } else {
                elsewhere += mood != EmberMood::rising;
            }
        }
    }
    // Without this the check near the bottom would also pass if every ember chose to rise
    // everywhere.
    EXPECT_GT(elsewhere, 3); // higher up the other moods do come
}

TEST(EmberDrift, burntOutEmberTurnsToAshThatStaysOnItsLedge)
{
    auto drift = emptyDrift();
    drift.setLedges({{400, 700, 300}});
    Ember e = driftEmber({550, 300}, EmberMood::resting);
    e.perch = e.position;
    // Both fuel and glow have to be nearly spent for the ember to turn to ash within one step.
    e.fuel = 0;
    e.glow = 0.01;
    drift.embers().push_back(e);
    drift.step(kDriftLayer, kDriftStep);
    ASSERT_EQ(drift.embers()[0].mood, EmberMood::ash);
    EXPECT_TRUE(drift.inFront(drift.embers()[0]));
    // Together with the step above this makes 31 steps, about 1.03 seconds, still inside the ash's
    // 1.2. The ten further steps reach about 1.37.
    for (int i = 0; i < 30; ++i)
        drift.step(kDriftLayer, kDriftStep);
    // New embers rise from the bottom meanwhile; the ash stays first in the list.
    ASSERT_EQ(drift.embers()[0].mood, EmberMood::ash);
    EXPECT_EQ(drift.embers()[0].position, QPointF(550, 300));
    for (int i = 0; i < 10; ++i)
        drift.step(kDriftLayer, kDriftStep);
    EXPECT_TRUE(std::none_of(drift.embers().begin(), drift.embers().end(),
                             [](const Ember &e) { return e.mood == EmberMood::ash; })); // gone after 1.2 s
}

TEST(Spark, heatAndEmberRadiusStayInRange)
{
    Spark s;
    s.life = 0.8;
    s.age = 0.2;
    // Heat is the share of life left, 1 - 0.2 / 0.8 = 0.75. It stops at 0 once age passes life,
    // and a life of 0 must give 0 rather than a division by zero.
    EXPECT_DOUBLE_EQ(s.heat(), 0.75);
    s.age = 2;
    EXPECT_EQ(s.heat(), 0);
    s.life = 0;
    EXPECT_EQ(s.heat(), 0);
    Ember e;
    e.size = 2;
    e.fuel = -3;
    // Fuel is clamped to 0..1 before it scales the radius: an empty ember keeps 55% of its size, 2
    // * 0.55 = 1.1, and an overfull one does not exceed its full size.
    EXPECT_DOUBLE_EQ(e.radius(), 1.1);
    e.fuel = 5;
    EXPECT_DOUBLE_EQ(e.radius(), 2);
}

} // namespace
} // namespace tirven
