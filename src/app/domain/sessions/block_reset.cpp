/*
 * Replaces blocks with copies that differ only in spent time, saving the old times by id so that a
 * later call can put them back. The original blocks are left untouched.
 */
#include "domain/sessions/block_reset.h"

namespace tirven {

BlockReset resetSpentTimes(const QList<StudyBlockRef> &blocks)
{
    BlockReset reset;
    reset.blocks.reserve(blocks.size());
    for (const StudyBlockRef &block : blocks) {
        reset.spentByBlock.insert(block->id, block->spentMs);
        reset.blocks.append(makeRef<StudyBlock>(block->withSpent(0)));
    }
    return reset;
}

QList<StudyBlockRef> withSpentTimes(const QList<StudyBlockRef> &blocks,
                                    const QHash<QString, qint64> &spentByBlock)
{
    QList<StudyBlockRef> restored;
    restored.reserve(blocks.size());
    for (const StudyBlockRef &block : blocks) {
        const auto spent = spentByBlock.constFind(block->id);
        // Looking for the entry itself tells a saved time of 0 from no saved time; a block without
        // one keeps its very reference.
        restored.append(spent == spentByBlock.cend() ? block : makeRef<StudyBlock>(block->withSpent(*spent)));
    }
    return restored;
}

} // namespace tirven
