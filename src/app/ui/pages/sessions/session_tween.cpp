/*
 * Moves a number linearly with the clock's elapsed time and calls back at each change. A periodic
 * timer drives the steps and a single shot marks the end; whichever reaches the end first calls
 * finish, which cancels both.
 */
#include "ui/pages/sessions/session_tween.h"

#include <algorithm>

namespace tirven {

namespace {
// About one frame of a 60 Hz screen.
constexpr qint64 kSessionTweenFrameMs = 16;
} // namespace

SessionTween::SessionTween(Clock &clock, std::function<void()> onTick, double value)
    : _clock(clock)
    , _onTick(std::move(onTick))
    , _value(value)
{
}

void SessionTween::run(double from, double to, int durationMs)
{
    if (durationMs <= 0) {
        set(to);
        return;
    }
    _from = from;
    _to = to;
    _value = from;
    _startUs = _clock.elapsedUs();
    _durationUs = qint64{durationMs} * 1000;
    _timer = _clock.periodic(kSessionTweenFrameMs, [this] { step(); });
    // The last frame lands exactly on the end, whatever the frame rate.
    _end = _clock.singleShot(durationMs, [this] { finish(); });
    if (_onTick)
        _onTick();
}

void SessionTween::set(double value)
{
    // Cancelled before the callback, so a run started from inside it is not stopped here.
    _timer.cancel();
    _end.cancel();
    _value = value;
    if (_onTick)
        _onTick();
}

void SessionTween::step()
{
    // 50 ms into a 200 ms run from 10 to 20, t is 0.25 and the value 12.5.
    const double t = std::clamp(static_cast<double>(_clock.elapsedUs() - _startUs) / _durationUs, 0.0, 1.0);
    if (t >= 1.0) {
        finish();
        return;
    }
    _value = _from + (_to - _from) * t;
    if (_onTick)
        _onTick();
}

void SessionTween::finish()
{
    _timer.cancel();
    _end.cancel();
    _value = _to;
    if (_onTick)
        _onTick();
}

} // namespace tirven
