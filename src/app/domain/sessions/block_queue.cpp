/*
 * Looks up, reorders and replaces blocks in lists of shared references. Most changes follow one
 * path: find positions by id, return the input if nothing would move, otherwise edit a copy of the
 * list. The blocks themselves are not altered, only which reference stands where. Whether a block
 * counts as finished is worked out from its remaining time, so there is no separate flag to keep
 * in step.
 */
#include "domain/sessions/block_queue.h"

#include <QHash>
#include <QRandomGenerator>

namespace tirven {

namespace {

bool isFinished(const StudyBlock &block)
{
    return block.remainingMs() == 0;
}

// One pass is enough: a pending block met after any finished one proves the order wrong.
bool needsSort(const QList<StudyBlockRef> &blocks)
{
    bool finishedSeen = false;
    for (const StudyBlockRef &block : blocks) {
        if (isFinished(*block))
            finishedSeen = true;
        else if (finishedSeen)
            return true;
    }
    return false;
}

} // namespace

QStringList blockOrder(const QList<StudyBlockRef> &blocks)
{
    QStringList ids;
    ids.reserve(blocks.size());
    for (const StudyBlockRef &block : blocks)
        ids.append(block->id);
    return ids;
}

qsizetype blockIndex(const QList<StudyBlockRef> &blocks, const QString &id)
{
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (blocks[i]->id == id)
            return i;
    }
    return -1;
}

StudyBlockRef findBlock(const QList<StudyBlockRef> &blocks, const QString &id)
{
    const qsizetype index = blockIndex(blocks, id);
    return index < 0 ? StudyBlockRef{} : blocks[index];
}

QList<StudyBlockRef> withBlock(const QList<StudyBlockRef> &blocks, const QString &id, StudyBlockRef block)
{
    const qsizetype index = blockIndex(blocks, id);
    if (index < 0)
        return blocks;
    // The copy shares its data until the assignment below detaches it, so the caller's list stays
    // as it was.
    QList<StudyBlockRef> changed = blocks;
    changed[index] = std::move(block);
    return changed;
}

QList<StudyBlockRef> placedBlock(const QList<StudyBlockRef> &blocks, const QString &movedId,
                                 const QString &targetId, bool after)
{
    const qsizetype from = blockIndex(blocks, movedId);
    if (movedId == targetId || from < 0 || blockIndex(blocks, targetId) < 0)
        return blocks;
    QList<StudyBlockRef> placed = blocks;
    const StudyBlockRef moved = placed.takeAt(from);
    // The target is looked up again because taking the block out shifts those behind it. In A, B,
    // C, moving A after B leaves B, C with B at 0, so A goes in at 1: B, A, C. Moving A before B
    // gives 0, its old place, and the input is returned.
    const qsizetype to = blockIndex(placed, targetId) + (after ? 1 : 0);
    if (to == from)
        return blocks;
    placed.insert(to, moved);
    return placed;
}

QList<StudyBlockRef> steppedBlock(const QList<StudyBlockRef> &blocks, const QString &id, int step)
{
    const qsizetype index = blockIndex(blocks, id);
    // The bounds are checked before the move because QList::move needs both positions inside the
    // list.
    if ((step != 1 && step != -1) || index < 0 || index + step < 0 || index + step >= blocks.size())
        return blocks;
    QList<StudyBlockRef> stepped = blocks;
    stepped.move(index, index + step);
    return stepped;
}

QList<qsizetype> shufflePositions(const QList<StudyBlockRef> &blocks, const std::optional<QString> &runningId)
{
    QList<qsizetype> positions;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        // An empty runningId equals no id, so with nothing running every pending block qualifies.
        if (!isFinished(*blocks[i]) && blocks[i]->id != runningId)
            positions.append(i);
    }
    return positions;
}

QList<StudyBlockRef> shuffledPending(const QList<StudyBlockRef> &blocks,
                                     const std::optional<QString> &runningId, QRandomGenerator &random)
{
    const QList<qsizetype> positions = shufflePositions(blocks, runningId);
    if (positions.size() < 2)
        return blocks;
    QList<StudyBlockRef> picked;
    picked.reserve(positions.size());
    for (qsizetype position : positions)
        picked.append(blocks[position]);
    // A Fisher–Yates shuffle: each place from the back swaps with a random one at or before it.
    // The bound is i + 1 so that a block may also stay put; with i alone some orders could never
    // come up.
    for (qsizetype i = picked.size() - 1; i > 0; --i) {
        const auto j = static_cast<qsizetype>(random.bounded(static_cast<quint64>(i + 1)));
        picked.swapItemsAt(i, j);
    }
    // When chance gives the old order back, rotate it by one.
    bool unchanged = true;
    for (qsizetype k = 0; k < positions.size(); ++k)
        unchanged = unchanged && picked[k]->id == blocks[positions[k]]->id;
    // A, B, C becomes B, C, A. This gives a different order only because at least two blocks are
    // here and their ids differ.
    if (unchanged)
        picked.append(picked.takeFirst());

    QList<StudyBlockRef> shuffled = blocks;
    // The picked blocks go back only into the positions they came from, which keeps finished and
    // running blocks still.
    for (qsizetype k = 0; k < positions.size(); ++k)
        shuffled[positions[k]] = picked[k];
    return shuffled;
}

QList<StudyBlockRef> inOrder(const QList<StudyBlockRef> &blocks, const QStringList &ids)
{
    QHash<QString, StudyBlockRef> byId;
    for (const StudyBlockRef &block : blocks)
        byId.insert(block->id, block);
    QList<StudyBlockRef> ordered;
    ordered.reserve(ids.size());
    for (const QString &id : ids) {
        // An unknown id yields a null reference and is passed over. An id listed twice puts its
        // block in twice.
        if (const StudyBlockRef block = byId.value(id))
            ordered.append(block);
    }
    return ordered;
}

QList<StudyBlockRef> sendToQueueEnd(const QList<StudyBlockRef> &blocks, const QString &id)
{
    const qsizetype index = blockIndex(blocks, id);
    if (index < 0 || index == blocks.size() - 1)
        return blocks;
    QList<StudyBlockRef> moved;
    moved.reserve(blocks.size());
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (i != index)
            moved.append(blocks[i]);
    }
    moved.append(blocks[index]);
    return moved;
}

QList<StudyBlockRef> finishedLast(const QList<StudyBlockRef> &blocks)
{
    if (!needsSort(blocks))
        return blocks;
    QList<StudyBlockRef> sorted;
    sorted.reserve(blocks.size());
    // Two passes, pending then finished, keep the old order within each group.
    for (const StudyBlockRef &block : blocks) {
        if (!isFinished(*block))
            sorted.append(block);
    }
    for (const StudyBlockRef &block : blocks) {
        if (isFinished(*block))
            sorted.append(block);
    }
    return sorted;
}

qsizetype finishedTailStart(const QList<StudyBlockRef> &blocks, const std::optional<QString> &runningId)
{
    qsizetype t = blocks.size();
    while (t > 0) {
        const StudyBlock &block = *blocks[t - 1];
        // The running block ends the run even when it has no time left. With A pending and B and C
        // finished the result is 1; if C is running it is 3, the size of the list.
        if (!isFinished(block) || (runningId && block.id == *runningId))
            break;
        --t;
    }
    return t;
}

} // namespace tirven
