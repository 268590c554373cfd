/*
 * Flies a fixed flock over a floor, with butterflies that wander, zigzag, rest and flee the
 * pointer. `step` advances the clock and hands each butterfly to `stepOne`, which handles rest and
 * fright, beats the wings, asks `zigzag` or `toward` for a desired velocity, steers to it and
 * keeps the result inside. Goal and target tie the methods together: an air goal is replaced when
 * reached or timed out, and a floor goal also reserves its spot, during the flight and the rest.
 */
#include "domain/effects/play_flock.h"

#include "domain/effects/butterfly_flock.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tirven {

namespace {

constexpr double kPlayTau = 2 * std::numbers::pi;

double playLength(QPointF p)
{
    return std::hypot(p.x(), p.y());
}

QPointF playHeading(double angle, double speed)
{
    return {std::cos(angle) * speed, std::sin(angle) * speed};
}

double playAngle(QPointF p)
{
    return std::atan2(p.y(), p.x());
}

double playSign(double v)
{
    return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0);
}

} // namespace

PlayFlock::PlayFlock(QSizeF size, EffectRandom random)
    : _random(std::move(random))
    , _size(size)
{
    _butterflies.reserve(kCount);
    for (int i = 0; i < kCount; ++i)
        _butterflies.push_back(make(air()));
    // The second butterfly starts at rest on the floor, the first and third in a zigzag, so the
    // flock needs at least three.
    land(_butterflies[1], {_butterflies[1].position.x(), floor()});
    for (int i : {0, 2}) {
        Butterfly &b = _butterflies[std::size_t(i)];
        // Set before `startStyle`, which picks a target on the side the butterfly is flying to.
        b.velocity = {_random.next() < 0.5 ? 30.0 : -30.0, 0};
        startStyle(b, FlightStyle::zigzag);
    }
}

double PlayFlock::top() const
{
    // The bounds stay in order in a very low area: a height of 12 gives top 6, low 6 and floor 7.
    return std::min(_size.height() / 2, 10.0);
}

double PlayFlock::floor() const
{
    return std::max(top(), _size.height() - 5);
}

double PlayFlock::low() const
{
    return std::max(_size.height() - 10, top());
}

double PlayFlock::right() const
{
    // At least 13, so the range starting at 12 never turns empty or negative.
    return std::max(_size.width() - 12, 13.0);
}

QPointF PlayFlock::air()
{
    const double u = _random.next();
    const double v = _random.next();
    return {12 + u * (right() - 12), top() + v * (low() - top())};
}

QPointF PlayFlock::airAhead(const Butterfly &b)
{
    // Targets should lie well ahead, at least 35% of the usable width or 220 pixels, so flights
    // are long and do not turn back. Near an edge no such point may exist, so the seventeenth draw
    // is taken as it comes.
    const double ahead = std::min((right() - 12) * 0.35, 220.0);
    for (int attempt = 0;; ++attempt) {
        const QPointF p = air();
        if (attempt == 16)
            return p;
        const double dx = p.x() - b.position.x();
        if (std::abs(dx) > ahead
            && (std::abs(b.velocity.x()) < 1 || playSign(dx) == playSign(b.velocity.x())))
            return p;
    }
}

Butterfly PlayFlock::make(QPointF position)
{
    Butterfly b;
    b.position = position;
    const double k = _random.next();
    // 45% classic, 30% swallowtail and 25% round.
    b.kind =
        k < 0.45 ? ButterflyKind::classic : (k < 0.75 ? ButterflyKind::swallowtail : ButterflyKind::round);
    const double base =
        b.kind == ButterflyKind::classic ? 15 : (b.kind == ButterflyKind::swallowtail ? 16 : 12);
    b.size = base * (_random.next() * 0.3 + 0.85);
    b.seed = _random.next() * 100;
    b.life = std::numeric_limits<double>::infinity();
    b.phase = _random.next() * kPlayTau;
    return b;
}

void PlayFlock::startStyle(Butterfly &b, FlightStyle style)
{
    b.mood = ButterflyMood::flying;
    b.style = style;
    b.goal = butterfly_goal::kAir;
    b.styleTimer = _random.next() * 6 + 4;
    // Reads the current position and velocity, so callers set both first.
    b.target = airAhead(b);
    if (style == FlightStyle::zigzag) {
        b.zig = _random.sign() * 0.5;
        b.zigTimer = 0.3;
    }
}

void PlayFlock::chooseNext(Butterfly &b)
{
    const double r = _random.next();
    // A failed search for a floor spot falls through to the zigzag below. When spots are free, the
    // odds are 22% floor, 38% zigzag and 40% wander.
    if (r < 0.22) {
        if (const std::optional<QPointF> spot = freeFloor()) {
            b.mood = ButterflyMood::flying;
            b.style = FlightStyle::wander;
            b.goal = butterfly_goal::kFloor;
            b.target = *spot;
            return;
        }
    }
    startStyle(b, r < 0.6 ? FlightStyle::zigzag : FlightStyle::wander);
}

