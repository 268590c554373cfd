#include "ui/effects/session_smoke.h"

#include "ui/effects/ambient_beat.h"
#include "ui/effects/smoke_noise_cache.h"
#include "ui/effects/smoke_painter.h"
#include "ui/kit/motion.h"
#include "ui/kit/motion_watch.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace tirven {

namespace {

bool smokeStateRuns(Qt::ApplicationState state)
{
    return state == Qt::ApplicationActive || state == Qt::ApplicationInactive;
}

} // namespace

SessionSmoke::SessionSmoke(QWidget *card)
    : SessionSmoke(card, Args{})
{
}

SessionSmoke::SessionSmoke(QWidget *card, Args args)
    : _args(std::move(args))
{
    if (qGuiApp) {
        _appState = QGuiApplication::applicationState();
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { setAppState(state); });
    }
    _motionWatch = watchReducedMotion([this] { sync(); });
    follow(card);
}

SessionSmoke::~SessionSmoke()
{
    pause();
    follow(nullptr);
}

void SessionSmoke::follow(QWidget *card)
{
    if (_card)
        _card->removeEventFilter(this);
    disconnect(_cardGone);
    _card = card;
    if (_card) {
        _card->installEventFilter(this);
        // A deleted card gets no Hide event: the effect stops with it.
        _cardGone = connect(_card, &QObject::destroyed, this, [this] {
            // The widget sends this before it is gone: it may still look shown.
            _card.clear();
            sync();
        });
    }
    watchWindow();
}

void SessionSmoke::watchWindow()
{
    // The card is built before it is put in the window: its window is known once it shows.
    QWidget *window = _card ? _card->window() : nullptr;
    if (window == _window)
        return;
    if (_window && _window != _card)
        _window->removeEventFilter(this);
    _window = window;
    if (_window && _window != _card)
        _window->installEventFilter(this);
}

void SessionSmoke::setCard(QWidget *card)
{
    if (card == _card)
        return;
    follow(card);
    if (_card)
        _card->update();
    sync();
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
    _appState = state;
    sync();
}

bool SessionSmoke::tickersEnabled() const
{
    if (!_card || !_card->isVisible() || !smokeStateRuns(_appState))
        return false;
    return !(_card->window()->windowState() & Qt::WindowMinimized);
}

void SessionSmoke::sync()
{
    watchWindow();
    const bool allowed = !reducedMotion();
    if (_on && allowed) {
        _settling = false;
        if (!_args.noise)
            SmokeNoiseCache::precache();
        start();
    } else if (!_on && _mist.fluid() && _mist.fade() > 0 && allowed) {
        _settling = true;
        start();
    } else {
        pause();
        _settling = false;
        if (!_on && (_mist.fluid() || !_image.isNull()))
            clear();
    }
}

void SessionSmoke::start()
{
    if (!tickersEnabled()) {
        pause();
        return;
    }
    if (_ticking)
        return;
    _ticking = true;
    _last.reset();
    // The card is in its window by now: the beat its scope offers is the one to follow.
    _beat = _args.beat ? _args.beat : &AmbientBeat::of(_card);
    _beat->add(this, [this](std::chrono::milliseconds elapsed) { tick(elapsed); });
}

void SessionSmoke::pause()
{
    if (!_ticking)
        return;
    _ticking = false;
    _beat->remove(this);
}

void SessionSmoke::clear()
{
    _mist.clear();
    _image = QImage();
    if (_card)
        _card->update();
}

std::optional<QPointF> SessionSmoke::pointer() const
{
    if (_args.pointer)
        return _args.pointer();
    if (!_card || !_card->underMouse())
        return std::nullopt;
    return _card->mapFromGlobal(QCursor::pos()).toPointF();
}

void SessionSmoke::tick(std::chrono::milliseconds elapsed)
{
    const std::optional<std::chrono::milliseconds> previous = std::exchange(_last, elapsed);
    if (!previous)
        return;
    const double dt = std::clamp(double((elapsed - *previous).count()) / 1000.0, 0.0, SmokeMist::kMaxStep);
    if (!(dt > 0) || !_card)
        return;
    if (!_mist.hasNoise()) {
        _mist.setNoise(_args.noise ? _args.noise() : SmokeNoiseCache::ready());
        if (!_mist.hasNoise())
            return;
    }
    switch (_mist.step(dt, _card->size(), pointer(), _settling)) {
    case SmokeMist::Step::idle:
        return;
    case SmokeMist::Step::fadedOut:
        pause();
        _settling = false;
        clear();
        return;
    case SmokeMist::Step::ran:
        break;
    }
    _mist.publish(_color, _image);
    _card->update();
}

void SessionSmoke::paint(QPainter &painter, const QRectF &area) const
{
    SmokePainter::paint(painter, _image, area, _on || _settling);
}

bool SessionSmoke::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((watched == _card || watched == _window)
        && (type == QEvent::Show || type == QEvent::Hide || type == QEvent::WindowStateChange))
        sync();
    return false;
}

} // namespace tirven
