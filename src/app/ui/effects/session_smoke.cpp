#include "ui/effects/session_smoke.h"

#include "ui/effects/smoke_noise_cache.h"
#include "ui/effects/smoke_painter.h"
#include "ui/kit/motion.h"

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

// The watch stops the stepping and lets the card go.
SessionSmoke::~SessionSmoke() = default;

void SessionSmoke::setCard(QWidget *card)
{
    _watch.moveTo(card);
}

void SessionSmoke::setColor(const QColor &color)
{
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
        if (!_args.noise)
            SmokeNoiseCache::precache();
    } else if (!_on && _mist.fluid() && _mist.fade() > 0 && allowed) {
        _settling = true;
    } else {
        _watch.stopTicking();
        _settling = false;
        if (!_on && (_mist.fluid() || !_image.isNull()))
            clear();
        return;
    }
    _watch.tickWhileEnabled(_args.beat, [this](std::optional<double> passed) { tick(passed); });
}

void SessionSmoke::clear()
{
    _mist.clear();
    _image = QImage();
    _watch.repaintCard();
}

void SessionSmoke::tick(std::optional<double> passed)
{
    if (!passed)
        return;
    const double dt = std::clamp(*passed, 0.0, SmokeMist::kMaxStep);
    QWidget *card = _watch.card();
    if (!(dt > 0) || !card)
        return;
    if (!_mist.hasNoise()) {
        _mist.setNoise(_args.noise ? _args.noise() : SmokeNoiseCache::ready());
        if (!_mist.hasNoise())
            return;
    }
    switch (_mist.step(dt, card->size(), _watch.pointer(_args.pointer), _settling)) {
    case SmokeMist::Step::idle:
        return;
    case SmokeMist::Step::fadedOut:
        _watch.stopTicking();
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
