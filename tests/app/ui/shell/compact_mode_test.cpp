// Compact mode on the fake clock and a fake host: entering and leaving, a refused enter or exit,
// a leave asked for during the switch, the refusals, and a block reaching zero while compact.
#include "ui/shell/compact_mode.h"

#include "base/messenger_link.h"
#include "platform/sessions/compact_window.h"
#include "support/builders/controller_fixture.h"
#include "support/fakes/fake_session_host.h"

using namespace Qt::StringLiterals;

namespace tirven::test {
namespace {

// Runs a CompactMode over a WindowsCompactWindow and a message link to a fake host that logs the
// methods it is asked for. Tests call enter() or leave(), look at the state before anything is
// sent, then call step() to carry the switch through. The mode is built on first use and reads
// `topmost` through a callback, so a test may change that flag at any point. Notices are gathered
// in a list; a refused exit is read from error() instead.
class CompactModeTest : public ControllerTest {
protected:
    CompactMode &mode()
    {
        if (!_mode)
            _mode = std::make_unique<CompactMode>(
                controller(), std::make_shared<WindowsCompactWindow>(link.appSide()),
                CompactMode::Args{.isTopmost = [this] { return topmost; },
                                  .showNotice = [this](const QString &text) { notices.append(text); },
                                  .dropFocus = [] {}},
                clock);
        return *_mode;
    }
    void step()
    {
        // Neither the clock nor the message queue moves by itself. One step() is enough for an
        // enter to reach the host, be answered and end the switch.
        clock.advance(0);
        FakeSessionHost::settle();
        clock.advance(0);
        FakeSessionHost::settle();
    }
    void TearDown() override
    {
        // The mode goes first, while the link and the host are still alive for whatever settle()
        // then delivers.
        _mode.reset();
        FakeSessionHost::settle();
    }

    MessengerLink link;
    FakeSessionHost host{link.hostSide(), clock};
    bool topmost = true;
    QStringList notices;

private:
    std::unique_ptr<CompactMode> _mode;
};

TEST_F(CompactModeTest, enterThenLeave)
{
    (void)mode().enter(u"A"_s);
    // The block is set as soon as enter() is called, so until the switch ends a set blockId() does
    // not mean that the host has agreed.
    EXPECT_EQ(mode().blockId(), u"A"_s);
    EXPECT_TRUE(mode().isSwitching());
    EXPECT_TRUE(host.log.isEmpty()) << "the panel is drawn first";
    step();
    EXPECT_EQ(host.names(), QStringList{u"compact.enter"_s});
    EXPECT_FALSE(mode().isSwitching());
    EXPECT_TRUE(mode().isCurrent());

    (void)mode().leave();
    step();
    EXPECT_EQ(host.names(), (QStringList{u"compact.enter"_s, u"compact.exit"_s}));
    EXPECT_EQ(mode().blockId(), std::nullopt);
    EXPECT_FALSE(mode().isSwitching());
}

TEST_F(CompactModeTest, refusedEnterShowsItsNoticeAndLeavesTheWindowAlone)
{
    // The host's error text differs from the notice expected below: the user gets the mode's own
    // sentence.
    host.answers = {{u"compact.enter"_s, MethodReply::error(u"compact-window"_s, u"Janela inválida."_s)}};
    (void)mode().enter(u"A"_s);
    step();
    EXPECT_EQ(mode().blockId(), std::nullopt);
    EXPECT_FALSE(mode().isSwitching());
    EXPECT_EQ(notices, QStringList{u"Não foi possível abrir o mini cronômetro. Tente novamente."_s});
    EXPECT_EQ(host.names(), QStringList{u"compact.enter"_s});
}

TEST_F(CompactModeTest, refusedExitStaysCompactWithItsErrorAndCanBeTriedAgain)
{
    (void)mode().enter(u"A"_s);
    step();
    // Set only after the enter has gone through, so that just the exit is refused.
    host.answers = {
        {u"compact.exit"_s, MethodReply::error(u"compact-window"_s, u"Janela compacta inválida."_s)}};
    (void)mode().leave();
    step();
    EXPECT_EQ(mode().blockId(), u"A"_s);
    EXPECT_EQ(mode().error(), u"Não foi possível restaurar a janela. Tente Voltar ao app novamente."_s);
    host.answers.clear();
    (void)mode().leave();
    step();
    EXPECT_EQ(mode().blockId(), std::nullopt);
    EXPECT_EQ(mode().error(), std::nullopt);
}

TEST_F(CompactModeTest, leaveAskedTwiceDuringTheSwitchLeavesOnceWhenItEnds)
{
    // While held, the host does not answer, so the switch is still open after step() and both
    // leave() calls fall inside it.
    host.hold = true;
    (void)mode().enter(u"A"_s);
    step();
    (void)mode().leave();
    (void)mode().leave();
    host.hold = false;
    host.release();
    // The first step can finish the enter, the second the exit that waited for it.
    step();
    step();
    EXPECT_EQ(host.names(), (QStringList{u"compact.enter"_s, u"compact.exit"_s}));
    EXPECT_EQ(mode().blockId(), std::nullopt);
}

TEST_F(CompactModeTest, enterIsRefusedUnderADialogWithANoticePendingOrForAnUnknownBlock)
{
    topmost = false;
    (void)mode().enter(u"A"_s);
    EXPECT_EQ(mode().blockId(), std::nullopt);
    // Put back so that the unknown id is the only reason left for a refusal.
    topmost = true;
    (void)mode().enter(u"nenhum"_s);
    EXPECT_EQ(mode().blockId(), std::nullopt);
    controller().start(u"A"_s);
    clock.advance(60'000);
    ASSERT_NE(controller().completion().value(), nullptr);
    (void)mode().enter(u"B"_s);
    EXPECT_EQ(mode().blockId(), std::nullopt);
    step();
    // Checked after step(), since the log is empty right after an accepted enter() too.
    EXPECT_TRUE(host.log.isEmpty());
}

TEST_F(CompactModeTest, blockReachingZeroOrDataMovingBringsTheWindowBack)
{
    (void)mode().enter(u"A"_s);
    step();
    controller().start(u"A"_s);
    clock.advance(60'000);
    ASSERT_NE(controller().completion().value(), nullptr);
    EXPECT_FALSE(mode().isCurrent());
    step();
    EXPECT_EQ(host.names(), (QStringList{u"compact.enter"_s, u"compact.exit"_s}));
    EXPECT_EQ(mode().blockId(), std::nullopt);
    // Without this the completion would still be pending and the enter for B would be refused.
    controller().acknowledgeSession();

    // A removed block, too.
    (void)mode().enter(u"B"_s);
    step();
    controller().removeBlock(u"B"_s);
    step();
    // The log runs over the whole test: one exit for A, one for B.
    EXPECT_EQ(host.names().count(u"compact.exit"_s), 2);
    EXPECT_EQ(mode().blockId(), std::nullopt);
}

} // namespace
} // namespace tirven::test
