// The source of time for the whole program: wall time, a monotonic stopwatch and
// timers. Code takes a `Clock &` so that tests can drive time with a fake one;
// `systemClock()` is the real one.
#pragma once

#include "base/date_time.h"

#include <QtGlobal>

#include <functional>
#include <memory>

namespace tirven {

/**
 * The handle of a running timer. Dropping the handle cancels the timer, so an owner
 * keeps it as a member for as long as the timer may fire. A callback may cancel or
 * destroy its own handle, and start new timers, while it runs.
 */
class Timer {
public:
    /** What a clock keeps for each timer it starts; only clocks implement it. */
    class Entry {
    public:
        virtual ~Entry() = default;
        virtual void cancel() = 0;
        [[nodiscard]] virtual bool isActive() const = 0;
    };

    Timer() noexcept = default;
    explicit Timer(std::shared_ptr<Entry> entry) noexcept;
    Timer(Timer &&other) noexcept;
    /** Cancels the timer held so far, then takes over `other`'s. */
    Timer &operator=(Timer &&other) noexcept;
    Timer(const Timer &) = delete;
    Timer &operator=(const Timer &) = delete;
    ~Timer();

    /** Stops the timer; its callback will not run again. Harmless when it is not active. */
    void cancel();
    /** A single-shot timer that has not fired yet, or a periodic one not cancelled. */
    [[nodiscard]] bool isActive() const;

private:
    std::shared_ptr<Entry> _entry;
};

/**
 * Wall time, a monotonic stopwatch and timers. Wall time may jump (the user sets the
 * computer's clock); the stopwatch and the timers never do, so durations are always
 * measured with `elapsedUs()`. Timers fire on the thread that owns the clock (the UI
 * thread); the readings may be taken from any thread.
 */
class Clock {
public:
    Clock() = default;
    Clock(const Clock &) = delete;
    Clock &operator=(const Clock &) = delete;
    virtual ~Clock();

    /** Wall time: microseconds since 1970-01-01T00:00:00Z. */
    [[nodiscard]] virtual qint64 nowUs() const = 0;
    /** Monotonic stopwatch reading in microseconds, from an arbitrary start. */
    [[nodiscard]] virtual qint64 elapsedUs() const = 0;
    [[nodiscard]] qint64 elapsedMs() const { return elapsedUs() / 1000; }
    /** Wall time as a local date-time. */
    [[nodiscard]] DateTime now() const { return DateTime::fromUs(nowUs(), false); }
    /** Wall time as a UTC date-time. */
    [[nodiscard]] DateTime nowUtc() const { return DateTime::fromUs(nowUs(), true); }

    /** Runs `fn` once, `ms` milliseconds from now (a negative delay counts as 0). */
    [[nodiscard]] virtual Timer singleShot(qint64 ms, std::function<void()> fn) = 0;
    /** Runs `fn` every `ms` milliseconds (at least 1) until the timer is cancelled. */
    [[nodiscard]] virtual Timer periodic(qint64 ms, std::function<void()> fn) = 0;
};

/** The real clock: system time, a monotonic stopwatch and precise Qt timers. */
[[nodiscard]] Clock &systemClock();

} // namespace tirven
