/*
 * Simulates a small flock that flies, rests on ledges, flees a pointer and leaves through the top.
 * A step advances the clock, may let one butterfly in, moves each in turn and then drops those
 * that have left. For a flying butterfly the wings beat first, then its plan (toward, zigzag or
 * spiral) gives a desired velocity, which steer approaches within a turning limit before the
 * position moves. Plans end in chooseNext, which picks the next one. The draws share one random
 * source, so adding or reordering a draw changes the whole flight that follows.
 */
#include "domain/effects/butterfly_flock.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tirven {

namespace {

constexpr double kFlockTau = 2 * std::numbers::pi;

double flockLength(QPointF p)
{
    return std::hypot(p.x(), p.y());
}

QPointF flockLerp(QPointF a, QPointF b, double t)
{
    return a + (b - a) * t;
}

QPointF flockHeading(double angle, double speed)
{
    return {std::cos(angle) * speed, std::sin(angle) * speed};
}

double flockAngle(QPointF p)
{
    return std::atan2(p.y(), p.x());
}

} // namespace

ButterflyFlock::ButterflyFlock(bool moon, int cap, EffectRandom random)
    : _random(std::move(random))
    , _moon(moon)
    , _cap(cap)
{
    // Room for the six starters even when the cap is smaller.
    _butterflies.reserve(std::size_t(std::max(cap, 6)));
}

ButterflyFlock ButterflyFlock::alive(bool moon, EffectRandom random)
{
    ButterflyFlock flock(moon, kAliveCap, std::move(random));
    constexpr FlightStyle styles[] = {FlightStyle::zigzag, FlightStyle::wander, FlightStyle::spiral};
    for (int i = 0; i < 6; ++i) {
        const QPointF at = flock.air();
        Butterfly b = flock.make(at);
        flock.startStyle(b, styles[i % 3]);
        flock._butterflies.push_back(b);
    }
    return flock;
}

// With cap 0 the size test in step never passes, so no butterfly arrives.
ButterflyFlock ButterflyFlock::still(bool moon)
{
    return ButterflyFlock(moon, 0, EffectRandom(7));
}

// Half of the points lie around the beam, up to 130 to each side and 60 up or down, the rest
// anywhere in a wide box. Each draw gets its own variable because the order in which constructor
// arguments are evaluated is not fixed.
QPointF ButterflyFlock::air()
{
    if (_random.next() < 0.5) {
        const double t = _random.next();
        const double dx = (_random.next() - 0.5) * 260;
        const double dy = (_random.next() - 0.5) * 120;
        return flockLerp(kBeamStart, kBeamEnd, t) + QPointF(dx, dy);
    }
    const double x = _random.next() * 1780 + 160;
    const double y = _random.next() * 760 + 70;
    return {x, y};
}

// Looks for a target more than 320 away and within about 53 degrees of the flight direction
// (cosine above 0.6), so that a new plan needs no sharp turn. Sixteen points are tested; the
// seventeenth is taken as it comes, which bounds the loop. A butterfly at rest has no direction,
// so distance alone decides.
QPointF ButterflyFlock::airAhead(const Butterfly &b)
{
    const double speed = flockLength(b.velocity);
    for (int attempt = 0;; ++attempt) {
        const QPointF p = air();
        if (attempt == 16)
            return p;
        const QPointF to = p - b.position;
        const double distance = flockLength(to);
        if (distance <= 320)
            continue;
        if (speed == 0 || QPointF::dotProduct(to, b.velocity) > 0.6 * distance * speed)
            return p;
    }
}

// A point above the top edge, where arrivals start and leavers head; with the moon it stays within
// x 1440 to 1820.
QPointF ButterflyFlock::sky()
{
    const double u = _random.next();
    return _moon ? QPointF(u * 380 + 1440, -50) : QPointF(u * 1800 + 100, -50);
}

Butterfly ButterflyFlock::make(QPointF position)
{
    Butterfly b;
    b.position = position;
    const double k = _random.next();
    b.kind =
        k < 0.45 ? ButterflyKind::classic : (k < 0.75 ? ButterflyKind::swallowtail : ButterflyKind::round);
    const double base =
        b.kind == ButterflyKind::classic ? 26 : (b.kind == ButterflyKind::swallowtail ? 28 : 20);
    b.size = base * (_random.next() * 0.4 + 0.8);
    b.seed = _random.next() * 100;
    b.life = _random.next() * 40 + 35;
    b.phase = _random.next() * kFlockTau;
    return b;
}

