// How a flash icon button's icon moves while it flashes: a full turn that
// slows down (spin) or a hop with a fading rock (roll).
#pragma once

#include <QTransform>

namespace tirven {

enum class TirIconMotion { spin, roll };

/** The transform about the icon's centre at progress t; the identity at and outside 0 and 1. */
[[nodiscard]] QTransform tirIconMotionAt(TirIconMotion motion, qreal t);

} // namespace tirven
