/*
 * Turns a block's colour and state into a plain SessionDecoration value, then paints, fades or
 * blends such values. sessionDecoration picks the look and places its wash through
 * sessionWashStops; faded and blend return new values, so a motion can be drawn from two fixed
 * looks. The rest settles control density: a widget asks upwards through its parents for a held
 * value, and SessionControlDensity sends an event downwards when its value changes.
 */
#include "ui/pages/sessions/session_style.h"

#include "ui/kit/tir_colors.h"
#include "ui/pages/sessions/session_glyph.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tirven {

namespace {

QColor sessionFinishedFilm()
{
    return TirColors::withAlpha(Qt::black, 0.28);
}

// The factor scales the alpha the colour already has: 0.9 at factor 0.02 becomes 0.018, and a
// clear colour stays clear.
QColor faint(const QColor &color, double factor)
{
    QColor c = color;
    c.setAlphaF(color.alphaF() * factor);
    return c;
}

QColor mix(const QColor &a, const QColor &b, double t)
{
    // The ends exactly, not rounded through the arithmetic.
    if (t <= 0)
        return a;
    if (t >= 1)
        return b;
    // Channels move separately and without premultiplying, so a fade to a clear colour keeps its
    // hue only if the clear end has the same red, green and blue.
    const auto at = [t](float x, float y) { return x + (y - x) * static_cast<float>(t); };
    return QColor::fromRgbF(at(a.redF(), b.redF()), at(a.greenF(), b.greenF()), at(a.blueF(), b.blueF()),
                            at(a.alphaF(), b.alphaF()));
}

// The wash's colour at `at`, as the linear gradient paints it.
QColor washAt(const QGradientStops &stops, double at)
{
    if (stops.isEmpty())
        return Qt::transparent;
    if (at <= stops.first().first)
        return stops.first().second;
    for (qsizetype i = 1; i < stops.size(); ++i) {
        if (at <= stops[i].first) {
            const double span = stops[i].first - stops[i - 1].first;
            // Between stops at 0.0 and 0.8, a position of 0.2 gives t = 0.25. The span check keeps
            // the division away from zero.
            const double t = span > 0 ? (at - stops[i - 1].first) / span : 1;
            return mix(stops[i - 1].second, stops[i].second, t);
        }
    }
    return stops.last().second;
}

} // namespace

QColor sessionFinishedText()
{
    return TirColors::withAlpha(QColor::fromRgba(TirColors::muted), 0.62);
}

QColor sessionFinishedTint(const QColor &color)
{
    // A grey has no hue: Qt reports it as -1, and fromHslF accepts that value back.
    const QColor hsl = color.toHsl();
    QColor tinted =
        QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF() * 0.08, hsl.lightnessF() * 0.78, color.alphaF());
    return tinted.toRgb();
}

double sessionProgress(qint64 remainingMs, qint64 plannedMs)
{
    if (plannedMs <= 0)
        return 0;
    // With 1,000,000 of 1,500,000 ms left this is 0.333, returned as 0.33. More time left than
    // planned gives 0, a negative remainder 1.
    const double done =
        std::clamp(1.0 - static_cast<double>(remainingMs) / static_cast<double>(plannedMs), 0.0, 1.0);
    return std::round(done * 100) / 100;
}

QList<double> sessionWashStops(bool active, double progress)
{
    const double p = std::clamp(progress, 0.0, 1.0);
    // Both ends move right with progress, the start faster: 0 to 0.8 at none, 0.35 to 0.9 at half,
    // 0.7 to 1 when done. The gap never falls below 0.3, so the stops stay in ascending order.
    const double start = 0.7 * p;
    const double end = 0.8 + 0.2 * p;
    if (active)
        return {start, (start + end) / 2, end};
    QList<double> stops;
    for (const double k : {0.0, 0.32, 0.62, 0.85, 1.0})
        stops.append(start + k * (end - start));
    return stops;
}

// The cases are tested in order: burning wins over everything, and a finished block that is also
// active takes the active look.
SessionDecoration sessionDecoration(const QColor &color, bool active, SessionDecorationArgs args,
                                    const QColor &hairline)
{
    SessionDecoration decoration;
    const auto stopsWith = [](const QList<double> &at, const QList<QColor> &colors) {
        QGradientStops stops;
        // Colours are read by the index of the positions, so each colour list must match the count
        // from sessionWashStops: three when active, five otherwise.
        for (qsizetype i = 0; i < at.size(); ++i)
            stops.append({at[i], colors[i]});
        return stops;
    };
    if (args.burning) {
        // Alpha 0 of the block's own colour rather than Qt::transparent, which is a clear black: a
        // blend towards it fades the wash without darkening it.
        const QColor clear = TirColors::withAlpha(color, 0);
        decoration.gradient = stopsWith(sessionWashStops(true, args.progress), {clear, clear, clear});
        decoration.border = clear;
        return decoration;
    }
    if (args.finished && !active) {
        const QColor film = sessionFinishedFilm();
        decoration.gradient = {
            {0.0, TirColors::over(TirColors::withAlpha(sessionFinishedTint(color), 0.1), film)}, {0.8, film}};
    } else if (active) {
        decoration.gradient = stopsWith(sessionWashStops(true, args.progress),
                                        {TirColors::withAlpha(color, 0.62), TirColors::withAlpha(color, 0.3),
                                         TirColors::withAlpha(color, 0.14)});
    } else {
        QList<QColor> colors;
        for (const double k : {1.0, 0.66, 0.3, 0.08, 0.0})
            colors.append(TirColors::withAlpha(color, 0.34 * k));
        decoration.gradient = stopsWith(sessionWashStops(false, args.progress), colors);
    }
    decoration.border = active ? TirColors::withAlpha(color, 0.9) : hairline;
    if (active) {
        decoration.shadows = {{TirColors::withAlpha(color, 0.26), 24, 0},
                              {TirColors::withAlpha(Qt::black, 0.28), 28, 12}};
    }
    return decoration;
}

