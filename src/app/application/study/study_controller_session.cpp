// The session timer: one block runs at a time; its run time, measured by a monotonic stopwatch,
// is written into the state as one merged study entry at checkpoints about every 5 s.
#include "application/study/study_controller.h"

#include "domain/sessions/block_queue.h"
#include "domain/sessions/study_run.h"

#include <algorithm>

namespace tirven {

void StudyController::start(QString blockId)
{
    // A run started behind a restore would tick into the library that is being replaced.
    if (_restoring)
        return;
    const StudyBlockRef block = findBlock(_state->blocks(), blockId);
    if (!block || block->remainingMs() == 0)
        return;
    if (_activeBlockId == blockId)
        return;
    acknowledgeSession();
    pause();

    _activeBlockId = blockId;
    _lastBlockId = blockId;
    _selectedDisciplineId = block->disciplineId;
    _checkpointedMs = 0;
    _runStartedAt = _clock.nowUtc();
    _sessionClock.reset();
    _sessionClock.start();
    _lastSecond = 0;
    _ticker = _clock.periodic(kTickMs, [this] { tick(); });
    // The state is as it was: the run is announced, nothing is saved.
    commit(_state, {.queue = true}, {.saving = Saving::none});
}

void StudyController::pause()
{
    // The restore pauses the running block itself, before its last save.
    if (_restoring)
        return;
    stopRun(false);
}

void StudyController::tick()
{
    const StudyBlockRef block = activeBlock();
    if (!block)
        return;
    if (remainingMs(*block) > 0) {
        const qint64 elapsed = _sessionClock.elapsedMs();
        if (elapsed - _checkpointedMs >= kCheckpointMs)
            commit(checkpointed(), {}, {.saving = Saving::ifChanged, .evenWhileRestoring = true});
        const qint64 second = elapsed / 1'000;
        if (second != _lastSecond) {
            _lastSecond = second;
            _secondTicks.fire();
        }
        return;
    }

    const QString id = block->id;
    stopRun(true);
    QList<StudyBlockRef> moved = sendToQueueEnd(_state->blocks(), id);
    // Listeners hear of it even when the block already stood last and nothing is saved.
    commit(moved.isSharedWith(_state->blocks())
               ? _state
               : makeRef<StudyState>(_state->copyWith({.blocks = std::move(moved)})),
           {}, {.saving = Saving::ifChanged, .evenWhileRestoring = true});

    ++_completionCount;
    QString disciplineName;
    if (const DisciplineRef discipline = _state->discipline(block->disciplineId))
        disciplineName = discipline->name;
    _completion.setValue(makeRef<SessionCompletion>(
        SessionCompletion{.sequence = _completionCount, .blockId = id, .disciplineName = disciplineName}));
}

StudyStateRef StudyController::checkpointed()
{
    const StudyBlockRef block = activeBlock();
    if (!block || !_runStartedAt)
        return _state;
    const qint64 unsaved = unsavedRunMs(*block);
    if (unsaved == 0)
        return _state;
    // Each checkpoint starts where the previous one ended, so a run stays one entry.
    const DateTime start = *_runStartedAt + Duration::fromMs(_checkpointedMs);
    _checkpointedMs += unsaved;
    return withRunTime(*_state, *block, start, unsaved);
}

void StudyController::stopRun(bool finished)
{
    if (!_activeBlockId)
        return;
    _ticker.cancel();
    _sessionClock.stop();
    StudyStateRef next = checkpointed();
    if (!finished)
        next = withoutShortRun(next);
    _activeBlockId.reset();
    _runStartedAt.reset();
    _sessionClock.reset();
    _checkpointedMs = 0;
    commit(std::move(next), {.queue = true}, {.saving = Saving::ifChanged, .evenWhileRestoring = true});
}

StudyStateRef StudyController::withoutShortRun(const StudyStateRef &state) const
{
    if (!_activeBlockId || !_runStartedAt || _checkpointedMs == 0 || _sessionClock.elapsedMs() >= kShortRunMs)
        return state;
    const StudyBlockRef block = findBlock(state->blocks(), *_activeBlockId);
    if (!block)
        return state;
    return withoutRunTime(state, *block, *_runStartedAt + Duration::fromMs(_checkpointedMs), _checkpointedMs);
}

void StudyController::acknowledgeSession(const SessionCompletionRef &completion)
{
    if (_disposed)
        return;
    if (!completion || same(completion, _completion.value()))
        _completion.setValue(nullptr);
}

} // namespace tirven
