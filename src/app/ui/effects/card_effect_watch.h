// What a play effect on a session card follows to know whether it may run: the card (shown,
// not deleted), the card's window (not minimised), the application's state (not suspended or
// hidden) and the reduced-motion switch. Each change of any of them calls the owner back; the
// owner decides what to start or stop, and steps on the beat through the watch. The watch also
// carries what the effects drawn in the card's background share: moving to a rebuilt card,
// repainting it, and where the pointer is over it.
#pragma once

#include "ui/effects/ambient_beat.h"

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace tirven {

class CardEffectWatch final : public QObject {
public:
    /** Where the pointer is over the card, in the card's pixels; none when it is not over it. */
    using PointerSource = std::function<std::optional<QPointF>()>;

    /**
     * `changed` runs after each change that may start or stop the effect; `owner` is the key the
     * effect steps under on the beat.
     */
    CardEffectWatch(const void *owner, std::function<void()> changed);
    CardEffectWatch(const CardEffectWatch &) = delete;
    CardEffectWatch &operator=(const CardEffectWatch &) = delete;
    /** Stops stepping and follows nothing more. */
    ~CardEffectWatch() override;

    /** Follows `card` (none: nothing) and its window from now on; does not call back. */
    void follow(QWidget *card);
    [[nodiscard]] QWidget *card() const;
    /**
     * The card was built again: follows `card`, repaints it (the effect now draws there) and
     * calls back; nothing when it is the card followed already.
     */
    void moveTo(QWidget *card);
    /** Repaints the card, when there is one. */
    void repaintCard() const;
    /** `given` when set, else the cursor's place while it is over the card. */
    [[nodiscard]] std::optional<QPointF> pointer(const PointerSource &given) const;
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
    /** Steps the effect as `startTicking` does while the tickers are enabled, else stops it. */
    void tickWhileEnabled(AmbientBeat *beat, BeatTicket::Step step);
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
