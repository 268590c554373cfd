#include "ui/effects/play_frame_log.h"

#include "base/json.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QResizeEvent>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Milliseconds with one decimal.
double frameLogMs(qint64 us)
{
    return std::round(static_cast<double>(us) / 100.0) / 10.0;
}

// Times the window's frames and notices its size changes. A widget window draws a frame
// while it handles its update request: the layout and polish work before the first paint
// counts as the build, the painting and the flush after it as the raster. The request is
// handed on from inside the filter so that its end can be timed too.
class FrameLogWatch final : public QObject {
public:
    FrameLogWatch(PlayFrameLog &log, QWidget *widget)
        : _log(log)
        , _widget(widget)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!_widget)
            return false;
        // The widget may be placed into its window only after the log starts.
        QWidget *const window = _widget->window();
        switch (event->type()) {
        case QEvent::UpdateRequest:
            // Widgets ask their top-level for the frame; a window drawn through its own
            // surface asks the platform window.
            if (_inFrame || (watched != window && watched != window->windowHandle()))
                return false;
            timeFrame(watched, event);
            return true;
        case QEvent::Paint:
            if (_inFrame && !_paintUs)
                _paintUs = systemClock().elapsedUs();
            return false;
        case QEvent::Resize:
            if (watched == window) {
                const auto *resize = static_cast<QResizeEvent *>(event);
                if (resize->oldSize().isValid() && resize->oldSize() != resize->size())
                    _log.metricsChanged();
            }
            return false;
        default:
            return false;
        }
    }

private:
    void timeFrame(QObject *window, QEvent *event)
    {
        FrameTiming frame;
        frame.vsyncStartUs = frame.buildStartUs = systemClock().elapsedUs();
        _inFrame = true;
        _paintUs = 0;
        QCoreApplication::sendEvent(window, event);
        _inFrame = false;
        frame.rasterFinishUs = systemClock().elapsedUs();
        frame.buildFinishUs = frame.rasterStartUs = _paintUs ? _paintUs : frame.rasterFinishUs;
        _log.frames(std::span(&frame, 1));
    }

    PlayFrameLog &_log;
    QPointer<QWidget> _widget;
    bool _inFrame = false;
    qint64 _paintUs = 0;
};

} // namespace

bool PlayFrameLog::wanted()
{
    return qgetenv(kVariable) == "1";
}

QString PlayFrameLog::defaultFile()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        return {};
    return cache + u"/Tirven/tirven-play-frames.json"_s;
}

std::unique_ptr<PlayFrameLog> PlayFrameLog::start(Running running, QWidget *window)
{
    if (!wanted())
        return nullptr;
    auto log = std::make_unique<PlayFrameLog>(defaultFile(), std::move(running), systemClock());
    if (window && QCoreApplication::instance())
        log->_watch = std::make_unique<FrameLogWatch>(*log, window);
    return log;
}

PlayFrameLog::PlayFrameLog(QString file, Running running, Clock &clock)
    : _file(std::move(file))
    , _running(std::move(running))
    , _clock(clock)
{
    _wasRunning = _running && _running();
    begin(u"abertura"_s);
}

PlayFrameLog::~PlayFrameLog()
{
    // The watch calls into the log: it goes first.
    _watch.reset();
}

void PlayFrameLog::changed()
{
    const bool running = _running && _running();
    if (running && !_wasRunning)
        begin(u"play"_s);
    _wasRunning = running;
}

void PlayFrameLog::metricsChanged()
{
    if (_current && _plays[*_current].what == u"tamanho"_s)
        return;
    begin(u"tamanho"_s);
}

void PlayFrameLog::frames(std::span<const FrameTiming> timings)
{
    if (!_current)
        return;
    auto &frames = _plays[*_current].frames;
    for (const FrameTiming &t : timings)
        frames.push_back({frameLogMs(t.vsyncStartUs - _startUs), frameLogMs(t.buildFinishUs - t.buildStartUs),
                          frameLogMs(t.rasterFinishUs - t.rasterStartUs),
                          frameLogMs(t.rasterFinishUs - t.vsyncStartUs)});
}

void PlayFrameLog::begin(const QString &what)
{
    finish();
    _startUs = _clock.elapsedUs();
    _plays.push_back(Play{
        .what = what,
        .n = static_cast<int>(_plays.size()) + 1,
        .at = _clock.now().toIso(),
        .frames = {},
        .stalls = {},
    });
    _current = _plays.size() - 1;
    _lastUs = _clock.elapsedUs();
    _timer = _clock.periodic(kProbeMs, [this] { probe(); });
}

void PlayFrameLog::probe()
{
    const qint64 now = _clock.elapsedUs();
    if (_current && static_cast<double>(now - _lastUs) / 1000.0 > kStallMs)
        _plays[*_current].stalls.push_back({frameLogMs(_lastUs - _startUs), frameLogMs(now - _lastUs)});
    _lastUs = now;
    if (now - _startUs > kRecordingUs)
        finish();
}

void PlayFrameLog::finish()
{
    _timer.cancel();
    if (!_current)
        return;
    _current.reset();
    // A measuring aid: a file that cannot be written is tried again, whole, after the next one.
    (void)writeOwnFile(_file, text());
}

QByteArray PlayFrameLog::text() const
{
    JsonStreamWriter out(1);
    out.beginObject();
    out.key("plays");
    out.beginArray();
    for (const Play &play : _plays) {
        out.beginObject();
        out.key("what");
        out.text(play.what);
        out.key("n");
        out.integer(play.n);
        out.key("at");
        out.text(play.at);
        out.key("frames");
        out.beginArray();
        for (const auto &frame : play.frames) {
            out.beginArray();
            for (const double ms : frame)
                out.real(ms);
            out.endArray();
        }
        out.endArray();
        out.key("stalls");
        out.beginArray();
        for (const auto &stall : play.stalls) {
            out.beginArray();
            for (const double ms : stall)
                out.real(ms);
            out.endArray();
        }
        out.endArray();
        out.endObject();
    }
    out.endArray();
    out.endObject();
    return out.takeUtf8();
}

bool PlayFrameLog::writeOwnFile(const QString &path, const QByteArray &bytes)
{
    if (path.isEmpty())
        return false;
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    // The folders above the file's own are the user's; its own folder is made owner-only.
    if (!QDir().mkpath(QFileInfo(folder).absolutePath()))
        return false;
    const QByteArray folderName = QFile::encodeName(folder);
    if (::mkdir(folderName.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    // The folder may sit where others reach: a link planted in its place is not followed, and
    // a folder that is not the user's, or that anyone may change, is not written into.
    const int dir = ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return false;
    struct stat folderInfo { };
    if (::fstat(dir, &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode) || folderInfo.st_uid != ::geteuid()
        || (folderInfo.st_mode & S_IWOTH) != 0) {
        ::close(dir);
        return false;
    }
    // Whatever sits at the name, a link planted there is not followed and the file is never
    // made readable by others; a file that is not the user's own regular file is left alone.
    const int fd = ::openat(dir, QFile::encodeName(target.fileName()).constData(),
                            O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    ::close(dir);
    if (fd < 0)
        return false;
    struct stat info { };
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
        && ::fchmod(fd, 0600) == 0 && ::ftruncate(fd, 0) == 0;
    qsizetype written = 0;
    while (ok && written < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            written += n;
    }
    ok = ::close(fd) == 0 && ok;
    return ok;
}

} // namespace tirven
