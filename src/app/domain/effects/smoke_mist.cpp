/*
 * Each step moves the fade, lets the pointer push the fluid, advances it and then draws its dye
 * back toward a drifting noise pattern; publish turns the dye into pixels without changing the
 * simulation. The fluid is built by the first step that has time, noise and a size, and rebuilt
 * when the card's size calls for another grid. One clock, _time, drives the drift and keeps its
 * value when the fluid is replaced, while _fade only scales the published opacity.
 */
#include "domain/effects/smoke_mist.h"

#include "domain/effects/smoke_noise.h"

#include <QEasingCurve>

#include <algorithm>
#include <array>
#include <cmath>

namespace tirven {

namespace {

double smokeEaseInOut(double t)
{
    // The ease-in-out cubic of the motion kit: control points (0.42, 0) and (0.58, 1).
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

// d^1.1 for d in [0, 1], tabled: publishing needs it for every dye cell of every frame.
constexpr int kSmokePowSteps = 4096;

using SmokePowTable = std::array<float, kSmokePowSteps + 1>;

// Built on the first call and then shared; the extra entry gives the last interval an upper end.
const SmokePowTable &smokePowTable()
{
    static const SmokePowTable table = [] {
        SmokePowTable t{};
        for (int i = 0; i <= kSmokePowSteps; ++i)
            t[std::size_t(i)] = float(std::pow(double(i) / kSmokePowSteps, 1.1));
        return t;
    }();
    return table;
}

inline double smokePow11(const SmokePowTable &table, double d)
{
    const double at = d * kSmokePowSteps;
    // At d = 1 the position is 4096; the limit makes it entry 4095 with f = 1, which reads the
    // last entry. Callers keep d within [0, 1].
    const int i = std::min(int(at), kSmokePowSteps - 1);
    const double f = at - i;
    return table[std::size_t(i)] + (double(table[std::size_t(i) + 1]) - table[std::size_t(i)]) * f;
}

inline uchar smokeByte(double value)
{
    return static_cast<uchar>(int(value + 0.5)); // values are in [0, 255]
}

} // namespace

SmokeMist::SmokeMist(QByteArray noise)
{
    setNoise(std::move(noise));
}

void SmokeMist::setNoise(QByteArray noise)
{
    // A texture of another size would read out of bounds: it counts as not ready.
    _noise = noise.size() == SmokeNoise::kWidth * SmokeNoise::kHeight ? std::move(noise) : QByteArray();
}

QSize SmokeMist::gridFor(QSizeF card)
{
    const double w = card.width();
    const double h = card.height();
    // Negated so that NaN is refused too; the default QSize counts as empty, which ensureGrid
    // checks.
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h))
        return {};
    // A 300 by 60 card gives 38 by 8 cells. Clamping in double first keeps a huge size from
    // overflowing the int.
    return {int(std::clamp(std::ceil(w / 8), 8.0, 160.0)), int(std::clamp(std::ceil(h / 8), 4.0, 24.0))};
}

// Computes one cell on its own, and must agree with forEachMist. It reads the texture unchecked,
// so hasNoise() has to hold.
double SmokeMist::mist(int x, int y) const
{
    const double u = 2.0 * x + 10 * _time;
    const double v = 2.0 * y + 3 * _time;
    const double fu = std::floor(u);
    const double fv = std::floor(v);
    const double fx = u - fu;
    const double fy = v - fv;
    constexpr int w = SmokeNoise::kWidth;
    constexpr int h = SmokeNoise::kHeight;
    // fmod keeps the remainder exact for any time; the results are whole numbers below w, h.
    const auto wrap = [](double value, int period) {
        const double r = std::fmod(value, period);
        return int(r < 0 ? r + period : r);
    };
    const int x0 = wrap(fu, w);
    const int x1 = x0 + 1 == w ? 0 : x0 + 1;
    const int y0 = wrap(fv, h);
    // The neighbour of the last texel is the first, so the texture repeats with blended edges.
    const int y1 = y0 + 1 == h ? 0 : y0 + 1;
    const auto *bytes = reinterpret_cast<const unsigned char *>(_noise.constData());
    const double a0 = bytes[y0 * w + x0];
    const double a1 = bytes[y0 * w + x1];
    const double b0 = bytes[y1 * w + x0];
    const double b1 = bytes[y1 * w + x1];
    const double a = a0 + (a1 - a0) * fx;
    const double b = b0 + (b1 - b0) * fx;
    return (a + (b - a) * fy) / 255 * 0.64 + 0.16;
}

