// The end-of-block sound of tirvenapp/session-alarm, behind a replaceable player. The real one
// plays a short chime of our own through the desktop's sound server.
#pragma once

#include "base/method_codec.h"

#include <QByteArray>
#include <QStringList>

#include <functional>
#include <optional>

namespace tirven {

/** The program that plays a WAV from its standard input, with its arguments. */
struct AlarmSoundCommand {
    QString program;
    QStringList arguments;

    friend bool operator==(const AlarmSoundCommand &, const AlarmSoundCommand &) = default;
};

/** The first of PipeWire's, PulseAudio's and ALSA's players that `findProgram` finds (it gives a
 *  path or an empty text); none when the desktop has none of them. */
[[nodiscard]] std::optional<AlarmSoundCommand>
alarmSoundCommand(const std::function<QString(const QString &name)> &findProgram);

/** The alarm: two bright notes with soft edges, 16-bit mono PCM at 22,050 Hz in a WAV file. */
[[nodiscard]] QByteArray alarmChimeWav();

struct AlarmSoundPlayer {
    /** Starts the alarm sound; true when the system took the request. */
    std::function<bool()> play;
    /** Stops any sound this program plays. */
    std::function<void()> stop;

    /** The chime through the desktop's sound server; refused without a display or a player
     *  program. A missing audio device only makes the player program fail, quietly. */
    [[nodiscard]] static AlarmSoundPlayer system();
};

/** Handles a call of tirvenapp/session-alarm. */
[[nodiscard]] MethodReply handleSessionAlarm(AlarmSoundPlayer &player, const MethodCall &call);

} // namespace tirven
