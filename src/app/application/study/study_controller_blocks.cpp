// Edits of the block queue: the block editor, the discipline editor's session minutes, drag and
// drop, one-step moves, repeat, complete, reset, reset all and shuffle, with their undo records.
// An edit that touches the running block pauses it first, as a user pause.
#include "application/study/study_controller.h"

#include "base/errors.h"
#include "domain/sessions/block_queue.h"

#include <QRandomGenerator>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr qint64 kMinuteMs = 60'000;

bool validMinutes(qint64 minutes)
{
    return minutes >= 1 && minutes <= 1'440;
}

QStringList idsOf(const QList<StudyBlockRef> &blocks)
{
    QStringList ids;
    ids.reserve(blocks.size());
    for (const StudyBlockRef &block : blocks)
        ids.append(block->id);
    return ids;
}

qsizetype indexOf(const QList<StudyBlockRef> &blocks, const QString &id)
{
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (blocks[i]->id == id)
            return i;
    }
    return -1;
}

StudyBlockRef resized(const StudyBlock &block, const QString &disciplineId, qint64 plannedMs)
{
    return makeRef<StudyBlock>(StudyBlock{.id = block.id,
                                          .disciplineId = disciplineId,
                                          .plannedMs = plannedMs,
                                          .spentMs = std::clamp(block.spentMs, qint64{0}, plannedMs)});
}

} // namespace

bool StudyController::addStudyBlock(qint64 minutes, const std::optional<QString> &disciplineId, qint64 revision,
                                    const std::optional<DisciplineDraft> &draft)
{
    if (!guarded(revision))
        return false;
    if (!validMinutes(minutes))
        throw ArgumentError(u"Use de 1 a 1440 minutos."_s);
    const DisciplineRef discipline = resolveBlockDiscipline(minutes, disciplineId, draft);
    if (!discipline)
        return false;
    putBlockDiscipline(discipline);
    QList<StudyBlockRef> blocks = _state->blocks();
    blocks.append(makeRef<StudyBlock>(
        StudyBlock{.id = makeId(), .disciplineId = discipline->id, .plannedMs = minutes * kMinuteMs}));
    replaceState(makeRef<StudyState>(_state->copyWith({.blocks = std::move(blocks)})));
    _selectedDisciplineId = discipline->id;
    ++_queueRevision;
    save();
    notifyListeners();
    return true;
}

bool StudyController::matchesBlockEditor(const StudyBlock &block, qint64 revision) const
{
    if (!guarded(revision))
        return false;
    const qsizetype index = indexOf(_state->blocks(), block.id);
    if (index < 0)
        return false;
    const StudyBlock &current = *_state->blocks()[index];
    return current.disciplineId == block.disciplineId && current.plannedMs == block.plannedMs;
}

bool StudyController::updateBlock(const StudyBlock &block, qint64 minutes, const std::optional<QString> &disciplineId,
                                  qint64 revision, const std::optional<DisciplineDraft> &draft)
{
    if (!matchesBlockEditor(block, revision))
        return false;
    if (!validMinutes(minutes))
        throw ArgumentError(u"Use de 1 a 1440 minutos."_s);
    const DisciplineRef discipline = resolveBlockDiscipline(minutes, disciplineId, draft);
    if (!discipline)
        return false;
    if (_activeBlockId == block.id)
        pause();
    // The pause notifies, and a listener may have removed the block meanwhile.
    if (indexOf(_state->blocks(), block.id) < 0)
        return false;
    putBlockDiscipline(discipline);
    QList<StudyBlockRef> blocks = _state->blocks();
    const qsizetype index = indexOf(blocks, block.id);
    // Stays in place even when it is now finished: the user sees it where they edited it.
    blocks[index] = resized(*blocks[index], discipline->id, minutes * kMinuteMs);
    replaceState(makeRef<StudyState>(_state->copyWith({.blocks = std::move(blocks)})));
    _selectedDisciplineId = discipline->id;
    ++_queueRevision;
    save();
    notifyListeners();
    return true;
}

bool StudyController::removeEditedBlock(const StudyBlock &block, qint64 revision)
{
    if (!matchesBlockEditor(block, revision))
        return false;
    removeBlock(block.id);
    return true;
}

void StudyController::removeBlock(const QString &id)
{
    ++_queueRevision;
    if (const SessionCompletionRef shown = _completion.value(); shown && shown->blockId == id)
        acknowledgeSession();
    if (_activeBlockId == id)
        pause();
    QList<StudyBlockRef> blocks = _state->blocks();
    if (blocks.removeIf([&](const StudyBlockRef &block) { return block->id == id; }) > 0)
        replaceState(makeRef<StudyState>(_state->copyWith({.blocks = std::move(blocks)})));
    save();
    notifyListeners();
}

