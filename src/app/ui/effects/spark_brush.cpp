/*
 * Turns a spark's position, velocity and heat into a thin kite-shaped polygon filled with a
 * gradient that fades towards the tail. The helpers for colour, tail, stops and width are static
 * and keep no state, so others can ask for the same geometry that paint() draws.
 */
#include "ui/effects/spark_brush.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace tirven {

namespace {

struct SparkRampStop {
    double at;
    QRgb rgb;
};

// Stops must stay in rising order of heat: colorOf() searches them upwards and divides by the gap
// between neighbours.
constexpr std::array<SparkRampStop, 5> kSparkRamp{{
    {0.0, 0x6B625C},
    {0.3, 0xB8261A},
    {0.68, 0xFF7A2E},
    {1.02, 0xFFC152},
    {1.42, 0xFFF4D6},
}};

QColor sparkWithAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

} // namespace

QColor SparkBrush::colorOf(double heat)
{
    if (!(heat > 0)) // NaN counts as cold
        return QColor(kSparkRamp.front().rgb);
    if (heat > kSparkRamp.back().at)
        return QColor(kSparkRamp.back().rgb);
    // The search ends in bounds because heat is at most the last stop here. A heat of 0.49 lies
    // between 0.3 and 0.68, so t is 0.5 and the colour is halfway.
    std::size_t i = 1;
    while (kSparkRamp[i].at < heat)
        ++i;
    const auto &a = kSparkRamp[i - 1];
    const auto &b = kSparkRamp[i];
    const double t = (heat - a.at) / (b.at - a.at);
    const auto mix = [t](int from, int to) { return int(std::lround(from + (to - from) * t)); };
    return QColor(mix(qRed(a.rgb), qRed(b.rgb)), mix(qGreen(a.rgb), qGreen(b.rgb)),
                  mix(qBlue(a.rgb), qBlue(b.rgb)));
}

QPointF SparkBrush::tailOf(const Spark &spark)
{
    const double s = std::hypot(spark.velocity.x(), spark.velocity.y());
    if (!(s >= 1))
        return spark.position;
    // At 100 px/s the streak is 0.06 × 100 + 4 = 10 px long, and 7.5 px for a child.
    const double k = spark.child ? 0.035 : 0.06;
    return spark.position - spark.velocity / s * (k * s + 4);
}

std::array<SparkBrush::Stop, 3> SparkBrush::stopsOf(const Spark &spark)
{
    const double h = spark.heat();
    const double b = 0.95 * h;
    return {{
        {0, sparkWithAlpha(colorOf(b + 0.8), b + 0.05)},
        {0.35, sparkWithAlpha(colorOf(b + 0.5), 0.7 * h)},
        {1, sparkWithAlpha(colorOf((b + 0.5) * 0.6), 0)},
    }};
}

double SparkBrush::widthOf(const Spark &spark)
{
    // A heat of 0 still leaves half the full width.
    return (spark.child ? 1.1 : 1.7) * (0.5 * spark.heat() + 0.5);
}

void SparkBrush::paint(QPainter &painter, const Spark &spark) const
{
    const double s = std::hypot(spark.velocity.x(), spark.velocity.y());
    if (!(s >= 1) || !std::isfinite(s))
        return;
    const QPointF d = spark.velocity / s;
    const QPointF n(-d.y(), d.x());
    const QPointF tail = tailOf(spark);
    QLinearGradient gradient(spark.position, tail);
    for (const Stop &stop : stopsOf(spark))
        gradient.setColorAt(stop.at, stop.color);
    const double w = widthOf(spark);
    // One corner on each side of the head, a nose 0.6 widths ahead of it, and the tail.
    const QPointF outline[] = {spark.position + n * w / 2, spark.position + d * w * 0.6,
                               spark.position - n * w / 2, tail};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Adding colours makes overlapping streaks brighter instead of covering each other.
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawPolygon(outline, 4);
    painter.restore();
}

} // namespace tirven
