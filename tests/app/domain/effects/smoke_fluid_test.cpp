// The solver's invariants: rest stays rest, dense dye rises, splats stay local, the
// vorticity clamp holds, uniform dye survives advection, the projection removes divergence,
// and the smallest grids run without reading outside their arrays.
#include "domain/effects/smoke_fluid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tirven {
namespace {

// The largest magnitude in the field: 0 means that every cell is exactly zero, and a limit on it
// holds for every cell.
double fluidMaxAbs(std::span<const float> field)
{
    double most = 0;
    for (const float x : field)
        most = std::max(most, double(std::abs(x)));
    return most;
}

TEST(SmokeFluid, restWithoutDyeStaysAtRest)
{
    SmokeFluid fluid(12, 6);
    fluid.buoyancy = 0;
    for (int i = 0; i < 30; ++i)
        fluid.step(1.0 / 15);
    // Exact zeros are expected, because the solver must add no noise or rounding of its own to a
    // field at rest.
    EXPECT_EQ(fluidMaxAbs(fluid.u()), 0);
    EXPECT_EQ(fluidMaxAbs(fluid.v()), 0);
    EXPECT_EQ(fluidMaxAbs(fluid.dye()), 0);
}

TEST(SmokeFluid, buoyancyLiftsADyeBlob)
{
    SmokeFluid fluid(10, 10);
    // Pins the default, since the lift below depends on it and the other tests switch it off.
    ASSERT_EQ(fluid.buoyancy, 24);
    // A blob of dye over velocity cells (4..5, 4..5).
    for (int l = 12; l < 18; ++l)
        for (int k = 12; k < 18; ++k)
            fluid.dye()[std::size_t(l) * fluid.dyeColumns() + k] = 1;
    // Dye has three cells to each velocity cell along both axes, so dye cells 12 to 17 cover
    // velocity cells 4 and 5.
    fluid.step(1.0 / 30);
    // Cells are stored row by row, row * columns + column, and y grows downwards, so a negative v
    // means rising.
    EXPECT_LT(fluid.v()[4 * 10 + 4], 0);
    EXPECT_LT(fluid.v()[5 * 10 + 5], 0);
}

TEST(SmokeFluid, splatTouchesOnlyCellsWithinItsCutOff)
{
    SmokeFluid fluid(20, 20);
    fluid.splatVelocity(0, 0, 10, -10);
    for (int i = 0; i < 20; ++i) {
        for (int j = 0; j < 20; ++j) {
            const auto index = std::size_t(i) * 20 + j;
            // The cut-off is a square of 8 cells each way, not a circle: cell (8, 8), about 11.3
            // away, is still touched.
            const bool reached = i <= 8 && j <= 8;
            EXPECT_EQ(fluid.u()[index] != 0, reached) << "cell " << j << "," << i;
            EXPECT_EQ(fluid.v()[index] != 0, reached) << "cell " << j << "," << i;
        }
    }
    EXPECT_FLOAT_EQ(fluid.u()[0], 10);

    // These centres are all out of reach: -9 is 9 left of column 0, and 28 is 9 right of column
    // 19. NaN and infinity cannot be turned into a cell index and must be dropped before that.
    SmokeFluid untouched(20, 20);
    for (const auto &[x, y] : {std::pair{-9.0, 5.0}, {28.0, 5.0}, {5.0, 1e9}, {NAN, 3.0}, {INFINITY, 1.0}})
        untouched.splatVelocity(x, y, 10, 10);
    EXPECT_EQ(fluidMaxAbs(untouched.u()), 0);
    EXPECT_EQ(fluidMaxAbs(untouched.v()), 0);
}

TEST(SmokeFluid, vorticityStepKeepsVelocitiesWithinLimit)
{
    SmokeFluid fluid(16, 8);
    fluid.curlStrength = 1e7;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 16; ++j) {
            const auto index = std::size_t(i) * 16 + j;
            // Signs alternate like a chessboard to create strong curl, and the bottom row starts
            // as high as 990 + 21 = 1011, already over the limit of 1000.
            fluid.u()[index] = float(((i + j) % 2 ? 1 : -1) * 990 + i * 3);
            fluid.v()[index] = float(((i * j) % 3 - 1) * 980);
        }
    fluid.confineVorticity(1.0 / 15);
    EXPECT_LE(fluidMaxAbs(fluid.u()), 1000);
    EXPECT_LE(fluidMaxAbs(fluid.v()), 1000);
    EXPECT_EQ(fluidMaxAbs(fluid.u()), 1000); // the push really reached the clamp
}

