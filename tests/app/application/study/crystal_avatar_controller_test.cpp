// The avatar mirror: what it sends on each change, one call at a time in order, and what it
// does when the host refuses or has no such channel.
#include "application/study/crystal_avatar_controller.h"

#include "base/messenger_link.h"
#include "base/method_channel.h"
#include "support/builders/controller_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

class CrystalAvatarControllerTest : public test::ControllerTest {
protected:
    CrystalAvatarControllerTest()
    {
        host.setMethodCallHandler([this](const MethodCall &call, MethodResult result) {
            received.append(describe(call));
            pending.push_back(std::move(result));
            if (autoReply)
                answerAll();
        });
    }

    static QString describe(const MethodCall &call)
    {
        if (const bool *flag = call.arguments.as<bool>())
            return call.method + u' ' + (*flag ? u"true"_s : u"false"_s);
        if (const QString *name = call.arguments.as<QString>())
            return call.method + u' ' + *name;
        return call.method + u" ?"_s;
    }

    /** Answers the calls that reached the host so far, then lets the next ones come. */
    void answerAll()
    {
        std::vector<MethodResult> answering;
        answering.swap(pending);
        for (MethodResult &result : answering) {
            if (refuse)
                result.error(u"avatar-window"_s, u"Não foi possível abrir o avatar."_s);
            else
                result.success();
        }
    }

    /** Runs the event loop until the chain has nothing more to deliver, answering each call. */
    QStringList drain()
    {
        for (int round = 0; round < 20; ++round) {
            settle();
            answerAll();
        }
        settle();
        return std::exchange(received, {});
    }

    CrystalAvatarController &avatar()
    {
        if (!_avatar)
            _avatar =
                std::make_unique<CrystalAvatarController>(controller(), WindowsCrystalAvatar(link.appSide()));
        return *_avatar;
    }
    void dropAvatar() { _avatar.reset(); }

    MessengerLink link;
    MethodChannel host{link.hostSide(), u"tirvenapp/crystal-avatar"_s};
    QStringList received;
    std::vector<MethodResult> pending;
    bool autoReply = false;
    bool refuse = false;

private:
    std::unique_ptr<CrystalAvatarController> _avatar;
};

TEST_F(CrystalAvatarControllerTest, startsWithThemeCharacterAndActivityOneCallAtATime)
{
    (void)avatar();
    settle();
    // Only the first call is out until the host answers it.
    EXPECT_EQ(received, QStringList{u"setTheme tirven"_s});
    EXPECT_EQ(pending.size(), 1u);
    answerAll();
    settle();
    EXPECT_EQ(received, (QStringList{u"setTheme tirven"_s, u"setCharacter book"_s}));
    received.clear();
    EXPECT_EQ(drain(), QStringList{u"setActive false"_s});
}

TEST_F(CrystalAvatarControllerTest, blocksStartingAndStoppingSendOnlyTheActivity)
{
    (void)avatar();
    (void)drain();
    controller().start(u"A"_s);
    EXPECT_EQ(drain(), QStringList{u"setActive true"_s});
    clock.advance(5'000); // ticks and checkpoints change the state, not what the avatar shows
    EXPECT_EQ(drain(), QStringList{});
    controller().pause();
    EXPECT_EQ(drain(), QStringList{u"setActive false"_s});
    controller().start(u"B"_s);
    (void)drain();
    clock.advance(60'000); // the block ends
    EXPECT_FALSE(controller().activeBlockId().has_value());
    EXPECT_EQ(drain(), QStringList{u"setActive false"_s});
}

TEST_F(CrystalAvatarControllerTest, twoQuickThemeChangesLeaveInOrderEachAfterTheReply)
{
    (void)avatar();
    (void)drain();
    controller().setBrandTheme(BrandTheme::moss);
    controller().setBrandTheme(BrandTheme::violet);
    settle();
    EXPECT_EQ(received, QStringList{u"setTheme moss"_s});
    answerAll();
    settle();
    EXPECT_EQ(received, (QStringList{u"setTheme moss"_s, u"setTheme violet"_s}));
    received.clear();
    EXPECT_EQ(drain(), QStringList{});
}

TEST_F(CrystalAvatarControllerTest, aCharacterChangeSendsOnlyTheCharacter)
{
    (void)avatar();
    (void)drain();
    controller().setCharacter(CharacterTheme::mage);
    EXPECT_EQ(drain(), QStringList{u"setCharacter mage"_s});
    controller().setCharacter(CharacterTheme::mage);
    EXPECT_EQ(drain(), QStringList{});
}

TEST_F(CrystalAvatarControllerTest, disposingHidesOnlyAShownAvatarAndThenSendsNothing)
{
    (void)avatar();
    (void)drain();
    avatar().dispose();
    EXPECT_EQ(drain(), QStringList{});

    dropAvatar();
    (void)avatar();
    (void)drain();
    controller().start(u"A"_s);
    (void)drain();
    avatar().dispose();
    EXPECT_EQ(drain(), QStringList{u"setActive false"_s});
    controller().setBrandTheme(BrandTheme::crimson);
    controller().pause();
    EXPECT_EQ(drain(), QStringList{});
}

TEST_F(CrystalAvatarControllerTest, refusalsAndAMissingChannelLeaveTheChainWorking)
{
    refuse = true;
    (void)avatar();
    EXPECT_EQ(drain(), (QStringList{u"setTheme tirven"_s, u"setCharacter book"_s, u"setActive false"_s}));
    refuse = false;

    // No handler: each call fails at once with the channel missing, and the next is still tried.
    host.setMethodCallHandler(MethodCallHandler());
    controller().setBrandTheme(BrandTheme::kronos);
    controller().start(u"A"_s);
    settle();
    EXPECT_EQ(drain(), QStringList{});

    host.setMethodCallHandler([this](const MethodCall &call, MethodResult result) {
        received.append(describe(call));
        result.success();
    });
    // Remembered values are those queued: only a new change sends again.
    controller().setBrandTheme(BrandTheme::silver);
    controller().pause();
    EXPECT_EQ(drain(), (QStringList{u"setTheme silver"_s, u"setActive false"_s}));
}

} // namespace
} // namespace tirven
