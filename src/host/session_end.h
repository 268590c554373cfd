// The end of the desktop session reaches the main window as a close: log-out, shutdown and
// `kill` send SIGTERM or SIGHUP, and the session manager asks the program to save its data.
// Either way the window closes as if the student had closed it, so that the app's exit runs
// (the running block's last checkpoint, every pending save) before the program ends.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QSocketNotifier;

namespace tirven {

class SessionEnd final : public QObject {
public:
    /** Closes `window` on SIGTERM, SIGHUP and the session manager's save request; the signals'
     *  earlier handlers come back when this goes. One at a time per process. */
    explicit SessionEnd(QWidget &window, QObject *parent = nullptr);
    ~SessionEnd() override;
    SessionEnd(const SessionEnd &) = delete;
    SessionEnd &operator=(const SessionEnd &) = delete;

private:
    void closeWindow();

    QPointer<QWidget> _window;
    QSocketNotifier *_notifier = nullptr;
    int _pipe[2] = {-1, -1};
};

} // namespace tirven
