// The heat ramp, the streak's tail and gradient, and a painted streak read at computed points.
#include "ui/effects/spark_brush.h"

#include "support/failures.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Checks SparkBrush in two ways: its colour, tail and gradient functions are compared with worked
// values, and a painted streak is sampled at points computed from tailOf. The sparks made here sit
// at (40, 30) with a life of 1, so the age given is also the share of life spent.
Spark sparkMoving(QPointF velocity, double age = 0, bool child = false)
{
    Spark s;
    s.position = QPointF(40, 30);
    s.velocity = velocity;
    s.life = 1;
    s.age = age;
    s.child = child;
    return s;
}

TEST(SparkBrush, heatRampStopsAndEnds)
{
    // Heats below 0 and above 1.42 keep the end colours. Between stops the channels blend
    // linearly: 0.06 is 0.2 of the way from 0 to 0.3, so red is 107 + 0.2 × 77, about 122.
    struct Row {
        double heat;
        QColor color;
    } const rows[] = {
        {-1, QColor(0x6B625C)},      {0, QColor(0x6B625C)},       {0.3, QColor(0xB8261A)},
        {1.02, QColor(0xFFC152)},    {1.42, QColor(0xFFF4D6)},    {1.75, QColor(0xFFF4D6)},
        {2, QColor(0xFFF4D6)},       {0.8, QColor(255, 147, 59)}, // 0.12 / 0.34 of the way to #FFC152
        {0.06, QColor(122, 86, 79)}, // a fifth of the way to red
    };
    for (const Row &row : rows)
        EXPECT_EQ(SparkBrush::colorOf(row.heat).name(), row.color.name()) << row.heat;
}

TEST(SparkBrush, tailTrailsBehindAndSlowSparksHaveNone)
{
    EXPECT_EQ(SparkBrush::tailOf(sparkMoving({0.6, 0.7})), QPointF(40, 30));
    // y grows downwards, so a rising spark trails below its head: 0.06 × 100 + 4 = 10 gives (40,
    // 40). A child has the smaller factor 0.035, so 0.035 × 200 + 4 = 11 gives (29, 30).
    EXPECT_EQ(SparkBrush::tailOf(sparkMoving({0, -100})), QPointF(40, 30 + 0.06 * 100 + 4));
    EXPECT_EQ(SparkBrush::tailOf(sparkMoving({200, 0}, 0, true)), QPointF(40 - (0.035 * 200 + 4), 30));
}

TEST(SparkBrush, headIsPaleWhenFreshAndOrangeWhenSpent)
{
    const auto fresh = SparkBrush::stopsOf(sparkMoving({0, -100}));
    EXPECT_EQ(fresh[0].color.name(), u"#fff4d6"_s);
    EXPECT_DOUBLE_EQ(fresh[0].color.alphaF(), 1);
    EXPECT_EQ(fresh[2].color.alpha(), 0);

    const auto spent = SparkBrush::stopsOf(sparkMoving({0, -100}, 1));
    EXPECT_EQ(spent[0].color.name(), SparkBrush::colorOf(0.8).name());
    EXPECT_NEAR(spent[0].color.alphaF(), 0.05, 1e-3);
    EXPECT_EQ(spent[1].color.alpha(), 0);
}

TEST(SparkBrush, paintsAWarmStreakAlongItsFlightOnly)
{
    QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const SparkBrush brush;
    const Spark up = sparkMoving({0, -150});
    brush.paint(painter, up);
    brush.paint(painter, sparkMoving({0.5, 0.5})); // too slow to see
    painter.end();

    const QPointF tail = SparkBrush::tailOf(up);
    // The tail is 0.06 × 150 + 4 = 13 px long and ends at (40, 43), so this point, 0.15 of the way
    // along, falls in pixel (40, 31). The last two checks look 6 px aside and 3 px past the end,
    // where nothing may be painted.
    const QPointF nearHead = up.position + (tail - up.position) * 0.15;
    const QColor streak = image.pixelColor(int(nearHead.x()), int(nearHead.y()));
    EXPECT_GT(streak.alpha(), 60);
    EXPECT_GE(streak.red(), streak.green());
    EXPECT_GE(streak.green(), streak.blue());
    EXPECT_EQ(image.pixelColor(int(up.position.x()) + 6, int(nearHead.y())).alpha(), 0);
    EXPECT_EQ(image.pixelColor(int(up.position.x()), int(tail.y()) + 3).alpha(), 0);
}

} // namespace
} // namespace tirven
