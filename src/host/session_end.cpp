#include "host/session_end.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tirven {

namespace {

// The write end of the pipe the handler reports to; -1 while no SessionEnd is installed.
volatile sig_atomic_t sessionEndWriteEnd = -1;

struct sigaction sessionEndPreviousTerm;
struct sigaction sessionEndPreviousHup;

// Runs in the signal's context: only an async-signal-safe write of one byte, errno kept. A full
// pipe already holds a request, so a lost byte changes nothing.
void sessionEndHandler(int)
{
    const int saved = errno;
    const int fd = sessionEndWriteEnd;
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

SessionEnd::SessionEnd(QWidget &window, QObject *parent)
    : QObject(parent)
    , _window(&window)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, _pipe) == 0) {
        _notifier = new QSocketNotifier(_pipe[1], QSocketNotifier::Read, this);
        connect(_notifier, &QSocketNotifier::activated, this, [this] {
            char bytes[16];
            while (::read(_pipe[1], bytes, sizeof bytes) > 0) { }
            closeWindow();
        });
        sessionEndWriteEnd = _pipe[0];
        struct sigaction action = {};
        action.sa_handler = &sessionEndHandler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, &sessionEndPreviousTerm);
        ::sigaction(SIGHUP, &action, &sessionEndPreviousHup);
    }
    // The session manager's request to save comes before the session ends: the exit saves.
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager &) { closeWindow(); });
    }
}

SessionEnd::~SessionEnd()
{
    if (_pipe[0] < 0)
        return;
    ::sigaction(SIGTERM, &sessionEndPreviousTerm, nullptr);
    ::sigaction(SIGHUP, &sessionEndPreviousHup, nullptr);
    sessionEndWriteEnd = -1;
    delete _notifier;
    ::close(_pipe[0]);
    ::close(_pipe[1]);
}

void SessionEnd::closeWindow()
{
    // The window asks the app first; a second request while the exit runs is dropped there.
    if (_window)
        _window->close();
}

} // namespace tirven
