// The three small butterflies that live on the mage's running block card: two fly zigzags and
// loops across the card, one rests on its bottom edge (the floor); they take turns landing and
// flee from the pointer. Card pixels, seconds and radians; y points down. Pure state: no timer,
// no drawing.
#pragma once

#include "domain/effects/butterfly.h"
#include "domain/effects/effect_random.h"

#include <QPointF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace tirven {

class PlayFlock {
public:
    static constexpr int kCount = 3;

    /** Three butterflies on a card of `size`; butterfly 1 rests on the floor at once. */
    explicit PlayFlock(QSizeF size, EffectRandom random = EffectRandom::fresh());

    /** Advances the flock by `dt` seconds; dt <= 0 changes nothing. */
    void step(double dt);
    /** The card's size now (set before every step). */
    void setSize(QSizeF size) { _size = size; }
    void setPointer(std::optional<QPointF> pointer) { _pointer = pointer; }

    [[nodiscard]] const std::vector<Butterfly> &butterflies() const { return _butterflies; }
    [[nodiscard]] std::vector<Butterfly> &butterflies() { return _butterflies; }
    [[nodiscard]] QSizeF size() const { return _size; }
    [[nodiscard]] double time() const { return _time; }

    // The card's geometry for its size now.
    [[nodiscard]] double top() const;
    [[nodiscard]] double floor() const;
    [[nodiscard]] double low() const;
    [[nodiscard]] double right() const;

private:
    QPointF air();
    QPointF airAhead(const Butterfly &b);
    Butterfly make(QPointF position);
    void startStyle(Butterfly &b, FlightStyle style);
    void chooseNext(Butterfly &b);
    std::optional<QPointF> freeFloor();
    void land(Butterfly &b, QPointF p);
    std::optional<QPointF> toward(Butterfly &b, double dt);
    std::optional<QPointF> zigzag(Butterfly &b, double dt);
    void beat(Butterfly &b, double dt);
    void fleeFrom(Butterfly &b, QPointF pointer);
    void keepInside(Butterfly &b);
    void stepOne(Butterfly &b, double dt);

    EffectRandom _random;
    std::vector<Butterfly> _butterflies;
    QSizeF _size;
    std::optional<QPointF> _pointer;
    double _time = 0;
};

} // namespace tirven
