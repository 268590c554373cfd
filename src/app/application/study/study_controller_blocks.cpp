// Edits of the block queue: the block editor, the discipline editor's session minutes, drag and
// drop, one-step moves, repeat, complete, reset, reset all and shuffle, with their undo records.
// An edit that touches the running block pauses it first, as a user pause.
#include "application/study/study_controller.h"

#include "base/errors.h"
#include "domain/sessions/block_queue.h"
#include "domain/sessions/block_reset.h"

#include <QRandomGenerator>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

// The revision is checked before the minutes, so a stale dialog asking for 0 minutes gets false,
// while a current one gets the ArgumentError.
bool StudyController::addStudyBlock(qint64 minutes, const std::optional<QString> &disciplineId,
                                    qint64 revision, const std::optional<DisciplineDraft> &draft)
{
    if (!guarded(revision))
        return false;
    if (!isValidBlockMinutes(minutes))
        throw ArgumentError(u"Use de 1 a 1440 minutos."_s);
    const DisciplineRef discipline = resolveBlockDiscipline(minutes, disciplineId, draft);
    if (!discipline)
        return false;
    QList<StudyBlockRef> blocks = _state->blocks();
    // Goes to the very end, behind finished blocks too, since nothing here sorts the queue.
    blocks.append(makeRef<StudyBlock>(
        StudyBlock{.id = makeId(), .disciplineId = discipline->id, .plannedMs = minutes * kBlockMinuteMs}));
    // A discipline made from the draft enters the state in the same commit as its block, so no
    // saved state holds a block whose discipline is missing.
    StudyStateRef next = makeRef<StudyState>(
        _state->copyWith({.disciplines = withBlockDiscipline(discipline), .blocks = std::move(blocks)}));
    // Set before the commit because the commit notifies, and listeners should already find the new
    // selection.
    _selectedDisciplineId = discipline->id;
    commit(std::move(next), {.queue = true});
    return true;
}

// Compares the block as the editor opened it with the queue's current record of that id. Spent
// time is left out on purpose: it does not by itself make the editor stale, whereas another
// discipline or planned length does.
bool StudyController::matchesBlockEditor(const StudyBlock &block, qint64 revision) const
{
    if (!guarded(revision))
        return false;
    const StudyBlockRef current = findBlock(_state->blocks(), block.id);
    return current && current->disciplineId == block.disciplineId && current->plannedMs == block.plannedMs;
}

bool StudyController::updateBlock(const StudyBlock &block, qint64 minutes,
                                  const std::optional<QString> &disciplineId, qint64 revision,
                                  const std::optional<DisciplineDraft> &draft)
{
    if (!matchesBlockEditor(block, revision))
        return false;
    if (!isValidBlockMinutes(minutes))
        throw ArgumentError(u"Use de 1 a 1440 minutos."_s);
    // Minutes and discipline are settled before the pause, so input that is refused here leaves
    // the running session going.
    const DisciplineRef discipline = resolveBlockDiscipline(minutes, disciplineId, draft);
    if (!discipline)
        return false;
    // `block` may be the queue's own record, which the pause replaces.
    const QString id = block.id;
    // Must come before the record is looked up below: the pause settles the run's time in the
    // state, and resizing an earlier copy would write the old spent time back.
    if (_activeBlockId == id)
        pause();
    // The pause notifies, and a listener may have removed the block meanwhile.
    const StudyBlockRef current = findBlock(_state->blocks(), id);
    if (!current)
        return false;
    // Stays in place even when it is now finished: the user sees it where they edited it.
    QList<StudyBlockRef> blocks =
        withBlock(_state->blocks(), id,
                  makeRef<StudyBlock>(current->resized(discipline->id, minutes * kBlockMinuteMs)));
    StudyStateRef next = makeRef<StudyState>(
        _state->copyWith({.disciplines = withBlockDiscipline(discipline), .blocks = std::move(blocks)}));
    _selectedDisciplineId = discipline->id;
    commit(std::move(next), {.queue = true});
    return true;
}

