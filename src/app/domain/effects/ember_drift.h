// The simulation of the tir character's embers, in the ember layer's pixels: embers rise
// from the bottom, drift, hover, sink, settle on panel ledges, flare and shed sparks near
// the pointer and burn out into ash; sparks fly up, slow, fall and split once. At most 28
// embers and 90 sparks; pure state, stepped by its layer.
#pragma once

#include "domain/effects/effect_random.h"
#include "domain/effects/ledge.h"

#include <QPointF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace tirven {

enum class EmberMood { rising, hovering, sinking, landing, resting, ash };

struct Ember {
    QPointF position;
    QPointF velocity;
    double size = 0; // base radius, 1.5..3.4
    double seed = 0;
    double burnRate = 0; // fuel per second at rest
    double fuel = 1;
    double glow = 0;
    double stir = 0; // 0..1, excitement caused by the pointer
    EmberMood mood = EmberMood::rising;
    double moodTimer = 0;
    QPointF perch; // (0, 0) when none
    double sparkTimer = 0;
    double sparkDebt = 0;
    double ashTimer = 0;

    [[nodiscard]] double radius() const;
};

struct Spark {
    QPointF position;
    QPointF velocity;
    double life = 0;
    double age = 0;
    double splitAt = 1; // fraction of the life
    bool child = false;
    bool front = false;

    /** 1 when new, 0 at the end of its life. */
    [[nodiscard]] double heat() const;
};

class EmberDrift {
public:
    static constexpr int kAliveCap = 28;
    static constexpr int kMaxSparks = 90;

    [[nodiscard]] static EmberDrift alive(EffectRandom random = EffectRandom::fresh());
    /** The reduced-motion drift: cap 0, seeded with 7; it never makes embers or sparks. */
    [[nodiscard]] static EmberDrift still();

    /** Advances the drift in a layer of `size`; dt <= 0 changes nothing. */
    void step(QSizeF size, double dt);
    /** Drawn with the front layer: on a ledge or about to touch it. */
    [[nodiscard]] bool inFront(const Ember &e) const;

    [[nodiscard]] const std::vector<Ember> &embers() const { return _embers; }
    [[nodiscard]] std::vector<Ember> &embers() { return _embers; }
    [[nodiscard]] const std::vector<Spark> &sparks() const { return _sparks; }
    [[nodiscard]] std::vector<Spark> &sparks() { return _sparks; }
    [[nodiscard]] const std::vector<Ledge> &ledges() const { return _ledges; }
    void setLedges(std::vector<Ledge> ledges) { _ledges = std::move(ledges); }
    void setPointer(std::optional<QPointF> pointer) { _pointer = pointer; }
    [[nodiscard]] int cap() const { return _cap; }
    [[nodiscard]] double time() const { return _time; }
    [[nodiscard]] double pointerSpeed() const { return _pointerSpeed; }
    [[nodiscard]] QSizeF size() const { return _size; }

private:
    EmberDrift(int cap, EffectRandom random);

    Ember make(QPointF position, double fuel = 1);
    void seedEmbers();
    void emitSpark(QPointF position, QPointF baseVelocity, bool front, double kick = 1);
    void split(const Spark &spark);
    [[nodiscard]] bool onLedge(QPointF p) const;
    std::optional<QPointF> ledgeNear(const Ember &e);
    void chooseNext(Ember &e);
    void stepEmber(Ember &e, double dt);
    void stepSparks(double dt);

    EffectRandom _random;
    int _cap = 0;
    std::vector<Ember> _embers;
    std::vector<Spark> _sparks;
    std::vector<Spark> _children; // scratch of one step, kept to avoid allocating
    QSizeF _size;
    std::vector<Ledge> _ledges;
    std::optional<QPointF> _pointer;
    std::optional<QPointF> _lastPointer;
    double _pointerSpeed = 0;
    double _time = 0;
    double _emberTimer = 0.4;
    double _burstTimer = 1.5;
    bool _seeded = false;
};

} // namespace tirven
