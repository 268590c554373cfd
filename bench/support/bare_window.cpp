// The bare window the start-up benchmarks compare the program with.
#include "support/bare_window.h"

#include "host/first_frame_clock.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace tirven::bench {

namespace {

// A window that fills itself with one colour. Its first frame is timed, saved and closed as the
// program does with its own.
class BareWindow final : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0x0F, 0x0F, 0x12)); }
};

} // namespace

int bareWindow(int argc, char **argv, const QElapsedTimer &sinceStart)
{
    QApplication application(argc, argv);
    BareWindow window;
    window.resize(1280, 720);
    window.winId(); // the native window, still hidden, as the program makes its own
    new FirstFrameClock(&window, window.windowHandle(), sinceStart, [&window](qint64 ns) {
        QTimer::singleShot(0, &window, [&window, ns] {
            QImage shot = window.grab().toImage();
            shot.setText(u"first-frame-ns"_s, QString::number(ns));
            if (!shot.save(qEnvironmentVariable("TIRVEN_SCREENSHOT")))
                std::fprintf(stderr, "Screenshot not saved\n");
            window.close();
        });
    });
    window.show();
    return QApplication::exec();
}

} // namespace tirven::bench