std::optional<QPointF> PlayFlock::freeFloor()
{
    for (int attempt = 0; attempt < 6; ++attempt) {
        const QPointF p(22 + _random.next() * std::max(right() - 32, 1.0), floor());
        // Resting butterflies keep their floor goal, so this keeps spots more than 40 pixels from
        // both sitting and arriving ones.
        const bool free = std::none_of(_butterflies.begin(), _butterflies.end(), [p](const Butterfly &o) {
            return o.goal == butterfly_goal::kFloor && playLength(o.target - p) <= 40;
        });
        if (free)
            return p;
    }
    return std::nullopt;
}

void PlayFlock::land(Butterfly &b, QPointF p)
{
    b.position = p;
    b.target = p;
    b.goal = butterfly_goal::kFloor;
    b.velocity = {};
    b.mood = ButterflyMood::resting;
    b.glide = 0;
    b.phase = std::numbers::pi / 2;
    b.restTimer = _random.next() * 5 + 3;
}

std::optional<QPointF> PlayFlock::toward(Butterfly &b, double dt)
{
    b.styleTimer -= dt;
    const double dist = playLength(b.target - b.position);
    if (b.goal == butterfly_goal::kFloor && dist < 4) {
        // The empty result tells `stepOne` to stop, or the butterfly would be moved off the spot
        // it has just taken.
        land(b, b.target);
        return std::nullopt;
    }
    if (b.goal == butterfly_goal::kAir && (dist < 30 || b.styleTimer <= 0))
        chooseNext(b);
    QPointF aim = b.target;
    // When level with the floor but still away from the spot, it aims 20 pixels above it, so that
    // it comes down instead of sliding along the floor.
    if (b.goal == butterfly_goal::kFloor && b.position.y() > b.target.y() - 3 && dist > 10)
        aim = b.target - QPointF(0, 20);
    const bool near = b.goal != butterfly_goal::kAir && dist < 40;
    double heading = playAngle(aim - b.position);
    if (!near)
        heading += std::sin(1.6 * _time + 7 * b.seed) * 0.4 + std::sin(3.7 * _time + 3 * b.seed) * 0.15;
    // The landing slows with the distance, 30 pixels per second at 20 pixels, but never below 12,
    // so it does arrive. Otherwise the seed sets a steady pace from 38 to 52.
    const double speed = near ? std::max(1.5 * dist, 12.0) : std::fmod(b.seed, 14.0) + 38;
    // The body bobs with the wingbeat, and less the more it glides.
    return playHeading(heading, speed) + QPointF(0, -std::cos(b.phase) * 9 * (1 - b.glide));
}

std::optional<QPointF> PlayFlock::zigzag(Butterfly &b, double dt)
{
    b.styleTimer -= dt;
    if (b.styleTimer <= 0) {
        chooseNext(b);
        // If the next choice is no zigzag, `toward` takes over in this same step, so no step is
        // left without a velocity.
        if (b.style != FlightStyle::zigzag || b.goal != butterfly_goal::kAir)
            return toward(b, dt);
    }
    if (playLength(b.target - b.position) < 30)
        b.target = airAhead(b);
    b.zigTimer -= dt;
    if (b.zigTimer <= 0) {
        // Each turn switches sides, 0.35 to 0.75 radians off the direct line, so the path still
        // leads to the target.
        b.zig = (b.zig > 0 ? -1 : 1) * (_random.next() * 0.4 + 0.35);
        b.zigTimer = _random.next() * 0.35 + 0.22;
    }
    return playHeading(playAngle(b.target - b.position) + b.zig, std::fmod(b.seed, 16.0) + 44)
        + QPointF(0, -std::cos(b.phase) * 10);
}

void PlayFlock::beat(Butterfly &b, double dt)
{
    const bool gliding = b.style == FlightStyle::wander && b.goal == butterfly_goal::kAir && b.glideTimer > 0;
    b.glide += ((gliding ? 1 : 0) - b.glide) * std::min(6 * dt, 1.0);
    if (gliding) {
        // The wing phase stands still during a glide; only the remaining time runs.
        b.glideTimer -= dt;
        return;
    }
    const double before = std::floor(b.phase / kPlayTau);
    b.phase += dt * kPlayTau * b.beatRate();
    // A change in the whole part of the phase marks a finished beat. After the counted beats a
    // wandering butterfly gets 0.4 to 0.9 seconds of glide.
    if (std::floor(b.phase / kPlayTau) != before && b.style == FlightStyle::wander) {
        b.beatsLeft -= 1;
        if (b.beatsLeft <= 0) {
            b.beatsLeft = _random.between(3, 6);
            b.glideTimer = _random.next() * 0.5 + 0.4;
        }
    }
}

