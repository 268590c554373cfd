/*
 * Simulates embers and sparks in one layer. `step` smooths the pointer's speed, adds embers and
 * spark bursts at the bottom, moves each ember, removes the finished ones and moves the sparks
 * last, so sparks shed in a step also age in it. A mood decides how an ember moves, and
 * `chooseNext` picks the next mood when its timer runs out. Random choices share one generator, so
 * adding or reordering a draw changes every later one in a replay. Ledges and pointer are read as
 * last set.
 */
#include "domain/effects/ember_drift.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tirven {

namespace {

double emberLength(QPointF p)
{
    return std::hypot(p.x(), p.y());
}

bool emberIsZero(QPointF p)
{
    return p.x() == 0 && p.y() == 0;
}

} // namespace

double Ember::radius() const
{
    // Burning down shrinks an ember to 55% of its size at the least: size 2 with half its fuel
    // gives 2 * 0.775 = 1.55.
    return size * (std::clamp(fuel, 0.0, 1.0) * 0.45 + 0.55);
}

double Spark::heat() const
{
    return life > 0 ? std::clamp(1 - age / life, 0.0, 1.0) : 0.0;
}

EmberDrift::EmberDrift(int cap, EffectRandom random)
    : _random(std::move(random))
    , _cap(cap)
{
    _embers.reserve(std::size_t(cap));
    _sparks.reserve(kMaxSparks);
    // `split` makes at most three children per spark, so a full set of sparks fits without
    // growing.
    _children.reserve(kMaxSparks * 3);
}

EmberDrift EmberDrift::alive(EffectRandom random)
{
    return EmberDrift(kAliveCap, std::move(random));
}

EmberDrift EmberDrift::still()
{
    return EmberDrift(0, EffectRandom(7));
}

Ember EmberDrift::make(QPointF position, double fuel)
{
    Ember e;
    e.position = position;
    e.size = _random.next() * 1.9 + 1.5;
    e.seed = _random.next() * 100;
    // A full, undisturbed ember burns for 30 to 44 seconds.
    e.burnRate = 1 / (_random.next() * 14 + 30);
    e.fuel = fuel;
    e.moodTimer = 3;
    e.sparkTimer = _random.next() * 6 + 1;
    return e;
}

void EmberDrift::seedEmbers()
{
    _seeded = true;
    if (_cap == 0 || _size.isEmpty())
        return;
    // Half the cap, 14 of 28, is spread over the lower three quarters of the layer, so the first
    // picture is not empty.
    for (int i = 0; i < _cap / 2; ++i) {
        const double x = _random.next() * _size.width();
        const double y = _size.height() * (_random.next() * 0.75 + 0.25);
        const double fuel = _random.next() * 0.65 + 0.35;
        Ember e = make({x, y}, fuel);
        // Starts the glow near what the fuel sustains instead of fading in from dark: fuel 0.35
        // gives 0.7 * 0.9 = 0.63.
        e.glow = std::min(fuel / 0.5, 1.0) * 0.9;
        e.moodTimer = _random.next() * 4;
        _embers.push_back(e);
    }
}

void EmberDrift::emitSpark(QPointF position, QPointF baseVelocity, bool front, double kick)
{
    if (int(_sparks.size()) >= kMaxSparks)
        return;
    // y grows downward, so minus a quarter turn is straight up; the spread is 0.7 radians to
    // either side.
    const double a = (_random.next() - 0.5) * 1.4 - std::numbers::pi / 2;
    const double speed = (_random.next() * 90 + 70) * kick;
    Spark s;
    s.position = position;
    s.velocity = QPointF(std::cos(a), std::sin(a)) * speed + baseVelocity * 0.5;
    s.life = _random.next() * 0.6 + 0.45;
    s.splitAt = _random.next() * 0.3 + 0.3;
    s.front = front;
    _sparks.push_back(s);
}

void EmberDrift::split(const Spark &spark)
{
    // Children fan out around the parent's heading and live for half to all of its remaining life,
    // so the parent's age must still be the real one here. They go to `_children` because the
    // caller is iterating over `_sparks`, which must not grow meanwhile.
    const double heading = std::atan2(spark.velocity.y(), spark.velocity.x());
    const double speed = emberLength(spark.velocity);
    const int count = _random.between(2, 3);
    for (int i = 0; i < count; ++i) {
        Spark c;
        c.position = spark.position;
        const double h = heading + (_random.next() - 0.5) * 1.4;
        const double s = (_random.next() * 0.5 + 0.6) * speed;
        c.velocity = QPointF(std::cos(h), std::sin(h)) * s;
        c.life = (_random.next() * 0.5 + 0.5) * (spark.life - spark.age);
        c.splitAt = 1;
        c.child = true;
        c.front = spark.front;
        _children.push_back(c);
    }
}