bool StudyController::removeEditedBlock(const StudyBlock &block, qint64 revision)
{
    if (!matchesBlockEditor(block, revision))
        return false;
    removeBlock(block.id);
    return true;
}

// Takes the id by value because removeEditedBlock may pass one that lives inside a queue record,
// and it is still needed after the pause has replaced that record.
void StudyController::removeBlock(QString id)
{
    // Clears the notice first, so it does not go on announcing a block that is about to leave the
    // queue.
    if (const SessionCompletionRef shown = _completion.value(); shown && shown->blockId == id)
        acknowledgeSession();
    if (_activeBlockId == id)
        pause();
    // Copied only after the pause, which replaces the state. The list detaches when an item is
    // removed, so the current state stays untouched until the commit.
    QList<StudyBlockRef> blocks = _state->blocks();
    const bool removed = blocks.removeIf([&](const StudyBlockRef &block) { return block->id == id; }) > 0;
    // An unknown id still raises the revision and saves the state as it is.
    commit(removed ? makeRef<StudyState>(_state->copyWith({.blocks = std::move(blocks)})) : _state,
           {.queue = true});
}

// Works in two passes: the first checks every entry and collects the ids whose length differs, the
// second rebuilds the queue. One unknown id, or one of another discipline, refuses the whole call
// before anything has changed.
bool StudyController::setSessionMinutes(const QString &disciplineId,
                                        const QHash<QString, qint64> &minutesById,
                                        const QList<qint64> &newMinutes, qint64 revision)
{
    if (!guarded(revision))
        return false;
    // Iterating a QHash this way yields its values, so the minutes are tested and not the ids.
    // Empty collections pass.
    const bool valid = std::all_of(minutesById.cbegin(), minutesById.cend(), isValidBlockMinutes)
        && std::all_of(newMinutes.cbegin(), newMinutes.cend(), isValidBlockMinutes);
    if (!valid)
        throw ArgumentError(u"Use de 1 a 1440 minutos em cada sessão."_s);
    if (!_state->discipline(disciplineId))
        return false;

    QSet<QString> changed;
    for (auto it = minutesById.cbegin(); it != minutesById.cend(); ++it) {
        const StudyBlockRef block = findBlock(_state->blocks(), it.key());
        if (!block || block->disciplineId != disciplineId)
            return false;
        // Only real changes are collected, so a running block whose length stays the same is not
        // paused.
        if (it.value() * kBlockMinuteMs != block->plannedMs)
            changed.insert(it.key());
    }
    // Nothing to do counts as success, without a commit: a block planned for 30 minutes and sent
    // back as 30 raises no revision and asks for no save.
    if (changed.isEmpty() && newMinutes.isEmpty())
        return true;
    // A copy: the pause replaces the state, and the caller's id may point into it.
    const QString owner = disciplineId;
    // Waits until every check has passed, yet precedes the rebuild, which must read the records as
    // the pause leaves them.
    if (_activeBlockId && changed.contains(*_activeBlockId))
        pause();

    QList<StudyBlockRef> blocks;
    blocks.reserve(_state->blocks().size() + newMinutes.size());
    for (const StudyBlockRef &block : _state->blocks()) {
        if (changed.contains(block->id))
            blocks.append(makeRef<StudyBlock>(
                block->resized(block->disciplineId, minutesById.value(block->id) * kBlockMinuteMs)));
        else
            blocks.append(block);
    }
    for (qint64 added : newMinutes)
        blocks.append(makeRef<StudyBlock>(
            StudyBlock{.id = makeId(), .disciplineId = owner, .plannedMs = added * kBlockMinuteMs}));
    // Resizing can change which blocks are finished, and new ones were appended behind finished
    // ones. With A finished and C added, the list A, C becomes C, A.
    commit(makeRef<StudyState>(_state->copyWith({.blocks = finishedLast(blocks)})), {.queue = true});
    return true;
}

