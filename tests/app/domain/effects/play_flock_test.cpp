// The butterflies of a running block card in the card's pixels: where they start, that they stay
// on the card, that a resting one takes off when the card changes height, and that they flee a
// pointer toward the far side.
#include "domain/effects/play_flock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tirven {
namespace {

TEST(PlayFlockTest, startsWithTwoFlyersAndOneRestingOnTheFloor)
{
    const PlayFlock flock(QSizeF(400, 120), EffectRandom(1));
    ASSERT_EQ(flock.butterflies().size(), 3U);
    // The bounds are insets of the card: the floor lies 5 above the bottom edge, low 10 above it,
    // and right 12 in from the side. Flyers keep between top and low, a little clear of the floor.
    EXPECT_DOUBLE_EQ(flock.top(), 10);
    EXPECT_DOUBLE_EQ(flock.floor(), 115);
    EXPECT_DOUBLE_EQ(flock.low(), 110);
    EXPECT_DOUBLE_EQ(flock.right(), 388);
    const Butterfly &resting = flock.butterflies()[1];
    EXPECT_EQ(resting.mood, ButterflyMood::resting);
    EXPECT_EQ(resting.goal, butterfly_goal::kFloor);
    EXPECT_DOUBLE_EQ(resting.position.y(), 115);
    for (int i : {0, 2}) {
        const Butterfly &b = flock.butterflies()[std::size_t(i)];
        EXPECT_EQ(b.style, FlightStyle::zigzag) << i;
        EXPECT_EQ(b.mood, ButterflyMood::flying) << i;
        // The starting speed is fixed but its direction is not, hence the absolute value.
        EXPECT_DOUBLE_EQ(std::abs(b.velocity.x()), 30) << i;
        EXPECT_GE(b.position.x(), 12) << i;
        EXPECT_LE(b.position.x(), 388) << i;
        EXPECT_GE(b.position.y(), 10) << i;
        EXPECT_LE(b.position.y(), 110) << i;
    }
    for (const Butterfly &b : flock.butterflies()) {
        EXPECT_GE(b.size, 12 * 0.85);
        // Size is a base of 12 to 16 scaled by 0.85 to 1.15, which allows 10.2 to 18.4.
        EXPECT_LE(b.size, 16 * 1.15);
        EXPECT_TRUE(std::isinf(b.life)) << "they never leave";
    }
}

TEST(PlayFlockTest, aNarrowOrFlatCardKeepsItsGeometrySound)
{
    // On small cards the insets would cross, so they are limited. Width 20 would put right at 8,
    // left of the left bound 12, and it becomes 13. Height 12 halves to a top of 6, and low, which
    // would be 2, is raised to 6. Height 4 brings top, low and floor together at 2.
    struct Case {
        QSizeF size;
        double top, floor, low, right;
    };
    for (const Case &c :
         {Case{{20, 120}, 10, 115, 110, 13}, Case{{400, 12}, 6, 7, 6, 388}, Case{{10, 4}, 2, 2, 2, 13}}) {
        PlayFlock flock(c.size, EffectRandom(2));
        EXPECT_DOUBLE_EQ(flock.top(), c.top) << c.size.width() << "x" << c.size.height();
        EXPECT_DOUBLE_EQ(flock.floor(), c.floor);
        EXPECT_DOUBLE_EQ(flock.low(), c.low);
        EXPECT_DOUBLE_EQ(flock.right(), c.right);
        // A minute on the card: every butterfly stays within the card's bounds.
        for (int i = 0; i < 1800; ++i) {
            flock.step(1.0 / 30);
            for (const Butterfly &b : flock.butterflies()) {
                // A few pixels of overshoot past the bounds are allowed, because steering turns a
                // butterfly round gradually.
                ASSERT_GE(b.position.x(), -4) << i;
                ASSERT_LE(b.position.x(), flock.right() + 16) << i;
                ASSERT_GE(b.position.y(), flock.top() - 4) << i;
                ASSERT_LE(b.position.y(), flock.floor() + 1) << i;
                // Position is bounded by the checks above, but velocity is not, so a division by a
                // collapsed range would show up here first.
                ASSERT_TRUE(std::isfinite(b.velocity.x()) && std::isfinite(b.velocity.y())) << i;
            }
        }
    }
}

TEST(PlayFlockTest, theyTakeTurnsLandingOnTheFloor)
{
    PlayFlock flock(QSizeF(600, 140), EffectRandom(4));
    int landings = 0;
    // Matches the starting layout, where index 1 already rests, so that first rest is not counted
    // as a landing.
    bool wasResting[3] = {false, true, false};
    for (int i = 0; i < 30 * 120; ++i) {
        flock.step(1.0 / 30);
        for (std::size_t k = 0; k < 3; ++k) {
            const Butterfly &b = flock.butterflies()[k];
            const bool resting = b.mood == ButterflyMood::resting;
            // Only the change from moving to resting counts, so a rest lasting many steps adds one
            // landing.
            if (resting && !wasResting[k]) {
                ++landings;
                EXPECT_DOUBLE_EQ(b.position.y(), flock.floor());
            }
            wasResting[k] = resting;
        }
    }
    EXPECT_GE(landings, 3) << "two minutes on a card";
}

TEST(PlayFlockTest, aCardThatChangesHeightLiftsTheRestingButterfly)
{
    PlayFlock flock(QSizeF(400, 120), EffectRandom(3));
    // The floor moves from 115 to 155 and leaves the butterfly at its old height. The lift-off
    // itself happens in the next step.
    flock.setSize(QSizeF(400, 160));
    flock.step(1.0 / 30);
    const Butterfly &b = flock.butterflies()[1];
    EXPECT_EQ(b.mood, ButterflyMood::flying);
    EXPECT_EQ(b.velocity, QPointF(0, -40));
}

TEST(PlayFlockTest, aPointerOverAFlyerSendsItToTheFarSide)
{
    PlayFlock flock(QSizeF(600, 120), EffectRandom(5));
    // The reference stays usable across the step because the three butterflies are kept in place
    // and none is added or removed.
    Butterfly &b = flock.butterflies()[0];
    b.position = {500, 60};
    b.velocity = {30, 0};
    b.target = {540, 60};
    // The pointer is 20 to the right and the old target lies beyond it, so the butterfly has to
    // turn round to flee.
    flock.setPointer(QPointF(520, 60));
    flock.step(1.0 / 30);
    // Pointer on its right: it runs left by min((588 - 12) × 0.4, 260) = 230.4.
    EXPECT_NEAR(b.target.x(), 500 - 230.4, 1e-9);
    // Fleeing also changes the flight style; this flyer began as a zigzag.
    EXPECT_EQ(b.style, FlightStyle::wander);

    // Near the left edge the far side is beyond it: it runs back inside instead.
    PlayFlock edge(QSizeF(600, 120), EffectRandom(5));
    Butterfly &e = edge.butterflies()[0];
    e.position = {40, 60};
    e.velocity = {-30, 0};
    e.target = {20, 60};
    // Fleeing left would aim at 40 - 230.4 = -190.4, outside the left bound of 12, so the same
    // distance is applied to the right and gives 270.4.
    edge.setPointer(QPointF(60, 60));
    edge.step(1.0 / 30);
    EXPECT_NEAR(e.target.x(), 40 + 230.4, 1e-9);
}

TEST(PlayFlockTest, noTimeMovesNothing)
{
    PlayFlock flock(QSizeF(400, 120), EffectRandom(6));
    // A copy, not a reference, so later steps cannot alter what the positions are compared with.
    const std::vector<Butterfly> before = flock.butterflies();
    flock.step(0);
    flock.step(-1);
    // An infinite step is ignored like zero and negative ones, and the clock stays at 0 as well.
    flock.step(std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ(flock.time(), 0);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(flock.butterflies()[k].position, before[k].position);
}

} // namespace
} // namespace tirven
