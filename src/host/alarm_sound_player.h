// The end-of-block sound of tirvenapp/session-alarm, behind a replaceable player.
#pragma once

#include "base/method_codec.h"

#include <functional>

namespace tirven {

struct AlarmSoundPlayer {
    /** Starts the system's alert sound; true when the system took the request. */
    std::function<bool()> play;
    /** Stops any sound this program plays. */
    std::function<void()> stop;

    /** The system's alert: the display's bell; refused where there is no display to ring. */
    [[nodiscard]] static AlarmSoundPlayer system();
};

/** Handles a call of tirvenapp/session-alarm. */
[[nodiscard]] MethodReply handleSessionAlarm(AlarmSoundPlayer &player, const MethodCall &call);

} // namespace tirven
