// Saves the newest study state without writing on every keystroke: typing waits for a pause of
// 450 ms (never more than 2 s after the first unsaved keystroke), other edits save at once, one
// save runs at a time and only the newest state is written. A failed state waits for a retry.
#pragma once

#include "base/clock.h"
#include "data/study/state_save_status.h"
#include "data/study/study_repository.h"

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace tirven {

class CoalescedStateWriter {
public:
    static constexpr qint64 kTypingPauseMs = 450;
    static constexpr qint64 kTypingMaxWaitMs = 2'000;

    using ErrorCallback = std::function<void(std::exception_ptr)>;
    using StatusCallback = std::function<void(StateSaveStatus)>;

    /** `repository` and `clock` must outlive the writer. */
    CoalescedStateWriter(StudyRepository &repository, Clock &clock, ErrorCallback onError,
                         std::function<void()> onSaved, StatusCallback onStatus);
    ~CoalescedStateWriter();
    CoalescedStateWriter(const CoalescedStateWriter &) = delete;
    CoalescedStateWriter &operator=(const CoalescedStateWriter &) = delete;

    /** Takes the newest state; `typing` tells whether the edit came from typing. Ignored after dispose. */
    void schedule(StudyStateRef state, bool typing);
    /**
     * Saves what waits (or the last failed state) now and completes when nothing waits or runs.
     * Never fails: the outcome goes to the callbacks.
     */
    QCoro::Task<> flush();
    /** Takes no further states and starts a last flush. */
    void dispose();

    [[nodiscard]] bool isDisposed() const { return _disposed; }

private:
    // Shared with the coroutines, so that they can tell the writer is gone when they resume.
    struct Drain {
        bool running = false;
        bool alive = true;
        std::vector<std::coroutine_handle<>> waiters;
    };
    // Holds a plain pointer: the waiting coroutine keeps the Drain alive, and g++ 12 may destroy
    // a temporary awaiter twice, which a shared_ptr member would not survive.
    struct DrainEnd {
        Drain *drain;
        bool await_ready() const noexcept { return !drain->alive || !drain->running; }
        void await_suspend(std::coroutine_handle<> waiter) { drain->waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };

    void submit();
    QCoro::Task<> runDrain();
    QCoro::Task<> drainPending(std::shared_ptr<Drain> drain);
    void report(StateSaveStatus status);
    static void wake(Drain &drain);

    StudyRepository &_repository;
    Clock &_clock;
    ErrorCallback _onError;
    std::function<void()> _onSaved;
    StatusCallback _onStatus;
    StudyStateRef _pending;
    StudyStateRef _failed;
    Timer _debounce;
    Timer _maxWait;
    Timer _start;
    std::shared_ptr<Drain> _drain = std::make_shared<Drain>();
    bool _disposed = false;
};

} // namespace tirven
