#include "data/study/coalesced_state_writer.h"

#include <utility>

namespace tirven {

CoalescedStateWriter::CoalescedStateWriter(StudyRepository &repository, Clock &clock, ErrorCallback onError,
                                           std::function<void()> onSaved, StatusCallback onStatus)
    : _repository(repository)
    , _clock(clock)
    , _onError(std::move(onError))
    , _onSaved(std::move(onSaved))
    , _onStatus(std::move(onStatus))
{
}

CoalescedStateWriter::~CoalescedStateWriter()
{
    // A save still running finishes on its own; whoever waits for a flush is let go.
    _drain->alive = false;
    _drain->running = false;
    wake(*_drain);
}

void CoalescedStateWriter::schedule(StudyStateRef state, bool typing)
{
    if (_disposed)
        return;
    _pending = std::move(state);
    _failed.reset(); // a newer state replaces the one that failed
    report(StateSaveStatus::pending);
    _debounce.cancel();
    if (!typing) {
        submit();
        return;
    }
    _debounce = _clock.singleShot(kTypingPauseMs, [this] { submit(); });
    // The cap starts with the first unsaved keystroke and is never pushed back by later ones.
    if (!_maxWait.isActive())
        _maxWait = _clock.singleShot(kTypingMaxWaitMs, [this] { submit(); });
}

QCoro::Task<> CoalescedStateWriter::flush()
{
    std::shared_ptr<Drain> drain = _drain;
    if (!_pending)
        _pending = std::move(_failed);
    _failed.reset();
    submit();
    // The end of one drain may start the next one, so look again after every wake-up.
    while (drain->alive && drain->running)
        co_await DrainEnd{drain.get()};
}

void CoalescedStateWriter::dispose()
{
    _disposed = true;
    // Not awaited: the task runs on by itself until the last state is written.
    QCoro::Task<> last = flush();
    (void)last;
}

void CoalescedStateWriter::submit()
{
    _debounce.cancel();
    _maxWait.cancel();
    if (_drain->running || !_pending)
        return;
    _drain->running = true;
    // The drain starts after the step that asked for it, never inside it.
    _start = _clock.singleShot(0, [this] {
        QCoro::Task<> drain = runDrain();
        (void)drain;
    });
}

QCoro::Task<> CoalescedStateWriter::runDrain()
{
    std::shared_ptr<Drain> drain = _drain;
    try {
        co_await drainPending(drain);
    } catch (...) {
        // Only a callback can throw here; the drain must still end below.
    }
    if (!drain->alive)
        co_return;
    drain->running = false;
    if (_pending && !_debounce.isActive())
        submit();
    wake(*drain);
}

QCoro::Task<> CoalescedStateWriter::drainPending(std::shared_ptr<Drain> drain)
{
    // A keystroke that came in while the last save ran has its own timer; leave it to that.
    while (_pending && !_debounce.isActive()) {
        StudyStateRef state = std::exchange(_pending, nullptr);
        report(StateSaveStatus::saving);
        std::exception_ptr error;
        try {
            co_await _repository.save(state);
        } catch (...) {
            error = std::current_exception();
        }
        if (!drain->alive)
            co_return;
        if (!error) {
            _failed.reset();
            if (_onSaved)
                _onSaved();
        } else {
            _failed = std::move(state);
            if (_onError)
                _onError(error);
        }
        if (!drain->alive)
            co_return;
    }
    report(_pending ? StateSaveStatus::pending : _failed ? StateSaveStatus::failed : StateSaveStatus::saved);
}

void CoalescedStateWriter::report(StateSaveStatus status)
{
    if (_onStatus)
        _onStatus(status);
}

void CoalescedStateWriter::wake(Drain &drain)
{
    std::vector<std::coroutine_handle<>> waiters = std::exchange(drain.waiters, {});
    for (std::coroutine_handle<> waiter : waiters)
        waiter.resume();
}

} // namespace tirven
