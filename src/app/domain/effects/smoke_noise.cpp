/*
 * Fills the texture one byte at a time from a fixed table of pseudo-random doubles. Value noise
 * blends neighbouring table entries, several octaves of it are summed, and that sum is sampled
 * again at coordinates displaced by the same noise. The domain spans 6 units across and 2 down,
 * and every octave wraps at its own multiple of these, so opposite edges meet.
 */
#include "domain/effects/smoke_noise.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace tirven {

namespace {

constexpr int kSmokeLatticeSize = 4096;

using SmokeLattice = std::array<double, kSmokeLatticeSize>;

SmokeLattice smokeLattice()
{
    SmokeLattice table{};
    std::mt19937_64 engine(7);
    for (double &value : table) {
        const auto a = engine() >> 38; // below 2^26
        const auto b = engine() >> 37; // below 2^27
        // Together the draws form a 53-bit integer, scaled into [0, 1). They need separate
        // statements, since the table depends on which is drawn first.
        value = (double(a) * 0x1.0p27 + double(b)) * 0x1.0p-53;
    }
    return table;
}

inline int smokeWrap(int value, int period)
{
    // The remainder keeps the sign of `value`: -1 with period 6 gives -1, then 5.
    const int r = value % period;
    return r < 0 ? r + period : r;
}

inline double smokeStep(double f)
{
    return f * f * (3 - 2 * f);
}

double smokeValueNoise(const SmokeLattice &table, double x, double y, int px, int py)
{
    const double fx0 = std::floor(x);
    const double fy0 = std::floor(y);
    const int x0 = int(fx0);
    const int y0 = int(fy0);
    const double sx = smokeStep(x - fx0);
    const double sy = smokeStep(y - fy0);
    const auto at = [&](int i, int j) {
        // `px * 7` starts each octave elsewhere in the table. The mask acts as a modulo only
        // because the table size is a power of two.
        return table[std::size_t((smokeWrap(j, py) * 151 + smokeWrap(i, px) * 73 + px * 7)
                                 & (kSmokeLatticeSize - 1))];
    };
    const double a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const double b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

double smokeFractal(const SmokeLattice &table, double x, double y)
{
    double sum = 0;
    double weight = 0.5;
    int scale = 1;
    for (int k = 0; k < 5; ++k) {
        // The periods grow with the coordinates, so each octave still repeats after 6 by 2 units.
        // The weights add up to 0.96875, which keeps the sum below 1.
        sum += weight * smokeValueNoise(table, x * scale, y * scale, 6 * scale, 2 * scale);
        weight *= 0.5;
        scale *= 2;
    }
    return sum;
}

} // namespace

QByteArray SmokeNoise::pixels()
{
    const SmokeLattice table = smokeLattice();
    QByteArray bytes(kWidth * kHeight, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(bytes.data());
    for (int r = 0; r < kHeight; ++r) {
        const double y = double(r) / kHeight * 2;
        for (int c = 0; c < kWidth; ++c) {
            const double x = double(c) / kWidth * 6;
            const double wx = x + 2.4 * smokeFractal(table, x, y);
            const double wy = y + 2.4 * smokeFractal(table, x + 12, y + 6);
            const double v = smokeFractal(table, wx, wy);
            // Stretches the middle of the range: up to 0.4 gives 0, from 0.7 on 255. A `v` of
            // 0.475 gives 0.25, eased to 0.15625, stored as 40.
            const double b = std::clamp((v - 0.4) / 0.3, 0.0, 1.0);
            out[r * kWidth + c] = static_cast<unsigned char>(std::lround(255 * smokeStep(b)));
        }
    }
    return bytes;
}

} // namespace tirven