void SessionDecoration::paint(QPainter &painter, const QRectF &rect) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A soft shadow as a few widening, fading outlines: cheap and close to a blur.
    for (const SessionShadow &shadow : shadows) {
        constexpr int kRings = 6;
        for (int ring = kRings; ring >= 1; --ring) {
            // With a blur of 24 the rings grow by 12 px down to 2 px. They are filled shapes that
            // overlap, so the shade builds up towards the tile: the widest has 1/36 of the
            // shadow's alpha, the narrowest 1/6.
            const qreal grow = shadow.blurRadius * ring / (2.0 * kRings);
            QColor c = shadow.color;
            c.setAlphaF(shadow.color.alphaF() / kRings * (1.0 - (ring - 1.0) / kRings));
            painter.setPen(Qt::NoPen);
            painter.setBrush(c);
            // With blur 28 and dy 12 this reaches 26 px below `rect`, so the painter's clip must
            // leave room outside it.
            painter.drawRoundedRect(rect.adjusted(-grow, -grow + shadow.dy, grow, grow + shadow.dy),
                                    radius + grow, radius + grow);
        }
    }
    QLinearGradient wash(rect.left(), 0, rect.right(), 0);
    wash.setStops(gradient);
    const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(wash);
    painter.drawRoundedRect(inner, radius, radius);
    // The 1 px border, filled as a ring around the wash's edge: the same pixels as a stroke of
    // the edge, at a small part of the cost of stroking a curved outline.
    if (border.alpha() > 0) {
        QPainterPath ring;
        // Odd-even filling leaves the area inside both outlines empty; winding would fill the
        // whole tile, as both run the same way.
        ring.setFillRule(Qt::OddEvenFill);
        ring.addRoundedRect(inner.adjusted(-0.5, -0.5, 0.5, 0.5), radius + 0.5, radius + 0.5);
        ring.addRoundedRect(inner.adjusted(0.5, 0.5, -0.5, -0.5), std::max<qreal>(radius - 0.5, 0),
                            std::max<qreal>(radius - 0.5, 0));
        painter.fillPath(ring, border);
    }
    painter.restore();
}

SessionDecoration SessionDecoration::faded(double factor) const
{
    SessionDecoration out = *this;
    for (QGradientStop &stop : out.gradient)
        stop.second = faint(stop.second, factor);
    out.border = faint(border, factor);
    for (SessionShadow &shadow : out.shadows)
        shadow.color = faint(shadow.color, factor);
    return out;
}

SessionDecoration SessionDecoration::blend(const SessionDecoration &from, const SessionDecoration &to,
                                           double t)
{
    // Even at t = 1 the result may compare unequal to `to`: it carries the stops of both washes
    // and a clear entry for each shadow only `from` has.
    t = std::clamp(t, 0.0, 1.0);
    SessionDecoration out;
    QList<double> at;
    for (const QGradientStop &stop : from.gradient)
        at.append(stop.first);
    for (const QGradientStop &stop : to.gradient)
        at.append(stop.first);
    // `unique` drops only equal neighbours, hence the sort. At progress 0.3 the idle stops 0.21,
    // 0.418, 0.613, 0.7625 and 0.86 gain the running look's 0.535 between them.
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    for (const double x : at)
        out.gradient.append({x, mix(washAt(from.gradient, x), washAt(to.gradient, x), t)});
    out.border = mix(from.border, to.border, t);
    out.radius = from.radius + (to.radius - from.radius) * t;
    // Shadows pair up by their place in the list. One that a side lacks borrows the other's blur
    // and offset, so only its alpha moves: 0.26 is 0.13 at t = 0.5.
    for (qsizetype i = 0; i < std::max(from.shadows.size(), to.shadows.size()); ++i) {
        // A shadow on one side only comes from (or goes to) itself in a clear colour.
        const SessionShadow a = i < from.shadows.size() ? from.shadows[i] : to.shadows[i];
        const SessionShadow b = i < to.shadows.size() ? to.shadows[i] : from.shadows[i];
        const QColor aColor = i < from.shadows.size() ? a.color : faint(a.color, 0);
        const QColor bColor = i < to.shadows.size() ? b.color : faint(b.color, 0);
        out.shadows.append({mix(aColor, bColor, t), a.blurRadius + (b.blurRadius - a.blurRadius) * t,
                            a.dy + (b.dy - a.dy) * t});
    }
    return out;
}

