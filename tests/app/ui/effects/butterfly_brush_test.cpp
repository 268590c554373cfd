// The butterfly's pose (degenerate axes included) and what the brush paints, read at
// computed points: the halo beside the body, the wing fill, nothing at glow 0.
#include "ui/effects/butterfly_brush.h"

#include <QPainter>
#include <QRadialGradient>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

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

// The wing outline as a butterfly shows it: the unit outline under a wing's matrix.
QPolygonF placedWing(ButterflyKind kind, QPointF across, QPointF along, QPointF centre)
{
    const QTransform matrix(across.x(), across.y(), along.x(), along.y(), centre.x(), centre.y());
    return matrix.map(ButterflyBrush::glowPolygon(kind));
}

struct Coverage {
    int worst = 0; // the largest difference of one pixel's alpha
    double area = 0; // summed alpha of the reference, in pixels
    double missing = 0; // summed absolute difference, in pixels
};

Coverage bandAgainstPen(const QPolygonF &line, double half)
{
    QImage pen = brushCanvas();
    QImage band = brushCanvas();
    {
        QPainter painter(&pen);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen stroke(Qt::white, 2 * half);
        stroke.setJoinStyle(Qt::RoundJoin);
        painter.setPen(stroke);
        painter.drawPolygon(line);
    }
    {
        QPolygonF outline;
        std::vector<QPointF> scratch;
        ButterflyBrush::glowBand(line, half, outline, scratch);
        QPainter painter(&band);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawPolygon(outline, Qt::WindingFill);
    }
    Coverage c;
    for (int y = 0; y < pen.height(); ++y)
        for (int x = 0; x < pen.width(); ++x) {
            const int a = qAlpha(pen.pixel(x, y));
            const int d = std::abs(a - qAlpha(band.pixel(x, y)));
            c.worst = std::max(c.worst, d);
            c.area += a / 255.0;
            c.missing += d / 255.0;
        }
    return c;
}

TEST(ButterflyBrush, glowBandsCoverWhatARoundJoinedPenStrokes)
{
    struct Case {
        const char *name;
        QPolygonF line;
        double half;
    };
    const QPointF c = kBrushCentre;
    const std::vector<Case> cases{
        {"classic wing, open", placedWing(ButterflyKind::classic, {60, 10}, {5, -50}, c), 3.4},
        {"swallowtail, its tail's sharp corners",
         placedWing(ButterflyKind::swallowtail, {-55, 0}, {0, 60}, c), 5},
        {"round wing, thin glow", placedWing(ButterflyKind::round, {40, 30}, {-30, 40}, c), 1},
        // Seen edge-on the wing folds onto a line: the band turns back around each end.
        {"wing seen edge-on", placedWing(ButterflyKind::classic, {0, 0}, {20, 50}, c), 3.4},
        {"a square, turning the other way", QPolygonF({{60, 60}, {60, 140}, {140, 140}, {140, 60}}), 6},
    };
    for (const Case &k : cases) {
        const Coverage cover = bandAgainstPen(k.line, k.half);
        ASSERT_GT(cover.area, 50) << k.name;
        // Edge pixels differ where an arc is flattened and where the pen's own curves bulge a
        // little past its width; no part of the band is added or lost.
        EXPECT_LT(cover.missing, 0.02 * cover.area) << k.name;
        EXPECT_LE(cover.worst, 128) << k.name;
    }
    QPolygonF band;
    std::vector<QPointF> scratch;
    ButterflyBrush::glowBand(QPolygonF({{5, 5}, {5, 5}, {5, 5}}), 3, band, scratch);
    EXPECT_TRUE(band.isEmpty());
}

// The brush takes any finite size: a band far wider than the screen still turns round its
// corners, in a number of points that does not grow with its width.
TEST(ButterflyBrush, glowBandsOfHugeWidthsStayRoundAndSmall)
{
    const QPolygonF square({{-10, -10}, {-10, 10}, {10, 10}, {10, -10}});
    QPolygonF band;
    std::vector<QPointF> scratch;
    for (const double half : {50.0, 1e6, 1e10, 1e17, 1e300}) {
        ButterflyBrush::glowBand(square, half, band, scratch);
        EXPECT_LT(band.size(), 4000) << half;
        // Straight out from a corner, most of a half-width away: inside the round join, past
        // the chord a bevel would cut.
        const QPointF beyond = QPointF(10, 10) + QPointF(1, 1) * (0.9 * half / std::numbers::sqrt2);
        EXPECT_TRUE(band.containsPoint(beyond, Qt::WindingFill)) << half;
    }
    ButterflyBrush::glowBand(square, qInf(), band, scratch);
    EXPECT_TRUE(band.isEmpty());
}

// The glass's glow from the brush's held ramps against the radial gradient it stands for, on
// one brush through scales and pixel densities: an image kept for one size never shows at another.
TEST(ButterflyBrush, glowMatchesItsRadialGradientAtEveryScale)
{
    ButterflyBrush brush;
    const QPointF at(100.3, 99.6);
    for (const auto &[scale, ratio] : {std::pair{1.0, 1.0}, std::pair{0.5, 1.0}, std::pair{1.0, 2.0},
                                       std::pair{0.5, 1.0}, std::pair{1.0, 1.0}}) {
        QImage drawn(QSize(200, 200) * ratio, QImage::Format_ARGB32_Premultiplied);
        drawn.setDevicePixelRatio(ratio);
        drawn.fill(Qt::transparent);
        QImage wanted = drawn;
        wanted.fill(Qt::transparent);
        const QPointF centre = at / scale / ratio;
        const double radius = 70 / scale / ratio * 0.5;
        const double alpha = 0.27;
        {
            QPainter painter(&wanted);
            painter.scale(scale, scale);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setCompositionMode(QPainter::CompositionMode_Plus);
            QColor from(0x9FC6FF);
            from.setAlphaF(float(alpha));
            QColor to(0x9FC6FF);
            to.setAlphaF(0);
            QRadialGradient ramp(centre, radius);
            ramp.setColorAt(0, from);
            ramp.setColorAt(1, to);
            painter.setBrush(ramp);
            painter.drawEllipse(centre, radius, radius);
        }
        {
            QPainter painter(&drawn);
            painter.scale(scale, scale);
            brush.paintGlow(painter, centre, radius, alpha);
        }
        int worst = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb a = drawn.pixel(x, y);
                const QRgb b = wanted.pixel(x, y);
                worst = std::max({worst, std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                                  std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            }
        // The gradient's colour table and the painter's opacity each round once.
        EXPECT_LE(worst, 3) << "scale " << scale << ", pixel ratio " << ratio;
        EXPECT_GT(qAlpha(drawn.pixel(at.toPoint())), 50);
    }
}

} // namespace
} // namespace tirven
