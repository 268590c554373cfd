// The kit's motion rules: one process-wide reduced-motion switch that every
// kit animation honours, the duration rule built on it, the standard easing
// curves and a clamped way to read them.
#pragma once

#include <QEasingCurve>

namespace tirven {

/**
 * True when the user asked for less motion. Starts from the environment
 * (TIRVEN_REDUCED_MOTION set to anything but "" or "0"); the settings may
 * change it at run time. Animations read it when they start.
 */
[[nodiscard]] bool reducedMotion();
void setReducedMotion(bool reduced);

/** `milliseconds`, or 0 when reduced motion is on. */
[[nodiscard]] int gentleDuration(int milliseconds = 220);

/** The curve's value at x, with x ≤ 1e-9 giving 0 and x ≥ 0.999999999 giving 1, so any x is safe. */
[[nodiscard]] qreal ease(const QEasingCurve &curve, qreal x);

/** The standard curves (cubic Béziers through (0, 0) and (1, 1), as in CSS). */
struct TirCurves {
    [[nodiscard]] static QEasingCurve cubic(qreal x1, qreal y1, qreal x2, qreal y2);
    [[nodiscard]] static QEasingCurve easeIn(); // (0.42, 0, 1, 1)
    [[nodiscard]] static QEasingCurve easeOut(); // (0, 0, 0.58, 1)
    [[nodiscard]] static QEasingCurve easeInOut(); // (0.42, 0, 0.58, 1)
    [[nodiscard]] static QEasingCurve easeOutCubic(); // (0.215, 0.61, 0.355, 1)
    [[nodiscard]] static QEasingCurve easeInCubic(); // (0.55, 0.055, 0.675, 0.19)
};

} // namespace tirven
