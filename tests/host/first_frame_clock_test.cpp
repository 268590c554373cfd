/*
 * Checks that FirstFrameClock reads a running timer once, after the first frame has been painted.
 * An event filter logs paints in order and the clock's callback copies the log, so the copy shows
 * what had happened by then. One test uses a plain widget with a child; the other uses a
 * HostWindow, whose shown observer writes to the same log.
 */
#include "host/first_frame_clock.h"
#include "host/host_window.h"

#include "support/failures.h"
#include "support/wait_for.h"

#include <QFileInfo>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// Notes in `log` each paint of the widgets it watches, by name.
class FirstFrameClockPaints final : public QObject {
public:
    explicit FirstFrameClockPaints(std::vector<QString> &log)
        : _log(log)
    {
    }

protected:
    // The filter runs before the widget handles its paint, and returning false lets that paint go
    // on as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            _log.push_back(watched->objectName());
        return false;
    }

private:
    std::vector<QString> &_log;
};

TEST(FirstFrameClock, stopsOnceTheWholeWindowHasPaintedItsFirstFrame)
{
    QElapsedTimer clock;
    clock.start();
    std::vector<QString> log;
    FirstFrameClockPaints paints(log);
    QWidget window;
    window.setObjectName(u"window"_s);
    window.resize(320, 200);
    auto *child = new QWidget(&window);
    child->setObjectName(u"child"_s);
    child->setGeometry(10, 10, 100, 50);
    window.installEventFilter(&paints);
    child->installEventFilter(&paints);
    // Creates the native window now; before that, windowHandle() would give null, and the clock
    // needs it ahead of show().
    window.winId();

    int calls = 0;
    std::vector<QString> paintedAtClock;
    new FirstFrameClock(&window, window.windowHandle(), clock, [&](qint64 ns) {
        ++calls;
        EXPECT_GE(ns, 0);
        paintedAtClock = log;
    });
    window.show();
    ASSERT_TRUE(test::waitFor([&] { return calls > 0; }, 10'000));
    // Read once the child, the last to paint, has painted.
    EXPECT_EQ(paintedAtClock, (std::vector<QString>{u"window"_s, u"child"_s}));

    // Later frames do not read it again.
    const auto windowPaints = [&] { return std::count(log.begin(), log.end(), u"window"_s); };
    // The wait below needs a paint beyond those already logged, which proves that a later frame
    // really happened before calls is checked again.
    const auto before = windowPaints();
    window.update();
    ASSERT_TRUE(test::waitFor([&] { return windowPaints() > before; }, 10'000));
    EXPECT_EQ(calls, 1);
}

TEST(FirstFrameClock, hostWindowStopsAfterItIsShownAndHasPainted)
{
    // All outlive the window, which owns the watch.
    QElapsedTimer clock;
    clock.start();
    std::vector<QString> log;
    FirstFrameClockPaints paints(log);
    // The project is the data folder beside the built host program.
    HostWindow window(
        EngineProject::forFolder(QFileInfo(QStringLiteral(TIRVEN_HOST_PROGRAM)).absolutePath() + u"/data"_s));
    window.setObjectName(u"host"_s);
    window.installEventFilter(&paints);
    window.setShownObserver([&] { log.push_back(u"shown"_s); });
    ASSERT_TRUE(window.open(u"Tirven"_s, QPoint(10, 10), QSize(1280, 720)));

    bool stopped = false;
    std::vector<QString> atClock;
    // open returns with the window still hidden, so the clock is in place before the first paint.
    new FirstFrameClock(&window, window.windowHandle(), clock, [&](qint64) {
        stopped = true;
        atClock = log;
    });
    ASSERT_TRUE(test::waitFor([&] { return stopped; }, 10'000));
    // Shown at the engine's first frame, then painted, and only then the clock.
    ASSERT_GE(atClock.size(), 2U);
    EXPECT_EQ(atClock[0], u"shown"_s);
    EXPECT_EQ(atClock[1], u"host"_s);
}

} // namespace
