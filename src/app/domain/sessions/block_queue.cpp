#include "domain/sessions/block_queue.h"

namespace tirven {

namespace {

bool isFinished(const StudyBlock &block)
{
    return block.remainingMs() == 0;
}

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

QList<StudyBlockRef> sendToQueueEnd(const QList<StudyBlockRef> &blocks, const QString &id)
{
    qsizetype index = -1;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (blocks[i]->id == id) {
            index = i;
            break;
        }
    }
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
        if (!isFinished(block) || (runningId && block.id == *runningId))
            break;
        --t;
    }
    return t;
}

} // namespace tirven
