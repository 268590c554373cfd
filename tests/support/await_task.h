// Runs a coroutine task to its end in a nested event loop and returns its result or
// rethrows its exception (QCoro::waitFor never returns when the task throws).
#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>

namespace tirven::test {

namespace detail {

template<class T>
struct TaskOutcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
};

template<class T>
QCoro::Task<> runToEnd(QCoro::Task<T> task, TaskOutcome<T> *outcome)
{
    try {
        outcome->value.emplace(co_await std::move(task));
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    outcome->loop.quit();
}

inline QCoro::Task<bool> asBool(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return true;
}

} // namespace detail

template<class T>
T awaitTask(QCoro::Task<T> task)
{
    detail::TaskOutcome<T> outcome;
    detail::runToEnd(std::move(task), &outcome);
    if (!outcome.done)
        outcome.loop.exec();
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    return std::move(*outcome.value);
}

inline void awaitTask(QCoro::Task<> task)
{
    awaitTask(detail::asBool(std::move(task)));
}

} // namespace tirven::test