bool StudyController::setSessionMinutes(const QString &disciplineId, const QHash<QString, qint64> &minutesById,
                                        const QList<qint64> &newMinutes, qint64 revision)
{
    if (!guarded(revision))
        return false;
    const bool valid = std::all_of(minutesById.cbegin(), minutesById.cend(), validMinutes)
                       && std::all_of(newMinutes.cbegin(), newMinutes.cend(), validMinutes);
    if (!valid)
        throw ArgumentError(u"Use de 1 a 1440 minutos em cada sessão."_s);
    if (!_state->discipline(disciplineId))
        return false;

    const QList<StudyBlockRef> &queue = _state->blocks();
    QSet<QString> changed;
    for (auto it = minutesById.cbegin(); it != minutesById.cend(); ++it) {
        const qsizetype index = indexOf(queue, it.key());
        if (index < 0 || queue[index]->disciplineId != disciplineId)
            return false;
        if (it.value() * kMinuteMs != queue[index]->plannedMs)
            changed.insert(it.key());
    }
    if (changed.isEmpty() && newMinutes.isEmpty())
        return true;
    if (_activeBlockId && changed.contains(*_activeBlockId))
        pause();

    QList<StudyBlockRef> blocks;
    blocks.reserve(_state->blocks().size() + newMinutes.size());
    for (const StudyBlockRef &block : _state->blocks()) {
        if (changed.contains(block->id))
            blocks.append(resized(*block, block->disciplineId, minutesById.value(block->id) * kMinuteMs));
        else
            blocks.append(block);
    }
    for (qint64 minutes : newMinutes)
        blocks.append(makeRef<StudyBlock>(
            StudyBlock{.id = makeId(), .disciplineId = disciplineId, .plannedMs = minutes * kMinuteMs}));
    replaceState(makeRef<StudyState>(_state->copyWith({.blocks = finishedLast(blocks)})));
    ++_queueRevision;
    save();
    notifyListeners();
    return true;
}

bool StudyController::matchesBlockOrder(qint64 revision, const QStringList &order) const
{
    return guarded(revision) && idsOf(_state->blocks()) == order;
}

std::optional<BlockOrderUndo> StudyController::placeBlock(const QString &movedId, const QString &targetId, bool after,
                                                          const QStringList &order, qint64 revision)
{
    if (!matchesBlockOrder(revision, order) || movedId == targetId)
        return std::nullopt;
    QList<StudyBlockRef> blocks = _state->blocks();
    const qsizetype from = indexOf(blocks, movedId);
    if (from < 0 || indexOf(blocks, targetId) < 0)
        return std::nullopt;
    const StudyBlockRef moved = blocks.takeAt(from);
    const qsizetype target = indexOf(blocks, targetId);
    blocks.insert(target + (after ? 1 : 0), moved);
    QStringList newOrder = idsOf(blocks);
    if (newOrder == order)
        return std::nullopt;
    // No finishedLast here: the user may put a block among finished ones.
    replaceState(makeRef<StudyState>(_state->copyWith({.blocks = std::move(blocks)})));
    ++_queueRevision;
    save();
    notifyListeners();
    return BlockOrderUndo{.before = order, .after = std::move(newOrder)};
}

void StudyController::moveBlock(const QString &id, int step)
{
    if (step != 1 && step != -1)
        return;
    QList<StudyBlockRef> blocks = _state->blocks();
    const qsizetype index = indexOf(blocks, id);
    if (index < 0 || index + step < 0 || index + step >= blocks.size())
        return;
    blocks.move(index, index + step);
    replaceState(makeRef<StudyState>(_state->copyWith({.blocks = std::move(blocks)})));
    ++_queueRevision;
    save();
    notifyListeners();
}

void StudyController::repeatBlock(const StudyBlock &block)
{
    ++_queueRevision;
    QList<StudyBlockRef> blocks = _state->blocks();
    blocks.append(makeRef<StudyBlock>(
        StudyBlock{.id = makeId(), .disciplineId = block.disciplineId, .plannedMs = block.plannedMs}));
    replaceState(makeRef<StudyState>(_state->copyWith({.blocks = std::move(blocks)})));
    save();
    notifyListeners();
}

void StudyController::completeBlock(const QString &id)
{
    ++_queueRevision;
    if (_activeBlockId == id)
        pause();
    _lastBlockId = id;
    QList<StudyBlockRef> blocks = _state->blocks();
    const qsizetype index = indexOf(blocks, id);
    if (index >= 0) {
        blocks[index] = makeRef<StudyBlock>(blocks[index]->withSpent(blocks[index]->plannedMs));
        replaceState(makeRef<StudyState>(_state->copyWith({.blocks = sendToQueueEnd(blocks, id)})));
    }
    save();
    notifyListeners();
}

void StudyController::resetBlock(const QString &id)
{
    ++_queueRevision;
    if (const SessionCompletionRef shown = _completion.value(); shown && shown->blockId == id)
        acknowledgeSession();
    if (_activeBlockId == id)
        pause();
    _lastBlockId = id;
    QList<StudyBlockRef> blocks = _state->blocks();
    const qsizetype index = indexOf(blocks, id);
    if (index >= 0) {
        blocks[index] = makeRef<StudyBlock>(blocks[index]->withSpent(0));
        replaceState(makeRef<StudyState>(_state->copyWith({.blocks = std::move(blocks)})));
    }
    save();
    notifyListeners();
}

