// The run time of a study block: a stopwatch that starts, stops and resets. The real one reads
// the clock's monotonic stopwatch, so a change of the computer's time neither stretches nor
// ends a run.
#pragma once

#include "base/clock.h"

namespace tirven {

class SessionClock {
public:
    virtual ~SessionClock() = default;

    virtual void start() = 0;
    /** Freezes the elapsed time. */
    virtual void stop() = 0;
    /** Sets the elapsed time to 0; a running clock keeps running from there. */
    virtual void reset() = 0;
    /** Whole milliseconds counted while started. */
    [[nodiscard]] virtual qint64 elapsedMs() const = 0;
};

class MonotonicSessionClock final : public SessionClock {
public:
    /** Created stopped at 0; `clock` must outlive it. */
    explicit MonotonicSessionClock(Clock &clock)
        : _clock(clock)
    {
    }

    void start() override;
    void stop() override;
    void reset() override;
    [[nodiscard]] qint64 elapsedMs() const override;
    [[nodiscard]] bool isRunning() const { return _running; }

private:
    Clock &_clock;
    qint64 _accumulatedUs = 0;
    qint64 _startedUs = 0;
    bool _running = false;
};

} // namespace tirven
