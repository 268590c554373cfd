#include "domain/effects/fire_field.h"

#include <QEasingCurve>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tirven {

namespace {

constexpr std::array<QRgb, 4> kFireColours{0xFFE4480A, 0xFFF7801A, 0xFFF9B53C, 0xFFF9E985};

double fireEaseInOut(double t)
{
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

// A lattice value in [0, 1) for each whole (x, y), the same on every run.
double fireLattice(std::int32_t x, std::int32_t y)
{
    auto h = std::uint32_t(x) * 0x27d4eb2dU ^ std::uint32_t(y) * 0x165667b1U;
    h ^= h >> 15;
    h *= 0x85ebca6bU;
    h ^= h >> 13;
    h *= 0xc2b2ae35U;
    h ^= h >> 16;
    return double(h & 0xFFFFFF) / double(0x1000000);
}

// Smooth value noise in [0, 1).
double fireNoise(double x, double y)
{
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const auto ix = std::int32_t(fx);
    const auto iy = std::int32_t(fy);
    double sx = x - fx;
    double sy = y - fy;
    sx = sx * sx * (3 - 2 * sx);
    sy = sy * sy * (3 - 2 * sy);
    const double a = fireLattice(ix, iy);
    const double b = fireLattice(ix + 1, iy);
    const double c = fireLattice(ix, iy + 1);
    const double d = fireLattice(ix + 1, iy + 1);
    const double top = a + (b - a) * sx;
    const double bottom = c + (d - c) * sx;
    return top + (bottom - top) * sy;
}

// Three octaves, in [0, 1).
double fireTurbulence(double x, double y)
{
    return (fireNoise(x, y) * 4 + fireNoise(x * 2.03, y * 2.03) * 2 + fireNoise(x * 4.1, y * 4.1)) / 7;
}

double fireSmoothStep(double lo, double hi, double v)
{
    const double t = std::clamp((v - lo) / (hi - lo), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// The card's rounded outline as the fire reads it from its inputs: `across` and `down` say how
// far a point lies beyond the outline's straight parts (negative: between them).
struct FireCard {
    explicit FireCard(const SessionFireField::Uniforms &u)
        : radius(u[6])
        , cx((double(u[2]) + u[4]) / 2)
        , cy((double(u[3]) + u[5]) / 2)
        , hx(std::max((double(u[4]) - u[2]) / 2 - radius, 0.0))
        , hy(std::max((double(u[5]) - u[3]) / 2 - radius, 0.0))
    {
    }
    [[nodiscard]] double across(double x) const { return std::abs(x - cx) - hx; }
    [[nodiscard]] double down(double y) const { return std::abs(y - cy) - hy; }
    // Farther than 2 inside the outline, where no flame burns; as `pixel` reckons the distance
    // there (both parts negative), so the two agree to the last bit.
    [[nodiscard]] static bool deepInside(double px, double py, double radius)
    {
        return px < 0 && py < 0 && std::max(px, py) - radius < -2;
    }

    double radius;
    double cx;
    double cy;
    double hx;
    double hy;
};

} // namespace

SessionFireField::Uniforms SessionFireField::uniforms(QSizeF area, double t, double fade)
{
    const double w = area.width();
    const double h = area.height();
    Uniforms u{};
    u[0] = float(w);
    u[1] = float(h);
    u[2] = float(kSideMargin);
    u[3] = float(kTopMargin);
    u[4] = float(w - kSideMargin);
    u[5] = float(h - kSideMargin);
    u[6] = 12;
    u[7] = float(t);
    u[8] = 24;
    u[9] = float(fireEaseInOut(fade));
    for (std::size_t i = 0; i < kFireColours.size(); ++i) {
        u[10 + 3 * i] = float(qRed(kFireColours[i]) / 255.0);
        u[11 + 3 * i] = float(qGreen(kFireColours[i]) / 255.0);
        u[12 + 3 * i] = float(qBlue(kFireColours[i]) / 255.0);
    }
    return u;
}

QRgb SessionFireField::pixel(const Uniforms &u, double x, double y)
{
    const double fade = u[9];
    if (!(fade > 0))
        return 0;
    const double top = u[3], bottom = u[5];
    const double t = u[7], reach = u[8];
    // Distance from the card's rounded outline: negative inside.
    const FireCard card(u);
    const double px = card.across(x);
    const double py = card.down(y);
    const double d =
        std::hypot(std::max(px, 0.0), std::max(py, 0.0)) + std::min(std::max(px, py), 0.0) - card.radius;
    if (d < -2 || d > reach * 1.3 + 2)
        return 0;
    // Tallest above the card, lower down its sides, a low glow under it.
    const double span = std::max(bottom - top, 1.0);
    const double up = y < top ? 1.0 : y > bottom ? 0.25 : 0.25 + 0.75 * (bottom - y) / span;
    const double height = reach * (0.3 + 0.7 * up);
    // The pattern moves down through the noise as time passes: the flames rise.
    const double shape = fireTurbulence(x * 0.055, y * 0.05 + t * 1.7);
    const double flicker = fireTurbulence(x * 0.14 + 17, y * 0.11 + t * 3.3);
    const double tongue = height * (0.3 + 1.0 * shape);
    double heat = 1 - std::max(d, 0.0) / (tongue + 1);
    heat = std::clamp(heat, 0.0, 1.0) * (0.7 + 0.4 * flicker);
    // A bright seam where the flames meet the card, fading into it.
    if (d < 0)
        heat *= 1 + d / 2;
    heat = std::clamp(heat, 0.0, 1.0);
    const double alpha = fireSmoothStep(0.04, 0.4, heat) * fade;
    if (!(alpha > 0.002))
        return 0;
    // The colour runs from deep orange at the tips to pale yellow at the root.
    const double at = heat * 3;
    const auto stop = std::size_t(std::min(at, 2.999));
    const double f = at - double(stop);
    const auto channel = [&](std::size_t k) {
        const double a = u[10 + 3 * stop + k];
        const double b = u[13 + 3 * stop + k];
        return a + (b - a) * f;
    };
    const auto byte = [](double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return qRgba(byte(channel(0) * alpha), byte(channel(1) * alpha), byte(channel(2) * alpha), byte(alpha));
}

QSize SessionFireField::gridFor(QSizeF area, int cell)
{
    if (cell < 1 || !(area.width() > 0) || !(area.height() > 0))
        return {};
    return {int(std::ceil(area.width() / cell)), int(std::ceil(area.height() / cell))};
}

void SessionFireField::render(const Uniforms &u, QImage &image, int cell)
{
    const QSize grid = gridFor(QSizeF(u[0], u[1]), cell);
    if (grid.isEmpty()) {
        image = QImage();
        return;
    }
    if (image.size() != grid || image.format() != QImage::Format_ARGB32_Premultiplied)
        image = QImage(grid, QImage::Format_ARGB32_Premultiplied);
    // Most of the grid lies on the card, where nothing burns: those cells are cleared without
    // the whole reckoning of `pixel`.
    const FireCard card(u);
    for (int row = 0; row < grid.height(); ++row) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
        const double y = (row + 0.5) * cell;
        const double py = card.down(y);
        for (int col = 0; col < grid.width(); ++col) {
            const double x = (col + 0.5) * cell;
            line[col] = FireCard::deepInside(card.across(x), py, card.radius) ? 0 : pixel(u, x, y);
        }
    }
}

} // namespace tirven
