// What a play effect on a session card follows to know whether it may run: the card (shown,
// not deleted), the card's window (not minimised), the application's state (not suspended or
// hidden) and the reduced-motion switch. Each change of any of them calls the owner back; the
// owner decides what to start or stop, and steps on the beat through the watch.
#pragma once

#include "ui/effects/ambient_beat.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

namespace tirven {

class CardEffectWatch final : public QObject {
public:
    /**
     * `changed` runs after each change that may start or stop the effect; `owner` is the key the
     * effect steps under on the beat.
     */
    CardEffectWatch(const void *owner, std::function<void()> changed);
    CardEffectWatch(const CardEffectWatch &) = delete;
    CardEffectWatch &operator=(const CardEffectWatch &) = delete;
    ~CardEffectWatch() override;

    /** Follows `card` (none: nothing) and its window from now on; does not call back. */
    void follow(QWidget *card);
    [[nodiscard]] QWidget *card() const;
    /** The card may have been put in another window since: follows that one. */
    void refreshWindow();
    /** Follows the app's state (tests set it; the application's changes arrive on their own). */
    void setAppState(Qt::ApplicationState state);
    /** The card is shown, its window not minimised and the application produces frames. */
    [[nodiscard]] bool tickersEnabled() const;

    /**
     * Steps the effect on `beat` (none: the beat the card's scope offers, the card being in its
     * window by now); nothing while it already steps.
     */
    void startTicking(AmbientBeat *beat, BeatTicket::Step step);
    void stopTicking() { _ticket.stop(); }
    [[nodiscard]] bool ticking() const { return _ticket.running(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> _changed;
    // Widgets, held as objects so that this header needs no widget header.
    QPointer<QObject> _card;
    QPointer<QObject> _window;
    QMetaObject::Connection _cardGone;
    Qt::ApplicationState _appState = Qt::ApplicationActive;
    std::shared_ptr<const void> _motionWatch;
    BeatTicket _ticket;
};

} // namespace tirven