bool EmberDrift::onLedge(QPointF p) const
{
    return std::any_of(_ledges.begin(), _ledges.end(), [p](const Ledge &l) {
        // The tolerance lets a perch survive a ledge shifting by less than 3 pixels; a larger move
        // makes the ember lose its hold.
        return std::abs(l.top - p.y()) < 3 && l.left + 4 < p.x() && p.x() < l.right - 4;
    });
}

std::optional<QPointF> EmberDrift::ledgeNear(const Ember &e)
{
    const QPointF at = e.position;
    const auto candidate = [at](const Ledge &l) {
        return std::abs(l.top - at.y()) < 260 && l.left - 80 < at.x() && at.x() < l.right + 80
            && l.right - l.left > 40;
    };
    const auto count = int(std::count_if(_ledges.begin(), _ledges.end(), candidate));
    if (count == 0)
        return std::nullopt;
    // The draw picks an index among the candidates only: with three of them, 0.7 gives int(2.1) =
    // 2, the third.
    int pick = std::min(int(_random.next() * count), count - 1);
    const Ledge *ledge = nullptr;
    for (const Ledge &l : _ledges) {
        // The order of the test matters: `pick` counts down only on candidates, so the loop finds
        // one for any index below `count`.
        if (candidate(l) && pick-- == 0) {
            ledge = &l;
            break;
        }
    }
    // Candidates are wider than 40, so the clamp's lower bound stays below its upper one, and the
    // point passes `onLedge`, which needs only 4 pixels from the ends.
    const QPointF p(std::clamp(at.x() + (_random.next() - 0.5) * 120, ledge->left + 10, ledge->right - 10),
                    ledge->top);
    // Perches held or approached by other embers count as occupied within 26 pixels, so two embers
    // do not settle on top of each other.
    const bool taken = std::any_of(_embers.begin(), _embers.end(), [&](const Ember &other) {
        return &other != &e && (other.mood == EmberMood::resting || other.mood == EmberMood::landing)
            && emberLength(other.perch - p) < 26;
    });
    if (taken)
        return std::nullopt;
    return p;
}

void EmberDrift::chooseNext(Ember &e)
{
    const double r = _random.next();
    // Near the bottom an ember can only rise. Elsewhere 66% rise, 10% hover, 8% sink and 16% try a
    // ledge, rising after all when none is found.
    if (e.position.y() > _size.height() - 40 || r < 0.66) {
        e.mood = EmberMood::rising;
        e.moodTimer = _random.next() * 4 + 2;
    } else if (r < 0.76) {
        e.mood = EmberMood::hovering;
        e.moodTimer = _random.next() * 1.6 + 1;
    } else if (r >= 0.84) {
        if (const auto point = ledgeNear(e)) {
            e.mood = EmberMood::landing;
            e.perch = *point;
            // An approach lasting longer than 8 seconds is given up and a new mood chosen.
            e.moodTimer = 8;
        } else {
            e.mood = EmberMood::rising;
            e.moodTimer = _random.next() * 3 + 2;
        }
    } else {
        e.mood = EmberMood::sinking;
        e.moodTimer = _random.next() * 1.8 + 1.5;
    }
}

void EmberDrift::step(QSizeF size, double dt)
{
    // A stalled or broken clock (no time, or an infinite step) moves nothing.
    if (!(dt > 0) || !std::isfinite(dt))
        return;
    _size = size;
    if (!_seeded)
        seedEmbers();
    _time += dt;

    if (_pointer && _lastPointer) {
        const double speed = emberLength(*_pointer - *_lastPointer) / dt;
        // Follows the measured speed gradually; the cap at 1 keeps a long step from overshooting
        // it.
        _pointerSpeed += (speed - _pointerSpeed) * std::min(6 * dt, 1.0);
    } else {
        _pointerSpeed *= std::max(1 - 6 * dt, 0.0);
    }
    // Also forgets a pointer that has left, so its return elsewhere is not measured as one huge
    // jump.
    _lastPointer = _pointer;

    _emberTimer -= dt;
    if (_emberTimer <= 0 && int(_embers.size()) < _cap && !_size.isEmpty()) {
        const double x = _random.next() * _size.width();
        // Starts just below the visible edge, yet within the 40 pixels that the removal further
        // down allows.
        Ember e = make({x, _size.height() + 8});
        e.moodTimer = _random.next() * 4 + 2;
        _embers.push_back(e);
        _emberTimer = _random.next() * 0.6 + 0.3;
    }

    _burstTimer -= dt;
    if (_burstTimer <= 0 && _cap > 0 && !_size.isEmpty()) {
        const QPointF p(_random.next() * _size.width(), _size.height() + 4);
        const int count = _random.between(2, 4);
        for (int i = 0; i < count; ++i)
            emitSpark(p, {0, -40}, false, 1.4);
        _burstTimer = _random.next() * 2.6 + 1.2;
    }

    // `stepEmber` may add sparks but never embers, so the references in this loop stay valid.
    for (Ember &e : _embers)
        stepEmber(e, dt);
    const double width = _size.width();
    const double height = _size.height();
    std::erase_if(_embers, [&](const Ember &e) {
        const QPointF p = e.position;
        return (e.mood == EmberMood::ash && e.ashTimer <= 0) || p.y() < -20 || p.x() < -40
            || p.x() > width + 40 || p.y() > height + 40;
    });

    stepSparks(dt);
}

