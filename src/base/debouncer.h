// Coalesces a burst of calls into one run of a function: it runs once the calls have
// been quiet for a while, and at the latest a fixed time after the burst's first call.
#pragma once

#include "base/clock.h"

#include <functional>

namespace tirven {

class Debouncer {
public:
    /** `fn` runs `quietMs` after the last call of a burst, but never later than
     *  `maxWaitMs` after its first call. */
    Debouncer(Clock &clock, qint64 quietMs, qint64 maxWaitMs, std::function<void()> fn);
    Debouncer(const Debouncer &) = delete;
    Debouncer &operator=(const Debouncer &) = delete;

    /** Starts a burst or extends the current one. */
    void call();
    /** Runs the function now if a burst is pending; does nothing otherwise. */
    void flush();
    /** Drops the pending burst without running the function. */
    void cancel();
    /** A burst is waiting for its run. */
    [[nodiscard]] bool isPending() const { return _maxWait.isActive(); }

private:
    void fire();

    Clock &_clock;
    qint64 _quietMs;
    qint64 _maxWaitMs;
    std::function<void()> _fn;
    Timer _quiet;
    Timer _maxWait;
};

} // namespace tirven
