// Runs a QCoro task to its end from plain test code, spinning an event loop while it
// waits. Unlike QCoro::waitFor, a task that fails rethrows its error here instead of
// leaving the loop running forever.
#pragma once

#include <QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace tirven::test {

namespace detail {

template<class T>
struct SyncResult {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool done = false;
};

// A free coroutine, not a lambda: its parameters live in the frame for as long as it waits.
template<class T>
QCoro::Task<> complete(QCoro::Task<T> task, SyncResult<T> *result, QEventLoop *loop)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await task;
        else
            result->value.emplace(co_await task);
    } catch (...) {
        result->error = std::current_exception();
    }
    result->done = true;
    loop->quit();
}

} // namespace detail

/** Waits for `task` and returns its value, or rethrows its error. */
template<class T>
T syncWait(QCoro::Task<T> task)
{
    QEventLoop loop;
    detail::SyncResult<T> result;
    auto runner = detail::complete(std::move(task), &result, &loop);
    if (!result.done)
        loop.exec();
    if (result.error)
        std::rethrow_exception(result.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result.value);
}

} // namespace tirven::test
