#include "data/study/coalesced_state_writer.h"

#include <utility>

namespace tirven {

namespace {

StateSaveStatus stateStatus(SaveStatus status)
{
    switch (status) {
    case SaveStatus::saved:
        return StateSaveStatus::saved;
    case SaveStatus::pending:
        return StateSaveStatus::pending;
    case SaveStatus::saving:
        return StateSaveStatus::saving;
    case SaveStatus::failed:
        return StateSaveStatus::failed;
    }
    return StateSaveStatus::failed;
}

} // namespace

CoalescedStateWriter::CoalescedStateWriter(StudyRepository &repository, Clock &clock, ErrorCallback onError,
                                           std::function<void()> onSaved, StatusCallback onStatus)
    : _saver(
        clock,
        // A save never starts inside the commit that asked for it.
        SaveTiming{.quietMs = kTypingPauseMs, .maxWaitMs = kTypingMaxWaitMs, .startOnNextTurn = true},
        [&repository](StudyStateRef state) { return repository.save(std::move(state)); },
        SaveHooks{
            .status =
                [onStatus = std::move(onStatus)](SaveStatus status) {
                    if (onStatus)
                        onStatus(stateStatus(status));
                },
            .saved = std::move(onSaved),
            .failed = std::move(onError),
        })
{
}

void CoalescedStateWriter::schedule(StudyStateRef state, bool typing)
{
    if (_disposed)
        return;
    using Start = DebouncedSaverBase::Start;
    _saver.schedule(std::move(state), typing ? Start::afterPause : Start::atOnce);
}

QCoro::Task<> CoalescedStateWriter::flush()
{
    return _saver.flush();
}

void CoalescedStateWriter::discard()
{
    _saver.discard();
}

QCoro::Task<> CoalescedStateWriter::dispose()
{
    _disposed = true;
    // Started here, not on the saver's timer, which dies with the writer; whoever drops the task
    // instead of awaiting it still gets the state written.
    return _saver.finish();
}

} // namespace tirven
