// The host's end of the three session channels for app tests: every call is written to a log
// with the fake clock's reading ("alarm.play 3000"), answered at once or held until the test
// releases it, with the answer the test chose.
#pragma once

#include "base/method_channel.h"
#include "support/fakes/fake_clock.h"

#include <QHash>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace tirven::test {

class FakeSessionHost {
public:
    /** Answers on `hostMessenger` from now on; both must outlive the fake. */
    FakeSessionHost(BinaryMessenger &hostMessenger, FakeClock &clock);

    /** "alarm.play", "alarm.stop", "attention.start", "attention.stop", "compact.enter",
     *  "compact.exit", each followed by a blank and the stopwatch in milliseconds. */
    QStringList log;
    /** Calls wait for `release()` while set. */
    bool hold = false;
    /** The answer per call name ("alarm.play"); unset ones succeed ("alarm.play" with true). */
    QHash<QString, MethodReply> answers;

    [[nodiscard]] qsizetype heldCount() const { return qsizetype(_held.size()); }
    /** Answers the held calls, oldest first. */
    void release();
    /** The log without the times. */
    [[nodiscard]] QStringList names() const;
    /** Processes events until the app's calls and the replies have travelled. */
    static void settle();

private:
    void handle(const QString &name, MethodResult result);

    FakeClock &_clock;
    std::vector<std::unique_ptr<MethodChannel>> _channels;
    std::vector<std::pair<QString, MethodResult>> _held;
};

} // namespace tirven::test
