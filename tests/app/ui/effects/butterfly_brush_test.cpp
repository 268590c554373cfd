// The butterfly's pose (degenerate axes included) and what the brush paints, read at
// computed points: the halo beside the body, the wing fill, nothing at glow 0.
#include "ui/effects/butterfly_brush.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tirven {
namespace {

constexpr double kBrushR = 40;
const QPointF kBrushCentre(100, 100);

QImage brushCanvas()
{
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage painted(const Butterfly &b, double glow)
{
    QImage image = brushCanvas();
    QPainter painter(&image);
    ButterflyBrush brush;
    brush.paint(painter, b, kBrushCentre, kBrushR, glow);
    return image;
}

QPoint pixelAt(QPointF p)
{
    return QPoint(int(std::floor(p.x())), int(std::floor(p.y())));
}

TEST(ButterflyPose, degenerateAxesFallBackToFixedDirections)
{
    Butterfly still;
    still.axisX = still.axisY = still.axisZ = 0;
    const auto facing = ButterflyPose::of(still);
    EXPECT_DOUBLE_EQ(facing.axis.x, 1);
    EXPECT_DOUBLE_EQ(facing.axis.y, 0);

    Butterfly along;
    along.axisX = 0;
    along.axisY = 1;
    const auto seen = ButterflyPose::of(along);
    EXPECT_DOUBLE_EQ(seen.up.x, 0);
    EXPECT_DOUBLE_EQ(seen.up.y, 0);
    EXPECT_DOUBLE_EQ(seen.up.z, 1);
    EXPECT_TRUE(std::isfinite(seen.openness));
}

TEST(ButterflyPose, sideViewShowsNarrowerWingsThanTopView)
{
    Butterfly side; // axis (1, 0, 0), wings at 0.3 rad: seen nearly edge-on
    Butterfly top = side;
    top.axisX = 0;
    top.axisZ = 1; // flying toward the viewer
    const auto s = ButterflyPose::of(side);
    EXPECT_DOUBLE_EQ(s.body.x(), 1);
    EXPECT_DOUBLE_EQ(s.body.y(), 0);
    // The wings sit 0.3 rad above the side axis; the camera tilts 0.35 rad.
    EXPECT_NEAR(s.openness, (std::sin(0.35 - 0.3) + std::sin(0.35 + 0.3)) / 2, 1e-12);
    EXPECT_GT(ButterflyPose::of(top).openness, 0);
}

TEST(ButterflyBrush, paintsTheHaloBesideTheBodyAndTheWingFill)
{
    Butterfly b; // classic, axis (1, 0, 0)
    const QImage image = painted(b, 1);
    const auto pose = ButterflyPose::of(b);

    // Behind the tail, outside every wing: only the halo, blue and at its gradient's alpha.
    const double behind = 1.2 * kBrushR;
    const QColor halo = image.pixelColor(pixelAt(kBrushCentre - pose.body * behind));
    const double t = behind / ButterflyBrush::haloRadius(pose, kBrushR);
    ASSERT_GT(t, 0.45);
    const double expected = 0.08 * (1 - t) / (1 - 0.45);
    EXPECT_NEAR(halo.alphaF(), expected, 0.02);
    EXPECT_GT(halo.blue(), halo.red());

    // Inside the open wing (the other is seen edge-on): a bright, nearly opaque fill.
    const QPointF inWing(0.5, 0.3);
    ASSERT_TRUE(ButterflyBrush::outline(ButterflyKind::classic).contains(inWing));
    const QPointF across = ButterflyPose::project(pose.wing2) * kBrushR;
    const QTransform matrix(across.x(), across.y(), pose.body.x() * kBrushR, pose.body.y() * kBrushR,
                            kBrushCentre.x(), kBrushCentre.y());
    const QColor wing = image.pixelColor(pixelAt(matrix.map(inWing)));
    EXPECT_GT(wing.alphaF(), 0.7);
    EXPECT_GT(wing.blue(), 200);

    // Beyond the halo: nothing.
    const double haloR = ButterflyBrush::haloRadius(pose, kBrushR);
    EXPECT_EQ(image.pixelColor(pixelAt(kBrushCentre + QPointF(0, haloR + 3))).alpha(), 0);
}

TEST(ButterflyBrush, zeroGlowPaintsNothing)
{
    Butterfly b;
    b.kind = ButterflyKind::swallowtail;
    const QImage image = painted(b, 0);
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            ASSERT_EQ(image.pixelColor(x, y).alpha(), 0) << x << "," << y;
}

TEST(ButterflyBrush, haloImagesAreSharedAndBounded)
{
    QImage image = brushCanvas();
    QPainter painter(&image);
    ButterflyBrush brush;
    Butterfly b;
    // One flap cycle at one size: the halo radius wanders, the held images settle.
    for (int frame = 0; frame < 30; ++frame) {
        b.phase = frame * 2 * std::numbers::pi / 30;
        brush.paint(painter, b, kBrushCentre, 12, 1);
    }
    const std::size_t settled = brush.haloImageCount();
    for (int frame = 0; frame < 30; ++frame) {
        b.phase = frame * 2 * std::numbers::pi / 30;
        brush.paint(painter, b, kBrushCentre, 12, 1);
    }
    EXPECT_EQ(brush.haloImageCount(), settled);
    EXPECT_GT(settled, 0u);
    // Every size from tiny to large: never more than the cap.
    for (double r = 1; r < 60; r *= 1.01)
        brush.paint(painter, b, kBrushCentre, r, 1);
    EXPECT_EQ(brush.haloImageCount(), ButterflyBrush::kHaloImages);
}

TEST(ButterflyBrush, hugeSizesAndFarCentresPaintWithoutHugeImages)
{
    QImage image = brushCanvas();
    QPainter painter(&image);
    ButterflyBrush brush;
    const Butterfly b;
    // A halo far larger than the largest image is that image scaled: the middle still glows.
    brush.paint(painter, b, kBrushCentre, 7e8, 1);
    EXPECT_GT(image.pixelColor(kBrushCentre.toPoint()).blue(), 0);
    brush.paint(painter, b, {1e12, 1e12}, 12, 1);
    brush.paint(painter, b, {qQNaN(), 4}, 12, 1);
    brush.paint(painter, b, {-1e12, qInf()}, 12, 1);
    EXPECT_LE(brush.haloImageCount(), 2u);
}

TEST(ButterflyBrush, warmUpRendersOnce)
{
    const QImage &first = ButterflyBrush::warmUp();
    const QImage &second = ButterflyBrush::warmUp();
    EXPECT_EQ(&first, &second);
    ASSERT_EQ(first.size(), QSize(64, 64));
    EXPECT_GT(first.pixelColor(32, 32).alpha(), 200);
}

} // namespace
} // namespace tirven
