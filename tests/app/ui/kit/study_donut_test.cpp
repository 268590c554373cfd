// The donut's sweeps (minimum sweep for tiny parts), its hit test, and what it paints.
#include "ui/kit/study_donut.h"

#include "support/render.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

constexpr double kTau = 2 * std::numbers::pi;
const double kMin = DonutGeometry::of(260).minimumSweep();

// A point on the ring's centre line at `angle` radians clockwise from the top.
QPointF onRing(double angle)
{
    const double r = DonutGeometry::of(260).radius;
    return QPointF(130 + r * std::sin(angle), 130 - r * std::cos(angle));
}

TEST(DonutGeometry, sizesFor260)
{
    const auto g = DonutGeometry::of(260);
    EXPECT_NEAR(g.thickness, 33.8, 1e-9);
    EXPECT_NEAR(g.radius, 104.65, 1e-9);
    EXPECT_NEAR(kMin, 0.3 * 33.8 / 104.65, 1e-12);
    EXPECT_NEAR(kMin, 0.0969, 1e-4);
}

TEST(DonutSweeps, tinyPartsGetTheMinimumAndTheRestShareTheRoom)
{
    const QList<double> s = donutSweeps({1000, 1}, kMin);
    EXPECT_NEAR(s[1], kMin, 1e-12);
    EXPECT_NEAR(s[0], kTau - kMin, 1e-12);

    // The others share what the forced parts leave.
    const QList<double> many = donutSweeps({100, 1, 0, 2}, kMin);
    EXPECT_EQ(many[2], 0);
    EXPECT_NEAR(many[1], kMin, 1e-12);
    EXPECT_NEAR(many[3], 2.0 / 102 * (kTau - kMin), 1e-12);
    EXPECT_NEAR(many[0] + many[1] + many[3], kTau, 1e-12);

    // Proportional when nothing is small.
    const QList<double> even = donutSweeps({1, 3}, kMin);
    EXPECT_NEAR(even[0], kTau / 4, 1e-12);
    EXPECT_NEAR(even[1], 3 * kTau / 4, 1e-12);

    // Too many parts for the minimum: plain proportions.
    const QList<double> crowd = donutSweeps(QList<double>(70, 1.0), kMin);
    EXPECT_NEAR(crowd[0], kTau / 70, 1e-12);
}

TEST(DonutPartAt, answersThePartUnderThePoint)
{
    const QList<double> values{0, 1, 3}; // part 1 a quarter, part 2 the rest
    struct Case {
        const char *name;
        QPointF point;
        std::optional<int> part;
    };
    const Case cases[] = {
        {"centre", QPointF(130, 130), std::nullopt},
        {"just right of the top", onRing(0.01), 1},
        {"just left of the top", onRing(kTau - 0.01), 2},
        {"bottom", onRing(kTau / 2), 2},
        {"inside the quarter", onRing(kTau / 8), 1},
        {"outside the ring", QPointF(130, 130 - 104.65 - 17.5), std::nullopt},
        {"on the outer edge", QPointF(130, 130 - 104.65 - 16.8), 1},
        {"in a corner", QPointF(2, 2), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(donutPartAt(c.point, values), c.part) << c.name;

    EXPECT_EQ(donutPartAt(onRing(1), {0, 0}), std::nullopt);
    EXPECT_EQ(donutPartAt(onRing(1), {}), std::nullopt);
    EXPECT_EQ(donutPartAt(onRing(3), {0, 5, 0}), 1);
    // A tiny part stays pointable through its minimum sweep.
    EXPECT_EQ(donutPartAt(onRing(kTau - kMin / 2), {1000, 1}), 1);
}

QColor pixel(const QImage &image, QPointF p)
{
    return image.pixelColor(p.toPoint());
}

// The ring as painted on a transparent 260 × 260 canvas.
QImage ring(const QList<DonutPart> &parts, std::optional<int> selected = std::nullopt, double progress = 1)
{
    QImage image(260, 260, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    StudyDonut::paintRing(painter, QSizeF(260, 260), parts, selected, progress);
    return image;
}

TEST(StudyDonut, paintsPartsGapsTrackAndSelection)
{
    const QColor red(0xFF, 0, 0);
    const QColor green(0, 0xFF, 0);
    QImage image = ring({{1, red}, {1, green}});
    EXPECT_EQ(pixel(image, onRing(kTau / 4)), red);
    EXPECT_EQ(pixel(image, onRing(3 * kTau / 4)), green);
    EXPECT_EQ(pixel(image, onRing(kTau / 2)).alpha(), 0); // the gap between the two parts
    EXPECT_EQ(pixel(image, QPointF(130, 130)).alpha(), 0);

    image = ring({{1, red}, {1, green}}, 1);
    EXPECT_NEAR(pixel(image, onRing(kTau / 4)).alphaF(), 0.25, 0.01);
    EXPECT_EQ(pixel(image, onRing(3 * kTau / 4)).alpha(), 255);

    // Half revealed: the second half shows only the faint track.
    image = ring({{1, red}, {1, green}}, std::nullopt, 0.5);
    EXPECT_EQ(pixel(image, onRing(kTau / 4)), red);
    const QColor track = pixel(image, onRing(3 * kTau / 4));
    EXPECT_NEAR(track.alphaF(), 0.35, 0.01);

    // A single part is one closed ring, without a gap at the top.
    image = ring({{0, red}, {4, QColor(0, 0, 0xFF)}});
    EXPECT_EQ(pixel(image, onRing(0)), QColor(0, 0, 0xFF));

    // Nothing to show: the plain track.
    image = ring({{0, red}});
    EXPECT_EQ(pixel(image, onRing(1)), QColor::fromRgba(0xFF2B3749));
    image = ring({{1, red}, {-3, green}});
    EXPECT_EQ(pixel(image, onRing(1)), QColor::fromRgba(0xFF2B3749));

    // The widget shows its value and caption.
    StudyDonut donut;
    donut.setValue(u"12h 05min"_s);
    donut.setCaption(u"ESTA SEMANA"_s);
    EXPECT_EQ(donut.size(), QSize(260, 260));
    EXPECT_EQ(donut.value(), u"12h 05min"_s);
}

} // namespace
} // namespace tirven
