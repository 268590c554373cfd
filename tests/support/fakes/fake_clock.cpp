/*
 * Runs timers from inside advance(), on the caller's stack: it picks the earliest due entry, moves
 * the clock to it, calls it and looks again until none is due by the target. The list holds weak
 * pointers, so an entry that nothing else owns is swept on the next pass. stall() moves the time
 * without calling anything and leaves overdue entries to the next advance().
 */
#include "support/fakes/fake_clock.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace tirven::test {

struct FakeClock::Entry final : Timer::Entry {
    std::function<void()> fn;
    qint64 dueUs = 0;
    qint64 periodUs = 0; // 0 for a single-shot timer
    quint64 sequence = 0;
    bool active = true;
    int running = 0;

    void cancel() override
    {
        if (!active)
            return;
        active = false;
        // A callback that cancels its own timer keeps running on its own captures.
        if (running == 0)
            fn = nullptr;
    }
    [[nodiscard]] bool isActive() const override { return active; }
};

FakeClock::~FakeClock() = default;

Timer FakeClock::singleShot(qint64 ms, std::function<void()> fn)
{
    return start(std::max<qint64>(ms, 0) * 1000, 0, std::move(fn));
}

Timer FakeClock::periodic(qint64 ms, std::function<void()> fn)
{
    // At least 1 ms, because an entry whose period is 0 counts as single-shot.
    const qint64 periodUs = std::max<qint64>(ms, 1) * 1000;
    return start(periodUs, periodUs, std::move(fn));
}

Timer FakeClock::start(qint64 delayUs, qint64 periodUs, std::function<void()> fn)
{
    auto entry = std::make_shared<Entry>();
    entry->fn = std::move(fn);
    entry->dueUs = _elapsedUs + delayUs;
    entry->periodUs = periodUs;
    entry->sequence = _nextSequence++;
    _timers.push_back(entry);
    return Timer(entry);
}

void FakeClock::advance(qint64 ms)
{
    const qint64 targetUs = _elapsedUs + std::max<qint64>(ms, 0) * 1000;
    for (;;) {
        // Swept anew each round because a callback may cancel or drop timers; the scan below
        // relies on this when it uses lock() without a check.
        std::erase_if(_timers, [](const std::weak_ptr<Entry> &weak) {
            const auto entry = weak.lock();
            return !entry || !entry->active;
        });
        std::shared_ptr<Entry> next;
        for (const auto &weak : _timers) {
            auto entry = weak.lock();
            if (entry->dueUs > targetUs)
                continue;
            if (!next || std::tie(entry->dueUs, entry->sequence) < std::tie(next->dueUs, next->sequence))
                next = std::move(entry);
        }
        if (!next)
            break;

        // A callback may advance the clock itself; time never runs backwards.
        _elapsedUs = std::max(_elapsedUs, next->dueUs);
        // The next due time is set before the call, so a callback that advances the clock does not
        // fire the same occurrence again. A 20 ms timer started at 0 fires at 20 and 40 within
        // advance(50) and is left due at 60.
        if (next->periodUs > 0)
            next->dueUs += next->periodUs;
        else
            next->active = false;
        ++next->running;
        if (next->fn)
            next->fn();
        --next->running;
        if (!next->active && next->running == 0)
            next->fn = nullptr;
    }
    _elapsedUs = std::max(_elapsedUs, targetUs);
}

void FakeClock::stall(qint64 ms)
{
    _elapsedUs += std::max<qint64>(ms, 0) * 1000;
    for (const auto &weak : _timers) {
        const auto entry = weak.lock();
        // Skips whole missed periods so that one overdue firing remains: with a period of 50 ms,
        // due at 50 and stalled to 180, 130 / 50 gives 2 periods, so it is due at 150 and then at
        // 200.
        if (entry && entry->active && entry->periodUs > 0 && entry->dueUs < _elapsedUs)
            entry->dueUs += (_elapsedUs - entry->dueUs) / entry->periodUs * entry->periodUs;
    }
}

int FakeClock::pendingTimers() const
{
    return int(std::count_if(_timers.begin(), _timers.end(), [](const std::weak_ptr<Entry> &weak) {
        const auto entry = weak.lock();
        return entry && entry->active;
    }));
}

} // namespace tirven::test
