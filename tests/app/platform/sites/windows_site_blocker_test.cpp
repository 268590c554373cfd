// The site-blocker channel client: one method per operation, and how it reads the two replies.
#include "platform/sites/windows_site_blocker.h"

#include "base/errors.h"
#include "base/messenger_link.h"
#include "base/method_channel.h"
#include "platform/sites/unsupported_site_blocker.h"
#include "support/sync_wait.h"

#include <gtest/gtest.h>

#include "support/failures.h"

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Runs the Windows blocker client against a host handler on the other side of one MessengerLink.
// The handler logs each method name and argument, then answers with the error or the reply that
// the test has set beforehand, so a test sets a member, awaits a call and compares. The replies of
// status() and helper() are tried complete, with gaps and with wrong types. The last test covers
// the unsupported implementation, which is built without a link.
class SiteBlockerChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.setMethodCallHandler([this](const MethodCall &call) {
            calls.append(call.method);
            arguments.push_back(call.arguments);
            // A non-empty error wins over reply and stays in force for later calls, because
            // nothing resets it within a test.
            if (!error.isEmpty())
                return MethodReply::error(u"site-blocker"_s, error);
            return MethodReply::success(reply);
        });
    }

    // The message of the StateError the call fails with, or "<other>".
    template<class T>
    QString stateErrorOf(QCoro::Task<T> task)
    {
        // The three results keep the cases apart: the message of a StateError, a different
        // exception, or no exception, so a mismatch shows which one happened.
        try {
            (void)test::syncWait(std::move(task));
        } catch (const StateError &e) {
            return e.message();
        } catch (...) {
            return u"<other>"_s;
        }
        return u"<none>"_s;
    }

    // Declared before host and blocker, which are built from its two sides: members are created in
    // this order and destroyed in reverse.
    MessengerLink link;
    MethodChannel host{link.hostSide(), u"tirvenapp/site-blocker"_s};
    WindowsSiteBlocker blocker{link.appSide()};
    QStringList calls;
    std::vector<Value> arguments;
    Value reply;
    QString error;
};

TEST_F(SiteBlockerChannelTest, eachOperationCallsItsMethodWithItsArgument)
{
    test::syncWait(blocker.start(true));
    test::syncWait(blocker.start(false));
    test::syncWait(blocker.setHosts({u"a.co"_s, u"example.org"_s}));
    test::syncWait(blocker.setHosts({}));
    test::syncWait(blocker.stop());
    test::syncWait(blocker.installHelper());
    test::syncWait(blocker.removeHelper());
    // Names on the channel differ from the C++ ones: setHosts() sends "set" and removeHelper()
    // sends "uninstall".
    EXPECT_EQ(
        calls,
        (QStringList{u"start"_s, u"start"_s, u"set"_s, u"set"_s, u"stop"_s, u"install"_s, u"uninstall"_s}));
    EXPECT_EQ(arguments[0], Value(true));
    EXPECT_EQ(arguments[1], Value(false));
    EXPECT_EQ(arguments[2], Value(ValueList{Value(u"a.co"_s), Value(u"example.org"_s)}));
    EXPECT_EQ(arguments[3], Value(ValueList{}));
    EXPECT_TRUE(arguments[4].isNull());
    EXPECT_TRUE(blocker.isAvailable());
}

