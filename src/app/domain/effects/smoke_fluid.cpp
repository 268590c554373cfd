#include "domain/effects/smoke_fluid.h"

#include <algorithm>
#include <cmath>

namespace tirven {

namespace {

inline double smokeFluidClamp(double value, double lo, double hi)
{
    return value < lo ? lo : (value > hi ? hi : value);
}

} // namespace

SmokeFluid::SmokeFluid(int columns, int rows)
    : _n(std::max(columns, 1))
    , _m(std::max(rows, 1))
{
    const auto cells = std::size_t(_n) * std::size_t(_m);
    const auto dyeCells = cells * kDyeScale * kDyeScale;
    for (auto *field : {&_u, &_v, &_u2, &_v2, &_curl, &_divergence, &_pressure, &_pressure2})
        field->assign(cells, 0.0F);
    _dye.assign(dyeCells, 0.0F);
    _dye2.assign(dyeCells, 0.0F);
}

double SmokeFluid::sample(std::span<const float> field, int w, int h, double x, double y)
{
    // A non-finite coordinate would make the index conversion undefined; it reads the corner.
    if (!std::isfinite(x))
        x = 0;
    if (!std::isfinite(y))
        y = 0;
    x = smokeFluidClamp(x, 0, w - 1);
    y = smokeFluidClamp(y, 0, h - 1);
    const int x0 = std::clamp(int(std::floor(x)), 0, std::max(w - 2, 0));
    const int y0 = std::clamp(int(std::floor(y)), 0, std::max(h - 2, 0));
    const int x1 = std::min(x0 + 1, w - 1);
    const int y1 = std::min(y0 + 1, h - 1);
    const double fx = x - x0;
    const double fy = y - y0;
    const double a0 = field[std::size_t(y0) * w + x0];
    const double a1 = field[std::size_t(y0) * w + x1];
    const double b0 = field[std::size_t(y1) * w + x0];
    const double b1 = field[std::size_t(y1) * w + x1];
    const double a = a0 + (a1 - a0) * fx;
    const double b = b0 + (b1 - b0) * fx;
    return a + (b - a) * fy;
}

void SmokeFluid::step(double dt)
{
    if (!(dt > 0))
        return;
    if (buoyancy != 0)
        addBuoyancy(dt);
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
            const double density =
                sample(_dye, dw, dh, (j + 0.5) * kDyeScale - 0.5, (i + 0.5) * kDyeScale - 0.5);
            float &v = _v[std::size_t(i) * _n + j];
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
            const double uL = j > 0 ? double(_u[at(i, j - 1)]) : -selfU;
            const double uR = j < n - 1 ? double(_u[at(i, j + 1)]) : -selfU;
            const double vU = i > 0 ? double(_v[at(i - 1, j)]) : -selfV;
            const double vD = i < m - 1 ? double(_v[at(i + 1, j)]) : -selfV;
            _divergence[at(i, j)] = float(((uR - uL) + (vD - vU)) * 0.5);
        }
    }
    for (float &p : _pressure)
        p = float(p * kPressureDecay);
    for (int iteration = 0; iteration < kJacobiIterations; ++iteration) {
        for (int i = 0; i < m; ++i) {
            const int up = std::max(i - 1, 0);
            const int down = std::min(i + 1, m - 1);
            for (int j = 0; j < n; ++j) {
                const int left = std::max(j - 1, 0);
                const int right = std::min(j + 1, n - 1);
                const double sum = double(_pressure[at(i, left)]) + _pressure[at(i, right)]
                    + _pressure[at(up, j)] + _pressure[at(down, j)];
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
            u = float(u - (double(_pressure[at(i, right)]) - _pressure[at(i, left)]));
            v = float(v - (double(_pressure[at(down, j)]) - _pressure[at(up, j)]));
        }
    }
}

void SmokeFluid::advectVelocity(double dt)
{
    const double keep = 1 / (1 + kVelocityDissipation * dt);
    for (int i = 0; i < _m; ++i) {
        for (int j = 0; j < _n; ++j) {
            const auto index = std::size_t(i) * _n + j;
            const double x = j - _u[index] * dt;
            const double y = i - _v[index] * dt;
            _u2[index] = float(sample(_u, _n, _m, x, y) * keep);
            _v2[index] = float(sample(_v, _n, _m, x, y) * keep);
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
    const double reach = dt * kDyeScale;
    for (int l = 0; l < dh; ++l) {
        const double y = (l + 0.5) / kDyeScale - 0.5;
        for (int k = 0; k < dw; ++k) {
            const double x = (k + 0.5) / kDyeScale - 0.5;
            const double us = sample(_u, _n, _m, x, y);
            const double vs = sample(_v, _n, _m, x, y);
            _dye2[std::size_t(l) * dw + k] =
                float(sample(_dye, dw, dh, k - us * reach, l - vs * reach) * keep);
        }
    }
    _dye.swap(_dye2);
}

void SmokeFluid::splatVelocity(double x, double y, double du, double dv)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(du) || !std::isfinite(dv))
        return;
    // Bounds are worked out in double so that a point far outside converts no huge value.
    const double top = std::max(std::floor(y - 7.8), 0.0);
    const double bottom = std::min(std::ceil(y + 7.8), double(_m - 1));
    const double first = std::max(std::floor(x - 7.8), 0.0);
    const double last = std::min(std::ceil(x + 7.8), double(_n - 1));
    if (top > bottom || first > last)
        return;
    for (int i = int(top); i <= int(bottom); ++i) {
        for (int j = int(first); j <= int(last); ++j) {
            const double w = std::exp(-((j - x) * (j - x) + (i - y) * (i - y)) / 6.76);
            const auto index = std::size_t(i) * _n + j;
            _u[index] = float(_u[index] + du * w);
            _v[index] = float(_v[index] + dv * w);
        }
    }
}

} // namespace tirven
