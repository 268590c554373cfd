// Rings the end-of-block alarm at once and every 3 s while a completion waits for the user, and
// stops it when the completion goes. Its channel calls run one at a time, in order; a step queued
// for a completion that has been replaced meanwhile changes nothing.
#pragma once

#include "base/clock.h"
#include "base/listenable.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace tirven {

class SessionAlarmSound;
class StudyController;

class SessionAlarmPlayer final {
public:
    static constexpr qint64 kRepeatMs = 3'000;
    /** The notice's line when the sound could not start. */
    static const QString kErrorText;

    /** Follows the controller's completion from now on; `clock` must outlive the player. */
    SessionAlarmPlayer(StudyController &controller, std::shared_ptr<const SessionAlarmSound> sound,
                       Clock &clock = systemClock());
    /** Disposes without waiting for the calls still queued. */
    ~SessionAlarmPlayer();
    SessionAlarmPlayer(const SessionAlarmPlayer &) = delete;
    SessionAlarmPlayer &operator=(const SessionAlarmPlayer &) = delete;

    /** Set after a failed start of the sound for the current completion; none otherwise. */
    [[nodiscard]] ValueNotifier<std::optional<QString>> &errorText();
    /**
     * Stops following the controller and queues the last stop when a completion was present.
     * The task completes once every queued call has been answered; calling again gives the
     * same wait.
     */
    QCoro::Task<> dispose();

    struct Core;

private:
    std::shared_ptr<Core> _core;
};

} // namespace tirven
