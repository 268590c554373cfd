// One butterfly of the ambient flocks: a mutable record that its flock steps and the
// butterfly brush paints. Scene units, seconds and radians; y points down.
#pragma once

#include <QPointF>

namespace tirven {

enum class ButterflyMood { resting, flying, leaving };
enum class FlightStyle { zigzag, wander, spiral };
enum class ButterflyKind { classic, swallowtail, round };

/** What a butterfly's target is. */
namespace butterfly_goal {
constexpr int kAir = -1;
constexpr int kLedge = -2;
constexpr int kFloor = -3;
} // namespace butterfly_goal

struct Butterfly {
    QPointF position;
    QPointF velocity;
    double size = 0; // full wing span
    double seed = 0; // 0..100, individual phase and speed offset
    double life = 0; // seconds left before leaving
    ButterflyKind kind = ButterflyKind::classic;
    FlightStyle style = FlightStyle::wander;
    ButterflyMood mood = ButterflyMood::flying;
    QPointF target;
    int goal = butterfly_goal::kAir;
    double restTimer = 0;
    double styleTimer = 0;
    double phase = 0;
    double glide = 0; // 1 = wings held still
    int beatsLeft = 4;
    double glideTimer = 0;
    double zig = 0;
    double zigTimer = 0;
    QPointF spiralCenter;
    double spiralAngle = 0;
    double spiralRadius = 0;
    double axisX = 1;
    double axisY = 0;
    double axisZ = 0;

    /** Wing beats per second for the current style, scaled by the seed. */
    [[nodiscard]] double beatRate() const;
    /** The wing angle the painter uses. */
    [[nodiscard]] double flap() const;
};

} // namespace tirven
