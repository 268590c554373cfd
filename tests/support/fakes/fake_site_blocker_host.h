// The host program's end of "tirvenapp/site-blocker" for app tests, on a fake clock: one session
// record (phase, wanted and applied lists, error, stop request, lease renewal) and the helper's
// install state, answered at once as the host does. The helper confirms each start and list after
// `confirmMs`; a session without a renewal for more than 5 s is stopped.
#pragma once

#include "base/binary_messenger.h"
#include "base/clock.h"
#include "base/method_channel.h"

#include <QStringList>

namespace tirven::test {

class FakeSiteBlockerHost {
public:
    static constexpr qint64 kLeaseMs = 5'000;
    static constexpr qint64 kSilenceMs = 6'000;

    FakeSiteBlockerHost(BinaryMessenger &hostMessenger, Clock &clock);

    // The session, as "status" reports it.
    QString phase = QStringLiteral("stopped");
    QStringList wanted;
    QStringList applied;
    QString error;
    bool stopAsked = false;
    qint64 renewedMs = 0;

    // The helper service.
    QString helperState = QStringLiteral("missing");
    bool helperWorking = false;
    QString helperError;

    // Behaviour.
    qint64 confirmMs = 100;
    /** The elevation prompt is cancelled: the session ends in an error. */
    bool refuseStart = false;
    /** The helper stops confirming anything; after 6 s the session ends in an error. */
    bool helperSilent = false;
    /** "status" answers with an error reply (the host is unreachable). */
    bool failStatus = false;
    /** "start", "stop", "set" fail with this message. */
    QString failStart;
    QString failStop;
    QString failSet;
    /** What an install or removal leaves behind, after taskMs. */
    QString installResult = QStringLiteral("ready");
    QString installError;
    qint64 taskMs = 1'000;

    /** Every call in order: the method, with the "set" lists as "set:a,b". */
    QStringList calls;
    [[nodiscard]] int count(const QString &method) const;

private:
    MethodReply handle(const MethodCall &call);
    void tick();
    void confirm();
    void endSession();

    Clock &_clock;
    MethodChannel _channel;
    Timer _ticker;
    qint64 _nextConfirmMs = -1;
    qint64 _lastConfirmMs = 0;
    qint64 _taskEndsMs = -1;
    bool _installing = false;
};

} // namespace tirven::test
