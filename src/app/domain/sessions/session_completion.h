// The end of a block that reached zero, as the study controller publishes it until the user
// acknowledges it. No equality of its own: every completion is a new object, and readers tell
// one from the next by identity.
#pragma once

#include "base/ref.h"

#include <QString>

namespace tirven {

struct SessionCompletion {
    /** 1 for the first completion of a controller, one more for each later one. */
    qint64 sequence = 0;
    QString blockId;
    /** The name of the block's discipline when the block reached zero. */
    QString disciplineName;
};

using SessionCompletionRef = Ref<SessionCompletion>;

} // namespace tirven
