/*
 * Adds up finished runs in microseconds and counts the current run from the clock reading at its
 * start.
 */
#include "application/study/session_clock.h"

namespace tirven {

void MonotonicSessionClock::start()
{
    if (_running)
        return;
    _startedUs = _clock.elapsedUs();
    _running = true;
}

void MonotonicSessionClock::stop()
{
    if (!_running)
        return;
    _accumulatedUs += _clock.elapsedUs() - _startedUs;
    _running = false;
}

void MonotonicSessionClock::reset()
{
    _accumulatedUs = 0;
    if (_running)
        _startedUs = _clock.elapsedUs();
}

qint64 MonotonicSessionClock::elapsedMs() const
{
    // Only the sum is cut to milliseconds: 600 µs and 700 µs give 1 ms, not 0.
    const qint64 us = _accumulatedUs + (_running ? _clock.elapsedUs() - _startedUs : 0);
    return us / 1'000;
}

} // namespace tirven
