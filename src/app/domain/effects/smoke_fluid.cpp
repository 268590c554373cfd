/*
 * Advances a velocity grid and a finer dye grid through time, with step running the stages in
 * order: forces change the velocity, the projection makes it nearly divergence-free, and the flow
 * then carries itself and last of all the dye. The stages talk to each other only through the
 * member fields, so each one expects the results the previous stage left there. Both advections
 * write to a second buffer and swap it in, so a span taken before a step views the scratch buffer
 * afterwards. Pressure survives from step to step as the starting guess for the next solve.
 */
#include "domain/effects/smoke_fluid.h"

#include <algorithm>
#include <cmath>

namespace tirven {

namespace {

// NaN lands on `lo`, so that no index is ever made from it.
inline double smokeFluidClamp(double value, double lo, double hi)
{
    // The test is negated because a comparison with NaN is false; std::clamp would hand the NaN
    // back.
    return !(value >= lo) ? lo : (value > hi ? hi : value);
}

// The bilinear sample of the solver's hot loops; see SmokeFluid::sample.
inline double smokeFluidSample(const float *field, int w, int h, double x, double y)
{
    // Whole coordinates are cell centres. Clamping comes before the conversion to int, which is
    // undefined for values outside its range.
    x = smokeFluidClamp(x, 0, w - 1);
    y = smokeFluidClamp(y, 0, h - 1);
    // Both are non-negative now: truncation is floor.
    const int x0 = std::min(int(x), std::max(w - 2, 0));
    // Stopping one short of the last cell keeps a real pair to blend: with h = 4 and y = 3 the
    // rows are 2 and 3 and fy is 1, which gives row 3 exactly. With h = 1 both rows are 0.
    const int y0 = std::min(int(y), std::max(h - 2, 0));
    const int x1 = std::min(x0 + 1, w - 1);
    const int y1 = std::min(y0 + 1, h - 1);
    const double fx = x - x0;
    const double fy = y - y0;
    const float *row0 = field + std::size_t(y0) * w;
    const float *row1 = field + std::size_t(y1) * w;
    const double a = row0[x0] + (double(row0[x1]) - row0[x0]) * fx;
    const double b = row1[x0] + (double(row1[x1]) - row1[x0]) * fx;
    return a + (b - a) * fy;
}

} // namespace

SmokeFluid::SmokeFluid(int columns, int rows)
    : _n(std::max(columns, 1))
    , _m(std::max(rows, 1))
{
    // Widened before multiplying, so that the product is not formed in int.
    const auto cells = std::size_t(_n) * std::size_t(_m);
    const auto dyeCells = cells * kDyeScale * kDyeScale;
    for (auto *field : {&_u, &_v, &_u2, &_v2, &_curl, &_divergence, &_pressure, &_pressure2})
        field->assign(cells, 0.0F);
    _dye.assign(dyeCells, 0.0F);
    _dye2.assign(dyeCells, 0.0F);
    _rowU.assign(std::size_t(_m) * _n * kDyeScale, 0.0);
    _rowV.assign(std::size_t(_m) * _n * kDyeScale, 0.0);
}

// Only the coordinates are clamped, not the span's length: `field` must hold w * h values, with w
// and h at least 1.
double SmokeFluid::sample(std::span<const float> field, int w, int h, double x, double y)
{
    return smokeFluidSample(field.data(), w, h, x, y);
}

void SmokeFluid::step(double dt)
{
    // A stalled or broken clock (no time, or an infinite step) moves nothing.
    if (!(dt > 0) || !std::isfinite(dt))
        return;
    // With no buoyancy this saves a dye sample for every velocity cell.
    if (buoyancy != 0)
        addBuoyancy(dt);
    // Forces go in before the projection, so that the divergence they add is removed before
    // anything is carried.
    confineVorticity(dt);
    project();
    advectVelocity(dt);
    advectDye(dt);
}

void SmokeFluid::addBuoyancy(double dt)
{
    const int dw = dyeColumns();
    const int dh = dyeRows();
    for (int i = 0; i < _m; ++i) {
        for (int j = 0; j < _n; ++j) {
            // Cell j covers dye columns 3j to 3j + 2, and its centre is at 3j + 1: j = 2 gives 2.5
            // * 3 - 0.5 = 7.
            const double density = smokeFluidSample(_dye.data(), dw, dh, (j + 0.5) * kDyeScale - 0.5,
                                                    (i + 0.5) * kDyeScale - 0.5);
            float &v = _v[std::size_t(i) * _n + j];
            // Since y grows downwards, subtracting makes dense dye rise when buoyancy is positive.
            v = float(v - buoyancy * density * dt);
        }
    }
}

void SmokeFluid::confineVorticity(double dt)
{
    const int n = _n;
    const int m = _m;
    const auto at = [n](int i, int j) { return std::size_t(i) * n + j; };
    for (int i = 0; i < m; ++i) {
        const int up = std::max(i - 1, 0);
        const int down = std::min(i + 1, m - 1);
        for (int j = 0; j < n; ++j) {
            const int left = std::max(j - 1, 0);
            const int right = std::min(j + 1, n - 1);
            const double dv = double(_v[at(i, right)]) - _v[at(i, left)];
            const double du = double(_u[at(down, j)]) - _u[at(up, j)];
            _curl[at(i, j)] = float((dv - du) * 0.5);
        }
    }
    // A second pass, because the gradient needs the finished curl of the neighbours on all sides.
    for (int i = 0; i < m; ++i) {
        const int up = std::max(i - 1, 0);
        const int down = std::min(i + 1, m - 1);
        for (int j = 0; j < n; ++j) {
            const int left = std::max(j - 1, 0);
            const int right = std::min(j + 1, n - 1);
            const double gy =
                (std::abs(double(_curl[at(down, j)])) - std::abs(double(_curl[at(up, j)]))) * 0.5;
            const double gx =
                (std::abs(double(_curl[at(i, right)])) - std::abs(double(_curl[at(i, left)]))) * 0.5;
            // The push (gy, -gx) * s runs at right angles to the gradient of |curl|, which feeds
            // the swirl. With curl 2, strength 30, gx = 3 and gy = 4, s is 60 / 5 = 12, so u gains
            // 48 dt and v loses 36 dt. The small term keeps the division finite where the gradient
            // is zero.
            const double s = curlStrength * _curl[at(i, j)] / (std::sqrt(gx * gx + gy * gy) + 0.0001);
            float &u = _u[at(i, j)];
            float &v = _v[at(i, j)];
            u = float(smokeFluidClamp(u + gy * s * dt, -kVelocityLimit, kVelocityLimit));
            v = float(smokeFluidClamp(v - gx * s * dt, -kVelocityLimit, kVelocityLimit));
        }
    }
}

void SmokeFluid::project()
{
    const int n = _n;
    const int m = _m;
    const auto at = [n](int i, int j) { return std::size_t(i) * n + j; };
    // Walls reflect the flow: a missing neighbour carries the cell's own velocity negated.
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j) {
            const double selfU = _u[at(i, j)];
            const double selfV = _v[at(i, j)];
            // At the left wall with u = 4 here and to the right, the x part is (4 + 4) * 0.5 = 4:
            // flow leaving a wall counts as divergence, and the pressure then slows it.
            const double uL = j > 0 ? double(_u[at(i, j - 1)]) : -selfU;
            const double uR = j < n - 1 ? double(_u[at(i, j + 1)]) : -selfU;
            const double vU = i > 0 ? double(_v[at(i - 1, j)]) : -selfV;
            const double vD = i < m - 1 ? double(_v[at(i + 1, j)]) : -selfV;
            _divergence[at(i, j)] = float(((uR - uL) + (vD - vU)) * 0.5);
        }
    }
    // The old pressure, damped, starts the iterations closer to the answer than zeros would when
    // the flow changes little.
    for (float &p : _pressure)
        p = float(p * kPressureDecay);
    for (int iteration = 0; iteration < kJacobiIterations; ++iteration) {
        for (int i = 0; i < m; ++i) {
            const int up = std::max(i - 1, 0);
            const int down = std::min(i + 1, m - 1);
            for (int j = 0; j < n; ++j) {
                const int left = std::max(j - 1, 0);
                const int right = std::min(j + 1, n - 1);
                // An edge cell stands in for its missing neighbour, so there is no pressure
                // difference across a wall.
                const double sum = double(_pressure[at(i, left)]) + _pressure[at(i, right)]
                    + _pressure[at(up, j)] + _pressure[at(down, j)];
                // Written to the second buffer so that every cell sees only the previous
                // iteration, whatever the loop order.
                _pressure2[at(i, j)] = float((sum - _divergence[at(i, j)]) * 0.25);
            }
        }
        _pressure.swap(_pressure2);
    }
    for (int i = 0; i < m; ++i) {
        const int up = std::max(i - 1, 0);
        const int down = std::min(i + 1, m - 1);
        for (int j = 0; j < n; ++j) {
            const int left = std::max(j - 1, 0);
            const int right = std::min(j + 1, n - 1);
            float &u = _u[at(i, j)];
            float &v = _v[at(i, j)];
            // Updating in place works because only pressures are read from neighbours. The
            // divergence field is not recomputed, so it still describes the flow before this
            // correction.
            u = float(u - (double(_pressure[at(i, right)]) - _pressure[at(i, left)]));
            v = float(v - (double(_pressure[at(down, j)]) - _pressure[at(up, j)]));
        }
    }
}

