// The steering simulation of the mage's ambient butterflies in the 2000 × 1125 scene:
// they drift, follow and circle the moonlight beam, rest on panel ledges, flee the pointer
// and leave through the top while new ones arrive. Pure state: no timer, no drawing.
#pragma once

#include "domain/effects/butterfly.h"
#include "domain/effects/effect_random.h"
#include "domain/effects/ledge.h"

#include <QPointF>

#include <optional>
#include <vector>

namespace tirven {

class ButterflyFlock {
public:
    static constexpr int kAliveCap = 9;
    static constexpr QPointF kBeamStart{1600, 160};
    static constexpr QPointF kBeamEnd{1180, 820};

    /** A live flock of six butterflies (cap 9), its draws from `random`. */
    [[nodiscard]] static ButterflyFlock alive(bool moon, EffectRandom random = EffectRandom::fresh());
    /** The reduced-motion flock: empty, cap 0, seeded with 7; it never spawns. */
    [[nodiscard]] static ButterflyFlock still(bool moon);

    /** Advances the flock by `dt` seconds; dt <= 0 changes nothing. */
    void step(double dt);
    /** One steering update of `velocity` toward `desired`. */
    [[nodiscard]] static QPointF steer(QPointF velocity, QPointF desired, bool fastTurn, double dt);
    /** Forgets the ledges and sends every butterfly on or bound for one back into the air. */
    void takeOff();
    /** Drawn in front of the pages: on a ledge or about to touch it. */
    [[nodiscard]] bool inFront(const Butterfly &b) const;

    [[nodiscard]] const std::vector<Butterfly> &butterflies() const { return _butterflies; }
    [[nodiscard]] std::vector<Butterfly> &butterflies() { return _butterflies; }
    [[nodiscard]] const std::vector<Ledge> &ledges() const { return _ledges; }
    void setLedges(std::vector<Ledge> ledges) { _ledges = std::move(ledges); }
    void setPointer(std::optional<QPointF> pointer) { _pointer = pointer; }
    void setScareRadius(double radius) { _scareRadius = radius; }
    [[nodiscard]] double scareRadius() const { return _scareRadius; }
    [[nodiscard]] int cap() const { return _cap; }
    [[nodiscard]] bool moon() const { return _moon; }
    [[nodiscard]] double time() const { return _time; }
    [[nodiscard]] double spawnTimer() const { return _spawnTimer; }

private:
    ButterflyFlock(bool moon, int cap, EffectRandom random);

    void stepOne(Butterfly &b, double dt);
    QPointF air();
    QPointF airAhead(const Butterfly &b);
    QPointF sky();
    Butterfly make(QPointF position);
    void startStyle(Butterfly &b, FlightStyle style);
    void chooseNext(Butterfly &b);
    std::optional<QPointF> freeLedge();
    [[nodiscard]] bool onLedge(QPointF p) const;
    std::optional<QPointF> toward(Butterfly &b);
    std::optional<QPointF> zigzag(Butterfly &b, double dt);
    QPointF spiral(Butterfly &b, double dt);
    void beat(Butterfly &b, double dt);
    void turn(Butterfly &b, double dt) const;

    EffectRandom _random;
    std::vector<Butterfly> _butterflies;
    std::vector<Ledge> _ledges;
    std::optional<QPointF> _pointer;
    bool _moon = false;
    int _cap = 0;
    double _time = 0;
    double _spawnTimer = 1.0;
    double _scareRadius = 130;
};

} // namespace tirven
