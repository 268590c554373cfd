#include "base/debounced_saver.h"

namespace tirven {

DebouncedSaverBase::DebouncedSaverBase(Clock &clock, SaveTiming timing, SaveHooks hooks)
    : _clock(clock)
    , _timing(timing)
    , _hooks(std::move(hooks))
    , _shared(std::make_shared<Shared>(Shared{.owner = this, .turns = 0, .waiters = {}, .pending = {}}))
    , _debouncer(clock, timing.quietMs, timing.maxWaitMs, [this] { submit(); })
{
}

DebouncedSaverBase::~DebouncedSaverBase()
{
    _shared->owner = nullptr;
    // A turn still waiting for its start timer never runs now; a started one writes on.
    if (_turnWaiting && _start.isActive()) {
        _start.cancel();
        --_shared->turns;
    }
    wake(*_shared);
}

void DebouncedSaverBase::scheduleJob(Job job, Start start)
{
    _shared->pending = std::move(job);
    _failed = nullptr; // a newer value replaces the one that failed
    report(SaveStatus::pending);
    if (start == Start::atOnce)
        submit();
    else
        _debouncer.call();
}

void DebouncedSaverBase::takeBackFailed()
{
    if (!_shared->pending)
        _shared->pending = std::move(_failed);
    _failed = nullptr;
}

QCoro::Task<> DebouncedSaverBase::flush()
{
    std::shared_ptr<Shared> shared = _shared;
    takeBackFailed();
    submit();
    // The end of one turn may queue the next, so look again after every wake-up.
    while (shared->owner && shared->turns > 0) {
        TurnsEnd end{shared.get()};
        co_await end;
    }
}

QCoro::Task<> DebouncedSaverBase::finish()
{
    std::shared_ptr<Shared> shared = _shared;
    takeBackFailed();
    // At once, not on the start timer: the timer dies with the saver, a started turn does not.
    submit(true);
    while (shared->turns > 0) {
        SavesEnd end{shared.get()};
        co_await end;
    }
}

void DebouncedSaverBase::discard()
{
    _debouncer.cancel();
    _shared->pending = nullptr;
    _failed = nullptr;
}

void DebouncedSaverBase::stopTimers()
{
    _debouncer.cancel();
}

// The waiting value is due: queue a turn for it, unless one is queued already and will take the
// newest value when it starts. `now` (the last save) starts the turn within the call, also one
// that waits for its start timer: a timer dies with its owner, a started turn does not.
void DebouncedSaverBase::submit(bool now)
{
    _debouncer.cancel();
    if (!_shared->pending)
        return;
    if (_turnWaiting) {
        if (now && _start.isActive()) {
            _start.cancel();
            startTurn();
        }
        return;
    }
    _turnWaiting = true;
    ++_shared->turns;
    if (_timing.startOnNextTurn && !now)
        _start = _clock.singleShot(0, [this] { startTurn(); });
    else
        startTurn();
}

void DebouncedSaverBase::startTurn()
{
    // Not awaited: the turn runs on by itself and releases the flushes when it ends.
    QCoro::Task<> turn = runTurn(_shared, _chain);
    (void)turn;
}

void DebouncedSaverBase::report(SaveStatus status)
{
    if (_hooks.status)
        _hooks.status(status);
}

QCoro::Task<> DebouncedSaverBase::runTurn(std::shared_ptr<Shared> shared, SerialChain chain)
{
    auto save = [shared] { return saveNewest(shared); };
    try {
        QCoro::Task<> turn = chain.run(std::move(save));
        co_await std::move(turn);
    } catch (...) {
        // Only a hook can throw here; the turn must still end below.
    }
    --shared->turns;
    wake(*shared);
}

// One save on the chain: it takes the value that is newest when it starts. A turn started before
// its saver was destroyed still writes that value (the owner's last flush); only the hooks go.
QCoro::Task<> DebouncedSaverBase::saveNewest(std::shared_ptr<Shared> shared)
{
    DebouncedSaverBase *self = shared->owner;
    if (self)
        self->_turnWaiting = false;
    Job job = std::exchange(shared->pending, nullptr);
    if (job) {
        if (self)
            self->report(SaveStatus::saving);
        std::exception_ptr error;
        try {
            QCoro::Task<> saving = job();
            co_await std::move(saving);
        } catch (...) {
            error = std::current_exception();
        }
        self = shared->owner;
        if (!self)
            co_return;
        if (!error) {
            self->_failed = nullptr;
            if (self->_hooks.saved)
                self->_hooks.saved();
        } else {
            self->_failed = std::move(job);
            if (self->_hooks.failed)
                self->_hooks.failed(error);
        }
        // A hook may have let the saver go.
        self = shared->owner;
        if (!self)
            co_return;
    }
    if (!self)
        co_return;
    // A turn still queued reports for itself when it starts.
    if (!self->_turnWaiting)
        self->report(shared->pending     ? SaveStatus::pending
                         : self->_failed ? SaveStatus::failed
                                         : SaveStatus::saved);
}

void DebouncedSaverBase::wake(Shared &shared)
{
    std::vector<std::coroutine_handle<>> waiters = std::exchange(shared.waiters, {});
    for (std::coroutine_handle<> waiter : waiters)
        waiter.resume();
}

} // namespace tirven