void SmokeFluid::advectVelocity(double dt)
{
    // This form stays between 0 and 1 for any positive dt, so damping can't reverse the flow; dt =
    // 1/15 keeps about 0.987.
    const double keep = 1 / (1 + kVelocityDissipation * dt);
    for (int i = 0; i < _m; ++i) {
        for (int j = 0; j < _n; ++j) {
            const auto index = std::size_t(i) * _n + j;
            // Looks back to where the fluid came from: u = 3 and dt = 0.05 sample 0.15 cells to
            // the left. Blending existing values this way can't amplify them, however long the
            // step.
            const double x = j - _u[index] * dt;
            const double y = i - _v[index] * dt;
            _u2[index] = float(smokeFluidSample(_u.data(), _n, _m, x, y) * keep);
            _v2[index] = float(smokeFluidSample(_v.data(), _n, _m, x, y) * keep);
        }
    }
    _u.swap(_u2);
    _v.swap(_v2);
}

void SmokeFluid::advectDye(double dt)
{
    const int dw = dyeColumns();
    const int dh = dyeRows();
    const double keep = 1 / (dyeDissipation * dt + 1);
    // Velocity is in velocity cells, so 4 cells per second over 0.05 s is 0.2 of those, or 0.6 dye
    // cells.
    const double reach = dt * kDyeScale;
    // The velocity at the dye cells, bilinear as in `sample`, done in two passes: along x
    // once per velocity row (every dye row reuses it), then along y per dye row.
    for (int k = 0; k < dw; ++k) {
        // The inverse of the mapping in addBuoyancy: dye columns 1 and 2 fall at 0 and 0.33, while
        // column 0 would fall at -0.33 and is clamped to 0.
        const double x = smokeFluidClamp((k + 0.5) / kDyeScale - 0.5, 0, _n - 1);
        const int x0 = std::min(int(x), std::max(_n - 2, 0));
        const int x1 = std::min(x0 + 1, _n - 1);
        const double fx = x - x0;
        for (int i = 0; i < _m; ++i) {
            const float *u = _u.data() + std::size_t(i) * _n;
            const float *v = _v.data() + std::size_t(i) * _n;
            _rowU[std::size_t(i) * dw + k] = u[x0] + (double(u[x1]) - u[x0]) * fx;
            _rowV[std::size_t(i) * dw + k] = v[x0] + (double(v[x1]) - v[x0]) * fx;
        }
    }
    for (int l = 0; l < dh; ++l) {
        const double y = smokeFluidClamp((l + 0.5) / kDyeScale - 0.5, 0, _m - 1);
        const int y0 = std::min(int(y), std::max(_m - 2, 0));
        const int y1 = std::min(y0 + 1, _m - 1);
        const double fy = y - y0;
        const double *u0 = _rowU.data() + std::size_t(y0) * dw;
        const double *u1 = _rowU.data() + std::size_t(y1) * dw;
        const double *v0 = _rowV.data() + std::size_t(y0) * dw;
        const double *v1 = _rowV.data() + std::size_t(y1) * dw;
        float *out = _dye2.data() + std::size_t(l) * dw;
        for (int k = 0; k < dw; ++k) {
            const double us = u0[k] + (u1[k] - u0[k]) * fy;
            const double vs = v0[k] + (v1[k] - v0[k]) * fy;
            out[k] = float(smokeFluidSample(_dye.data(), dw, dh, k - us * reach, l - vs * reach) * keep);
        }
    }
    _dye.swap(_dye2);
}

