/*
 * Keeps a flock alive for a card and draws it whenever the card paints its background. Switching
 * on or off, a new card and changes the watch reports all end in sync(), which decides between
 * ticking, fading out and dropping the flock. Each tick then moves the fade, steps the flock and
 * asks the card to repaint, and paint() only reads what the tick left behind.
 */
#include "ui/effects/session_butterflies.h"

#include "ui/effects/butterfly_brush.h"
#include "ui/kit/motion.h"

#include <QCursor>
#include <QEasingCurve>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tirven {

SessionButterflies::SessionButterflies(QWidget *card)
    : SessionButterflies(card, Args{})
{
}

SessionButterflies::SessionButterflies(QWidget *card, Args args)
    : _args(std::move(args))
{
    _watch.follow(card);
}

SessionButterflies::~SessionButterflies()
{
    // The watch calls back into this object, so ticking ends and the card is let go while the
    // members are still there.
    pause();
    _watch.follow(nullptr);
}

void SessionButterflies::setCard(QWidget *card)
{
    if (card == _watch.card())
        return;
    _watch.follow(card);
    if (card)
        card->update();
    sync();
}

void SessionButterflies::setOn(bool on)
{
    _on = on;
    sync();
}

void SessionButterflies::setAppState(Qt::ApplicationState state)
{
    _watch.setAppState(state);
}

void SessionButterflies::sync()
{
    _watch.refreshWindow();
    const bool allowed = !reducedMotion();
    if (_on && allowed) {
        // Switching on again during a fade-out keeps the flock and lets the fade climb from where
        // it is.
        _fadingOut = false;
        start();
    } else if (!_on && _flock && _fade > 0 && allowed) {
        _fadingOut = true;
        start();
    } else {
        pause();
        _fadingOut = false;
        if (_flock)
            clear();
    }
}

void SessionButterflies::start()
{
    // Pausing here leaves flock and fade as they are, so they carry on once ticking is allowed
    // again.
    if (!_watch.tickersEnabled()) {
        pause();
        return;
    }
    _watch.startTicking(_args.beat, [this](std::optional<double> passed) { tick(passed); });
}

void SessionButterflies::pause()
{
    _watch.stopTicking();
}

void SessionButterflies::clear()
{
    _flock.reset();
    _fade = 0;
    if (QWidget *card = _watch.card())
        card->update();
}

std::optional<QPointF> SessionButterflies::pointer() const
{
    if (_args.pointer)
        return _args.pointer();
    QWidget *card = _watch.card();
    if (!card || !card->underMouse())
        return std::nullopt;
    return card->mapFromGlobal(QCursor::pos()).toPointF();
}

void SessionButterflies::tick(std::optional<double> passed)
{
    if (!passed)
        return;
    // A long gap counts as 1/15 s at most, so one tick moves the fade by no more than about 0.15.
    const double dt = std::clamp(*passed, 0.0, 1.0 / 15);
    QWidget *card = _watch.card();
    if (!(dt > 0) || !card)
        return;
    const QSizeF size = card->size();
    if (!(size.width() > 0 && size.height() > 0))
        return;
    if (!_flock) {
        if (!_brush)
            _brush = std::make_unique<ButterflyBrush>();
        _flock = _args.flock ? _args.flock(size) : PlayFlock(size);
    }
    _flock->setSize(size);
    const double k = dt / kFadeSeconds;
    if (_fadingOut) {
        _fade = std::max(_fade - k, 0.0);
        if (_fade <= 0) {
            // Returns after clearing because the steps below would use a flock that no longer
            // exists.
            pause();
            _fadingOut = false;
            clear();
            return;
        }
    } else {
        _fade = std::min(_fade + k, 1.0);
    }
    _flock->setPointer(_on ? pointer() : std::nullopt);
    _flock->step(dt);
    card->update();
}

void SessionButterflies::paint(QPainter &painter, const QRectF &area) const
{
    if (!_flock || !(_fade > 0) || !_brush)
        return;
    static const QEasingCurve ease = [] {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return curve;
    }();
    const double e = ease.valueForProgress(_fade);
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    // The flock's positions start at the card's corner, so the origin moves there.
    painter.translate(area.topLeft());
    for (const Butterfly &b : _flock->butterflies()) {
        // Brightness swings between 0.7 and 1.0 of the eased fade; the seed shifts each
        // butterfly's phase.
        const double glow = (std::sin(_flock->time() * 1.7 + b.seed * 5) * 0.15 + 0.85) * e;
        _brush->paint(painter, b, b.position, b.size / 2, glow);
    }
    painter.restore();
}

} // namespace tirven
