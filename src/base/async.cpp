#include "base/async.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace tirven {

namespace {

// Suspends the awaiting coroutine until a timer of the clock fires. The timer lives
// in the coroutine frame, so the frame going away cancels it.
struct TimerAwaiter {
    Clock &clock;
    qint64 ms;
    Timer &timer;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter)
    {
        timer = clock.singleShot(ms, [waiter] { waiter.resume(); });
    }
    void await_resume() const noexcept { }
};

} // namespace

QThreadPool &workerPool()
{
    // Never destroyed: a worker may still be finishing while the program's statics go.
    static QThreadPool *const pool = [] {
        auto *made = new QThreadPool;
        made->setObjectName(QStringLiteral("tirven-workers"));
        made->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        qAddPostRoutine([] { workerPool().waitForDone(); });
        return made;
    }();
    return *pool;
}

QCoro::Task<> delay(Clock &clock, qint64 ms)
{
    Timer timer;
    co_await TimerAwaiter{clock, ms, timer};
}

SerialChain::SerialChain()
    : _state(std::make_shared<State>())
{
}

bool SerialChain::isBusy() const
{
    return _state->busy || !_state->waiting.empty();
}

bool SerialChain::Turn::await_ready() noexcept
{
    // Waiters go first even while the chain is being handed over: order is call order.
    if (state.busy || !state.waiting.empty())
        return false;
    state.busy = true;
    return true;
}

void SerialChain::Turn::await_suspend(std::coroutine_handle<> waiter)
{
    state.waiting.push_back(waiter);
}

void SerialChain::release(State &state)
{
    state.busy = false;
    // An operation that ends inside the hand-over below only frees the chain; the loop
    // that is already running starts the next one, so the stack never grows with the queue.
    if (state.handingOver)
        return;
    state.handingOver = true;
    while (!state.busy && !state.waiting.empty()) {
        const auto next = state.waiting.front();
        state.waiting.pop_front();
        state.busy = true;
        next.resume();
    }
    state.handingOver = false;
}

} // namespace tirven
