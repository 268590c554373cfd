// The program entry of tirven: opens the main window, which runs the app library's engine.
#include "host/engine_project.h"
#include "host/first_frame_clock.h"
#include "host/host_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// Development aid, not a feature: with TIRVEN_SCREENSHOT=<file.png> the program saves a
// picture of the window once its first frame is on screen and then closes it normally
// (scripts/run uses it on machines without a display; the smoke test uses it to see a whole
// start). The picture's "first-frame-ns" text gives the time from the start of main to the first
// frame painted into the window (bench/first_frame_bench reads it).
void takeScreenshotAtFirstFrame(HostWindow &window, const QElapsedTimer &sinceStart)
{
    const QString path = qEnvironmentVariable("TIRVEN_SCREENSHOT");
    if (path.isEmpty())
        return;
    new FirstFrameClock(&window, window.windowHandle(), sinceStart, [&window, path](qint64 ns) {
        QTimer::singleShot(0, &window, [&window, path, ns] {
            QImage shot = window.grab().toImage();
            shot.setText(u"first-frame-ns"_s, QString::number(ns));
            if (!shot.save(path))
                qWarning("Screenshot not saved: %s", qUtf8Printable(path));
            window.close();
        });
    });
}

} // namespace

int main(int argc, char **argv)
{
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
    const int result = QApplication::exec();
    window.reset();
    return result;
}
