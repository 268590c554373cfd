// The tir character's play effect: while its block runs, a flickering outline of flames burns
// around the tile's card, 16 px beyond it on the sides and below and 32 px above. It fades in
// over 0.45 s when the block starts and out over 0.45 s when it stops, stepped by the effect
// clock. The flames are computed on a coarse grid (SessionFireField) and drawn stretched on a
// layer above the card that takes no pointer; only the band around the card is repainted.
// Nothing ticks while the card or its window is hidden, and reduced motion shows no fire.
#pragma once

#include "domain/effects/fire_field.h"
#include "ui/effects/card_effect_watch.h"

#include <QImage>
#include <QObject>
#include <QPointer>

#include <optional>

class QWidget;

namespace tirven {

class SessionFire final : public QObject {
public:
    static constexpr double kFadeSeconds = 0.45;
    static constexpr double kMaxStep = 1.0 / 15;

    /** The fire around `card`; `beat` none: the beat the card's scope offers. */
    explicit SessionFire(QWidget *card, AmbientBeat *beat = nullptr);
    SessionFire(const SessionFire &) = delete;
    SessionFire &operator=(const SessionFire &) = delete;
    ~SessionFire() override;

    /** Computes the flames once, so that the first burning frame finds them warm; once per process. */
    static void prepare();
    /** Whether `prepare` has run: the look rehearsal may then draw the fire. */
    [[nodiscard]] static bool prepared();
    /** Forgets that the fire was prepared (tests). */
    static void forgetPrepared();

    /** Whether a card with the fire on takes its burning look: not under reduced motion. */
    [[nodiscard]] static bool shows(bool on);

    /** The tile built its card again: the fire goes on around the new one. */
    void setCard(QWidget *card);
    /** The block runs with the play effect on; off fades the fire out. */
    void setOn(bool on);
    /** Follows the app's state (tests set it; the application's changes arrive on their own). */
    void setAppState(Qt::ApplicationState state);

    [[nodiscard]] bool on() const { return _on; }
    [[nodiscard]] bool ticking() const { return _watch.ticking(); }
    /** Seconds the fire has burnt. */
    [[nodiscard]] double time() const { return _t; }
    [[nodiscard]] double fade() const { return _fade; }
    /** The layer the flames are drawn on (none until the fire first shows). */
    [[nodiscard]] QWidget *layer() const;
    /** The coarse picture of the flames now (null while the fade is 0). */
    [[nodiscard]] const QImage &image() const { return _image; }

private:
    class Layer;

    void sync();
    void stop();
    void tick(std::optional<double> passed);
    void place();
    void repaintBand();

    AmbientBeat *_fixedBeat = nullptr;
    QPointer<Layer> _layer;
    QImage _image;
    double _t = 0;
    double _fade = 0;
    bool _on = false;
    CardEffectWatch _watch{this, [this] { sync(); }};
};

} // namespace tirven