void ButterflyFlock::startStyle(Butterfly &b, FlightStyle style)
{
    b.mood = ButterflyMood::flying;
    b.style = style;
    b.goal = butterfly_goal::kAir;
    b.styleTimer = _random.next() * 9 + 6;
    if (style == FlightStyle::spiral) {
        const QPointF beam = kBeamEnd - kBeamStart;
        // Projects the position onto the beam as a fraction from 0 to 1, so circling starts around
        // the nearest beam point.
        const double t = std::clamp(
            QPointF::dotProduct(b.position - kBeamStart, beam) / QPointF::dotProduct(beam, beam), 0.0, 1.0);
        b.spiralCenter = flockLerp(kBeamStart, kBeamEnd, t);
        const double sign = _random.sign();
        // The centre will drift 0.35 of the beam's length one way or the other, stopping at its
        // ends: from 0.8, forward gives 1.15, cut to 1.
        b.target = flockLerp(kBeamStart, kBeamEnd, std::clamp(t + sign * 0.35, 0.0, 1.0));
        // Starting at the butterfly's present bearing from the centre avoids a jump to another
        // side of the circle.
        b.spiralAngle = flockAngle(b.position - b.spiralCenter);
        b.spiralRadius = _random.next() * 35 + 40;
        return;
    }
    b.target = airAhead(b);
    if (style == FlightStyle::zigzag) {
        b.zig = _random.sign() * 0.6;
        b.zigTimer = 0.3;
    }
}

// Picks the next plan. Once the life is used up the only plan is to leave; otherwise one draw
// decides between a ledge, zigzag, spiral and wander.
void ButterflyFlock::chooseNext(Butterfly &b)
{
    if (b.life <= 0) {
        b.mood = ButterflyMood::leaving;
        b.style = FlightStyle::wander;
        b.goal = butterfly_goal::kAir;
        b.target = sky();
        return;
    }
    const double r = _random.next();
    if (r < 0.35) {
        if (const auto point = freeLedge()) {
            b.mood = ButterflyMood::flying;
            b.style = FlightStyle::wander;
            b.goal = butterfly_goal::kLedge;
            b.target = *point;
            return;
        }
    }
    // A draw below 0.35 that found no free ledge falls through to zigzag. Zigzag thus has a share
    // of 0.30 when ledges are free and 0.65 when none is.
    startStyle(b, r < 0.65 ? FlightStyle::zigzag : (r < 0.82 ? FlightStyle::spiral : FlightStyle::wander));
}

std::optional<QPointF> ButterflyFlock::freeLedge()
{
    // Counted, not copied: choosing a plan allocates nothing.
    const auto wide = [](const Ledge &l) { return l.right - l.left > 60; };
    // Only ledges wider than 60 count, which leaves room for the margins of 12 taken below.
    const auto count = int(std::count_if(_ledges.begin(), _ledges.end(), wide));
    if (count == 0)
        return std::nullopt;
    for (int attempt = 0; attempt < 6; ++attempt) {
        // The minimum keeps the pick inside the count, so the walk over the wide ledges is sure to
        // set the pointer read afterwards.
        int pick = std::min(int(_random.next() * count), count - 1);
        const Ledge *ledge = nullptr;
        for (const Ledge &l : _ledges) {
            if (wide(l) && pick-- == 0) {
                ledge = &l;
                break;
            }
        }
        // The margin of 12 lies inside the 10 that onLedge asks for, so a chosen spot passes that
        // test while its ledge stays put.
        const double x = ledge->left + 12 + _random.next() * (ledge->right - ledge->left - 24);
        const QPointF p(x, ledge->top);
        // A spot is taken from the moment a butterfly heads for it, not only once it sits there.
        // The one choosing counts too while its goal is still a ledge, so it moves more than 50
        // from its old place.
        const bool free = std::none_of(_butterflies.begin(), _butterflies.end(), [&](const Butterfly &other) {
            return other.goal == butterfly_goal::kLedge && flockLength(other.target - p) <= 50;
        });
        if (free)
            return p;
    }
    return std::nullopt;
}

