// Saves the newest study state without writing on every keystroke: typing waits for a pause of
// 450 ms (never more than 2 s after the first unsaved keystroke), other edits save at once, one
// save runs at a time and only the newest state is written. A failed state waits for a retry.
// The study state's use of the one delayed saver (base/debounced_saver.h).
#pragma once

#include "base/clock.h"
#include "base/debounced_saver.h"
#include "data/study/state_save_status.h"
#include "data/study/study_repository.h"

#include <QCoroTask>

#include <exception>
#include <functional>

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
    CoalescedStateWriter(const CoalescedStateWriter &) = delete;
    CoalescedStateWriter &operator=(const CoalescedStateWriter &) = delete;

    /** Takes the newest state; `typing` tells whether the edit came from typing. Ignored after dispose. */
    void schedule(StudyStateRef state, bool typing);
    /**
     * Saves what waits (or the last failed state) now and completes when nothing waits or runs.
     * Never fails: the outcome goes to the callbacks.
     */
    QCoro::Task<> flush();
    /**
     * Forgets the state that waits and the one whose save failed: the state file has been
     * replaced by other means (a restored backup), and neither may be written over it.
     */
    void discard();
    /**
     * Takes no further states and starts the last save of what waits or failed, within the call.
     * The save goes on when the writer is destroyed right after; the task completes when it has
     * ended, and the exit path awaits it before it lets the repository go.
     */
    QCoro::Task<> dispose();

    [[nodiscard]] bool isDisposed() const { return _disposed; }

private:
    DebouncedSaver<StudyStateRef> _saver;
    bool _disposed = false;
};

} // namespace tirven
