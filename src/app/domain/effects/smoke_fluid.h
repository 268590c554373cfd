// A small two-dimensional stable-fluids solver: velocity on a coarse grid made
// divergence-free by a Jacobi pressure projection, vorticity confinement, and a dye field
// three times finer carried by the flow. Storage is 32-bit floats, maths in double;
// every neighbour and sample index is clamped, so any grid of at least 1 by 1 is safe.
#pragma once

#include <span>
#include <vector>

namespace tirven {

class SmokeFluid {
public:
    static constexpr int kDyeScale = 3;
    static constexpr int kJacobiIterations = 20;
    static constexpr double kVelocityDissipation = 0.2;
    static constexpr double kPressureDecay = 0.8;
    static constexpr double kVelocityLimit = 1000;

    /** A fluid of `columns` by `rows` velocity cells (each at least 1), at rest, no dye. */
    SmokeFluid(int columns, int rows);

    [[nodiscard]] int columns() const { return _n; }
    [[nodiscard]] int rows() const { return _m; }
    [[nodiscard]] int dyeColumns() const { return _n * kDyeScale; }
    [[nodiscard]] int dyeRows() const { return _m * kDyeScale; }

    double curlStrength = 30;
    double buoyancy = 24;
    /** Dye lost per second. */
    double dyeDissipation = 0.6;

    /** Advances the flow by `dt` seconds (callers keep it at most 1/15); dt <= 0 does nothing. */
    void step(double dt);
    /** Adds a Gaussian blob (radius 2.6 cells, cut at 7.8) of velocity (du, dv) at (x, y). */
    void splatVelocity(double x, double y, double du, double dv);

    /** Density, row by row, dyeColumns() by dyeRows(); the caller reads and writes it. */
    [[nodiscard]] std::span<float> dye() { return _dye; }
    [[nodiscard]] std::span<const float> dye() const { return _dye; }
    /** Velocity in cells per second, row by row; y grows downwards. */
    [[nodiscard]] std::span<float> u() { return _u; }
    [[nodiscard]] std::span<float> v() { return _v; }
    [[nodiscard]] std::span<const float> u() const { return _u; }
    [[nodiscard]] std::span<const float> v() const { return _v; }
    [[nodiscard]] std::span<const float> divergence() const { return _divergence; }

    /** Bilinear sample of a w by h field at (x, y), clamped to the field. */
    [[nodiscard]] static double sample(std::span<const float> field, int w, int h, double x, double y);

    // The stages of `step`, in its order; each can be checked on its own.
    void addBuoyancy(double dt);
    /** Computes the curl and pushes velocity along its gradient, clamped to ±1000. */
    void confineVorticity(double dt);
    /** Removes the divergence: pressure from 20 Jacobi iterations, then its gradient. */
    void project();
    void advectVelocity(double dt);
    void advectDye(double dt);

private:
    int _n;
    int _m;
    std::vector<float> _u, _v, _u2, _v2, _curl, _divergence, _pressure, _pressure2, _dye, _dye2;
    std::vector<double> _rowU, _rowV; // velocity along x at the dye columns, per velocity row
};

} // namespace tirven
