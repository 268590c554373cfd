/*
 * Checks the messenger that answers the platform's alert-sound request itself and lets other
 * messages through to the engine, and the binding that supplies it. The first test feeds raw
 * messages to the recogniser alone. The second puts a recording host behind a fake engine and
 * calls through the binding in both directions, so the replies and the recorded bytes tell who
 * answered. The last test checks how bindings are matched to engines.
 */
#include "platform/quiet_binding.h"
#include "platform/quiet_messenger.h"

#include "base/method_channel.h"
#include "support/fakes/fake_engine.h"
#include "support/sync_wait.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// Encodes a call as JSON, the codec the tests also use for the platform channel, so the recogniser
// gets the same bytes as from a real invokeMethod.
QByteArray platformCall(const QString &method, Value arguments)
{
    return JsonMethodCodec::instance().encodeMethodCall({method, std::move(arguments)});
}

} // namespace

TEST(QuietMessenger, recognisesOnlyTheAlertSoundRequest)
{
    const QString platform = Engine::platformChannel();
    struct Row {
        QString channel;
        QByteArray message;
        bool alert;
    };
    // The first row is the request itself. Each later row spoils one condition: the sound, the
    // method, the shape of the argument, the JSON, the presence of a message, or the channel.
    const Row rows[] = {
        {platform, platformCall(u"SystemSound.play"_s, u"SystemSoundType.alert"_s), true},
        {platform, platformCall(u"SystemSound.play"_s, u"SystemSoundType.click"_s), false},
        {platform, platformCall(u"Clipboard.setData"_s, u"SystemSoundType.alert"_s), false},
        {platform, platformCall(u"SystemSound.play"_s, ValueList{u"SystemSoundType.alert"_s}), false},
        {platform, "{not json", false},
        {platform, QByteArray(), false},
        {u"tirvenapp/session-alarm"_s, platformCall(u"SystemSound.play"_s, u"SystemSoundType.alert"_s),
         false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(QuietMessenger::isAlertSound(row.channel, row.message), row.alert)
            << row.message.constData();
}

TEST(QuietMessenger, answersTheAlertItselfAndForwardsEverythingElse)
{
    test::FakeEngine engine;
    QList<QByteArray> reached;
    // The host records what reaches it and answers with a text of its own, so a reply of "do host"
    // proves that the message was forwarded.
    engine.hostMessenger().setMessageHandler(
        Engine::platformChannel(), [&](const QByteArray &message, BinaryReply reply) {
            reached << message;
            reply(JsonMethodCodec::instance().encodeReply(MethodReply::success(u"do host"_s)));
        });
    MethodChannel hostAlarm(engine.hostMessenger(), u"tirvenapp/session-alarm"_s);
    hostAlarm.setMethodCallHandler([](const MethodCall &) { return MethodReply::success(true); });

    QuietBinding &binding = QuietBinding::ensureInitialized(engine);
    MethodChannel platform(binding.messenger(), Engine::platformChannel(), JsonMethodCodec::instance());
    EXPECT_EQ(test::syncWait(platform.invokeMethod(u"SystemSound.play"_s, u"SystemSoundType.alert"_s)),
              Value());
    EXPECT_TRUE(reached.isEmpty());
    // Sent again without a channel, to fix the encoded reply itself: a success envelope around
    // null, which the decoded value above does not show.
    EXPECT_EQ(
        test::syncWait(binding.messenger().send(
            Engine::platformChannel(), platformCall(u"SystemSound.play"_s, u"SystemSoundType.alert"_s))),
        QByteArray("[null]"));

    // The same method with another sound must go through, exactly once, and bring back the host's
    // reply.
    EXPECT_EQ(test::syncWait(platform.invokeMethod(u"SystemSound.play"_s, u"SystemSoundType.click"_s)),
              Value(u"do host"_s));
    EXPECT_EQ(reached.size(), 1);
    MethodChannel alarm(binding.messenger(), u"tirvenapp/session-alarm"_s);
    EXPECT_EQ(test::syncWait(alarm.invokeMethod(u"play"_s)), Value(true));

    // Handlers registered through it are the engine's.
    MethodChannel drop(binding.messenger(), u"tirvenapp/material-drop"_s);
    // The opposite direction: the handler is set through the binding, the call comes from the host
    // side, and the echoed 3 shows that it arrived.
    drop.setMethodCallHandler([](const MethodCall &call) { return MethodReply::success(call.arguments); });
    MethodChannel hostDrop(engine.hostMessenger(), u"tirvenapp/material-drop"_s);
    EXPECT_EQ(test::syncWait(hostDrop.invokeMethod(u"drop"_s, qint32(3))), Value(qint32(3)));
}

TEST(QuietBinding, oneBindingPerEngine)
{
    test::FakeEngine first;
    // Held by pointer so that it can be destroyed before the third engine is made. The new engine
    // must then get a binding that refers to itself, not one left from an earlier engine.
    auto second = std::make_unique<test::FakeEngine>();
    QuietBinding &a = QuietBinding::ensureInitialized(first);
    EXPECT_EQ(&QuietBinding::ensureInitialized(first), &a);
    QuietBinding &b = QuietBinding::ensureInitialized(*second);
    EXPECT_NE(&a, &b);
    EXPECT_EQ(&b.engine(), second.get());
    second.reset();
    test::FakeEngine third;
    EXPECT_EQ(&QuietBinding::ensureInitialized(third).engine(), &third);
}
