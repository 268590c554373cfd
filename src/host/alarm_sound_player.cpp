/*
 * Builds a short chime in memory and feeds it to an external player program. handleSessionAlarm
 * turns a method call into play or stop on an AlarmSoundPlayer; the system player looks up a
 * program, ends the previous chime and starts a new process that receives the WAV once it is
 * running. Its play and stop functions share one ChimeProcess, so either can end what an earlier
 * play began.
 */
#include "host/alarm_sound_player.h"

#include "host/channel_replies.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

#include <cmath>
#include <memory>
#include <numbers>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr int kChimeRate = 22'050;

void appendLe32(QByteArray &bytes, quint32 value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

void appendLe16(QByteArray &bytes, quint16 value)
{
    char raw[2];
    qToLittleEndian(value, raw);
    bytes.append(raw, 2);
}

// A played chime, so that a new one (the next repeat) or a stop can end it.
struct ChimeProcess {
    std::unique_ptr<QProcess> process;

    // Ownership leaves the unique_ptr first, because destroying a running QProcess blocks until
    // the program is gone. From then on the object deletes itself through its signals.
    void end()
    {
        if (!process)
            return;
        // Without waiting: the player ends on its own once killed.
        QProcess *old = process.release();
        QObject::connect(old, &QProcess::finished, old, &QObject::deleteLater);
        // A program that fails to start reports an error but never emits finished, so both signals
        // are needed. If both arrive, the second deleteLater does no harm.
        QObject::connect(old, &QProcess::errorOccurred, old, &QObject::deleteLater);
        // A process that has already stopped will emit nothing more, so its deletion is scheduled
        // here directly.
        if (old->state() == QProcess::NotRunning)
            old->deleteLater();
        else
            old->kill();
    }
};

} // namespace

std::optional<AlarmSoundCommand> alarmSoundCommand(const std::function<QString(const QString &)> &findProgram)
{
    const AlarmSoundCommand candidates[] = {
        {u"pw-play"_s, {u"-"_s}},
        {u"paplay"_s, {}},
        {u"aplay"_s, {u"-q"_s, u"-"_s}},
    };
    for (const AlarmSoundCommand &candidate : candidates) {
        const QString path = findProgram(candidate.program);
        if (!path.isEmpty())
            return AlarmSoundCommand{path, candidate.arguments};
    }
    return std::nullopt;
}

QByteArray alarmChimeWav()
{
    // Two notes (A5, then D6), each with a 5 ms rise and an exponential fall, a short rest between.
    struct Note {
        double hertz;
        double startSeconds;
        double lengthSeconds;
    };
    constexpr Note notes[] = {{880.0, 0.0, 0.32}, {1174.66, 0.36, 0.5}};
    constexpr double kTotalSeconds = 0.9;
    // 0.9 s at 22,050 samples per second gives 19,845 samples, or 39,690 bytes of PCM.
    const int samples = int(kTotalSeconds * kChimeRate);
    QByteArray pcm;
    pcm.reserve(samples * 2);
    for (int i = 0; i < samples; ++i) {
        const double t = double(i) / kChimeRate;
        double value = 0;
        for (const Note &note : notes) {
            // Time is counted from the note's own start, so its sine begins at zero. The first
            // note ends at 0.32 s and the second runs from 0.36 to 0.86 s, so they never overlap.
            const double local = t - note.startSeconds;
            if (local < 0 || local >= note.lengthSeconds)
                continue;
            const double rise = std::min(1.0, local / 0.005);
            const double fall = std::exp(-5.0 * local / note.lengthSeconds);
            // The exponential still leaves about 0.7 % of the level at the note's end; this fade
            // over the last 10 ms takes it to zero and avoids a click.
            const double end = std::min(1.0, (note.lengthSeconds - local) / 0.01);
            const double phase = 2 * std::numbers::pi * note.hertz * local;
            // A touch of the octave above gives the note a bell's brightness.
            value += rise * fall * end * (0.8 * std::sin(phase) + 0.2 * std::sin(2 * phase));
        }
        // The factor 0.6 keeps the peak below 19,661 of 32,767. The cast through qint16 keeps the
        // two's complement bits, so -1 is stored as 0xFFFF.
        appendLe16(pcm, quint16(qint16(std::lround(std::clamp(value, -1.0, 1.0) * 0.6 * 32'767))));
    }

    QByteArray wav;
    wav.reserve(44 + pcm.size());
    wav.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 header bytes less 8 is 36, plus the
    // samples.
    appendLe32(wav, quint32(36 + pcm.size()));
    wav.append("WAVEfmt ");
    appendLe32(wav, 16);
    appendLe16(wav, 1); // PCM
    appendLe16(wav, 1); // mono
    appendLe32(wav, kChimeRate);
    appendLe32(wav, kChimeRate * 2);
    appendLe16(wav, 2);
    appendLe16(wav, 16);
    wav.append("data");
    appendLe32(wav, quint32(pcm.size()));
    wav.append(pcm);
    return wav;
}

AlarmSoundPlayer AlarmSoundPlayer::system()
{
    // Shared ownership keeps the state alive as long as either function exists, and copies of the
    // player still control the same process.
    auto chime = std::make_shared<ChimeProcess>();
    return {
        .play =
            [chime] {
                const QString platform = QGuiApplication::platformName();
                if (platform == u"offscreen"_s || platform == u"minimal"_s)
                    return false;
                const std::optional<AlarmSoundCommand> command = alarmSoundCommand(
                    [](const QString &name) { return QStandardPaths::findExecutable(name); });
                if (!command)
                    return false;
                // The old chime ends only after the checks above, so a refused play leaves a
                // running one alone.
                chime->end();
                chime->process = std::make_unique<QProcess>();
                QProcess &process = *chime->process;
                process.setStandardOutputFile(QProcess::nullDevice());
                process.setStandardErrorFile(QProcess::nullDevice());
                // The sound goes in through the player's standard input: no file to write.
                const QByteArray wav = alarmChimeWav();
                // Connected before start so that the signal cannot be missed. The WAV is captured
                // by value because the local is gone by the time the signal fires.
                QObject::connect(&process, &QProcess::started, &process, [&process, wav] {
                    process.write(wav);
                    // Closing the channel, which QProcess does once the pending data is written,
                    // tells the player that the input is complete.
                    process.closeWriteChannel();
                });
                process.start(command->program, command->arguments);
                return true;
            },
        .stop = [chime] { chime->end(); },
    };
}

MethodReply handleSessionAlarm(AlarmSoundPlayer &player, const MethodCall &call)
{
    // Arguments are checked before the name, so an unknown method with arguments gets the
    // arguments error. A refused play is still a success reply, carrying false.
    if (!call.arguments.isNull())
        return noArgumentsReply(u"alarm-arguments"_s);
    if (call.method == u"play"_s)
        return MethodReply::success(player.play());
    if (call.method == u"stop"_s) {
        player.stop();
        return MethodReply::success();
    }
    return MethodReply::notImplemented();
}

} // namespace tirven