// Compares the whole list of ids, so a block added, removed or moved since the user saw the queue
// refuses the drop.
bool StudyController::matchesBlockOrder(qint64 revision, const QStringList &order) const
{
    return guarded(revision) && blockOrder(_state->blocks()) == order;
}

std::optional<BlockOrderUndo> StudyController::placeBlock(const QString &movedId, const QString &targetId,
                                                          bool after, const QStringList &order,
                                                          qint64 revision)
{
    if (!matchesBlockOrder(revision, order))
        return std::nullopt;
    // No finishedLast here: the user may put a block among finished ones.
    QList<StudyBlockRef> blocks = placedBlock(_state->blocks(), movedId, targetId, after);
    // A list still sharing its data with the state's means nothing moved, so there is no commit
    // and no undo. This relies on the helper returning the list undetached in that case; moveBlock
    // and shufflePendingBlocks use the same test.
    if (blocks.isSharedWith(_state->blocks()))
        return std::nullopt;
    // Built before the commit, because the list is moved away there.
    BlockOrderUndo undo{.before = order, .after = blockOrder(blocks)};
    commit(makeRef<StudyState>(_state->copyWith({.blocks = std::move(blocks)})), {.queue = true});
    return undo;
}

// Takes no revision and acts on the queue as it is now. Only the order changes, so a running block
// goes on running.
void StudyController::moveBlock(const QString &id, int step)
{
    QList<StudyBlockRef> blocks = steppedBlock(_state->blocks(), id, step);
    if (blocks.isSharedWith(_state->blocks()))
        return;
    commit(makeRef<StudyState>(_state->copyWith({.blocks = std::move(blocks)})), {.queue = true});
}

// Copies just the discipline and planned length; the id is new and the spent time is not carried
// over. The block is not looked up, so it need not be in the queue any more.
void StudyController::repeatBlock(const StudyBlock &block)
{
    QList<StudyBlockRef> blocks = _state->blocks();
    blocks.append(makeRef<StudyBlock>(
        StudyBlock{.id = makeId(), .disciplineId = block.disciplineId, .plannedMs = block.plannedMs}));
    commit(makeRef<StudyState>(_state->copyWith({.blocks = std::move(blocks)})), {.queue = true});
}

void StudyController::completeBlock(QString id)
{
    if (_activeBlockId == id)
        pause();
    // Set after the pause and before the commit, so listeners told by the commit find this block
    // when they ask for the summary.
    _lastBlockId = id;
    StudyStateRef next = _state;
    if (const StudyBlockRef block = findBlock(_state->blocks(), id)) {
        // Fills the spent time up to the plan: with 20 of 50 minutes done, it becomes 50. Only the
        // blocks are replaced, so the missing 30 minutes add no study entry.
        const QList<StudyBlockRef> blocks =
            withBlock(_state->blocks(), id, makeRef<StudyBlock>(block->withSpent(block->plannedMs)));
        next = makeRef<StudyState>(_state->copyWith({.blocks = sendToQueueEnd(blocks, id)}));
    }
    // An unknown id still raises the revision and saves the state as it is.
    commit(std::move(next), {.queue = true});
}

void StudyController::resetBlock(QString id)
{
    if (const SessionCompletionRef shown = _completion.value(); shown && shown->blockId == id)
        acknowledgeSession();
    // Has to precede the reset, or the run's unsaved time could be written back onto the cleared
    // block.
    if (_activeBlockId == id)
        pause();
    _lastBlockId = id;
    StudyStateRef next = _state;
    // Clears the spent time where the block stands, without moving it in the queue. Study entries
    // are not touched, so time already recorded remains in the history.
    if (const StudyBlockRef block = findBlock(_state->blocks(), id))
        next = makeRef<StudyState>(_state->copyWith(
            {.blocks = withBlock(_state->blocks(), id, makeRef<StudyBlock>(block->withSpent(0)))}));
    // An unknown id still raises the revision and saves the state as it is.
    commit(std::move(next), {.queue = true});
}

