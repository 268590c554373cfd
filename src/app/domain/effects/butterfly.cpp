/*
 * Derives a butterfly's beat speed and wing angle from its stored style, seed, phase and glide,
 * changing nothing.
 */
#include "domain/effects/butterfly.h"

#include <cmath>

namespace tirven {

double Butterfly::beatRate() const
{
    const double base = style == FlightStyle::zigzag ? 2.3 : (style == FlightStyle::wander ? 1.7 : 2.0);
    // The fraction of the seed scales the base by 0.88 up to 1.12, so a wanderer beats about 1.5
    // to 1.9 times a second.
    return base * (std::fmod(seed, 1.0) * 0.24 + 0.88);
}

double Butterfly::flap() const
{
    if (mood == ButterflyMood::resting)
        return std::sin(phase) * 0.4 + 1.05;
    double s = std::sin(phase);
    if (s < 0)
        s = -std::pow(std::abs(s), 0.7);
    const double a = s * 0.85 * 0.95 + 0.3;
    // Blends the beating angle toward a held 0.18: glide 0 leaves it as it is, glide 1 gives
    // exactly 0.18.
    return a + (0.18 - a) * glide;
}

} // namespace tirven
