/*
 * Runs a stored function once per burst of calls; both timers and flush() end in fire(), which
 * cancels both timers first.
 */
#include "base/debouncer.h"

#include <utility>

namespace tirven {

Debouncer::Debouncer(Clock &clock, qint64 quietMs, std::optional<qint64> maxWaitMs, std::function<void()> fn)
    : _clock(clock)
    , _quietMs(quietMs)
    , _maxWaitMs(maxWaitMs)
    , _fn(std::move(fn))
{
}

void Debouncer::call()
{
    _quiet = _clock.singleShot(_quietMs, [this] { fire(); });
    // Only a burst's first call starts the cap; restarting it each time would let steady calls
    // postpone the run for ever.
    if (_maxWaitMs && !_maxWait.isActive())
        _maxWait = _clock.singleShot(*_maxWaitMs, [this] { fire(); });
}

void Debouncer::flush()
{
    if (isPending())
        fire();
}

void Debouncer::cancel()
{
    _quiet.cancel();
    _maxWait.cancel();
}

void Debouncer::fire()
{
    cancel();
    // A copy: the function may call() again, or destroy this debouncer.
    const auto fn = _fn;
    fn();
}

} // namespace tirven