bool ButterflyFlock::onLedge(QPointF p) const
{
    return std::any_of(_ledges.begin(), _ledges.end(), [p](const Ledge &l) {
        return std::abs(l.top - p.y()) < 3 && l.left + 10 < p.x() && p.x() < l.right - 10;
    });
}

// The test is written as a negated comparison so that a NaN step is rejected as well.
void ButterflyFlock::step(double dt)
{
    // A stalled or broken clock (no time, or an infinite step) moves nothing.
    if (!(dt > 0) || !std::isfinite(dt))
        return;
    _time += dt;
    _spawnTimer -= dt;
    // While the flock is full the timer keeps running below zero, so a freed place is filled on
    // the next step.
    if (_spawnTimer <= 0 && int(_butterflies.size()) < _cap) {
        const QPointF from = sky();
        Butterfly b = make(from);
        b.target = air();
        _butterflies.push_back(b);
        _spawnTimer = _random.next() * 3 + 2;
    }
    for (std::size_t i = 0; i < _butterflies.size(); ++i)
        stepOne(_butterflies[i], dt);
    // Removal waits until the loop is done, since stepping one butterfly may look at the others.
    // The mood test spares arrivals, which start at y -50 themselves.
    std::erase_if(_butterflies, [](const Butterfly &b) {
        return b.mood == ButterflyMood::leaving && b.position.y() < -15;
    });
}

void ButterflyFlock::stepOne(Butterfly &b, double dt)
{
    b.life -= dt;
    QPointF flee;
    if (_pointer) {
        const QPointF away = b.position - *_pointer;
        const double d = flockLength(away);
        // The push grows from 0 at the scare radius to 1 near the pointer: at 65 of 130 it is 0.5.
        // Distance 0 is left out, as it gives no direction to divide by.
        if (d > 0 && d < _scareRadius)
            flee = away / d * (1 - d / _scareRadius);
    }
    const bool fleeing = !flee.isNull();

    if (b.mood == ButterflyMood::resting) {
        b.phase += kFlockTau * 0.3 * dt;
        b.restTimer -= dt;
        // A ledge that moved or vanished under a resting butterfly ends its rest at once.
        const bool gone = b.goal == butterfly_goal::kLedge && !onLedge(b.position);
        if (fleeing || b.restTimer <= 0 || gone) {
            // Set before the next plan is chosen, because airAhead reads the velocity to find a
            // target in front.
            b.velocity = fleeing ? flee / flockLength(flee) * 150 + QPointF(0, -40) : QPointF(0, -50);
            chooseNext(b);
            // A frightened butterfly may not keep a ledge or spiral plan just drawn; it wanders
            // off through the air unless it is already leaving.
            if (fleeing && b.mood != ButterflyMood::leaving) {
                b.mood = ButterflyMood::flying;
                b.style = FlightStyle::wander;
                b.goal = butterfly_goal::kAir;
                b.styleTimer = _random.next() * 9 + 6;
                b.target = airAhead(b);
            }
        }
        return;
    }
    if (b.life <= 0 && b.mood != ButterflyMood::leaving)
        chooseNext(b);
    beat(b, dt);

    std::optional<QPointF> desired;
    if (b.mood == ButterflyMood::leaving || b.goal != butterfly_goal::kAir || b.style == FlightStyle::wander)
        desired = toward(b);
    else if (b.style == FlightStyle::zigzag)
        desired = zigzag(b, dt);
    else
        desired = spiral(b, dt);
    // No desired velocity means it has just landed; moving it now would push it off its spot.
    if (!desired)
        return;

    // Fleeing is added after steering, so the turning limit does not slow the escape; the speed
    // cap below, doubled while fleeing, still holds.
    b.velocity = steer(b.velocity, *desired, b.goal != butterfly_goal::kAir, dt) + flee * 520 * dt;
    const double limit = fleeing ? 240 : 120;
    const double speed = flockLength(b.velocity);
    if (speed > limit)
        b.velocity *= limit / speed;
    b.position += b.velocity * dt;
    if (b.mood != ButterflyMood::leaving)
        b.position = {std::clamp(b.position.x(), -150.0, 2150.0), std::clamp(b.position.y(), -100.0, 1220.0)};
    turn(b, dt);
}

