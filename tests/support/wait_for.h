// Waits, processing events, until a condition holds; gives up after `ms` of
// real time. gtest checks the answer (QTRY_* macros report only to Qt Test).
#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <optional>

namespace tirven::test {

template<class Condition>
[[nodiscard]] bool waitFor(Condition condition, int ms = 5'000)
{
    QDeadlineTimer deadline(ms);
    // Wakes an idle wait every millisecond, for a condition that changes without an event of
    // this thread (a file another process writes, a flag a worker sets). Made on the first idle
    // wait only: most waits are over after the first round of events.
    std::optional<QTimer> tick;
    bool drained = false;
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        if (!drained) {
            // What is queued runs first, as many rounds as come within 10 ms.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        } else if (QAbstractEventDispatcher::instance()) {
            // Then the wait sleeps until the next event or tick instead of polling: a spinning
            // wait takes the core that the thread or process it waits for, or the test beside
            // it, needs.
            if (!tick) {
                tick.emplace();
                tick->start(1);
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        } else {
            QThread::msleep(1);
        }
        drained = !drained;
    }
    return true;
}

} // namespace tirven::test
