// The session smoke's simulation: grid sizes, the mist band, the fade in and out, the
// pointer's stirring and what a published pixel holds.
#include "domain/effects/smoke_mist.h"

#include "domain/effects/smoke_noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tirven {
namespace {

// One simulated step, in seconds. The fade takes 0.45 s, which is 13.5 such steps, so the tests
// that need a full fade run 20 of them.
constexpr double kMistStep = 1.0 / 30;

// The texture is costly in a debug build: made once for every test here.
const QByteArray &mistNoise()
{
    static const QByteArray noise = SmokeNoise::pixels();
    return noise;
}

TEST(SmokeMist, gridSizesClampToTheSolverBounds)
{
    // One cell covers 8 by 8 card units: 1000 x 120 gives 125 x 15. The grid is held to at most
    // 160 x 24, where 2000 x 400 would give 250 x 50, and at least 8 x 4, where 40 x 20 would give
    // 5 x 2.5. A side that is zero, negative, NaN or infinite yields an empty size instead of a
    // clamped one.
    struct Row {
        QSizeF card;
        QSize grid;
    } const rows[] = {
        {{1000, 120}, {125, 15}}, {{2000, 400}, {160, 24}}, {{40, 20}, {8, 4}}, {{0, 100}, {}},
        {{100, -1}, {}},          {{qQNaN(), 50}, {}},      {{qInf(), 50}, {}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(SmokeMist::gridFor(row.card), row.grid) << row.card.width() << "x" << row.card.height();
}

TEST(SmokeNoise, isTheSameTileableTextureEveryTime)
{
    const QByteArray &noise = mistNoise();
    ASSERT_EQ(noise.size(), 384 * 128);
    EXPECT_EQ(SmokeNoise::pixels(), noise);
    // Not flat: it spans most of the byte range.
    const auto [lo, hi] =
        std::minmax_element(noise.begin(), noise.end(), [](char a, char b) { return uchar(a) < uchar(b); });
    // char may be signed, in which case a byte of 215 reads as -41; the comparison above and both
    // checks convert to uchar so that high bytes rank above low ones.
    EXPECT_LT(uchar(*lo), 40);
    EXPECT_GT(uchar(*hi), 215);
}

TEST(SmokeMist, staysIdleUntilTheNoiseExistsThenFadesInFromZero)
{
    SmokeMist mist;
    EXPECT_EQ(mist.step(kMistStep, {400, 100}, std::nullopt, false), SmokeMist::Step::idle);
    EXPECT_EQ(mist.fluid(), nullptr);
    EXPECT_EQ(mist.fade(), 0);

    mist.setNoise(mistNoise());
    EXPECT_EQ(mist.step(kMistStep, {400, 100}, std::nullopt, false), SmokeMist::Step::ran);
    ASSERT_NE(mist.fluid(), nullptr);
    EXPECT_EQ(mist.fluid()->columns(), 50);
    EXPECT_EQ(mist.fluid()->rows(), 13);
    EXPECT_DOUBLE_EQ(mist.fade(), kMistStep / 0.45);
    // A step with no time, with negative time or with an empty card is idle even though the noise
    // and the fluid now exist.
    EXPECT_EQ(mist.step(0, {400, 100}, std::nullopt, false), SmokeMist::Step::idle);
    EXPECT_EQ(mist.step(-1, {400, 100}, std::nullopt, false), SmokeMist::Step::idle);
    EXPECT_EQ(mist.step(kMistStep, {}, std::nullopt, false), SmokeMist::Step::idle);
}

TEST(SmokeMist, dyeStaysWithinTheMistBand)
{
    SmokeMist mist(mistNoise());
    for (int i = 0; i < 20; ++i)
        mist.step(kMistStep, {300, 90}, std::nullopt, false);
    const auto dye = mist.fluid()->dye();
    const auto [lo, hi] = std::minmax_element(dye.begin(), dye.end());
    EXPECT_GE(*lo, 0.16F - 1e-5F);
    EXPECT_LE(*hi, 0.80F + 1e-5F);
    EXPECT_GT(*hi - *lo, 0.3F);
}

TEST(SmokeMist, settleMovesEveryDyeCellToItsMist)
{
    SmokeMist mist(mistNoise());
    mist.step(kMistStep, {1000, 120}, std::nullopt, false);
    mist.step(kMistStep, {1000, 120}, QPointF(10, 10), false);
    mist.step(kMistStep, {1000, 120}, QPointF(500, 60), false);
    auto dye = mist.fluid()->dye();
    // dye is a view of the fluid's own cells, so this overwrites them; 2.0 lies far outside the
    // 0.16 to 0.80 band, so a cell that settle skipped could not match its mist by chance.
    std::fill(dye.begin(), dye.end(), 2.0F);
    mist.settle(1000); // long enough to arrive
    const int w = mist.fluid()->dyeColumns();
    for (int y = 0; y < mist.fluid()->dyeRows(); ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_NEAR(dye[std::size_t(y) * w + x], mist.mist(x, y), 1e-6) << x << "," << y;
}

TEST(SmokeMist, settlingFadesOutDropsTheFluidAndResumesFromItsFade)
{
    SmokeMist mist(mistNoise());
    for (int i = 0; i < 20; ++i)
        mist.step(kMistStep, {300, 90}, std::nullopt, false);
    ASSERT_EQ(mist.fade(), 1);

    for (int i = 0; i < 5; ++i)
        mist.step(kMistStep, {300, 90}, std::nullopt, true);
    // Five steps take off 5 / 13.5, leaving about 0.630; the step back on adds 1 / 13.5 and gives
    // 0.704, rather than restarting from 0 or jumping to 1.
    const double partway = mist.fade();
    EXPECT_NEAR(partway, 1 - 5 * kMistStep / 0.45, 1e-9);
    mist.step(kMistStep, {300, 90}, std::nullopt, false); // on again: the fade climbs from there
    EXPECT_NEAR(mist.fade(), partway + kMistStep / 0.45, 1e-9);

    int steps = 0;
    SmokeMist::Step result = SmokeMist::Step::ran;
    // At 1 / 13.5 per step, 0.704 of fade lasts 9.5 steps, so the tenth reaches zero and returns
    // fadedOut. That step is counted too, and the limit of 100 ends the loop if the fade never
    // gets there.
    while (result == SmokeMist::Step::ran && steps < 100) {
        result = mist.step(kMistStep, {300, 90}, std::nullopt, true);
        ++steps;
    }
    EXPECT_EQ(result, SmokeMist::Step::fadedOut);
    EXPECT_EQ(steps, 10); // 0.70 of fade left, 1/13.5 of it per step
    EXPECT_EQ(mist.fluid(), nullptr);
}

TEST(SmokeMist, restingPointerStirsNothingAndLeavingForgetsIt)
{
    SmokeMist mist(mistNoise());
    const QPointF resting(150, 45);
    // The first step puts the smoothed pointer right on the target, so the gap is zero from then
    // on; this is why the velocities can be compared with exactly 0.
    for (int i = 0; i < 10; ++i)
        mist.step(kMistStep, {300, 90}, resting, false);
    const auto u = mist.fluid()->u();
    const auto v = mist.fluid()->v();
    EXPECT_TRUE(std::all_of(u.begin(), u.end(), [](float x) { return x == 0; }));
    EXPECT_TRUE(std::all_of(v.begin(), v.end(), [](float x) { return x == 0; }));

    mist.step(kMistStep, {300, 90}, std::nullopt, false);
    EXPECT_FALSE(mist.smoothedPointer());
    // Re-entering far away starts there: no stirring on that step.
    mist.step(kMistStep, {300, 90}, QPointF(20, 20), false);
    EXPECT_EQ(mist.smoothedPointer(), QPointF(20, 20));
    EXPECT_TRUE(std::all_of(u.begin(), u.end(), [](float x) { return x == 0; }));
}

TEST(SmokeMist, stirHalvesThePointerSpeedAndLimitsFlicksToForty)
{
    // After a whole second 0.0005 of the gap is left; for a thirtieth of a second k comes to about
    // 0.224, whatever the size of the gap.
    const double k = 1 - std::pow(0.0005, kMistStep); // share of the gap closed in one step
    struct Row {
        const char *name;
        QPointF target;
        bool splat;
        // The slow row moves 0.5 * 0.224 = 0.112 units, or 0.42 cells per second at 8 units a
        // cell, and halving gives 0.21. The flick closes 134 of its 600 units, about 504 cells per
        // second, so it is held to 40 and halved to 20.
        double speed; // of the splat, in cells per second
    } const rows[] = {
        {"resting", {100, 45}, false, 0},
        {"slow", {100.5, 45}, true, 0.5 * 0.5 * k / 8 / kMistStep},
        {"flick", {700, 45}, true, 20},
        {"far flick", {100, 45 + 6000}, true, 20},
    };
    for (const Row &row : rows) {
        const auto stir = SmokeMist::stirFrom({100, 45}, row.target, 8, kMistStep);
        EXPECT_EQ(stir.splat, row.splat) << row.name;
        EXPECT_NEAR(std::hypot(stir.velocity.x(), stir.velocity.y()), row.speed, 1e-9) << row.name;
        EXPECT_EQ(stir.smoothed, QPointF(100, 45) + (row.target - QPointF(100, 45)) * k) << row.name;
        if (row.splat) {
            EXPECT_EQ(stir.at, stir.smoothed / 8) << row.name;
        }
    }
    const auto down = SmokeMist::stirFrom({100, 45}, {100, 45 + 6000}, 8, kMistStep);
    EXPECT_EQ(down.velocity.x(), 0);
    EXPECT_GT(down.velocity.y(), 0);
}

TEST(SmokeMist, movingPointerStirsTheFluid)
{
    SmokeMist mist(mistNoise());
    mist.step(kMistStep, {300, 90}, QPointF(100, 45), false);
    // The first position has nothing to be compared with, so only this step stirs: 60 units of gap
    // give about 50 cells per second, limited and halved to 20.
    mist.step(kMistStep, {300, 90}, QPointF(160, 45), false);
    const auto u = mist.fluid()->u();
    EXPECT_GT(*std::max_element(u.begin(), u.end()), 1);
}

TEST(SmokeMist, publishedPixelsArePremultipliedAndTransparentBelowTheThreshold)
{
    SmokeMist mist(mistNoise());
    for (int i = 0; i < 20; ++i)
        mist.step(kMistStep, {80, 40}, std::nullopt, false);
    ASSERT_EQ(mist.fade(), 1);
    auto dye = mist.fluid()->dye();
    dye[0] = 0.004F;
    dye[1] = 1.0F;
    dye[2] = 3.0F; // counts as 1
    dye[3] = 0.02F;
    dye[4] = 0.5F;
    QImage image;
    mist.publish(QColor(255, 0, 0), image);
    // The 10 x 5 grid of an 80 x 40 card is drawn with three pixels per cell each way.
    ASSERT_EQ(image.size(), QSize(30, 15));
    const uchar *px = image.constScanLine(0);
    EXPECT_EQ(px[0] + px[1] + px[2] + px[3], 0);
    // Tone (255, 128, 128), alpha 0.62: premultiplied.
    for (const int at : {4, 8}) {
        EXPECT_EQ(px[at + 0], 158);
        EXPECT_EQ(px[at + 1], 79);
        EXPECT_EQ(px[at + 2], 79);
        EXPECT_EQ(px[at + 3], 158);
    }
    EXPECT_GT(px[15], 0);
    // Byte 19 is the alpha of the fifth pixel, whose dye is 0.5: 0.5^1.1 = 0.467, times 0.62 and
    // 255 gives 74.
    EXPECT_EQ(px[19], int(std::lround(255 * std::pow(0.5, 1.1) * 0.62)));
    const uchar *kept = image.constBits();
    mist.publish(QColor(255, 0, 0), image);
    EXPECT_EQ(image.constBits(), kept); // same size: the image is reused
}

} // namespace
} // namespace tirven
