// The mage character's play effect: while its block runs, three small butterflies live on the
// tile's card, drawn over its wash and beneath its content. The flock (a PlayFlock in the card's
// pixels) is stepped by the effect clock and fades in over 0.45 s; when the block stops it fades
// out over 0.45 s, no longer scared by the pointer, and is dropped. Nothing ticks while the card
// or its window is hidden, and reduced motion shows no butterflies.
#pragma once

#include "domain/effects/play_flock.h"
#include "ui/effects/card_effect_watch.h"

#include <QObject>
#include <QPointF>

#include <functional>
#include <memory>
#include <optional>

class QPainter;
class QRectF;
class QWidget;

namespace tirven {

class ButterflyBrush;

class SessionButterflies final : public QObject {
public:
    static constexpr double kFadeSeconds = 0.45;

    using PointerSource = std::function<std::optional<QPointF>()>;

    struct Args {
        /** None: the beat the card's scope offers. */
        AmbientBeat *beat = nullptr;
        /** Where the pointer is over the card; none reads the cursor while it is over the card. */
        PointerSource pointer;
        /** A new flock for a card of the given size; none: one of its own random source. */
        std::function<PlayFlock(QSizeF)> flock;
    };

    /** The butterflies of `card`, the widget whose background draws them. */
    explicit SessionButterflies(QWidget *card);
    SessionButterflies(QWidget *card, Args args);
    SessionButterflies(const SessionButterflies &) = delete;
    SessionButterflies &operator=(const SessionButterflies &) = delete;
    ~SessionButterflies() override;

    /** The tile built its background again: the butterflies go on in the new one. */
    void setCard(QWidget *card);
    /** The block runs with the play effect on; off fades the butterflies out. */
    void setOn(bool on);
    /** Follows the app's state (tests set it; the application's changes arrive on their own). */
    void setAppState(Qt::ApplicationState state);

    [[nodiscard]] bool on() const { return _on; }
    [[nodiscard]] bool ticking() const { return _watch.ticking(); }
    [[nodiscard]] bool fadingOut() const { return _fadingOut; }
    [[nodiscard]] double fade() const { return _fade; }
    /** The flock shown (none before the first step and after the fade-out). */
    [[nodiscard]] const PlayFlock *flock() const { return _flock ? &*_flock : nullptr; }

    /** Draws the butterflies over `area` (the card's rectangle), clipped to it. */
    void paint(QPainter &painter, const QRectF &area) const;

private:
    void sync();
    void start();
    void pause();
    void clear();
    void tick(std::optional<double> passed);
    [[nodiscard]] std::optional<QPointF> pointer() const;

    Args _args;
    std::unique_ptr<ButterflyBrush> _brush;
    std::optional<PlayFlock> _flock;
    double _fade = 0;
    bool _on = false;
    bool _fadingOut = false;
    CardEffectWatch _watch{this, [this] { sync(); }};
};

} // namespace tirven
