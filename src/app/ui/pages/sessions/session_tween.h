// A value that moves from one number to another over a duration on the injectable clock, so
// that tests drive the session motions with a fake clock. A duration of 0 jumps at once.
#pragma once

#include "base/clock.h"

#include <functional>

namespace tirven {

class SessionTween final {
public:
    /** `onTick` runs after every change of the value (also the jump of a zero duration). */
    SessionTween(Clock &clock, std::function<void()> onTick, double value = 0);

    /** Moves from `from` to `to` over `durationMs`, starting now. */
    void run(double from, double to, int durationMs);
    /** Stops and shows `value`. */
    void set(double value);

    [[nodiscard]] double value() const { return _value; }
    [[nodiscard]] bool isRunning() const { return _timer.isActive(); }

private:
    void step();
    void finish();

    Clock &_clock;
    std::function<void()> _onTick;
    Timer _timer;
    Timer _end;
    double _value;
    double _from = 0;
    double _to = 0;
    qint64 _startUs = 0;
    qint64 _durationUs = 0;
};

} // namespace tirven
