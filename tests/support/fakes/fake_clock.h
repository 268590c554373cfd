// A clock for tests: time stands still until the test advances it, and then every
// timer that falls due on the way fires, at its own instant and in order.
#pragma once

#include "base/clock.h"

#include <memory>
#include <vector>

namespace tirven::test {

class FakeClock final : public Clock {
public:
    /** The wall time a new fake clock shows: 2026-03-07T09:00:00Z. */
    static constexpr qint64 kStartNowUs = 1'772'874'000'000'000;

    FakeClock() = default;
    ~FakeClock() override;

    [[nodiscard]] qint64 nowUs() const override { return _wallAtZeroUs + _elapsedUs; }
    [[nodiscard]] qint64 elapsedUs() const override { return _elapsedUs; }
    [[nodiscard]] Timer singleShot(qint64 ms, std::function<void()> fn) override;
    [[nodiscard]] Timer periodic(qint64 ms, std::function<void()> fn) override;

    /**
     * Moves the stopwatch and the wall time forward by `ms`. Timers due on the way fire
     * in time order, ties in the order they were started; while one runs, the clock
     * reads its due time. Periodic timers fire as often as they fall due, and timers
     * started by a callback fire too when they fall due within the span.
     */
    void advance(qint64 ms);
    /**
     * The event loop is blocked for `ms`: time moves on and nothing fires. Timers that fell
     * due on the way fire at the next `advance` (even `advance(0)`), late, and a periodic
     * one only once for all the periods it missed, as a real event loop does.
     */
    void stall(qint64 ms);
    /** Sets the wall time, as when the user changes the computer's clock: timers and the
     *  stopwatch are not affected. */
    void setNowUs(qint64 us) { _wallAtZeroUs = us - _elapsedUs; }
    void setNow(const DateTime &time) { setNowUs(time.us()); }
    /** Timers that are still active (single-shot ones not yet fired, periodic ones). */
    [[nodiscard]] int pendingTimers() const;

private:
    struct Entry;

    Timer start(qint64 delayUs, qint64 periodUs, std::function<void()> fn);

    std::vector<std::weak_ptr<Entry>> _timers;
    qint64 _elapsedUs = 0;
    qint64 _wallAtZeroUs = kStartNowUs;
    quint64 _nextSequence = 0;
};

} // namespace tirven::test
