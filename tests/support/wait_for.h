// Waits, processing events, until a condition holds; gives up after `ms` of
// real time. gtest checks the answer (QTRY_* macros report only to Qt Test).
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace tirven::test {

template<class Condition>
[[nodiscard]] bool waitFor(Condition condition, int ms = 5'000)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace tirven::test