BlockResetRequestPtr StudyController::prepareBlockReset() const
{
    if (!guarded() || _state->blocks().isEmpty())
        return {};
    return std::make_shared<BlockResetRequest>(
        BlockResetRequest{.controller = this, .dataRevision = _dataRevision, .queueRevision = _queueRevision});
}

BlockResetUndoPtr StudyController::resetAllBlocks(const BlockResetRequestPtr &request)
{
    if (!request || !guarded() || request->used || request->controller != this
        || request->dataRevision != _dataRevision || request->queueRevision != _queueRevision)
        return {};
    request->used = true;
    pause();
    acknowledgeSession();

    QHash<QString, qint64> spentByBlock;
    QList<StudyBlockRef> blocks;
    blocks.reserve(_state->blocks().size());
    for (const StudyBlockRef &block : _state->blocks()) {
        spentByBlock.insert(block->id, block->spentMs);
        blocks.append(makeRef<StudyBlock>(block->withSpent(0)));
    }
    replaceState(makeRef<StudyState>(_state->copyWith({.blocks = std::move(blocks)})));
    ++_queueRevision;
    save();
    notifyListeners();
    return std::make_shared<BlockResetUndo>(BlockResetUndo{.controller = this,
                                                           .spentByBlock = std::move(spentByBlock),
                                                           .dataRevision = _dataRevision,
                                                           .queueRevision = _queueRevision});
}

bool StudyController::undoBlockReset(const BlockResetUndoPtr &undo)
{
    if (!undo || !guarded() || undo->used || undo->controller != this || undo->dataRevision != _dataRevision
        || undo->queueRevision != _queueRevision)
        return false;
    undo->used = true;
    QList<StudyBlockRef> blocks;
    blocks.reserve(_state->blocks().size());
    for (const StudyBlockRef &block : _state->blocks()) {
        const auto spent = undo->spentByBlock.constFind(block->id);
        blocks.append(spent == undo->spentByBlock.cend() ? block : makeRef<StudyBlock>(block->withSpent(*spent)));
    }
    replaceState(makeRef<StudyState>(_state->copyWith({.blocks = std::move(blocks)})));
    ++_queueRevision;
    save();
    notifyListeners();
    return true;
}

int StudyController::shuffleableCount() const
{
    int count = 0;
    for (const StudyBlockRef &block : _state->blocks()) {
        if (block->remainingMs() > 0 && block->id != _activeBlockId)
            ++count;
    }
    return count;
}

std::optional<BlockOrderUndo> StudyController::shufflePendingBlocks()
{
    const QList<StudyBlockRef> &queue = _state->blocks();
    QList<qsizetype> positions;
    for (qsizetype i = 0; i < queue.size(); ++i) {
        if (queue[i]->remainingMs() > 0 && queue[i]->id != _activeBlockId)
            positions.append(i);
    }
    if (positions.size() < 2)
        return std::nullopt;
    QStringList before = idsOf(queue);

    QList<StudyBlockRef> picked;
    for (qsizetype position : positions)
        picked.append(queue[position]);
    QRandomGenerator random = QRandomGenerator::securelySeeded();
    for (qsizetype i = picked.size() - 1; i > 0; --i) {
        const auto j = static_cast<qsizetype>(random.bounded(static_cast<quint64>(i + 1)));
        picked.swapItemsAt(i, j);
    }
    // The user asked for another order: when chance gives the old one, rotate it by one.
    bool unchanged = true;
    for (qsizetype k = 0; k < positions.size(); ++k)
        unchanged = unchanged && picked[k]->id == queue[positions[k]]->id;
    if (unchanged)
        picked.append(picked.takeFirst());

    QList<StudyBlockRef> blocks = queue;
    for (qsizetype k = 0; k < positions.size(); ++k)
        blocks[positions[k]] = picked[k];
    QStringList after = idsOf(blocks);
    replaceState(makeRef<StudyState>(_state->copyWith({.blocks = std::move(blocks)})));
    ++_queueRevision;
    save();
    notifyListeners();
    return BlockOrderUndo{.before = std::move(before), .after = std::move(after)};
}

bool StudyController::undoBlockShuffle(const BlockOrderUndo &undo, std::optional<qint64> expectedRevision)
{
    if (!guarded(expectedRevision))
        return false;
    if (idsOf(_state->blocks()) != undo.after)
        return false;
    QHash<QString, StudyBlockRef> byId;
    for (const StudyBlockRef &block : _state->blocks())
        byId.insert(block->id, block);
    QList<StudyBlockRef> blocks;
    blocks.reserve(undo.before.size());
    // The queue still shows `after`, a reordering of `before`: every id is there.
    for (const QString &id : undo.before) {
        if (const StudyBlockRef block = byId.value(id))
            blocks.append(block);
    }
    replaceState(makeRef<StudyState>(_state->copyWith({.blocks = std::move(blocks)})));
    ++_queueRevision;
    save();
    notifyListeners();
    return true;
}

} // namespace tirven
