// Coalesces a burst of calls into one run of a function: it runs once the calls have
// been quiet for a while, and (when it has a cap) at the latest a fixed time after the
// burst's first call. The timing part of DebouncedSaver (base/debounced_saver.h).
#pragma once

#include "base/clock.h"

#include <functional>
#include <optional>

namespace tirven {

class Debouncer {
public:
    /** `fn` runs `quietMs` after the last call of a burst, but never later than
     *  `maxWaitMs` after its first call; without `maxWaitMs` a burst may last for ever. */
    Debouncer(Clock &clock, qint64 quietMs, std::optional<qint64> maxWaitMs, std::function<void()> fn);
    Debouncer(const Debouncer &) = delete;
    Debouncer &operator=(const Debouncer &) = delete;

    /** Starts a burst or extends the current one. */
    void call();
    /** Runs the function now if a burst is pending; does nothing otherwise. */
    void flush();
    /** Drops the pending burst without running the function. */
    void cancel();
    /** A burst is waiting for its run. */
    [[nodiscard]] bool isPending() const { return _quiet.isActive(); }

private:
    void fire();

    Clock &_clock;
    qint64 _quietMs;
    std::optional<qint64> _maxWaitMs;
    std::function<void()> _fn;
    Timer _quiet;
    Timer _maxWait;
};

} // namespace tirven
