// The session fire's field: its 22 inputs for a paint area, flames only in the band around the
// card (tallest above it), nothing on the card, beyond the reach or at fade 0, and premultiplied
// colours from the four given ones.
#include "domain/effects/fire_field.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tirven {
namespace {

TEST(SessionFireField, theInputsFollowTheAreaTheTimeAndTheEasedFade)
{
    // The area is the card plus margins of 16 at the sides and bottom and 32 on top, so entries 2
    // to 5 are the card's edges: 16 + 400 = 416 and 32 + 200 = 232.
    const SessionFireField::Uniforms u = SessionFireField::uniforms(QSizeF(432, 248), 3.5, 0.5);
    EXPECT_FLOAT_EQ(u[0], 432);
    EXPECT_FLOAT_EQ(u[1], 248);
    EXPECT_FLOAT_EQ(u[2], 16);
    EXPECT_FLOAT_EQ(u[3], 32);
    EXPECT_FLOAT_EQ(u[4], 416);
    EXPECT_FLOAT_EQ(u[5], 232);
    EXPECT_FLOAT_EQ(u[6], 12);
    EXPECT_FLOAT_EQ(u[7], 3.5);
    EXPECT_FLOAT_EQ(u[8], 24);
    EXPECT_NEAR(u[9], 0.5, 1e-6) << "the ease-in-out curve is symmetric";
    EXPECT_LT(SessionFireField::uniforms(QSizeF(432, 248), 0, 0.2)[9], 0.2) << "eased in";
    // Deep orange to pale yellow.
    EXPECT_FLOAT_EQ(u[10], 0xE4 / 255.0f);
    // Entries 10 to 21 hold four colours of three channels each, scaled from 0..255 to 0..1; the
    // first and the last colour are checked.
    EXPECT_FLOAT_EQ(u[11], 0x48 / 255.0f);
    EXPECT_FLOAT_EQ(u[12], 0x0A / 255.0f);
    EXPECT_FLOAT_EQ(u[19], 0xF9 / 255.0f);
    EXPECT_FLOAT_EQ(u[20], 0xE9 / 255.0f);
    EXPECT_FLOAT_EQ(u[21], 0x85 / 255.0f);
}

TEST(SessionFireField, flamesBurnInTheBandAroundTheCardTallestAboveIt)
{
    const QSizeF area(432, 248); // a 400 × 200 card
    double above = 0, below = 0, onCard = 0;
    int premultiplied = 0, samples = 0;
    // Flames flicker, so a single pixel proves little. Alpha is summed over 16 moments and 88
    // columns, 1408 samples in each row, before the sides are compared.
    for (double t = 0; t < 4; t += 0.25) {
        const SessionFireField::Uniforms u = SessionFireField::uniforms(area, t, 1);
        for (double x = 40; x < 392; x += 4) {
            // Both rows lie 12 outside the card's edge, at 32 and at 232, so their totals compare
            // flame height at equal distance.
            above += qAlpha(SessionFireField::pixel(u, x, 32 - 12));
            below += qAlpha(SessionFireField::pixel(u, x, 232 + 12));
            onCard += qAlpha(SessionFireField::pixel(u, x, 130));
            const QRgb p = SessionFireField::pixel(u, x, 32 - 6);
            // In premultiplied colour no channel may exceed alpha. Every sample has to meet this,
            // which is why the count is compared with the number of samples.
            premultiplied += qRed(p) <= qAlpha(p) && qGreen(p) <= qAlpha(p) && qBlue(p) <= qAlpha(p) ? 1 : 0;
            ++samples;
        }
        // Beyond the reach of any flame: clear.
        EXPECT_EQ(SessionFireField::pixel(u, 216, -40), 0U);
        // This point is 76 left of the card's edge at 16; the one before is 72 above its top.
        EXPECT_EQ(SessionFireField::pixel(u, -60, 130), 0U);
    }
    EXPECT_GT(above, 0);
    EXPECT_GT(above, 2 * below) << "the flames stand tallest above the card";
    EXPECT_EQ(onCard, 0) << "the card itself stays clear";
    EXPECT_EQ(premultiplied, samples);
}

TEST(SessionFireField, fadeZeroIsClearAndTheGridIsOneCellPerFourPixels)
{
    const SessionFireField::Uniforms off = SessionFireField::uniforms(QSizeF(432, 248), 1, 0);
    QImage image;
    SessionFireField::render(off, image);
    // The image arrives empty and is sized by the renderer: 432 / 4 = 108 by 248 / 4 = 62.
    ASSERT_EQ(image.size(), QSize(108, 62));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixel(x, y), 0U);
    // Partial cells round up, so 1001 / 4 = 250.25 becomes 251 and a height of 3 still gets one
    // row. A zero side gives an empty grid.
    EXPECT_EQ(SessionFireField::gridFor(QSizeF(1001, 3)), QSize(251, 1));
    EXPECT_TRUE(SessionFireField::gridFor(QSizeF(0, 100)).isEmpty());

    // Rendering into the used image again must overwrite the clear cells from the first pass.
    SessionFireField::render(SessionFireField::uniforms(QSizeF(432, 248), 1, 1), image);
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lit += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    EXPECT_GT(lit, 100);
    // Cell (54, 31) begins at pixel (216, 124), well inside the card.
    EXPECT_EQ(image.pixel(54, 31), 0U) << "the card's middle";
}

} // namespace
} // namespace tirven