// Flies to the target and, for a ledge, lands there. Returns nothing on landing. It may replace
// the plan on the way, when the ledge is gone, or when an air target is closer than 40.
std::optional<QPointF> ButterflyFlock::toward(Butterfly &b)
{
    if (b.goal == butterfly_goal::kLedge && !onLedge(b.target))
        chooseNext(b);
    QPointF d = b.target - b.position;
    const double dist = flockLength(d);
    if (b.goal == butterfly_goal::kLedge && dist < 6) {
        // Snapping to the exact spot lets the resting check find the butterfly on its ledge, and
        // the quarter-turn phase starts the rest with the wings at their widest.
        b.position = b.target;
        b.velocity = {};
        b.mood = ButterflyMood::resting;
        b.glide = 0;
        b.phase = std::numbers::pi / 2;
        b.restTimer = _random.next() * 7 + 4;
        return std::nullopt;
    }
    if (b.goal == butterfly_goal::kAir && dist < 40 && b.mood != ButterflyMood::leaving)
        chooseNext(b);
    // Landing has to come from above. For a ledge spot at y 500, a butterfly at 520 first aims for
    // y 430, and turns to the spot once it is above 496.
    if (b.goal == butterfly_goal::kLedge && b.position.y() > b.target.y() - 4 && dist > 12)
        d = (b.target - QPointF(0, 70)) - b.position;
    const bool near = b.goal != butterfly_goal::kAir && dist < 60;
    double heading = flockAngle(d);
    // Two slow waves, shifted by the seed, make the path meander; close to a ledge they stop so
    // that the landing is straight.
    if (!near)
        heading += std::sin(1.6 * _time + 7 * b.seed) * 0.5 + std::sin(3.7 * _time + 3 * b.seed) * 0.2;
    // Close to a ledge the speed shrinks with the distance, 70 at 50 units, but never below 16, so
    // the butterfly does arrive.
    const double speed = near ? std::max(dist * 1.4, 16.0)
                              : (b.mood == ButterflyMood::leaving ? 70 : 48) + std::fmod(b.seed, 18.0);
    return flockHeading(heading, speed) + QPointF(0, -std::cos(b.phase) * 14 * (1 - b.glide));
}

std::optional<QPointF> ButterflyFlock::zigzag(Butterfly &b, double dt)
{
    b.styleTimer -= dt;
    if (b.styleTimer <= 0) {
        chooseNext(b);
        // The new plan may no longer be a zigzag, and then this step already follows its target
        // directly.
        if (b.style != FlightStyle::zigzag || b.goal != butterfly_goal::kAir)
            return toward(b);
    }
    if (flockLength(b.target - b.position) < 50)
        b.target = airAhead(b);
    b.zigTimer -= dt;
    if (b.zigTimer <= 0) {
        // The side alternates, with a fresh angle of 0.45 to 1 radian, held for 0.22 to 0.6
        // seconds.
        const double side = b.zig > 0 ? -1 : 1;
        b.zig = side * (_random.next() * 0.55 + 0.45);
        b.zigTimer = _random.next() * 0.38 + 0.22;
    }
    return flockHeading(flockAngle(b.target - b.position) + b.zig, std::fmod(b.seed, 20.0) + 52)
        + QPointF(0, -std::cos(b.phase) * 16);
}

QPointF ButterflyFlock::spiral(Butterfly &b, double dt)
{
    b.styleTimer -= dt;
    if (b.styleTimer <= 0)
        chooseNext(b);
    const QPointF toTarget = b.target - b.spiralCenter;
    const double distance = flockLength(toTarget);
    // The centre drifts at 10 units a second and stops within 4 of its target, which also keeps
    // the division away from zero.
    if (distance > 4)
        b.spiralCenter += toTarget / distance * std::min(distance, 10 * dt);
    b.spiralAngle += dt * (std::fmod(b.seed, 1.0) * 0.4 + 1.6);
    const QPointF point = b.spiralCenter
        + QPointF(std::cos(b.spiralAngle) * b.spiralRadius,
                  std::sin(b.spiralAngle) * b.spiralRadius * 0.5 - std::cos(b.phase) * 4);
    // The velocity is proportional to the gap, so the butterfly chases the moving point on the
    // flattened circle instead of being placed on it.
    return (point - b.position) * 2.6;
}

