// The program entry of tirven: opens the main window, which runs the app library's engine.
#include "host/engine_project.h"
#include "host/first_frame_clock.h"
#include "host/host_window.h"
#include "host/session_end.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// Development aid, not a feature: with TIRVEN_SCREENSHOT=<file.png> the program saves a
// picture of the window once its first frame is on screen and then closes it normally
// (scripts/run uses it on machines without a display; the smoke test uses it to see a whole
// start). The picture's "first-frame-ns" text gives the time from the start of main to the first
// frame painted into the window (bench/first_frame_bench reads it). With
// TIRVEN_SCREENSHOT_OF=<object name> the picture and the time are those of the first frame in
// which a widget of that name painted (e.g. "sessions-page", past the start-up preview); with
// TIRVEN_SCREENSHOT_HOLD_MS=<ms> the window stays open that long after the picture (the start-up
// benchmark reads the idle memory meanwhile).
void takeScreenshotAtFirstFrame(HostWindow &window, const QElapsedTimer &sinceStart)
{
    const QString path = qEnvironmentVariable("TIRVEN_SCREENSHOT");
    if (path.isEmpty())
        return;
    const int holdMs = std::max(0, qEnvironmentVariableIntValue("TIRVEN_SCREENSHOT_HOLD_MS"));
    new FirstFrameClock(
        &window, window.windowHandle(), sinceStart,
        [&window, path, holdMs](qint64 ns) {
            QTimer::singleShot(0, &window, [&window, path, holdMs, ns] {
                QImage shot = window.grab().toImage();
                shot.setText(u"first-frame-ns"_s, QString::number(ns));
                if (!shot.save(path))
                    qWarning("Screenshot not saved: %s", qUtf8Printable(path));
                QTimer::singleShot(holdMs, &window, &QWidget::close);
            });
        },
        qEnvironmentVariable("TIRVEN_SCREENSHOT_OF"));
}

// The start-up's workers parse the data folder side by side, each allocating in a heap of its own.
// glibc makes such a heap usable a page at a time as it grows, each step an mprotect that holds the
// process's memory map while other threads' page faults may wait for it (about 1,500 of them in a
// start with a year of data). With a top pad, each new heap is made usable 4 MiB at once (most of
// what a worker needs at start-up; past that it grows a page at a time again) and the main heap
// grows in 4 MiB steps: address space only, until touched. A trim then leaves up to 4 MiB free at a
// heap's top, and glibc keeps its threshold for mapping large blocks on their own fixed; the start's
// large mappings and the idle memory were measured unchanged.
void padNewHeaps()
{
#if defined(__GLIBC__)
    mallopt(M_TOP_PAD, 4 << 20);
#endif
}

} // namespace

int main(int argc, char **argv)
{
    padNewHeaps();
    QElapsedTimer sinceStart;
    sinceStart.start();
    // Taken before QApplication, which removes the options it understands from argv.
    const QByteArrayList arguments = entryArguments(argc, argv);
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    EngineProject project = EngineProject::forFolder(QCoreApplication::applicationDirPath() + u"/data"_s);
    project.arguments = arguments;

    auto window = std::make_unique<HostWindow>(project);
    if (!window->open(u"Tirven"_s, QPoint(10, 10), QSize(1280, 720)))
        return 1;
    window->setQuitOnClose(true);
    takeScreenshotAtFirstFrame(*window, sinceStart);
    auto sessionEnd = std::make_unique<SessionEnd>(*window);
    const int result = QApplication::exec();
    sessionEnd.reset();
    window.reset();
    return result;
}
