// Asynchronous building blocks on QCoro: waiting on the clock, work in a background
// thread, operations that must run one at a time, and dropping superseded replies.
//
// Rule of thumb for every coroutine: the world may change at each co_await. After
// every co_await, check again that the owner is alive (a QPointer or a disposed flag)
// and that the data it works on is still the revision it started from, before
// touching anything.
#pragma once

#include "base/clock.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QStringBuilder>
#include <QtConcurrent/QtConcurrentRun>

#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace tirven {

/** Completes `ms` milliseconds after the call, on a timer of `clock`. */
QCoro::Task<> delay(Clock &clock, qint64 ms);

/**
 * The threads the program's own work runs in (`runInWorker`). Not Qt's global pool: Qt's
 * painting scales and converts large images in that one and waits for its turn there, so a
 * file written or a library parsed in it would hold up a frame (or, with one core, never let
 * it finish while the work waits on the interface). Work still running when the application
 * object goes is waited for, as Qt does for its own pool.
 */
QThreadPool &workerPool();

namespace detail {

// The string a QStringBuilder builds (QString or QByteArray), read off its base class.
template<class Builder, class T>
T builtString(const QStringBuilderBase<Builder, T> &);

// What the worker keeps of an argument: a value of its own. A QStringBuilder (`a % b`) only
// refers to the strings it joins, often temporaries of the caller's expression that are gone
// before the worker runs, so it is built into its string here, on the caller's thread.
template<class T>
struct WorkerValue {
    using type = std::decay_t<T>;
};
template<class A, class B>
struct WorkerValue<QStringBuilder<A, B>> {
    using type = decltype(builtString(std::declval<const QStringBuilder<A, B> &>()));
};
template<class T>
using WorkerValueT = typename WorkerValue<std::remove_cvref_t<T>>::type;

template<class Call>
auto runCallInWorker(Call call) -> QCoro::Task<std::remove_cvref_t<std::invoke_result_t<Call>>>
{
    using R = std::remove_cvref_t<std::invoke_result_t<Call>>;
    struct Outcome {
        std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> value{};
        std::exception_ptr error;
    };
    auto outcome = std::make_shared<Outcome>();
    // Named, not a temporary inside the co_await: g++ 12 mishandles lambda temporaries
    // with non-trivial captures there (destroys a copy it never built).
    QFuture<void> finished = QtConcurrent::run(&workerPool(), [outcome, call = std::move(call)]() mutable {
        try {
            if constexpr (std::is_void_v<R>)
                std::move(call)();
            else
                outcome->value.emplace(std::move(call)());
        } catch (...) {
            outcome->error = std::current_exception();
        }
    });
    co_await finished;
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<R>)
        co_return std::move(*outcome->value);
}

} // namespace detail

/**
 * Runs `fn(args...)` in a thread of `workerPool()` and completes with its result on
 * the caller's thread. `fn` and the arguments are copied (or moved) in as values (decayed;
 * a QStringBuilder becomes its string) and the result is moved out, so the worker shares
 * nothing with the caller. An exception thrown in
 * the worker is rethrown to the awaiting caller as the very same kind.
 */
template<class F, class... Args>
auto runInWorker(F fn, Args &&...args)
    -> QCoro::Task<std::remove_cvref_t<std::invoke_result_t<F, detail::WorkerValueT<Args>...>>>
{
    // Bound before any coroutine starts: the worker gets one self-contained call over values of
    // its own (decayed, string builders built), never over a reference into the caller.
    using Bound = std::tuple<detail::WorkerValueT<Args>...>;
    return detail::runCallInWorker(
        [fn = std::move(fn), bound = Bound(std::forward<Args>(args)...)]() mutable -> decltype(auto) {
            return std::apply(std::move(fn), std::move(bound));
        });
}

/**
 * Runs asynchronous operations one at a time, in the order `run` was called. Each
 * operation starts when the one before it has ended, whether that one succeeded or
 * failed; a failure reaches only the caller of the failed operation. Operations
 * already queued still run when the chain itself is destroyed.
 */
class SerialChain {
public:
    SerialChain();

    /**
     * Queues `op` (a callable returning a QCoro::Task) and completes with its result or
     * its error. `op` is kept alive until its task has ended, so a lambda coroutine may
     * use its captures.
     */
    template<class F>
    auto run(F op) -> std::invoke_result_t<F &>
    {
        return runOn(_state, std::move(op));
    }

    /** True while an operation runs or waits. */
    [[nodiscard]] bool isBusy() const;

private:
    struct State {
        bool busy = false;
        bool handingOver = false;
        std::deque<std::coroutine_handle<>> waiting;
    };

    // Resumes when the chain is free and takes it.
    struct Turn {
        State &state;
        bool await_ready() noexcept;
        void await_suspend(std::coroutine_handle<> waiter);
        void await_resume() noexcept { }
    };

    static void release(State &state);

    template<class F>
    static auto runOn(std::shared_ptr<State> state, F op) -> std::invoke_result_t<F &>
    {
        using R = typename std::invoke_result_t<F &>::value_type;
        co_await Turn{*state};
        std::exception_ptr error;
        std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> value{};
        try {
            if constexpr (std::is_void_v<R>)
                co_await op();
            else
                value.emplace(co_await op());
        } catch (...) {
            error = std::current_exception();
        }
        release(*state);
        if (error)
            std::rethrow_exception(error);
        if constexpr (!std::is_void_v<R>)
            co_return std::move(*value);
    }

    std::shared_ptr<State> _state;
};

/**
 * Tells the latest request from superseded ones: take `next()` before starting the
 * work and, once its reply is in, use the reply only while `isCurrent` still holds.
 */
class Generation {
public:
    quint64 next() { return ++_current; }
    [[nodiscard]] bool isCurrent(quint64 generation) const { return generation == _current; }
    [[nodiscard]] quint64 current() const { return _current; }

private:
    quint64 _current = 0;
};

} // namespace tirven
