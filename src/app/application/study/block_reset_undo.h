// The spent time every block had before "reset all blocks", to give it back once, as long as
// the queue has not changed since the reset.
#pragma once

#include <QHash>
#include <QString>

#include <memory>

namespace tirven {

class StudyController;

struct BlockResetUndo {
    /** Only the controller that made the undo accepts it (compared by identity). */
    const StudyController *controller = nullptr;
    /** Block id → spentMs before the reset. */
    QHash<QString, qint64> spentByBlock;
    /** The controller's revisions right after the reset. */
    qint64 dataRevision = 0;
    qint64 queueRevision = 0;
    bool used = false;
};

using BlockResetUndoPtr = std::shared_ptr<BlockResetUndo>;

} // namespace tirven
