/*
 * Lets a pointer move kick Bézier strings and swings them as damped springs. A pluck compares the
 * two ends of the move with each string's resting curve and stores the kick in the motion list,
 * which holds one entry per key. Stepping integrates those entries, drops the settled ones and
 * notifies listeners; a pluck changes the motion silently, so its caller has to see to the redraw.
 */
#include "ui/pages/planning/notice_strings.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace tirven {

namespace {

QPointF bezier(const NoticeString &s, double t)
{
    const double u = 1 - t;
    return u * u * u * s.p0 + 3 * u * u * t * s.p1 + 3 * u * t * t * s.p2 + t * t * t * s.p3;
}

} // namespace

const NoticeStrings::Motion *NoticeStrings::find(const QVariant &key) const
{
    for (const Motion &m : _motion) {
        if (m.key == key)
            return &m;
    }
    return nullptr;
}

double NoticeStrings::displacement(const QVariant &key) const
{
    const Motion *m = find(key);
    return m ? m->x : 0.0;
}

double NoticeStrings::velocity(const QVariant &key) const
{
    const Motion *m = find(key);
    return m ? m->v : 0.0;
}

// Bisects t, which needs x to rise from `p0` to `p3`; 24 halvings narrow t to about 6e-8.
std::optional<double> NoticeStrings::yAt(const NoticeString &string, double x)
{
    if (x < string.p0.x() || x > string.p3.x())
        return std::nullopt;
    double lo = 0;
    double hi = 1;
    for (int i = 0; i < 24; ++i) {
        const double mid = (lo + hi) / 2;
        if (x <= bezier(string, mid).x())
            hi = mid;
        else
            lo = mid;
    }
    return bezier(string, (lo + hi) / 2).y();
}

bool NoticeStrings::pluck(QPointF from, QPointF to)
{
    // A move of 10 gives 12; moves under about 3.3 get 4, those over about 18.3 get 22.
    const double speed = std::clamp(QLineF(from, to).length() * kDistanceFactor, kMinSpeed, kMaxSpeed);
    bool plucked = false;
    for (const NoticeString &string : std::as_const(_strings)) {
        const auto yFrom = yAt(string, from.x());
        const auto yTo = yAt(string, to.x());
        if (!yFrom || !yTo)
            continue;
        const double dFrom = from.y() - *yFrom;
        const double dTo = to.y() - *yTo;
        // Staying on one side is no crossing; touching the string at either end is one.
        if (dFrom == dTo || dFrom * dTo > 0)
            continue;
        const double sign = dFrom < dTo ? 1.0 : -1.0;
        double x = displacement(string.key);
        // Multiplied by ω, the speed becomes the height an undamped swing would reach from rest.
        double v = velocity(string.key) + sign * speed * kOmega;
        const double amplitude = std::sqrt(x * x + (v / kOmega) * (v / kOmega));
        // Scaling both values keeps the phase of the swing: a second kick of 22 at full speed adds
        // up to 44, so both are halved.
        if (amplitude > kMaxAmplitude) {
            x *= kMaxAmplitude / amplitude;
            v *= kMaxAmplitude / amplitude;
        }
        if (auto *m = const_cast<Motion *>(find(string.key))) {
            m->x = x;
            m->v = v;
        } else {
            _motion.append(Motion{string.key, x, v});
        }
        plucked = true;
    }
    return plucked;
}

int NoticeStrings::step(std::chrono::microseconds elapsed)
{
    if (!moving())
        return 0;
    int steps = 0;
    // Whole microseconds: subtracting 0.002 s from a real would leave a sliver
    // behind and take one sub-step too many.
    constexpr qint64 kSubStepUs = 2'000;
    qint64 remaining = elapsed.count();
    while (remaining > 0) {
        const qint64 stepUs = std::min(kSubStepUs, remaining);
        const double dt = double(stepUs) / 1e6;
        for (Motion &m : _motion) {
            // Velocity goes first and the position uses the new one; the reverse order would feed
            // energy into the swing.
            m.v += (-kOmegaSquared * m.x - kDamping * m.v) * dt;
            m.x += m.v * dt;
        }
        remaining -= stepUs;
        ++steps;
    }
    // Both limits must hold: a string racing through its rest line has x near 0, and one at its
    // turning point has v near 0.
    _motion.removeIf(
        [](const Motion &m) { return (m.x == 0 || std::abs(m.x) < 0.05) && std::abs(m.v) < 0.5; });
    notifyListeners();
    return steps;
}

void NoticeStrings::reset()
{
    if (!moving())
        return;
    _motion.clear();
    notifyListeners();
}

} // namespace tirven