// Hands `apply` a reference to each dye cell with its mist value, so one loop serves both filling
// and settling. The fluid and the noise must exist. At time 0.25, u starts at 2.5: cell x = 3
// blends texels 8 and 9 equally, before wrapping.
template<class Apply>
void SmokeMist::forEachMist(Apply &&apply)
{
    // u = 2x + 10t and v = 2y + 3t: every cell shares the fractions of 10t and 3t, and
    // only the whole texel moves by two per cell. Same values as mist(x, y), row by row.
    constexpr int w = SmokeNoise::kWidth;
    constexpr int h = SmokeNoise::kHeight;
    const double u = 10 * _time;
    const double v = 3 * _time;
    const double fx = u - std::floor(u);
    const double fy = v - std::floor(v);
    // The time starts at 0 and only grows, so unlike in mist no negative remainder needs wrapping.
    const int baseX = int(std::fmod(std::floor(u), w));
    const int baseY = int(std::fmod(std::floor(v), h));
    const auto *bytes = reinterpret_cast<const unsigned char *>(_noise.constData());
    const int dw = _fluid->dyeColumns();
    const int dh = _fluid->dyeRows();
    float *dye = _fluid->dye().data();
    for (int y = 0; y < dh; ++y) {
        const int y0 = (baseY + 2 * y) % h;
        const int y1 = y0 + 1 == h ? 0 : y0 + 1;
        const unsigned char *row0 = bytes + y0 * w;
        const unsigned char *row1 = bytes + y1 * w;
        for (int x = 0; x < dw; ++x) {
            const int x0 = (baseX + 2 * x) % w;
            const int x1 = x0 + 1 == w ? 0 : x0 + 1;
            const double a = row0[x0] + (double(row0[x1]) - row0[x0]) * fx;
            const double b = row1[x0] + (double(row1[x1]) - row1[x0]) * fx;
            apply(dye[std::size_t(y) * dw + x], (a + (b - a) * fy) / 255 * 0.64 + 0.16);
        }
    }
}

bool SmokeMist::ensureGrid(QSizeF card)
{
    const QSize grid = gridFor(card);
    if (grid.isEmpty())
        return false;
    if (_fluid && _fluid->columns() == grid.width() && _fluid->rows() == grid.height())
        return true;
    // Replaces any earlier fluid, whose flow and dye are lost.
    _fluid.emplace(grid.width(), grid.height());
    _fluid->buoyancy = 0;
    _fluid->curlStrength = 12;
    // The dye doesn't decay by itself because settle alone sets the level it returns to.
    _fluid->dyeDissipation = 0;
    forEachMist([](float &dye, double mist) { dye = float(mist); });
    // A new fluid starts unseen, so its fresh pattern fades in and doesn't jump into view.
    _fade = 0;
    return true;
}

SmokeMist::Step SmokeMist::step(double dt, QSizeF card, std::optional<QPointF> target, bool settling)
{
    dt = std::isfinite(dt) ? std::clamp(dt, 0.0, kMaxStep) : 0.0;
    // The noise is checked before ensureGrid, which reads it to fill a new fluid. An idle step
    // leaves the time and the fade alone.
    if (dt == 0 || !hasNoise() || !ensureGrid(card))
        return Step::idle;
    _time += dt;
    if (settling) {
        // A longest step of 1/15 s moves the fade by about 0.148, so a full fade takes seven of
        // them.
        _fade = std::max(_fade - dt / kFadeSeconds, 0.0);
        if (_fade == 0) {
            clear();
            return Step::fadedOut;
        }
    } else {
        _fade = std::min(_fade + dt / kFadeSeconds, 1.0);
    }
    stir(target, card.width() / _fluid->columns(), dt);
    _fluid->step(dt);
    // Runs after the flow has moved the dye, so a disturbance shows first and then heals.
    settle(dt);
    return Step::ran;
}

