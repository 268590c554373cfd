/*
 * Turns two environment values into display settings; text that is no number or lies out of range
 * leaves the scale at PlatformDisplay's own default.
 */
#include "host/system_display.h"

#include <cmath>

namespace tirven {

PlatformDisplay systemDisplayFrom(const QByteArray &textScale, const QByteArray &reducedMotion)
{
    PlatformDisplay display;
    bool ok = false;
    const double scale = textScale.trimmed().toDouble(&ok);
    if (ok && std::isfinite(scale) && scale >= 0.5 && scale <= 3)
        display.textScale = scale;
    // A value of " 0" counts as set: unlike the scale, it is not trimmed.
    display.animations = reducedMotion.isEmpty() || reducedMotion == "0";
    return display;
}

PlatformDisplay systemDisplay()
{
    return systemDisplayFrom(qgetenv("TIRVEN_TEXT_SCALE"), qgetenv("TIRVEN_REDUCED_MOTION"));
}

} // namespace tirven
