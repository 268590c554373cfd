/*
 * Keeps the reduced-motion switch in one atomic flag and tells registered callbacks when it flips.
 * Durations passed through gentleDuration become 0 while the flag is set, and TirCurves builds the
 * easing curves. The flag may be read from other threads, but the watcher list has no lock, so
 * setting and watching stay on one thread.
 */
#include "ui/kit/motion.h"
#include "ui/kit/motion_watch.h"

#include <QByteArray>
#include <QPointF>

#include <atomic>
#include <vector>

namespace tirven {

namespace {

bool reducedFromEnvironment()
{
    const QByteArray value = qgetenv("TIRVEN_REDUCED_MOTION");
    return !value.isEmpty() && value != "0";
}

std::atomic<bool> &reducedFlag()
{
    // The environment is read once, on first use; a later change of the variable has no effect.
    static std::atomic<bool> flag{reducedFromEnvironment()};
    return flag;
}

using MotionWatcher = std::function<void()>;

std::vector<std::weak_ptr<const MotionWatcher>> &motionWatchers()
{
    static std::vector<std::weak_ptr<const MotionWatcher>> watchers;
    return watchers;
}

} // namespace

bool reducedMotion()
{
    return reducedFlag().load(std::memory_order_relaxed);
}

void setReducedMotion(bool reduced)
{
    // The exchange returns the old value, so setting the switch to what it already is tells
    // nobody.
    if (reducedFlag().exchange(reduced, std::memory_order_relaxed) == reduced)
        return;
    auto &watchers = motionWatchers();
    std::erase_if(watchers, [](const auto &w) { return w.expired(); });
    // A watcher may add or drop watchers while it is told: tell a copy.
    const auto told = watchers;
    // Each entry is locked only at its turn: a watcher dropped by an earlier one is skipped, and
    // the running one outlives the loss of its own handle.
    for (const auto &weak : told) {
        if (const auto watcher = weak.lock())
            (*watcher)();
    }
}

std::shared_ptr<const void> watchReducedMotion(std::function<void()> changed)
{
    auto watcher = std::make_shared<const MotionWatcher>(std::move(changed));
    motionWatchers().push_back(watcher);
    return watcher;
}

int gentleDuration(int milliseconds)
{
    return reducedMotion() ? 0 : milliseconds;
}

qreal ease(const QEasingCurve &curve, qreal x)
{
    if (x <= 1e-9)
        return 0.0;
    if (x >= 0.999999999)
        return 1.0;
    return curve.valueForProgress(x);
}

QEasingCurve TirCurves::cubic(qreal x1, qreal y1, qreal x2, qreal y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

QEasingCurve TirCurves::easeIn()
{
    return cubic(0.42, 0, 1, 1);
}
QEasingCurve TirCurves::easeOut()
{
    return cubic(0, 0, 0.58, 1);
}
QEasingCurve TirCurves::easeInOut()
{
    return cubic(0.42, 0, 0.58, 1);
}
QEasingCurve TirCurves::easeOutCubic()
{
    return cubic(0.215, 0.61, 0.355, 1);
}
QEasingCurve TirCurves::easeInCubic()
{
    return cubic(0.55, 0.055, 0.675, 0.19);
}

} // namespace tirven
