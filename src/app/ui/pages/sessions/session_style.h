// The look of a study block as a function of its state: the background wash that follows the
// block's progress, the dull tint of finished blocks, and the density rule of the session
// controls. Pure values; the tile, the drag ghost and the rehearsal tiles paint them.
#pragma once

#include <QColor>
#include <QEvent>
#include <QGradientStops>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;
class QSizeF;

namespace tirven {

/** The title colour of a finished block: 0xFFA9B1C0 at alpha 0.62. */
[[nodiscard]] QColor sessionFinishedText();

/** A finished block's colour: saturation × 0.08, lightness × 0.78, hue and alpha kept. */
[[nodiscard]] QColor sessionFinishedTint(const QColor &color);

/** The done fraction: 0 without a plan, else 1 − remaining / planned in [0, 1] rounded to hundredths. */
[[nodiscard]] double sessionProgress(qint64 remainingMs, qint64 plannedMs);

/** Where the wash's colours sit for a progress (clamped to [0, 1]): three stops when active, five else. */
[[nodiscard]] QList<double> sessionWashStops(bool active, double progress);

struct SessionShadow {
    QColor color;
    qreal blurRadius = 0;
    qreal dy = 0;

    friend bool operator==(const SessionShadow &, const SessionShadow &) = default;
};

/** A tile's background: a horizontal gradient, radius 12, a 1 px border and optional shadows. */
struct SessionDecoration {
    QGradientStops gradient;
    QColor border;
    qreal radius = 12;
    QList<SessionShadow> shadows;

    /** Paints the shadows, the wash and the border inside `rect`. */
    void paint(QPainter &painter, const QRectF &rect) const;

    /** The same decoration with every colour's alpha times `factor`; shapes and sizes kept. */
    [[nodiscard]] SessionDecoration faded(double factor) const;

    /**
     * `from` turned `t` (0..1) of the way into `to`: the wash sampled at the stops of both, the
     * border and the shadows moved colour by colour (a shadow one side lacks fades in or out).
     */
    [[nodiscard]] static SessionDecoration blend(const SessionDecoration &from, const SessionDecoration &to,
                                                 double t);

    friend bool operator==(const SessionDecoration &, const SessionDecoration &) = default;
};

struct SessionDecorationArgs {
    bool finished = false;
    double progress = 0;
    bool burning = false;
};

/**
 * The decoration of a block in `color` (already tinted by the caller for finished blocks);
 * `active` for the running block and the drag ghost. `hairline` is the theme's border colour.
 */
[[nodiscard]] SessionDecoration sessionDecoration(const QColor &color, bool active,
                                                  SessionDecorationArgs args, const QColor &hairline);

using SessionDecorationBlend =
    std::function<SessionDecoration(const SessionDecoration &, const SessionDecoration &, double)>;

/**
 * The looks a card passes through when a block starts, runs and burns, each almost invisible
 * (every alpha × 0.02), for the look rehearsal to draw once over a row of `size`: the idle look
 * blending into the running one, the running look with `insideRunning` painted in it (the
 * rehearsal's butterflies, as a running card holds them), the started row shrinking under its
 * veil, the idle look blending into the burning one, and the burning look. `blend` makes the
 * in-between looks (tests watch it).
 */
void paintSessionRehearsalLooks(QPainter &painter, const QSizeF &size,
                                const std::function<void(QPainter &)> &insideRunning = {},
                                const SessionDecorationBlend &blend = &SessionDecoration::blend);

/**
 * Holds the density of the session controls for everything below it: compact or not, or
 * none to leave the choice to the window width. Wraps one child. A change of the value is sent
 * to every widget below as a `sessionDensityChangeEvent`.
 */
class SessionControlDensity final : public QWidget {
public:
    SessionControlDensity(std::optional<bool> compact, QWidget *child, QWidget *parent = nullptr);

    [[nodiscard]] std::optional<bool> compact() const { return _compact; }
    /** Changes the value; the controls below are told (an update) only when it differs. */
    void setCompact(std::optional<bool> compact);

private:
    std::optional<bool> _compact;
};

/** The event a `SessionControlDensity` sends to each widget below it when its value changes. */
[[nodiscard]] QEvent::Type sessionDensityChangeEvent();

/** The rule itself: the held value when there is one, else width ≥ 900 and text scale ≤ 1.3. */
[[nodiscard]] bool compactSessionControlsFor(std::optional<bool> held, qreal windowWidth, qreal textScale);

/**
 * Whether the session controls under `widget` take their small form: the nearest
 * `SessionControlDensity` that holds a value, else the rule on the width of `widget`'s window.
 */
[[nodiscard]] bool compactSessionControls(const QWidget *widget, qreal textScale = 1);

} // namespace tirven
