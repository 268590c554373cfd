// The random source of the effect simulations: uniform draws in [0, 1) from a seeded
// generator, so that a simulation replays exactly from its seed.
#pragma once

#include <QtGlobal>

#include <random>

namespace tirven {

/** A seeded uniform generator; `fresh()` seeds one from the system's entropy. */
class EffectRandom {
public:
    explicit EffectRandom(quint64 seed)
        : _engine(seed)
    {
    }
    [[nodiscard]] static EffectRandom fresh();

    /** A uniform draw in [0, 1) with 53 random bits. */
    [[nodiscard]] double next() { return double(_engine() >> 11) * 0x1.0p-53; }
    /** A uniform integer in [lo, hi]. */
    [[nodiscard]] int between(int lo, int hi);
    /** +1 or -1 with equal odds. */
    [[nodiscard]] double sign() { return next() < 0.5 ? 1.0 : -1.0; }
    /** The raw 64-bit output, for callers that need exact integer draws. */
    [[nodiscard]] quint64 bits() { return _engine(); }

private:
    std::mt19937_64 _engine;
};

} // namespace tirven
