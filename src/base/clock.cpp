/*
 * Implements the timer handle and the real clock on Qt timer events. Starting a timer makes a
 * shared entry with the callback; the host files it under the Qt timer id, and the returned handle
 * owns it. A timer event goes from the host to the entry and on to the callback. Cancelling runs
 * the other way, from handle to entry to host, which kills the Qt timer.
 */
#include "base/clock.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimerEvent>

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

namespace tirven {

Timer::Timer(std::shared_ptr<Entry> entry) noexcept
    : _entry(std::move(entry))
{
}

Timer::Timer(Timer &&other) noexcept
    : _entry(std::move(other._entry))
{
}

Timer &Timer::operator=(Timer &&other) noexcept
{
    // Without this check, assigning a timer to itself would cancel it.
    if (this != &other) {
        cancel();
        _entry = std::move(other._entry);
    }
    return *this;
}

Timer::~Timer()
{
    cancel();
}

void Timer::cancel()
{
    // Released before cancelling: a callback run by `cancel` can then not reach it twice.
    if (auto entry = std::move(_entry))
        entry->cancel();
}

bool Timer::isActive() const
{
    return _entry && _entry->isActive();
}

Clock::~Clock() = default;

namespace {

class SystemEntry;

// Owns the Qt timers of the system clock. One QObject with timer ids rather than a
// QTimer per timer: a callback may then drop its own timer without deleting the
// object whose signal is being emitted.
class TimerHost final : public QObject {
public:
    int start(qint64 ms, bool periodic, const std::shared_ptr<SystemEntry> &entry);
    void stop(int id);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    // Weak references, so the map does not keep a timer going: once the last handle is dropped,
    // the entry's destructor cancels it.
    QHash<int, std::weak_ptr<SystemEntry>> _entries;
};

class SystemEntry final : public Timer::Entry {
public:
    SystemEntry(std::function<void()> fn, bool periodic)
        : _fn(std::move(fn))
        , _periodic(periodic)
    {
    }
    ~SystemEntry() override { cancel(); }

    void cancel() override
    {
        if (!_active)
            return;
        _active = false;
        if (_host)
            _host->stop(_id);
        // Clearing the callback while it runs would destroy the function being executed; `fire`
        // clears it afterwards instead.
        if (!_running)
            _fn = nullptr;
    }
    [[nodiscard]] bool isActive() const override { return _active; }

    void attach(TimerHost *host, int id)
    {
        // Called once the host has returned an id. An id of 0 means Qt started no timer, and the
        // entry stays inactive.
        _host = host;
        _id = id;
        _active = id != 0;
    }

    void fire()
    {
        if (!_active)
            return;
        _running = true;
        // Qt timers repeat, so a single shot is stopped before its callback. `_running` is already
        // set, so `cancel` leaves the callback in place.
        if (!_periodic)
            cancel();
        // The callback may drop the last handle; the caller holds the entry until we return.
        if (_fn)
            _fn();
        _running = false;
        if (!_active)
            _fn = nullptr;
    }

private:
    std::function<void()> _fn;
    // Becomes null when the host is destroyed, so an entry that outlives the clock can still be
    // cancelled.
    QPointer<TimerHost> _host;
    int _id = 0;
    bool _periodic = false;
    bool _active = false;
    bool _running = false;
};

int TimerHost::start(qint64 ms, bool periodic, const std::shared_ptr<SystemEntry> &entry)
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "systemClock",
               "timers are started on the thread that owns the clock");
    const qint64 limit = std::numeric_limits<int>::max();
    // Qt takes the interval as an int, so longer delays are cut to about 24.8 days.
    const int interval = int(std::clamp(ms, periodic ? qint64{1} : qint64{0}, limit));
    const int id = startTimer(interval, Qt::PreciseTimer);
    if (id != 0)
        _entries.insert(id, entry);
    return id;
}

void TimerHost::stop(int id)
{
    if (_entries.remove(id))
        killTimer(id);
}

void TimerHost::timerEvent(QTimerEvent *event)
{
    const int id = event->timerId();
    const std::shared_ptr<SystemEntry> entry = _entries.value(id).lock();
    if (!entry) {
        stop(id);
        return;
    }
    entry->fire();
}

class SystemClock final : public Clock {
public:
    SystemClock() { _stopwatch.start(); }

    [[nodiscard]] qint64 nowUs() const override
    {
        using namespace std::chrono;
        return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    }

    [[nodiscard]] qint64 elapsedUs() const override { return _stopwatch.nsecsElapsed() / 1000; }

    Timer singleShot(qint64 ms, std::function<void()> fn) override { return start(ms, false, std::move(fn)); }

    Timer periodic(qint64 ms, std::function<void()> fn) override { return start(ms, true, std::move(fn)); }

private:
    Timer start(qint64 ms, bool periodic, std::function<void()> fn)
    {
        // The host belongs to the thread that starts the first timer, even if another thread took
        // a reading earlier.
        if (!_host)
            _host = std::make_unique<TimerHost>();
        auto entry = std::make_shared<SystemEntry>(std::move(fn), periodic);
        entry->attach(_host.get(), _host->start(ms, periodic, entry));
        return Timer(entry);
    }

    QElapsedTimer _stopwatch;
    std::unique_ptr<TimerHost> _host;
};

} // namespace

Clock &systemClock()
{
    static SystemClock clock;
    return clock;
}

} // namespace tirven