void SmokeMist::stir(std::optional<QPointF> target, double cellWidth, double dt)
{
    if (!target) {
        // Forgetting the position keeps a pointer that returns elsewhere from sweeping across the
        // gap.
        _smoothed.reset();
        return;
    }
    if (!_smoothed) {
        // Entering the card starts from the pointer itself: no stirring this step.
        _smoothed = target;
        return;
    }
    const Stir stir = stirFrom(*_smoothed, *target, cellWidth, dt);
    _smoothed = stir.smoothed;
    if (stir.splat)
        _fluid->splatVelocity(stir.at.x(), stir.at.y(), stir.velocity.x(), stir.velocity.y());
}

SmokeMist::Stir SmokeMist::stirFrom(QPointF smoothed, QPointF target, double cellWidth, double dt)
{
    Stir stir;
    // The power makes the smoothing independent of the step length: for a still target two half
    // steps leave the same gap as one whole step. A step of 1/15 s closes about 40 % of it.
    stir.smoothed = smoothed + (target - smoothed) * (1 - std::pow(0.0005, dt));
    // QPointF compares with a small tolerance, so a pointer that has nearly arrived counts as
    // resting. The other two tests protect the divisions below.
    if (stir.smoothed == smoothed || !(cellWidth > 0) || !(dt > 0))
        return stir;
    QPointF velocity = (stir.smoothed - smoothed) / cellWidth / dt;
    const double length = std::hypot(velocity.x(), velocity.y());
    // Scaling both parts keeps the direction. A move of 12 pixels in 0.05 s over cells 8 wide is
    // 30 cells per second, below the limit, and gives a splat of 15.
    if (length > kMaxStir)
        velocity *= kMaxStir / length;
    stir.splat = true;
    stir.at = stir.smoothed / cellWidth;
    stir.velocity = velocity * 0.5;
    return stir;
}

void SmokeMist::settle(double dt)
{
    if (!_fluid || !hasNoise())
        return;
    // The exponential makes the pull independent of how time is cut into steps; 1/15 s closes
    // about 4.6 % of the gap.
    const double k = 1 - std::exp(-0.7 * dt);
    forEachMist([k](float &dye, double mist) { dye = float(dye + (mist - dye) * k); });
}

void SmokeMist::clear()
{
    _fluid.reset();
    _smoothed.reset();
}

void SmokeMist::publish(const QColor &colour, QImage &image) const
{
    if (!_fluid) {
        image = QImage();
        return;
    }
    const QSize size(_fluid->dyeColumns(), _fluid->dyeRows());
    // A fitting image is reused without clearing, because the loop below writes every pixel.
    if (image.size() != size || image.format() != QImage::Format_RGBA8888_Premultiplied)
        image = QImage(size, QImage::Format_RGBA8888_Premultiplied);
    // Blending toward white takes a channel of 0 to 128 and leaves 1 at 255.
    const double r = smokeByte((colour.redF() + 1) / 2 * 255);
    const double g = smokeByte((colour.greenF() + 1) / 2 * 255);
    const double b = smokeByte((colour.blueF() + 1) / 2 * 255);
    const double e = smokeEaseInOut(_fade);
    const auto dye = _fluid->dye();
    const SmokePowTable &powers = smokePowTable();
    for (int y = 0; y < size.height(); ++y) {
        auto *line = image.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            double d = dye[std::size_t(y) * size.width() + x];
            auto *px = line + 4 * x;
            // Negated so that a NaN density also becomes a transparent pixel.
            if (!(d > 0.004)) {
                px[0] = px[1] = px[2] = px[3] = 0;
                continue;
            }
            d = std::min(d, 1.0);
            // Opacity peaks at 0.62. At full density and fade, alpha is 158 and a channel of 128
            // becomes 79; since r, g and b are at most 255, no colour exceeds its alpha, as the
            // premultiplied format requires.
            const double a = smokePow11(powers, d) * 0.62 * e;
            px[0] = smokeByte(r * a);
            px[1] = smokeByte(g * a);
            px[2] = smokeByte(b * a);
            px[3] = smokeByte(255 * a);
        }
    }
}

} // namespace tirven