TEST(SmokeFluid, uniformDyeWithoutDissipationSurvivesAdvection)
{
    SmokeFluid fluid(24, 8);
    // With dissipation and buoyancy off, only advection can change the dye. Interpolating between
    // equal values must return that value, and 0.5 is exact in binary, so the final check can ask
    // for equality.
    fluid.dyeDissipation = 0;
    fluid.buoyancy = 0;
    std::fill(fluid.dye().begin(), fluid.dye().end(), 0.5F);
    fluid.splatVelocity(6, 3, 300, -120);
    fluid.splatVelocity(18, 5, -200, 90);
    for (int i = 0; i < 10; ++i)
        fluid.step(1.0 / 15);
    // Confirms that the fluid is still moving; in still fluid the dye would survive without being
    // carried at all.
    ASSERT_GT(fluidMaxAbs(fluid.u()), 1);
    for (const float d : fluid.dye())
        ASSERT_EQ(d, 0.5F);
}

TEST(SmokeFluid, repeatedProjectionsDriveTheDivergenceDown)
{
    const auto norm = [](std::span<const float> field) {
        double sum = 0;
        for (const float x : field)
            sum += double(x) * x;
        return std::sqrt(sum);
    };
    SmokeFluid fluid(32, 16);
    fluid.splatVelocity(16, 8, 40, 0); // a blob that pushes right: a source and a sink
    fluid.project();
    const double first = norm(fluid.divergence()); // of the field before any projection
    ASSERT_GT(first, 10);
    double previous = first;
    // Each pass starts from the last pressure (times 0.8), so the passes add up.
    for (int pass = 0; pass < 5; ++pass) {
        // The stored divergence is measured before the pass corrects the velocity, so each reading
        // shows what the previous pass left behind.
        fluid.project();
        const double now = norm(fluid.divergence());
        EXPECT_LT(now, previous * 0.7) << "pass " << pass;
        previous = now;
    }
    // Slightly stricter than the loop alone, since five factors of 0.7 would allow about 0.168 of
    // the first value.
    EXPECT_LT(previous, first * 0.15);
}

TEST(SmokeFluid, tinyGridsRunWithWildVelocities)
{
    // The last pair asks for no columns and a negative row count; the grid must still come out
    // usable for a splat and five steps.
    for (const auto &[n, m] : {std::pair{8, 4}, {1, 1}, {2, 1}, {0, -3}}) {
        SmokeFluid fluid(n, m);
        std::fill(fluid.dye().begin(), fluid.dye().end(), 1.0F);
        fluid.splatVelocity(0.5, 0.5, 1e4, -1e4);
        for (int i = 0; i < 5; ++i)
            fluid.step(1.0 / 15);
        for (const float x : fluid.dye())
            ASSERT_TRUE(std::isfinite(x)) << n << "x" << m;
        for (const float x : fluid.u())
            ASSERT_TRUE(std::isfinite(x)) << n << "x" << m;
    }
}

TEST(SmokeFluid, infiniteStepsAndHugeSplatsLeaveEveryValueFinite)
{
    SmokeFluid fluid(12, 6);
    std::fill(fluid.dye().begin(), fluid.dye().end(), 1.0F);
    fluid.step(double(INFINITY));
    // 1e39 is beyond the largest float, about 3.4e38, so it has to be limited before it is stored
    // or it would become infinity and spread.
    fluid.splatVelocity(6, 3, 1e39, -1e39);
    for (int i = 0; i < 3; ++i)
        fluid.step(1.0 / 15);
    for (const auto field : {fluid.u(), fluid.v(), fluid.dye()})
        for (const float x : field)
            ASSERT_TRUE(std::isfinite(x));
    EXPECT_LE(fluidMaxAbs(fluid.u()), SmokeFluid::kVelocityLimit);
}

TEST(SmokeFluid, sampleIsBilinearAndClamped)
{
    const float field[] = {0, 1, 2, 3, 4, 5}; // 3 wide, 2 high
    struct Row {
        // The point (1, 0.5) lies halfway between 1 and 4 and gives 2.5. Points outside take the
        // nearest edge cell, and a NaN x counts as column 0, so row 1 gives 3.
        double x, y, expected;
    } const rows[] = {{0, 0, 0}, {0.5, 0, 0.5}, {1, 0.5, 2.5}, {2, 1, 5},
                      {9, 9, 5}, {-4, -4, 0},   {NAN, 1, 3}};
    for (const Row &row : rows)
        EXPECT_DOUBLE_EQ(SmokeFluid::sample(field, 3, 2, row.x, row.y), row.expected)
            << row.x << "," << row.y;
}

} // namespace
} // namespace tirven
