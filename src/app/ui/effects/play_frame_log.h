// A measuring aid for the smoothness of the start and of the play effects: with
// TIRVEN_PLAY_FRAMES=1 it records frame timings and event-loop stalls for five seconds after the
// app opens, after a block starts and after the window changes size, and after each recording
// rewrites one JSON file with every recording of the process. Without the variable it does
// not exist: nothing is recorded, watched or written.
#pragma once

#include "base/clock.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QObject;
class QWidget;

namespace tirven {

/** One frame, every time on the log's monotonic clock in microseconds. */
struct FrameTiming {
    qint64 vsyncStartUs = 0;
    qint64 buildStartUs = 0;
    qint64 buildFinishUs = 0;
    qint64 rasterStartUs = 0;
    qint64 rasterFinishUs = 0;
};

class PlayFrameLog {
public:
    using Running = std::function<bool()>;

    static constexpr const char *kVariable = "TIRVEN_PLAY_FRAMES";
    static constexpr qint64 kRecordingUs = 5'000'000;
    static constexpr qint64 kProbeMs = 4;
    static constexpr double kStallMs = 12;

    /**
     * The process's log when TIRVEN_PLAY_FRAMES is exactly "1", else none: it watches
     * `window`'s frames and size and begins the opening's recording at once.
     */
    [[nodiscard]] static std::unique_ptr<PlayFrameLog> start(Running running, QWidget *window);
    /** Whether the environment switches the log on. */
    [[nodiscard]] static bool wanted();
    /**
     * Where the log goes: the user's own cache folder ("Tirven" in it), never the temporary
     * folder every account shares. Empty when the system names no such folder.
     */
    [[nodiscard]] static QString defaultFile();

    /** A log writing to `file`, timed by `clock`; it begins the opening's recording. */
    PlayFrameLog(QString file, Running running, Clock &clock);
    PlayFrameLog(const PlayFrameLog &) = delete;
    PlayFrameLog &operator=(const PlayFrameLog &) = delete;
    ~PlayFrameLog();

    /** The study changed: a block that starts now begins the "play" recording. */
    void changed();
    /** The window's size changed: begins "tamanho" unless that recording runs already. */
    void metricsChanged();
    /** Frames the window drew; kept only while a recording runs. */
    void frames(std::span<const FrameTiming> timings);

    [[nodiscard]] bool isRecording() const { return _current.has_value(); }
    [[nodiscard]] const QString &file() const { return _file; }
    /** The file's text as it would be written now. */
    [[nodiscard]] QByteArray text() const;

    /**
     * Replaces `path` with `bytes`, readable by its owner only; refuses to write through a
     * link, into a folder that is not the user's or that others may change, or into anything
     * but a regular file of the user's. False when nothing was written.
     */
    static bool writeOwnFile(const QString &path, const QByteArray &bytes);

private:
    struct Play {
        QString what;
        int n = 0;
        QString at;
        std::vector<std::array<double, 4>> frames;
        std::vector<std::array<double, 2>> stalls;
    };

    void begin(const QString &what);
    void probe();
    void finish();

    QString _file;
    Running _running;
    Clock &_clock;
    bool _wasRunning = false;
    std::vector<Play> _plays;
    std::optional<std::size_t> _current;
    qint64 _startUs = 0;
    qint64 _lastUs = 0;
    Timer _timer;
    std::unique_ptr<QObject> _watch;
};

} // namespace tirven
