/*
 * Drives method calls through an in-process link, with a channel of the same name on each side.
 * One side sets a handler, the other invokes, and the reply returns as a value, an error or "not
 * implemented"; invokeMethod turns the last two into exceptions. Calls travel through the event
 * loop, so a test either waits with syncWait or processes events itself. The later tests end a
 * channel's life before or during a call.
 */
#include "base/messenger_link.h"
#include "base/method_channel.h"

#include "support/sync_wait.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;

TEST(MethodChannel, callReachesTheOtherSideAndTheReplyComesBack)
{
    // Declared before the channels, so it is destroyed after them; they are built on its two
    // sides.
    MessengerLink link;
    MethodChannel host(link.hostSide(), u"tirvenapp/test"_s);
    MethodChannel app(link.appSide(), u"tirvenapp/test"_s);
    QString seen;
    // A handler can take one of two forms: this one returns its reply, while others receive a
    // MethodResult and may answer later.
    host.setMethodCallHandler([&](const MethodCall &call) {
        seen = call.method;
        return MethodReply::success(ValueList{call.arguments, qint64(2)});
    });
    const Value reply = test::syncWait(app.invokeMethod(u"echo"_s, qint32(1)));
    EXPECT_EQ(seen, u"echo"_s);
    EXPECT_EQ(reply, Value(ValueList{qint32(1), qint64(2)}));
}

TEST(MethodChannel, errorRepliesThrowPlatformException)
{
    MessengerLink link;
    MethodChannel host(link.hostSide(), u"c"_s);
    MethodChannel app(link.appSide(), u"c"_s);
    host.setMethodCallHandler([](const MethodCall &, MethodResult result) {
        result.error(u"title-bar-arguments"_s, u"Cor inválida."_s);
    });
    try {
        test::syncWait(app.invokeMethod(u"setColor"_s));
        // Reached only if the call did not throw; without it a missing exception would pass
        // unnoticed.
        FAIL() << "no error";
    } catch (const PlatformException &error) {
        EXPECT_EQ(error.code(), u"title-bar-arguments"_s);
        EXPECT_EQ(error.message(), u"Cor inválida."_s);
    }
}

TEST(MethodChannel, notImplementedAndMissingHandlerThrowMissingPlugin)
{
    MessengerLink link;
    MethodChannel host(link.hostSide(), u"c"_s);
    MethodChannel app(link.appSide(), u"c"_s);
    // No handler is set for this name on the host side, and the caller sees the same exception as
    // for an explicit "not implemented".
    MethodChannel nobody(link.appSide(), u"nobody"_s);
    host.setMethodCallHandler([](const MethodCall &, MethodResult result) { result.notImplemented(); });
    EXPECT_THROW(test::syncWait(app.invokeMethod(u"x"_s)), MissingPluginException);
    EXPECT_THROW(test::syncWait(nobody.invokeMethod(u"x"_s)), MissingPluginException);

    // A handler that drops its result without answering still answers "not implemented".
    host.setMethodCallHandler([](const MethodCall &, MethodResult) {});
    // invokeMethodForReply hands over the reply itself, so "not implemented" can be inspected here
    // instead of caught.
    EXPECT_TRUE(test::syncWait(app.invokeMethodForReply(u"x"_s)).isNotImplemented());
}

TEST(MethodChannel, laterAnswersAndSecondAnswersAreHandled)
{
    MessengerLink link;
    MethodChannel host(link.hostSide(), u"c"_s);
    MethodChannel app(link.appSide(), u"c"_s);
    std::optional<MethodResult> held;
    // Moving the result out keeps the call open after the handler returns; dropping it would
    // answer "not implemented".
    host.setMethodCallHandler([&](const MethodCall &, MethodResult result) { held = std::move(result); });
    auto task = app.invokeMethod(u"later"_s);
    // Delivers the queued call, so the handler has run and filled held before it is used.
    QCoreApplication::processEvents();
    ASSERT_TRUE(held.has_value());
    held->success(u"primeira"_s);
    // Only the first answer counts; the second must neither fail nor replace "primeira".
    held->success(u"segunda"_s);
    EXPECT_EQ(test::syncWait(std::move(task)), Value(u"primeira"_s));
}

TEST(MethodChannel, destroyingTheChannelRemovesItsHandler)
{
    MessengerLink link;
    MethodChannel app(link.appSide(), u"c"_s);
    {
        // The inner scope destroys the host channel while the link and the app channel live on, so
        // the later call finds no handler.
        MethodChannel host(link.hostSide(), u"c"_s);
        host.setMethodCallHandler([](const MethodCall &) { return MethodReply::success(); });
    }
    EXPECT_THROW(test::syncWait(app.invokeMethod(u"x"_s)), MissingPluginException);
}

TEST(MethodChannel, hostCallsTheAppToo)
{
    MessengerLink link;
    MethodChannel host(link.hostSide(), u"tirvenapp/material-drop"_s);
    MethodChannel app(link.appSide(), u"tirvenapp/material-drop"_s);
    // The roles are swapped here: the app side handles and the host side invokes, with the bytes
    // echoed back.
    app.setMethodCallHandler([](const MethodCall &call) { return MethodReply::success(call.arguments); });
    EXPECT_EQ(test::syncWait(host.invokeMethod(u"drop"_s, QByteArray("p"))), Value(QByteArray("p")));
}

TEST(MethodChannel, aChannelDestroyedWhileACallWaitsStillDeliversTheReply)
{
    MessengerLink link;
    MethodChannel host(link.hostSide(), u"tirvenapp/later"_s);
    std::optional<MethodResult> held;
    host.setMethodCallHandler([&](const MethodCall &, MethodResult result) { held = std::move(result); });

    // Each call resumes after its channel is gone: the reply is decoded, and the missing
    // implementation still names the channel.
    auto app = std::make_unique<MethodChannel>(link.appSide(), u"tirvenapp/later"_s);
    auto forReply = app->invokeMethodForReply(u"answer"_s);
    QCoreApplication::processEvents();
    ASSERT_TRUE(held.has_value());
    // The call is waiting for its answer at this point, so the coroutine may not rely on the
    // channel object when it resumes.
    app.reset();
    held->success(u"resposta"_s);
    const MethodReply reply = test::syncWait(std::move(forReply));
    EXPECT_TRUE(reply.isSuccess());
    EXPECT_EQ(reply.value, Value(u"resposta"_s));

    // Emptied so that the next has_value() check proves the second call arrived, not that the
    // first result is still there.
    held.reset();
    app = std::make_unique<MethodChannel>(link.appSide(), u"tirvenapp/later"_s);
    auto invoked = app->invokeMethod(u"missing"_s);
    QCoreApplication::processEvents();
    ASSERT_TRUE(held.has_value());
    app.reset();
    held->notImplemented();
    try {
        test::syncWait(std::move(invoked));
        FAIL() << "no error";
    } catch (const MissingPluginException &error) {
        // The channel is already destroyed, so its name must have been kept with the pending call.
        EXPECT_EQ(error.channel(), u"tirvenapp/later"_s);
        EXPECT_EQ(error.method(), u"missing"_s);
    }
}