TEST_F(SiteBlockerChannelTest, statusReplyIsReadWithItsDefaults)
{
    reply = ValueMap{{u"phase"_s, u"ready"_s}, {u"applied"_s, u"a.co\nb.org"_s}, {u"error"_s, u"x"_s}};
    EXPECT_EQ(test::syncWait(blocker.status()),
              (BlockerStatus{.phase = u"ready"_s, .applied = u"a.co\nb.org"_s, .error = u"x"_s}));
    reply = ValueMap{{u"phase"_s, u"starting"_s}};
    EXPECT_EQ(test::syncWait(blocker.status()), (BlockerStatus{.phase = u"starting"_s}));
    // An explicit null counts like an absent key, so applied and error fall back to their
    // defaults.
    reply = ValueMap{{u"phase"_s, u"stopped"_s}, {u"applied"_s, Value()}, {u"error"_s, Value()}};
    EXPECT_EQ(test::syncWait(blocker.status()), (BlockerStatus{.phase = u"stopped"_s}));

    reply = Value();
    EXPECT_EQ(stateErrorOf(blocker.status()), u"Sem resposta do bloqueador."_s);
    // In turn: no phase at all, a phase that is a bool, an applied that is a number, and a reply
    // that is no map. Unlike the helper's state, phase has no default.
    for (const Value &bad :
         {Value(ValueMap{{u"applied"_s, u""_s}}), Value(ValueMap{{u"phase"_s, Value(true)}}),
          Value(ValueMap{{u"phase"_s, u"ready"_s}, {u"applied"_s, Value(qint32(1))}}), Value(u"ready"_s)}) {
        reply = bad;
        EXPECT_THROW((void)test::syncWait(blocker.status()), TypeError);
    }
}

TEST_F(SiteBlockerChannelTest, helperReplyIsReadWithItsDefaults)
{
    reply =
        ValueMap{{u"state"_s, u"update"_s}, {u"working"_s, true}, {u"error"_s, u"Permissão cancelada."_s}};
    EXPECT_EQ(test::syncWait(blocker.helper()),
              (HelperStatus{.state = u"update"_s, .error = u"Permissão cancelada."_s, .working = true}));
    // An empty map still counts as an answer and reads as "missing"; a null reply is the
    // StateError case below.
    reply = ValueMap{};
    EXPECT_EQ(test::syncWait(blocker.helper()), (HelperStatus{.state = u"missing"_s}));
    reply = Value();
    EXPECT_EQ(stateErrorOf(blocker.helper()), u"Sem resposta do bloqueador."_s);
    for (const Value &bad :
         {Value(ValueMap{{u"state"_s, Value(qint32(1))}}), Value(ValueMap{{u"working"_s, u"sim"_s}}),
          Value(ValueMap{{u"error"_s, Value(false)}})}) {
        reply = bad;
        EXPECT_THROW((void)test::syncWait(blocker.helper()), TypeError);
    }
}

TEST_F(SiteBlockerChannelTest, hostErrorsAndAMissingHandlerReachTheCaller)
{
    error = u"Auxiliar já está em execução."_s;
    try {
        test::syncWait(blocker.start(false));
        FAIL() << "started";
    } catch (const PlatformException &e) {
        EXPECT_EQ(e.code(), u"site-blocker"_s);
        EXPECT_EQ(e.message(), u"Auxiliar já está em execução."_s);
    }
    // An empty handler takes the host off the channel, so the call fails before error could
    // matter.
    host.setMethodCallHandler(MethodCallHandler());
    EXPECT_THROW(test::syncWait(blocker.stop()), MissingPluginException);
}

TEST(UnsupportedSiteBlocker, reportsNothingAndRefusesToStart)
{
    const UnsupportedSiteBlocker blocker;
    EXPECT_FALSE(blocker.isAvailable());
    EXPECT_EQ(test::syncWait(blocker.status()), (BlockerStatus{.phase = u"stopped"_s}));
    EXPECT_EQ(test::syncWait(blocker.helper()), (HelperStatus{.state = u"missing"_s}));
    test::syncWait(blocker.setHosts({u"a.co"_s}));
    // The unary plus turns both captureless lambdas into the same function pointer type, which the
    // braced list needs to deduce its element type.
    for (auto *call : {+[](const UnsupportedSiteBlocker &b) { return b.start(true); },
                       +[](const UnsupportedSiteBlocker &b) { return b.installHelper(); }}) {
        try {
            test::syncWait(call(blocker));
            FAIL() << "accepted";
        } catch (const UnsupportedError &e) {
            EXPECT_EQ(e.message(), u"Disponível no Windows."_s);
        }
    }
}

} // namespace
} // namespace tirven
