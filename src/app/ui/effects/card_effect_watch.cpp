/*
 * Merges events filtered from the card and its window, the application's state, the card's
 * destruction and the reduced-motion watch into one callback. That callback carries no reason, so
 * tickersEnabled works out the answer afresh from the current state. The window is looked up only
 * in follow and refreshWindow: after the card moves to another window, changes there go unseen
 * until refreshWindow runs.
 */
#include "ui/effects/card_effect_watch.h"

#include "ui/kit/motion_watch.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace tirven {

CardEffectWatch::CardEffectWatch(const void *owner, std::function<void()> changed)
    : _changed(std::move(changed))
    , _ticket(owner)
{
    if (qGuiApp) {
        _appState = QGuiApplication::applicationState();
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { setAppState(state); });
    }
    _motionWatch = watchReducedMotion([this] { _changed(); });
}

CardEffectWatch::~CardEffectWatch()
{
    _ticket.stop();
    _motionWatch.reset();
    // Takes both event filters off without calling back the owner, which may be partly destroyed
    // by now.
    follow(nullptr);
}

QWidget *CardEffectWatch::card() const
{
    return static_cast<QWidget *>(_card.data());
}

void CardEffectWatch::follow(QWidget *card)
{
    if (_card)
        _card->removeEventFilter(this);
    disconnect(_cardGone);
    _card = card;
    if (card) {
        card->installEventFilter(this);
        // A deleted card gets no Hide event: the effect stops with it.
        _cardGone = connect(card, &QObject::destroyed, this, [this] {
            // The widget sends this before it is gone: it may still look shown.
            _card.clear();
            _changed();
        });
    }
    refreshWindow();
}

void CardEffectWatch::refreshWindow()
{
    // The card is built before it is put in the window: its window is known once it shows.
    QWidget *window = card() ? card()->window() : nullptr;
    if (window == _window.data())
        return;
    // A card that is its own window keeps the filter follow gave it; removing it here would
    // silence the card once it is put into another window.
    if (_window && _window != _card)
        _window->removeEventFilter(this);
    _window = window;
    if (_window && _window != _card)
        _window->installEventFilter(this);
}

void CardEffectWatch::setAppState(Qt::ApplicationState state)
{
    _appState = state;
    _changed();
}

bool CardEffectWatch::tickersEnabled() const
{
    const QWidget *shown = card();
    if (!shown || !shown->isVisible())
        return false;
    // Inactive passes too, so a visible window without focus keeps its effect. Reduced motion is
    // not tested here.
    if (_appState != Qt::ApplicationActive && _appState != Qt::ApplicationInactive)
        return false;
    return !(shown->window()->windowState() & Qt::WindowMinimized);
}

void CardEffectWatch::startTicking(AmbientBeat *beat, BeatTicket::Step step)
{
    // While running, a second call's beat and step are dropped and the first ones stay.
    if (_ticket.running())
        return;
    _ticket.start(beat ? *beat : AmbientBeat::of(card()), std::move(step));
}

bool CardEffectWatch::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((watched == _card || watched == _window)
        && (type == QEvent::Show || type == QEvent::Hide || type == QEvent::WindowStateChange))
        _changed();
    return false;
}

} // namespace tirven
