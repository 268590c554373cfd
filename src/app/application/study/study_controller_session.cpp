// The session timer: one block runs at a time; its run time, measured by a monotonic stopwatch,
// is written into the state as one merged study entry at checkpoints about every 5 s.
#include "application/study/study_controller.h"

#include "domain/sessions/block_queue.h"

#include <algorithm>

namespace tirven {

namespace {

// The queue with the block of `id` replaced by `block` (first match only).
QList<StudyBlockRef> withBlock(const QList<StudyBlockRef> &blocks, const QString &id, StudyBlockRef block)
{
    QList<StudyBlockRef> changed = blocks;
    for (StudyBlockRef &item : changed) {
        if (item->id == id) {
            item = std::move(block);
            break;
        }
    }
    return changed;
}

} // namespace

void StudyController::start(const QString &blockId)
{
    StudyBlockRef block;
    for (const StudyBlockRef &candidate : _state->blocks()) {
        if (candidate->id == blockId) {
            block = candidate;
            break;
        }
    }
    if (!block || block->remainingMs() == 0)
        return;
    if (_activeBlockId == blockId)
        return;
    acknowledgeSession();
    pause();

    _activeBlockId = blockId;
    ++_queueRevision;
    _lastBlockId = blockId;
    _selectedDisciplineId = block->disciplineId;
    _checkpointedMs = 0;
    _runStartedAt = _clock.nowUtc();
    _sessionClock.reset();
    _sessionClock.start();
    _lastSecond = 0;
    _ticker = _clock.periodic(kTickMs, [this] { tick(); });
    notifyListeners();
}

void StudyController::pause()
{
    stopRun(false);
}

void StudyController::tick()
{
    const StudyBlockRef block = activeBlock();
    if (!block)
        return;
    if (remainingMs(*block) > 0) {
        const qint64 elapsed = _sessionClock.elapsedMs();
        if (elapsed - _checkpointedMs >= kCheckpointMs) {
            checkpoint();
            notifyListeners();
        }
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
    if (!moved.isSharedWith(_state->blocks())) {
        replaceState(makeRef<StudyState>(_state->copyWith({.blocks = std::move(moved)})));
        save();
    }
    notifyListeners();

    ++_completionCount;
    QString disciplineName;
    if (const DisciplineRef discipline = _state->discipline(block->disciplineId))
        disciplineName = discipline->name;
    _completion.setValue(makeRef<SessionCompletion>(
        SessionCompletion{.sequence = _completionCount, .blockId = id, .disciplineName = disciplineName}));
}

void StudyController::checkpoint()
{
    const StudyBlockRef block = activeBlock();
    if (!block || !_runStartedAt)
        return;
    const qint64 unsaved = unsavedRunMs(*block);
    if (unsaved == 0)
        return;

    const DateTime start = *_runStartedAt + Duration::fromMs(_checkpointedMs);
    StudyEntry entry{.disciplineId = block->disciplineId, .startedAt = start, .durationMs = unsaved};
    QList<StudyEntryRef> entries = _state->entries();
    // Each checkpoint starts where the previous one ended, so a run stays one entry.
    if (!entries.isEmpty()) {
        const StudyEntry &last = *entries.constLast();
        if (last.disciplineId == entry.disciplineId && last.endedAt() == start) {
            entry.startedAt = last.startedAt;
            entry.durationMs = last.durationMs + unsaved;
            entries.removeLast();
        }
    }
    entries.append(makeRef<StudyEntry>(std::move(entry)));
    QList<StudyBlockRef> blocks =
        withBlock(_state->blocks(), block->id, makeRef<StudyBlock>(block->withSpent(block->spentMs + unsaved)));

    replaceState(makeRef<StudyState>(_state->copyWith({.blocks = std::move(blocks), .entries = std::move(entries)})));
    _checkpointedMs += unsaved;
    save();
}

void StudyController::stopRun(bool finished)
{
    if (!_activeBlockId)
        return;
    ++_queueRevision;
    _ticker.cancel();
    _sessionClock.stop();
    checkpoint();
    if (!finished)
        forgetShortRun();
    _activeBlockId.reset();
    _runStartedAt.reset();
    _sessionClock.reset();
    _checkpointedMs = 0;
    notifyListeners();
}

void StudyController::forgetShortRun()
{
    if (!_activeBlockId || !_runStartedAt || _checkpointedMs == 0 || _sessionClock.elapsedMs() >= kShortRunMs)
        return;
    const StudyBlockRef block = activeBlock();
    if (!block || _state->entries().isEmpty())
        return;
    QList<StudyEntryRef> entries = _state->entries();
    const StudyEntryRef last = entries.constLast();
    if (last->disciplineId != block->disciplineId
        || last->endedAt() != *_runStartedAt + Duration::fromMs(_checkpointedMs))
        return;

    entries.removeLast();
    // The run may have been merged into an earlier entry that it continued: give that one back.
    const qint64 remaining = last->durationMs - _checkpointedMs;
    if (remaining > 0)
        entries.append(makeRef<StudyEntry>(
            StudyEntry{.disciplineId = last->disciplineId, .startedAt = last->startedAt, .durationMs = remaining}));
    QList<StudyBlockRef> blocks = withBlock(_state->blocks(), block->id,
                                            makeRef<StudyBlock>(block->withSpent(block->spentMs - _checkpointedMs)));
    replaceState(makeRef<StudyState>(_state->copyWith({.blocks = std::move(blocks), .entries = std::move(entries)})));
    save();
}

void StudyController::acknowledgeSession(const SessionCompletionRef &completion)
{
    if (_disposed)
        return;
    if (!completion || same(completion, _completion.value()))
        _completion.setValue(nullptr);
}

} // namespace tirven
