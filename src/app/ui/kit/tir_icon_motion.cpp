/*
 * Computes the turn or hop of an icon from its progress alone, keeping no state.
 */
#include "ui/kit/tir_icon_motion.h"

#include "ui/kit/motion.h"

#include <cmath>
#include <numbers>

namespace tirven {

QTransform tirIconMotionAt(TirIconMotion motion, qreal t)
{
    if (t <= 0 || t >= 1)
        return {};
    constexpr double pi = std::numbers::pi;
    switch (motion) {
    case TirIconMotion::spin:
        return QTransform().rotateRadians(2 * pi * TirCurves::easeOutCubic().valueForProgress(t));
    // At t = 0.5 the hop is at its top, 4 up, and the rock is 0.5 * 0.6 = 0.3 radians.
    case TirIconMotion::roll:
        // Points are rocked first, then lifted.
        return QTransform()
            .translate(0, -4 * std::sin(pi * t))
            .rotateRadians((1 - t) * 0.6 * std::sin(5 * pi * t));
    }
    return {};
}

} // namespace tirven
