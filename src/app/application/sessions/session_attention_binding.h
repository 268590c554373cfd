// Asks the host to flash the taskbar button while a completion waits for the user, and to stop
// when it goes. Calls run one at a time, in order; a start queued for a completion that has been
// replaced meanwhile is skipped.
#pragma once

#include "base/listenable.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace tirven {

class SessionAttention;
class StudyController;

class SessionAttentionBinding final {
public:
    /** The notice's line when the taskbar signal could not start. */
    static const QString kErrorText;

    SessionAttentionBinding(StudyController &controller, std::shared_ptr<const SessionAttention> attention);
    /** Disposes without waiting for the calls still queued. */
    ~SessionAttentionBinding();
    SessionAttentionBinding(const SessionAttentionBinding &) = delete;
    SessionAttentionBinding &operator=(const SessionAttentionBinding &) = delete;

    [[nodiscard]] ValueNotifier<std::optional<QString>> &errorText();
    /** Stops following the controller and queues the last stop when a completion was present;
     *  the task completes once every queued call has been answered. */
    QCoro::Task<> dispose();

    struct Core;

private:
    std::shared_ptr<Core> _core;
};

} // namespace tirven