// Captures both revisions when the question is put to the user; resetAllBlocks refuses the request
// if either has moved by the time of the answer.
BlockResetRequestPtr StudyController::prepareBlockReset() const
{
    if (!guarded() || _state->blocks().isEmpty())
        return {};
    return std::make_shared<BlockResetRequest>(BlockResetRequest{
        .controller = this, .dataRevision = _dataRevision, .queueRevision = _queueRevision});
}

BlockResetUndoPtr StudyController::resetAllBlocks(const BlockResetRequestPtr &request)
{
    if (!request || !guarded() || request->used || request->controller != this
        || request->dataRevision != _dataRevision || request->queueRevision != _queueRevision)
        return {};
    // Marked before the pause, whose notification could lead a listener to hand in the same
    // request again. The revisions are compared above for a similar reason: pausing a run raises
    // the queue revision.
    request->used = true;
    pause();
    acknowledgeSession();

    // Reads the blocks after the pause, so the spent times kept for the undo include what the run
    // left behind.
    BlockReset reset = resetSpentTimes(_state->blocks());
    commit(makeRef<StudyState>(_state->copyWith({.blocks = std::move(reset.blocks)})), {.queue = true});
    // The revisions are read after the commit has raised them. If it moves the queue from 7 to 8,
    // the undo must hold 8; holding 7 would make it refused at once.
    return std::make_shared<BlockResetUndo>(BlockResetUndo{.controller = this,
                                                           .spentByBlock = std::move(reset.spentByBlock),
                                                           .dataRevision = _dataRevision,
                                                           .queueRevision = _queueRevision});
}

bool StudyController::undoBlockReset(const BlockResetUndoPtr &undo)
{
    if (!undo || !guarded() || undo->used || undo->controller != this || undo->dataRevision != _dataRevision
        || undo->queueRevision != _queueRevision)
        return false;
    undo->used = true;
    // Puts back the spent times alone: the run that the reset paused is not restarted and the
    // dismissed completion notice does not return.
    commit(makeRef<StudyState>(
               _state->copyWith({.blocks = withSpentTimes(_state->blocks(), undo->spentByBlock)})),
           {.queue = true});
    return true;
}

int StudyController::shuffleableCount() const
{
    return static_cast<int>(shufflePositions(_state->blocks(), _activeBlockId).size());
}

std::optional<BlockOrderUndo> StudyController::shufflePendingBlocks()
{
    QRandomGenerator random = QRandomGenerator::securelySeeded();
    // The running block's id is passed so that it is left out of the shuffle, which therefore
    // needs no pause.
    QList<StudyBlockRef> blocks = shuffledPending(_state->blocks(), _activeBlockId, random);
    if (blocks.isSharedWith(_state->blocks()))
        return std::nullopt;
    // Both orders are taken before the commit, which replaces the state and empties the local
    // list.
    BlockOrderUndo undo{.before = blockOrder(_state->blocks()), .after = blockOrder(blocks)};
    commit(makeRef<StudyState>(_state->copyWith({.blocks = std::move(blocks)})), {.queue = true});
    return undo;
}

bool StudyController::undoBlockShuffle(const BlockOrderUndo &undo, std::optional<qint64> expectedRevision)
{
    if (!guarded(expectedRevision))
        return false;
    // Only ids are compared, so without an expected revision the undo still works after spent
    // times have changed. It reorders the current records, which keeps that progress.
    if (blockOrder(_state->blocks()) != undo.after)
        return false;
    // The queue still shows `after`, a reordering of `before`: every id is there.
    commit(makeRef<StudyState>(_state->copyWith({.blocks = inOrder(_state->blocks(), undo.before)})),
           {.queue = true});
    return true;
}

} // namespace tirven