void PlayFlock::fleeFrom(Butterfly &b, QPointF pointer)
{
    double side = playSign(b.position.x() - pointer.x());
    // Directly above or below the pointer neither side is farther away, so one is drawn.
    if (side == 0)
        side = _random.sign();
    const double run = std::min((right() - 12) * 0.4, 260.0);
    double x = b.position.x() + side * run;
    // Without room ahead it escapes to the other side: with `right()` at 488 the run is 190.4, so
    // from 450 the target becomes 259.6 instead of 640.4.
    if (x < 12 || x > right())
        x = b.position.x() - side * run;
    // Replaces the timer and target that `startStyle` set, so this must be called after it.
    b.styleTimer = _random.next() * 2 + 2;
    b.target = {std::clamp(x, 12.0, right()), top() + _random.next() * (low() - top())};
}

void PlayFlock::keepInside(Butterfly &b)
{
    QPointF &p = b.position;
    QPointF &v = b.velocity;
    if (p.y() < top() - 4) {
        p.setY(top() - 4);
        if (v.y() < 0)
            v.setY(-v.y() * 0.3);
    } else if (p.y() > floor() + 1) {
        p.setY(floor() + 1);
        if (v.y() > 0)
            v.setY(-v.y() * 0.3);
    }
    bool bounce = false;
    // Turns only a butterfly that is moving outward; one already on its way back is left alone.
    if (p.x() < 8 && v.x() < 0) {
        p.setX(std::max(p.x(), -4.0));
        bounce = true;
    } else if (p.x() > right() + 4 && v.x() > 0) {
        p.setX(std::min(p.x(), right() + 16));
        bounce = true;
    }
    if (bounce) {
        v.setX(-v.x() * 0.5);
        // Chosen after the velocity is reversed, so the new target lies back inside.
        if (b.goal == butterfly_goal::kAir)
            b.target = airAhead(b);
    }
}

void PlayFlock::step(double dt)
{
    // A stalled or broken clock (no time, or an infinite step) moves nothing.
    if (!(dt > 0) || !std::isfinite(dt))
        return;
    _time += dt;
    for (Butterfly &b : _butterflies)
        stepOne(b, dt);
}

void PlayFlock::stepOne(Butterfly &b, double dt)
{
    QPointF flee;
    if (_pointer) {
        const QPointF away = b.position - *_pointer;
        const double d = playLength(away);
        // The strength grows from 0 at 70 pixels to nearly 1 at the pointer, 0.5 at 35. A distance
        // of 0 is left out, as it gives no direction.
        if (d > 0 && d < 70)
            flee = away / d * (1 - d / 70);
    }
    const bool fleeing = !flee.isNull();

    if (b.mood == ButterflyMood::resting) {
        b.phase += kPlayTau * 0.3 * dt;
        b.restTimer -= dt;
        // Also takes off when the floor is no longer where it sits.
        if (fleeing || b.restTimer <= 0 || std::abs(b.position.y() - floor()) > 2) {
            b.velocity = fleeing ? flee / playLength(flee) * 140 + QPointF(0, -30) : QPointF(0, -40);
            startStyle(b, FlightStyle::wander);
            if (fleeing)
                fleeFrom(b, *_pointer);
        }
        return;
    }
    // An escape already heading well clear of the pointer keeps its target, instead of drawing a
    // new one on every step.
    if (fleeing && (b.goal != butterfly_goal::kAir || playLength(b.target - *_pointer) < 105)) {
        startStyle(b, FlightStyle::wander);
        fleeFrom(b, *_pointer);
    }
    beat(b, dt);
    std::optional<QPointF> desired;
    if (b.style == FlightStyle::zigzag && b.goal == butterfly_goal::kAir)
        desired = zigzag(b, dt);
    else
        desired = toward(b, dt);
    if (!desired)
        return; // landed
    // Fright gradually overrides the planned flight: strength 0.5 gives it 80%, and from 0.625,
    // about 26 pixels away, it takes over fully.
    if (fleeing)
        desired =
            *desired + (flee / playLength(flee) * 180 - *desired) * std::min(playLength(flee) * 1.6, 1.0);
    b.velocity = ButterflyFlock::steer(b.velocity, *desired, b.goal != butterfly_goal::kAir || fleeing, dt)
        + flee * 480 * dt;
    const double limit = fleeing ? 220 : 90;
    const double speed = playLength(b.velocity);
    // Scales both parts alike, so the limit changes the speed but not the direction.
    if (speed > limit)
        b.velocity *= limit / speed;
    b.position += b.velocity * dt;
    keepInside(b);
    // The body axis turns toward the flight.
    const double k = std::min(2.5 * dt, 1.0);
    // At least 1, so a nearly still butterfly does not divide by zero and its axis eases back to
    // level.
    const double s = std::max(playLength(b.velocity), 1.0);
    const double tx = b.velocity.x() / s;
    // Screen y grows downward, so the sign is flipped to make climbing positive.
    const double ty = -b.velocity.y() / s * 0.6;
    const double tz = std::sin(0.3 * _time + b.seed) * 0.7;
    b.axisX += (tx - b.axisX) * k;
    b.axisY += (ty - b.axisY) * k;
    b.axisZ += (tz - b.axisZ) * k;
}

} // namespace tirven
