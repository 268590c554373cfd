#include "base/messenger_link.h"

#include "support/sync_wait.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace tirven;

namespace {

// Keeps the sender's answer where the test can read it after the link is gone.
QCoro::Task<> sendAndKeep(BinaryMessenger &messenger, std::shared_ptr<std::optional<QByteArray>> answer)
{
    *answer = co_await messenger.send(QStringLiteral("channel"), QByteArrayLiteral("hello"));
}

} // namespace

// A sender whose message was still queued when the link went away, or whose handler let go of
// the reply without answering, resumes with an empty reply instead of waiting for good.
TEST(MessengerLink, unansweredSendersResumeWithAnEmptyReply)
{
    {
        auto answer = std::make_shared<std::optional<QByteArray>>();
        auto link = std::make_unique<MessengerLink>();
        link->hostSide().setMessageHandler(QStringLiteral("channel"),
                                           [](const QByteArray &, BinaryReply reply) { reply("never"); });
        auto task = sendAndKeep(link->appSide(), answer);
        EXPECT_FALSE(answer->has_value());
        link.reset();
        ASSERT_TRUE(answer->has_value());
        EXPECT_TRUE(answer->value().isEmpty());
    }
    {
        auto answer = std::make_shared<std::optional<QByteArray>>();
        MessengerLink link;
        link.hostSide().setMessageHandler(QStringLiteral("channel"), [](const QByteArray &, BinaryReply) {});
        test::syncWait(sendAndKeep(link.appSide(), answer));
        ASSERT_TRUE(answer->has_value());
        EXPECT_TRUE(answer->value().isEmpty());
    }
    {
        auto answer = std::make_shared<std::optional<QByteArray>>();
        MessengerLink link;
        link.hostSide().setMessageHandler(
            QStringLiteral("channel"),
            [](const QByteArray &message, BinaryReply reply) { reply(message + "!"); });
        test::syncWait(sendAndKeep(link.appSide(), answer));
        ASSERT_TRUE(answer->has_value());
        EXPECT_EQ(answer->value(), QByteArrayLiteral("hello!"));
    }
}
