// Resetting every block of the queue, and undoing it: the spent time goes back to zero and comes
// back by block id, so that blocks added, removed or reordered meanwhile do not get mixed up.
#pragma once

#include "domain/sessions/study_block.h"

#include <QHash>
#include <QList>
#include <QString>

namespace tirven {

struct BlockReset {
    /** Every block again, in its place, with no time spent. */
    QList<StudyBlockRef> blocks;
    /** Block id → the time it had spent. */
    QHash<QString, qint64> spentByBlock;
};

[[nodiscard]] BlockReset resetSpentTimes(const QList<StudyBlockRef> &blocks);

/** The blocks of `spentByBlock` with that spent time again (clamped to their plan); the others as
 *  they are. */
[[nodiscard]] QList<StudyBlockRef> withSpentTimes(const QList<StudyBlockRef> &blocks,
                                                  const QHash<QString, qint64> &spentByBlock);

} // namespace tirven