void EmberDrift::stepSparks(double dt)
{
    // Kept at zero or above, so a long step stops a spark instead of reversing it.
    const double drag = std::max(1 - 1.3 * dt, 0.0);
    for (Spark &s : _sparks) {
        s.age += dt;
        s.velocity = {s.velocity.x() * drag, s.velocity.y() * drag + 50 * dt};
        s.position += s.velocity * dt;
    }
    _children.clear();
    for (Spark &s : _sparks) {
        if (!s.child && s.age < s.life && s.age >= s.splitAt * s.life) {
            // Splits before the parent's age is set to its end, since the children's lives come
            // from what is left. Children never split again.
            split(s);
            s.age = s.life;
        }
    }
    std::erase_if(_sparks, [](const Spark &s) { return s.age >= s.life; });
    // Finished sparks are gone by now, which frees their places. Children beyond the limit are
    // dropped: with 88 sparks left and 5 children, 2 are added. The inner minimum keeps the
    // unsigned subtraction from wrapping.
    const auto room = std::size_t(kMaxSparks) - std::min(_sparks.size(), std::size_t(kMaxSparks));
    const auto taken = std::min(room, _children.size());
    _sparks.insert(_sparks.end(), _children.begin(), _children.begin() + std::ptrdiff_t(taken));
}

