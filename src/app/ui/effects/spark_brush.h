// Paints the ember drift's sparks as short additive streaks along their flight, cooling
// from pale yellow to dark red, and owns the heat ramp the embers are coloured with.
#pragma once

#include "domain/effects/ember_drift.h"

#include <QColor>
#include <QPointF>

#include <array>

class QPainter;

namespace tirven {

class SparkBrush {
public:
    /** One gradient stop of a streak, head (0) to tail (1). */
    struct Stop {
        double at;
        QColor color;
    };

    /** The heat ramp: ash grey at 0 through red and orange to pale yellow at 1.42. */
    [[nodiscard]] static QColor colorOf(double heat);
    /** The end of the spark's streak: its position for a spark slower than 1 px/s. */
    [[nodiscard]] static QPointF tailOf(const Spark &spark);
    /** The streak's gradient from position to tail. */
    [[nodiscard]] static std::array<Stop, 3> stopsOf(const Spark &spark);
    /** The streak's width across its head. */
    [[nodiscard]] static double widthOf(const Spark &spark);

    void paint(QPainter &painter, const Spark &spark) const;
};

} // namespace tirven
