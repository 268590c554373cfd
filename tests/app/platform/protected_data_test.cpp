// The protected-data client against a fake host that follows the host program's rules.
#include "platform/protected_data.h"

#include "base/errors.h"
#include "base/messenger_link.h"
#include "base/method_channel.h"
#include "support/sync_wait.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Joins the protector on the app side of one link to a fake host on the other side. The fake
// "seals" by putting a prefix before the bytes, which lets a test read from the result what was
// called and with which data.
class ProtectedDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.setMethodCallHandler([this](const MethodCall &call) {
            calls.append(call.method);
            // This comes after the call is recorded and before the arguments are checked, so with
            // the flag set even valid bytes get a success without a value.
            if (replyNull)
                return MethodReply::success({});
            if (!call.arguments.isBytes())
                return MethodReply::error(u"protected-data-arguments"_s, u"Dados inválidos."_s);
            const QByteArray &bytes = call.arguments.toBytes();
            // Accepts 1 to 65,536 bytes, for both methods alike.
            if (bytes.isEmpty() || bytes.size() > 65'536)
                return MethodReply::error(u"protected-data"_s, u"Tamanho inválido."_s);
            if (call.method == u"protect")
                return MethodReply::success(QByteArray("sealed:" + bytes));
            if (call.method == u"unprotect") {
                if (!bytes.startsWith("sealed:"))
                    return MethodReply::error(u"protected-data"_s,
                                              u"O Windows não abriu a sessão protegida."_s);
                // Drops the seven characters of the prefix: "sealed:segredo" becomes "segredo".
                return MethodReply::success(bytes.mid(7));
            }
            return MethodReply::notImplemented();
        });
    }

    // The link must be declared first, since the channel and the protector are built on its two
    // sides.
    MessengerLink link;
    MethodChannel host{link.hostSide(), u"tirvenapp/protected-data"_s};
    WindowsDataProtector protector{link.appSide()};
    QStringList calls;
    bool replyNull = false;
};

TEST_F(ProtectedDataTest, protectAndUnprotectCallTheirMethodsWithTheBytes)
{
    QByteArray sealed = test::syncWait(protector.protect("segredo"));
    EXPECT_EQ(sealed, QByteArray("sealed:segredo"));
    EXPECT_EQ(test::syncWait(protector.unprotect(sealed)), QByteArray("segredo"));
    EXPECT_EQ(calls, (QStringList{u"protect"_s, u"unprotect"_s}));
}

TEST_F(ProtectedDataTest, hostErrorsArriveWithTheirCodeAndMessage)
{
    // One byte over the host's limit. The FAIL is reached only if the call does not throw.
    try {
        (void)test::syncWait(protector.protect(QByteArray(65'537, 'a')));
        FAIL() << "protected";
    } catch (const PlatformException &error) {
        EXPECT_EQ(error.code(), u"protected-data"_s);
        EXPECT_EQ(error.message(), u"Tamanho inválido."_s);
    }
    // These bytes lack the prefix, so the fake host refuses them as sealed elsewhere.
    try {
        (void)test::syncWait(protector.unprotect("de outra conta"));
        FAIL() << "unprotected";
    } catch (const PlatformException &error) {
        EXPECT_EQ(error.message(), u"O Windows não abriu a sessão protegida."_s);
    }
}

TEST_F(ProtectedDataTest, replyWithoutValueIsAStateError)
{
    // A success without a value must become an error; passing it on as empty bytes would look like
    // a result.
    replyNull = true;
    try {
        (void)test::syncWait(protector.protect("x"));
        FAIL() << "protected";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), u"O Windows não respondeu."_s);
    }
}

TEST_F(ProtectedDataTest, missingHostHandlerIsReported)
{
    // An empty handler takes the place of the one from SetUp, so nobody answers on the channel.
    // The caller must get an exception of its own type for this, not wait without end.
    host.setMethodCallHandler(MethodCallHandler());
    EXPECT_THROW((void)test::syncWait(protector.protect("x")), MissingPluginException);
}

} // namespace
} // namespace tirven