// Turns the heading and eases the speed separately, so a reversal becomes a curve rather than a
// stop. Below speed 1 on either side a heading means little, and the vectors are blended instead.
QPointF ButterflyFlock::steer(QPointF velocity, QPointF desired, bool fastTurn, double dt)
{
    const double k = std::min(2.6 * dt, 1.0);
    const double speed = flockLength(velocity);
    const double wanted = flockLength(desired);
    if (speed >= 1 && wanted >= 1) {
        double turn = flockAngle(desired) - flockAngle(velocity);
        // Takes the short way round: from 170 to -170 degrees the plain difference is -340, which
        // becomes 20.
        turn = std::remainder(turn, kFlockTau); // into [-pi, pi]
        const double most = (fastTurn ? 6 : 3) * dt;
        turn = std::clamp(turn, -most, most);
        return flockHeading(flockAngle(velocity) + turn, speed + (wanted - speed) * k);
    }
    return velocity + (desired - velocity) * k;
}

// Advances the wing beat, or holds the phase during a glide. Only wandering through the air
// glides; the blend toward held wings is gradual both ways.
void ButterflyFlock::beat(Butterfly &b, double dt)
{
    const bool gliding = b.style == FlightStyle::wander && b.goal == butterfly_goal::kAir && b.glideTimer > 0;
    b.glide += ((gliding ? 1 : 0) - b.glide) * std::min(6 * dt, 1.0);
    if (gliding) {
        b.glideTimer -= dt;
        return;
    }
    const double before = std::floor(b.phase / kFlockTau);
    b.phase += dt * kFlockTau * b.beatRate();
    // A changed floor means a full beat was completed; after the last one counted, a glide of 0.5
    // to 1.2 seconds begins.
    if (std::floor(b.phase / kFlockTau) != before && b.style == FlightStyle::wander) {
        b.beatsLeft -= 1;
        if (b.beatsLeft <= 0) {
            b.beatsLeft = _random.between(3, 6);
            b.glideTimer = _random.next() * 0.7 + 0.5;
        }
    }
}

void ButterflyFlock::turn(Butterfly &b, double dt) const
{
    const double k = std::min(2.5 * dt, 1.0);
    double tx, ty, tz;
    if (b.mood == ButterflyMood::flying && b.style == FlightStyle::spiral) {
        tx = -std::sin(b.spiralAngle);
        ty = 0.1;
        tz = std::cos(b.spiralAngle);
    } else {
        // The lower bound of 1 avoids dividing by zero for a butterfly that hardly moves.
        const double s = std::max(flockLength(b.velocity), 1.0);
        tx = b.velocity.x() / s;
        ty = -b.velocity.y() / s * 0.6;
        tz = std::sin(0.3 * _time + b.seed) * 0.7;
    }
    b.axisX += (tx - b.axisX) * k;
    b.axisY += (ty - b.axisY) * k;
    b.axisZ += (tz - b.axisZ) * k;
}

void ButterflyFlock::takeOff()
{
    _ledges.clear();
    for (Butterfly &b : _butterflies) {
        if (b.goal != butterfly_goal::kLedge)
            continue;
        // Only resting ones need a push; those still in flight keep their velocity. It comes
        // before startStyle, which picks a target along it.
        if (b.mood == ButterflyMood::resting)
            b.velocity = {(_random.next() - 0.5) * 60, -60};
        startStyle(b, FlightStyle::wander);
    }
}

bool ButterflyFlock::inFront(const Butterfly &b) const
{
    if (b.goal != butterfly_goal::kLedge)
        return false;
    if (b.mood == ButterflyMood::resting)
        return true;
    // In flight it counts only near its spot and no more than 2 below it, so one coming up from
    // underneath is not yet in front.
    return b.position.y() <= b.target.y() + 2 && flockLength(b.target - b.position) < 80;
}

} // namespace tirven
