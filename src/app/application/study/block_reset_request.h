// Permission, taken before "reset all blocks", to reset the queue as it was seen: it carries the
// controller's revisions of that moment and is accepted once.
#pragma once

#include <QtGlobal>

#include <memory>

namespace tirven {

class StudyController;

struct BlockResetRequest {
    /** Only the controller that made the request accepts it (compared by identity). */
    const StudyController *controller = nullptr;
    qint64 dataRevision = 0;
    qint64 queueRevision = 0;
    bool used = false;
};

using BlockResetRequestPtr = std::shared_ptr<BlockResetRequest>;

} // namespace tirven