void paintSessionRehearsalLooks(QPainter &painter, const QSizeF &size,
                                const std::function<void(QPainter &)> &insideRunning,
                                const SessionDecorationBlend &blend)
{
    constexpr double kFaint = 0.02;
    const QColor color = QColor::fromRgba(0xFF9FC6FF);
    constexpr double kProgress = 0.3;
    const QColor hairline = TirColors::hairline();
    const SessionDecoration idle = sessionDecoration(color, false, {.progress = kProgress}, hairline);
    const SessionDecoration running = sessionDecoration(color, true, {.progress = kProgress}, hairline);
    const SessionDecoration burning =
        sessionDecoration(color, true, {.progress = kProgress, .burning = true}, hairline);
    // Where the tile paints its decoration.
    const QRectF box = QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // `blend` is called without a check, so it must hold a function; `insideRunning` may be empty.
    for (const double t : {0.004, 0.015, 0.04, 0.1, 0.2, 0.35, 0.55, 0.8})
        blend(idle, running, t).faded(kFaint).paint(painter, box);
    running.faded(kFaint).paint(painter, box);
    if (insideRunning) {
        painter.save();
        insideRunning(painter);
        painter.restore();
    }

    // The row as it is pressed to start: its title and clock, the play button, the veil.
    const QColor ink = TirColors::withAlpha(Qt::white, kFaint);
    QFont font = painter.font();
    font.setWeight(QFont::Bold);
    constexpr qreal kButton = 48;
    constexpr qreal kIcon = 24;
    constexpr qreal kPad = 16;
    // At a width of 600 the text spans 16 to 520 and the button 536 to 584. A row too narrow for
    // both gets a text box of width 0.
    const QRectF text(kPad, 0, std::max<qreal>(size.width() - 3 * kPad - kButton, 0), size.height());
    const QRectF button(size.width() - kPad - kButton, (size.height() - kButton) / 2, kButton, kButton);
    for (const double scale : {0.999, 0.995, 0.99, 0.985}) {
        // Saved for each pass, or the scales would multiply up. Moving the centre to the origin
        // and back makes the row shrink about its middle.
        painter.save();
        painter.translate(box.center());
        painter.scale(scale, scale);
        painter.translate(-box.center());
        idle.faded(kFaint).paint(painter, box);
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tirven 00:00"));
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawEllipse(button);
        painter.save();
        painter.translate(button.center() - QPointF(kIcon / 2, kIcon / 2));
        SessionGlyph::paint(painter, kIcon, SessionGlyph::Kind::play, ink);
        painter.restore();
        painter.setPen(Qt::NoPen);
        painter.setBrush(TirColors::withAlpha(Qt::black, kFaint));
        painter.drawRoundedRect(box, 12, 12);
        painter.restore();
    }

    for (const double t : {0.004, 0.04, 0.2, 0.55})
        blend(idle, burning, t).faded(kFaint).paint(painter, box);
    burning.faded(kFaint).paint(painter, box);
    painter.restore();
}

SessionControlDensity::SessionControlDensity(std::optional<bool> compact, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , _compact(compact)
{
    setObjectName(QStringLiteral("session-control-density"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
}

void SessionControlDensity::setCompact(std::optional<bool> compact)
{
    if (compact == _compact)
        return;
    // Stored before the events go out: sendEvent runs each handler at once, and a handler that
    // asks for the density must find the new value.
    _compact = compact;
    // Those that follow it make their content anew, and may drop widgets met later in the list.
    const QList<QWidget *> children = findChildren<QWidget *>();
    const QList<QPointer<QWidget>> below(children.begin(), children.end());
    for (const QPointer<QWidget> &w : below) {
        if (!w)
            continue;
        w->updateGeometry();
        w->update();
        QEvent changed(sessionDensityChangeEvent());
        QCoreApplication::sendEvent(w, &changed);
    }
}

QEvent::Type sessionDensityChangeEvent()
{
    // Registered once, since each registerEventType call hands out another number and receivers
    // compare against this one.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

bool compactSessionControlsFor(std::optional<bool> held, qreal windowWidth, qreal textScale)
{
    if (held)
        return *held;
    return windowWidth >= 900 && textScale <= 1.3;
}

bool compactSessionControls(const QWidget *widget, qreal textScale)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        // The second test asks whether a value is held, not whether it is true: a holder without
        // one is passed over for the next further up, while a held false ends the walk.
        if (const auto *density = dynamic_cast<const SessionControlDensity *>(w);
            density && density->compact())
            return *density->compact();
    }
    const qreal width = widget ? widget->window()->width() : 0;
    return compactSessionControlsFor(std::nullopt, width, textScale);
}

} // namespace tirven
