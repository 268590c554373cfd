// The flock's edge rows: no time no change, the still flock never spawns, a full flock
// keeps its spawn timer expired, the pointer's reach, ledges that vanish, leavers, take-off
// and the steering turn limit.
#include "domain/effects/butterfly_flock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tirven {
namespace {

// Loops below count steps as 30 times the seconds, so 30 * 6 is six seconds of flight.
constexpr double kFlockStep = 1.0 / 30;

// Compares with exact equality, which suits flocks that ran the same arithmetic from the same
// random state. Style, goal, size and timers are left out, so a test that cares about those must
// check them itself.
bool sameButterflies(const ButterflyFlock &a, const ButterflyFlock &b)
{
    if (a.butterflies().size() != b.butterflies().size() || a.time() != b.time())
        return false;
    for (std::size_t i = 0; i < a.butterflies().size(); ++i) {
        const Butterfly &x = a.butterflies()[i];
        const Butterfly &y = b.butterflies()[i];
        if (x.position != y.position || x.velocity != y.velocity || x.target != y.target || x.mood != y.mood
            || x.phase != y.phase || x.life != y.life)
            return false;
    }
    return true;
}

// A butterfly resting on the ledge {400, 700, 500}, its rest far from over.
Butterfly flockResting()
{
    Butterfly b;
    b.mood = ButterflyMood::resting;
    b.goal = butterfly_goal::kLedge;
    // Position and target coincide on the ledge line, 150 from its left end and 150 from its
    // right, so a step has no remaining distance to fly.
    b.position = b.target = QPointF(550, 500);
    b.restTimer = 8;
    b.life = 30;
    return b;
}

TEST(ButterflyFlock, aliveStartsWithSixInTheThreeStyles)
{
    const auto flock = ButterflyFlock::alive(true, EffectRandom(3));
    ASSERT_EQ(flock.butterflies().size(), 6U);
    EXPECT_EQ(flock.cap(), 9);
    for (std::size_t i = 0; i < 6; ++i) {
        const Butterfly &b = flock.butterflies()[i];
        // Styles are dealt in turn, 0 1 2 0 1 2, so six starters give two of each.
        EXPECT_EQ(int(b.style), int(i % 3));
        EXPECT_EQ(b.mood, ButterflyMood::flying);
        EXPECT_GE(b.life, 35);
        EXPECT_LT(b.life, 75);
    }
}

TEST(ButterflyFlock, stepWithoutTimeChangesNothing)
{
    // NaN needs its own row because it compares false with everything: a guard written only as dt
    // <= 0 would let it through and spoil every position.
    for (const double dt : {0.0, -0.5, double(NAN), double(INFINITY)}) {
        auto flock = ButterflyFlock::alive(false, EffectRandom(5));
        const auto before = flock;
        flock.step(dt);
        EXPECT_TRUE(sameButterflies(flock, before)) << dt;
        EXPECT_EQ(flock.spawnTimer(), before.spawnTimer());
    }
}

TEST(ButterflyFlock, stillFlockNeverGainsButterflies)
{
    auto flock = ButterflyFlock::still(true);
    // Steps range from one frame to 1e6 seconds, so any spawn timer that still ran would have
    // expired many times over.
    for (const double dt : {kFlockStep, 1.0, 100.0, 1e6}) {
        for (int i = 0; i < 50; ++i)
            flock.step(dt);
    }
    EXPECT_TRUE(flock.butterflies().empty());
    EXPECT_EQ(flock.cap(), 0);
}

TEST(ButterflyFlock, runsDeterministicallyFromItsSeed)
{
    auto a = ButterflyFlock::alive(true, EffectRandom(42));
    auto b = ButterflyFlock::alive(true, EffectRandom(42));
    a.setLedges({{300, 900, 600}});
    b.setLedges({{300, 900, 600}});
    // Twenty seconds, long enough for random choices made along the way to separate the two flocks
    // if anything but the seed fed them.
    for (int i = 0; i < 600; ++i) {
        a.step(kFlockStep);
        b.step(kFlockStep);
    }
    EXPECT_TRUE(sameButterflies(a, b));
}

TEST(ButterflyFlock, fullFlockSpawnsAtOnceWhenOneLeaves)
{
    auto flock = ButterflyFlock::alive(true, EffectRandom(9));
    int steps = 0;
    // The flock starts with six and needs three arrivals to reach its cap of nine; the step count
    // bounds the wait to 30 seconds so a flock that stops spawning fails instead of hanging.
    while (flock.butterflies().size() < 9 && steps++ < 30 * 30)
        flock.step(kFlockStep);
    ASSERT_EQ(flock.butterflies().size(), 9U);
    for (int i = 0; i < 30 * 6; ++i) // longer than the longest wait between arrivals
        flock.step(kFlockStep);
    ASSERT_EQ(flock.butterflies().size(), 9U);
    // While the flock is full the expired timer is kept rather than redrawn. That is what lets the
    // very next step after a departure fill the gap.
    EXPECT_LE(flock.spawnTimer(), 0);

    // Removing one through the mutable list stands for a leaver without waiting for a life to run
    // out.
    flock.butterflies().erase(flock.butterflies().begin());
    flock.step(kFlockStep);
    ASSERT_EQ(flock.butterflies().size(), 9U);
    EXPECT_LT(flock.butterflies().back().position.y(), -40); // it arrives from the sky
    // The spawn starts a fresh wait of at least 2 seconds; one step of slack allows for time
    // already counted off it.
    EXPECT_GE(flock.spawnTimer(), 2 - kFlockStep);
}

TEST(ButterflyFlock, pointerScaresOnlyStrictlyInsideTheRadiusAndNotOnTheCentre)
{
    // Both runs are copied from this flock and so share its random state, which leaves the pointer
    // as the only possible cause of a difference in velocity.
    auto base = ButterflyFlock::alive(false, EffectRandom(21));
    base.setScareRadius(100);
    const QPointF at = base.butterflies()[0].position;
    // The offset (30, 40) is 50 away, inside the radius of 100. An offset of exactly 100 is
    // already outside, and a pointer on the centre gives no direction to flee in.
    struct Row {
        const char *name;
        QPointF pointer;
        bool scared;
    } const rows[] = {
        {"on the centre", at, false},
        {"at the radius", at + QPointF(100, 0), false},
        {"beyond", at + QPointF(0, 160), false},
        {"inside", at + QPointF(30, 40), true},
    };
    for (const Row &row : rows) {
        auto calm = base;
        auto pointed = base;
        pointed.setPointer(row.pointer);
        calm.step(kFlockStep);
        pointed.step(kFlockStep);
        EXPECT_EQ(calm.butterflies()[0].velocity != pointed.butterflies()[0].velocity, row.scared)
            << row.name;
    }
}

TEST(ButterflyFlock, ledgeVanishingUnderARestingButterflyLiftsItOff)
{
    // A still flock adds no butterflies of its own, so index 0 stays the one placed here.
    auto flock = ButterflyFlock::still(false);
    flock.butterflies().push_back(flockResting());
    flock.setLedges({{400, 700, 500}});
    flock.step(kFlockStep);
    EXPECT_EQ(flock.butterflies()[0].mood, ButterflyMood::resting);
    EXPECT_EQ(flock.butterflies()[0].position, QPointF(550, 500));

    // The replacement ledge misses the butterfly on both axes: x 550 is beyond 200 and y 500 is
    // not 100. Ledges are compared again on each step, not only at landing.
    flock.setLedges({{0, 200, 100}});
    flock.step(kFlockStep);
    const Butterfly &b = flock.butterflies()[0];
    // Exact equality holds because take-off sets the velocity outright; no steering is blended in
    // during that step.
    EXPECT_EQ(b.velocity, QPointF(0, -50));
    EXPECT_NE(b.mood, ButterflyMood::resting);
    EXPECT_EQ(b.position, QPointF(550, 500)); // take-off steps do not move
}

TEST(ButterflyFlock, narrowLedgesAreNeverChosenWideOnesAre)
{
    for (const bool wide : {false, true}) {
        auto flock = ButterflyFlock::alive(true, EffectRandom(77));
        // The narrow pair is 60 and 50 wide, the wide pair 400 and 300. Both cases use the same
        // seed, so width decides the outcome.
        flock.setLedges({{500, wide ? 900.0 : 560.0, 700}, {1200, wide ? 1500.0 : 1250.0, 400}});
        bool chosen = false;
        // Up to 90 seconds, ending early once a ledge is chosen; the narrow case has to run the
        // whole time to show that none is.
        for (int i = 0; i < 30 * 90 && !chosen; ++i) {
            flock.step(kFlockStep);
            for (const Butterfly &b : flock.butterflies())
                chosen = chosen || b.goal == butterfly_goal::kLedge;
        }
        EXPECT_EQ(chosen, wide);
    }
}

TEST(ButterflyFlock, leaversAreNotClampedAndGoOnlyAboveTheTop)
{
    auto flock = ButterflyFlock::still(false);
    Butterfly high;
    high.mood = ButterflyMood::leaving;
    // At 60 a second one step rises about 2, taking this one from -14.9 to about -16.9, just past
    // the height where leavers are removed.
    high.position = QPointF(500, -14.9);
    high.target = QPointF(500, -50);
    high.velocity = QPointF(0, -60);
    Butterfly aside = high;
    // Far outside on the left but still at height 300. It must survive the step, since leaving is
    // judged by height, and must keep its x, since leavers are not pulled back inside.
    aside.position = QPointF(-400, 300);
    aside.target = QPointF(-400, -50);
    flock.butterflies() = {high, aside};
    flock.step(kFlockStep);
    ASSERT_EQ(flock.butterflies().size(), 1U);
    EXPECT_LT(flock.butterflies()[0].position.x(), -300);
}

TEST(ButterflyFlock, takeOffWithNobodyOnALedgeOnlyClearsTheLedges)
{
    auto flock = ButterflyFlock::alive(true, EffectRandom(4));
    flock.setLedges({{100, 900, 500}});
    // The copy carries the random state too, so a stray random draw inside takeOff could show up
    // as a difference during the following second.
    auto reference = flock;
    reference.setLedges({});
    flock.takeOff();
    EXPECT_TRUE(flock.ledges().empty());
    for (int i = 0; i < 30; ++i) {
        flock.step(kFlockStep);
        reference.step(kFlockStep);
    }
    EXPECT_TRUE(sameButterflies(flock, reference));

    auto grounded = ButterflyFlock::still(false);
    grounded.butterflies().push_back(flockResting());
    grounded.setLedges({{400, 700, 500}});
    // The change shows at once, without a step: mood, goal and velocity are all set by the call
    // itself.
    grounded.takeOff();
    const Butterfly &b = grounded.butterflies()[0];
    EXPECT_EQ(b.mood, ButterflyMood::flying);
    EXPECT_EQ(b.goal, butterfly_goal::kAir);
    EXPECT_EQ(b.velocity.y(), -60);
    // The sideways part is a random kick of up to 30 either way, so only its bound can be checked.
    EXPECT_LE(std::abs(b.velocity.x()), 30);
}

TEST(ButterflyFlock, steerLimitsTheTurnAndBlendsSlowVelocities)
{
    // With dt 0.1 the heading may turn 0.3 rad, or 0.6 when fast, while speed closes 26% of its
    // gap: from 100 towards 200 gives 100 + 100 * 0.26 = 126. In the last row the wanted turn is
    // about 0.05 rad, under the limit, so the heading is reached exactly.
    struct Row {
        QPointF velocity, desired;
        bool fast;
        double angle, speed;
    } const rows[] = {
        {{100, 0}, {0, 100}, false, 0.3, 100},
        {{100, 0}, {0, 100}, true, 0.6, 100},
        {{100, 0}, {0, -200}, false, -0.3, 126},
        {{100, 0}, {100, 5}, false, std::atan2(5.0, 100.0), 100 + (std::hypot(100, 5) - 100) * 0.26},
    };
    for (const Row &row : rows) {
        const QPointF out = ButterflyFlock::steer(row.velocity, row.desired, row.fast, 0.1);
        EXPECT_NEAR(std::atan2(out.y(), out.x()), row.angle, 1e-9);
        EXPECT_NEAR(std::hypot(out.x(), out.y()), row.speed, 1e-9);
    }
    // At speed 0.5 the heading means little, so the vector itself is blended: 0.5 + 9.5 * 0.26 =
    // 2.97.
    EXPECT_EQ(ButterflyFlock::steer({0.5, 0}, {10, 0}, false, 0.1), QPointF(0.5 + 9.5 * 0.26, 0));
}

TEST(Butterfly, flapAndBeatRateFollowMoodStyleAndSeed)
{
    Butterfly b;
    b.seed = 0.5;
    EXPECT_DOUBLE_EQ(b.flap(), 0.3); // phase 0: wings at 0.3
    b.phase = 3 * std::numbers::pi / 2; // the downstroke is squashed: -1 stays -1
    EXPECT_DOUBLE_EQ(b.flap(), -0.8075 + 0.3);
    b.glide = 1;
    // The phase is still at the bottom of the downstroke, yet a full glide holds the wings at 0.18
    // whatever the beat.
    EXPECT_DOUBLE_EQ(b.flap(), 0.18);
    b.mood = ButterflyMood::resting;
    b.phase = std::numbers::pi / 2;
    // Glide is still 1 here, so this also shows that resting takes precedence over gliding.
    EXPECT_DOUBLE_EQ(b.flap(), 1.45);
    b.style = FlightStyle::zigzag;
    // Seed 0.5 makes the bracket 0.12 + 0.88 = 1, leaving the bare rate of 2.3.
    EXPECT_DOUBLE_EQ(b.beatRate(), 2.3 * (0.5 * 0.24 + 0.88));
}

} // namespace
} // namespace tirven
