// The simulation behind the session smoke: a mist drawn from the noise texture, carried by
// a SmokeFluid that the pointer stirs and relaxing back to the undisturbed pattern, faded in
// and out over 0.45 s. Pure state: the control that shows it feeds it time, size and pointer.
#pragma once

#include "domain/effects/smoke_fluid.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSize>
#include <QSizeF>

#include <optional>

namespace tirven {

class SmokeMist {
public:
    static constexpr double kMaxStep = 1.0 / 15;
    static constexpr double kFadeSeconds = 0.45;
    static constexpr double kMaxStir = 40;

    /** What one step did. */
    enum class Step {
        idle, // nothing to do: no time passed, no noise or no size
        ran, // the simulation advanced
        fadedOut, // settling reached fade 0: the fluid is dropped, the caller stops ticking
    };

    /** `noise` is the SmokeNoise texture, or empty while it is not made yet. */
    explicit SmokeMist(QByteArray noise = {});

    void setNoise(QByteArray noise);
    [[nodiscard]] bool hasNoise() const { return !_noise.isEmpty(); }

    /** What the pointer does in one step: where it is now, and the velocity splat it makes. */
    struct Stir {
        QPointF smoothed; // the new smoothed pointer
        bool splat = false; // false while the pointer rests
        QPointF at; // in velocity cells
        QPointF velocity; // half the pointer's speed in cells per second, at most 20
    };
    /** The smoothed pointer closes 99.95 % of the gap to `target` per second. */
    [[nodiscard]] static Stir stirFrom(QPointF smoothed, QPointF target, double cellWidth, double dt);

    /** Velocity grid (columns, rows) for a card: 8..160 by 4..24; empty without a size. */
    [[nodiscard]] static QSize gridFor(QSizeF card);

    /**
     * One step of `dt` seconds (clamped to [0, 1/15]) for a card of `card` size, with the
     * pointer `target` (none when it is away), fading out when `settling`.
     */
    Step step(double dt, QSizeF card, std::optional<QPointF> target, bool settling);
    /** Drops the fluid and the pointer; the fade and the time are kept for a resume. */
    void clear();

    /** The undisturbed mist at dye cell (x, y) at the current time, in [0.16, 0.80]. */
    [[nodiscard]] double mist(int x, int y) const;
    /** Moves every dye cell toward the mist by 1 - e^(-0.7 dt). */
    void settle(double dt);

    /**
     * Writes the dye as premultiplied RGBA pixels of `colour` blended half way to white into
     * `image`, which is (re)made at 3 columns by 3 rows only when its size differs.
     */
    void publish(const QColor &colour, QImage &image) const;

    [[nodiscard]] const SmokeFluid *fluid() const { return _fluid ? &*_fluid : nullptr; }
    [[nodiscard]] SmokeFluid *fluid() { return _fluid ? &*_fluid : nullptr; }
    [[nodiscard]] double fade() const { return _fade; }
    [[nodiscard]] double time() const { return _time; }
    [[nodiscard]] std::optional<QPointF> smoothedPointer() const { return _smoothed; }

private:
    template<class Apply>
    void forEachMist(Apply &&apply);
    bool ensureGrid(QSizeF card);
    void stir(std::optional<QPointF> target, double cellWidth, double dt);

    QByteArray _noise;
    std::optional<SmokeFluid> _fluid;
    std::optional<QPointF> _smoothed;
    double _time = 0;
    double _fade = 0;
};

} // namespace tirven