void SmokeFluid::splatVelocity(double x, double y, double du, double dv)
{
    // A single NaN or infinity stored here would be spread by the later stages.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(du) || !std::isfinite(dv))
        return;
    // Bounds are worked out in double so that a point far outside converts no huge value.
    const double top = std::max(std::floor(y - 7.8), 0.0);
    // A blob wholly outside leaves an empty range: y = -20 gives bottom = -12 against top = 0.
    const double bottom = std::min(std::ceil(y + 7.8), double(_m - 1));
    const double first = std::max(std::floor(x - 7.8), 0.0);
    const double last = std::min(std::ceil(x + 7.8), double(_n - 1));
    if (top > bottom || first > last)
        return;
    for (int i = int(top); i <= int(bottom); ++i) {
        for (int j = int(first); j <= int(last); ++j) {
            // 6.76 is 2.6 squared: the weight is 1 at the centre, about 0.37 at 2.6 cells and
            // about 0.0001 at 7.8, so the cut leaves no visible edge.
            const double w = std::exp(-((j - x) * (j - x) + (i - y) * (i - y)) / 6.76);
            const auto index = std::size_t(i) * _n + j;
            _u[index] = float(smokeFluidClamp(_u[index] + du * w, -kVelocityLimit, kVelocityLimit));
            _v[index] = float(smokeFluidClamp(_v[index] + dv * w, -kVelocityLimit, kVelocityLimit));
        }
    }
}

} // namespace tirven
