/*
 * Drives a mist simulation for a card and keeps its latest picture for the card's background to
 * draw. Setters and the watch lead to sync(), which picks between running, settling after a stop,
 * and pausing. A tick first needs the noise texture, then steps the mist, publishes it into the
 * image and asks the card to repaint.
 */
#include "ui/effects/session_smoke.h"

#include "ui/effects/smoke_noise_cache.h"
#include "ui/effects/smoke_painter.h"
#include "ui/kit/motion.h"

#include <QCursor>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace tirven {

SessionSmoke::SessionSmoke(QWidget *card)
    : SessionSmoke(card, Args{})
{
}

SessionSmoke::SessionSmoke(QWidget *card, Args args)
    : _args(std::move(args))
{
    _watch.follow(card);
}

SessionSmoke::~SessionSmoke()
{
    pause();
    _watch.follow(nullptr);
}

void SessionSmoke::setCard(QWidget *card)
{
    if (card == _watch.card())
        return;
    _watch.follow(card);
    if (card)
        card->update();
    sync();
}

void SessionSmoke::setColor(const QColor &color)
{
    // Nothing is repainted here: the next step that runs publishes the mist in the new colour.
    _color = color;
}

void SessionSmoke::setOn(bool on)
{
    _on = on;
    sync();
}

void SessionSmoke::setAppState(Qt::ApplicationState state)
{
    _watch.setAppState(state);
}

void SessionSmoke::sync()
{
    _watch.refreshWindow();
    const bool allowed = !reducedMotion();
    if (_on && allowed) {
        _settling = false;
        // Repeated calls are harmless, as the cache starts its work once; a noise source given in
        // the arguments leaves the cache alone.
        if (!_args.noise)
            SmokeNoiseCache::precache();
        start();
    } else if (!_on && _mist.fluid() && _mist.fade() > 0 && allowed) {
        _settling = true;
        start();
    } else {
        pause();
        _settling = false;
        // The mist is dropped here only when off; while on, mist and image are kept through the
        // pause.
        if (!_on && (_mist.fluid() || !_image.isNull()))
            clear();
    }
}

void SessionSmoke::start()
{
    if (!_watch.tickersEnabled()) {
        pause();
        return;
    }
    _watch.startTicking(_args.beat, [this](std::optional<double> passed) { tick(passed); });
}

void SessionSmoke::pause()
{
    _watch.stopTicking();
}

void SessionSmoke::clear()
{
    _mist.clear();
    _image = QImage();
    if (QWidget *card = _watch.card())
        card->update();
}

std::optional<QPointF> SessionSmoke::pointer() const
{
    if (_args.pointer)
        return _args.pointer();
    QWidget *card = _watch.card();
    if (!card || !card->underMouse())
        return std::nullopt;
    return card->mapFromGlobal(QCursor::pos()).toPointF();
}

void SessionSmoke::tick(std::optional<double> passed)
{
    if (!passed)
        return;
    const double dt = std::clamp(*passed, 0.0, SmokeMist::kMaxStep);
    QWidget *card = _watch.card();
    if (!(dt > 0) || !card)
        return;
    // The texture may still be in the making, so each tick asks again and leaves the mist
    // unstepped until it arrives.
    if (!_mist.hasNoise()) {
        _mist.setNoise(_args.noise ? _args.noise() : SmokeNoiseCache::ready());
        if (!_mist.hasNoise())
            return;
    }
    switch (_mist.step(dt, card->size(), pointer(), _settling)) {
    case SmokeMist::Step::idle:
        return;
    case SmokeMist::Step::fadedOut:
        // The mist has faded away: ticking ends, and clear() repaints the card without it.
        pause();
        _settling = false;
        clear();
        return;
    case SmokeMist::Step::ran:
        break;
    }
    _mist.publish(_color, _image);
    card->update();
}

void SessionSmoke::paint(QPainter &painter, const QRectF &area) const
{
    SmokePainter::paint(painter, _image, area, _on || _settling);
}

} // namespace tirven