void EmberDrift::stepEmber(Ember &e, double dt)
{
    // 1-2. How much the pointer frightens the ember, smoothed into its stir.
    double fear = 0;
    QPointF away;
    if (_pointer && e.mood != EmberMood::ash) {
        const double d = emberLength(e.position - *_pointer);
        if (d < 90) {
            const double speedFactor = std::min(_pointerSpeed / 350, 1.0);
            // Within half a pixel the direction is meaningless and the division unstable, so the
            // ember is pushed straight up.
            away = d > 0.5 ? (e.position - *_pointer) / d : QPointF(0, -1);
            // Nearness counts most, and even a still pointer has 45% of the effect: at 45 pixels
            // fear is 0.225, or 0.5 once the speed reaches 350.
            fear = (1 - d / 90) * (speedFactor * 0.55 + 0.45);
        }
    }
    e.stir += (fear - e.stir) * std::min(8 * dt, 1.0);

    // 3. Ash stays on its ledge, or drifts down with a slight sway.
    if (e.mood == EmberMood::ash) {
        e.ashTimer -= dt;
        e.glow = 0;
        // Ash stays only while its ledge is still there; a perch at the origin means it went out
        // in the air and falls.
        if (!emberIsZero(e.perch) && onLedge(e.perch))
            return;
        const QPointF drift(
            (std::sin(0.9 * _time + e.seed) * 14 + std::sin(2.3 * _time + 3 * e.seed) * 6) * 0.2, 8);
        e.velocity += (drift - e.velocity) * std::min(dt, 1.0);
        e.position += e.velocity * dt;
        return;
    }

    // 4-5. Burning.
    e.fuel -= e.burnRate * dt * (e.stir * 5 + 1);
    // Heat stays full until half the fuel is used, then falls in proportion.
    const double heat = std::min(std::max(e.fuel, 0.0) / 0.5, 1.0);
    double brightness = 0;
    if (e.fuel > 0) {
        const double flicker =
            0.91 + std::sin(7.3 * _time + 11 * e.seed) * 0.06 + std::sin(17.1 * _time + 5 * e.seed) * 0.03;
        brightness = heat * flicker + e.stir * 0.45 * std::min(e.fuel * 4, 1.0);
    }
    // Flares up quickly and cools slowly, so an ember without fuel still fades before it turns to
    // ash.
    const double rate = brightness > e.glow ? 5 : 1.2;
    e.glow += (brightness - e.glow) * std::min(rate * dt, 1.0);
    if (e.fuel <= 0 && e.glow < 0.06) {
        // An ember that was still approaching a ledge must forget it, or its ash would hang in the
        // air as if lying there.
        if (e.mood != EmberMood::resting)
            e.perch = {};
        e.mood = EmberMood::ash;
        e.ashTimer = 1.2;
        return;
    }

    // 6-7. Sparks: now and then, and more while stirred.
    const bool front = e.mood == EmberMood::resting;
    e.sparkTimer -= (e.stir * 12 + 1) * dt;
    if (e.sparkTimer <= 0) {
        if (e.glow > 0.45) {
            const int count = _random.between(1, 2);
            for (int i = 0; i < count; ++i)
                emitSpark(e.position, e.velocity, front, 1);
        }
        e.sparkTimer = _random.next() * 6 + 2;
    }
    // Collects fractions of a spark, so the rate does not depend on the step length: fully stirred
    // with ample fuel, steps of 0.016 add 0.16 each, and the seventh emits one.
    e.sparkDebt += 10 * dt * e.stir * std::min(e.fuel * 4, 1.0);
    while (e.sparkDebt >= 1) {
        e.sparkDebt -= 1;
        emitSpark(e.position, e.velocity, front, 0.8);
    }

    // 8. Resting on a ledge.
    if (e.mood == EmberMood::resting) {
        const bool gone = !onLedge(e.perch);
        e.moodTimer -= dt;
        // A calm ember leaves when its time is up, but with a fifth of its fuel or less it stays
        // to burn out on the ledge.
        if (!gone && e.stir <= 0.5 && e.moodTimer <= 0 && e.fuel > 0.2) {
            e.mood = EmberMood::rising;
            e.moodTimer = _random.next() * 3 + 2;
            e.velocity = {0, -15};
            return;
        }
        if (!gone && e.stir <= 0.5) {
            e.position = e.perch;
            e.velocity = {};
            return;
        }
        // Reached when the ledge is gone or the pointer scared the ember; it goes on into the
        // motion below within this same step.
        e.mood = EmberMood::rising;
        e.moodTimer = _random.next() * 2 + 1.5;
        e.velocity = gone ? QPointF(0, -10) : QPointF(away.x() * 50, -40 - e.stir * 30);
        if (!gone) {
            for (int i = 0; i < 3; ++i)
                emitSpark(e.position, e.velocity, true, 1);
        }
    }

    // 9-10. The mood's own motion.
    e.moodTimer -= dt;
    if (e.moodTimer <= 0)
        chooseNext(e);
    const double sway = std::sin(0.9 * _time + e.seed) * 14 + std::sin(2.3 * _time + 3 * e.seed) * 6;
    // The seed's fraction gives each ember its own pace: seed 2.5 at full glow rises at 49 * 1.05
    // = 51.45 pixels per second.
    const double rise = (std::fmod(e.seed, 1.0) * 30 + 34) * (std::clamp(e.glow, 0.0, 1.0) * 0.3 + 0.75);
    QPointF desired;
    switch (e.mood) {
    case EmberMood::rising:
        desired = {sway, -rise};
        break;
    case EmberMood::hovering:
        desired = {sway * 0.35, std::sin(1.3 * _time + e.seed) * 4};
        break;
    case EmberMood::sinking:
        desired = {sway * 0.5, std::fmod(e.seed, 1.0) * 8 + 9};
        break;
    case EmberMood::resting:
    case EmberMood::ash:
        break;
    case EmberMood::landing:
        // The ledge can move or vanish during the approach, so it is checked again each step.
        if (!onLedge(e.perch)) {
            chooseNext(e);
            desired = {sway, -rise};
            break;
        }
        if (const double d = emberLength(e.perch - e.position); d < 2.5) {
            e.mood = EmberMood::resting;
            e.position = e.perch;
            e.velocity = {};
            e.moodTimer = _random.next() * 9 + 5;
            return;
        } else {
            QPointF direction = e.perch - e.position;
            // An ember not clearly above the ledge aims 26 pixels over its perch first, so that it
            // settles from above.
            if (e.position.y() > e.perch.y() - 2 && d > 6)
                direction = (e.perch - QPointF(0, 26)) - e.position;
            // Slows down on arrival: 34 pixels per second from 17.5 pixels away or more, 22 at 10
            // pixels.
            desired = direction / std::max(emberLength(direction), 1.0) * std::min(d * 1.6 + 6, 34.0);
        }
        break;
    }

    // 11.
    e.velocity += (desired - e.velocity) * std::min(2.2 * dt, 1.0);
    // The fright acts directly on the velocity, on top of the smoothed steering, so the ember
    // reacts at once.
    e.velocity += (away * 140 + QPointF(0, -50)) * fear * dt;
    e.position += e.velocity * dt;
}

bool EmberDrift::inFront(const Ember &e) const
{
    switch (e.mood) {
    case EmberMood::resting:
        return true;
    case EmberMood::landing:
        // An approaching ember counts as in front only once it is level with the ledge or above
        // it, not while it climbs from below.
        return e.position.y() <= e.perch.y() + 1 && emberLength(e.perch - e.position) < 40;
    case EmberMood::ash:
        return !emberIsZero(e.perch) && onLedge(e.perch);
    default:
        return false;
    }
}

} // namespace tirven
