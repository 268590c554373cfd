// The alarm and the taskbar signal around one finished block, through the real channel clients
// and a fake host on the fake clock: the 3 s repeat, slow replies, replaced completions,
// failures and the last stop on dispose.
#include "application/sessions/session_alarm_player.h"
#include "application/sessions/session_attention_binding.h"
#include "base/messenger_link.h"
#include "platform/sessions/session_alarm_sound.h"
#include "platform/sessions/session_attention.h"
#include "support/builders/controller_fixture.h"
#include "support/fakes/fake_session_host.h"

using namespace Qt::StringLiterals;

namespace tirven::test {
namespace {

// Gives a task without a result a bool one, so that Started<bool> can hold it and tell whether it
// has ended.
QCoro::Task<bool> signalsDrained(QCoro::Task<> chain)
{
    co_await chain;
    co_return true;
}

// Player and binding listen to the same controller but call the host over separate channels, so
// each has its own queue of calls. The host logs each call with the fake time, which lets tests
// check order and moment together.
class SessionSignalsTest : public ControllerTest {
protected:
    // Lets the last stops travel before the link goes: a call dropped in flight never ends.
    void TearDown() override
    {
        // The hold goes off before the release, since a release answers just the calls held so far
        // and later ones would be caught again.
        host.hold = false;
        host.release();
        player.reset();
        binding.reset();
        FakeSessionHost::settle();
        host.release();
        FakeSessionHost::settle();
    }
    /** Starts block A (one minute) and lets it run out. */
    void finishBlockA()
    {
        controller().start(u"A"_s);
        advance(60'000);
        ASSERT_NE(controller().completion().value(), nullptr);
    }
    /** Moves the clock in quarter seconds, letting the calls travel at each step. */
    void advance(qint64 ms)
    {
        // Small steps give each call its true time in the log; one big jump would bring several
        // ticks due together. The last step takes the remainder, so 600 ms is 250, 250 and 100.
        for (qint64 done = 0; done < ms; done += 250) {
            clock.advance(std::min<qint64>(250, ms - done));
            FakeSessionHost::settle();
        }
    }
    // Called by each test and not in the set-up, so that a finished block or prepared host answers
    // can come first.
    void makeSignals()
    {
        player = std::make_unique<SessionAlarmPlayer>(controller(), sound, clock);
        binding = std::make_unique<SessionAttentionBinding>(controller(), attention);
        FakeSessionHost::settle();
    }

    // Declared first because the host and both clients use its two ends, and so it is also
    // destroyed after them.
    MessengerLink link;
    FakeSessionHost host{link.hostSide(), clock};
    std::shared_ptr<const SessionAlarmSound> sound =
        std::make_shared<WindowsSessionAlarmSound>(link.appSide());
    std::shared_ptr<const SessionAttention> attention =
        std::make_shared<WindowsSessionAttention>(link.appSide());
    std::unique_ptr<SessionAlarmPlayer> player;
    std::unique_ptr<SessionAttentionBinding> binding;
};

// The block ends at 60 s, the repeats fall at 63 and 66 s, and the acknowledgement at 67 s stops
// both signals. The taskbar signal is started once and not repeated.
TEST_F(SessionSignalsTest, alarmRepeatsEveryThreeSecondsUntilAcknowledged)
{
    makeSignals();
    // Without a completion, creating the two sends nothing, not even a stop.
    EXPECT_TRUE(host.log.isEmpty());
    finishBlockA();
    EXPECT_EQ(host.log, (QStringList{u"alarm.play 60000"_s, u"attention.start 60000"_s}));

    advance(7'000);
    controller().acknowledgeSession(controller().completion().value());
    FakeSessionHost::settle();
    // Long enough for three more ticks, so a timer left running would show in the log.
    advance(10'000);
    EXPECT_EQ(host.log,
              (QStringList{u"alarm.play 60000"_s, u"attention.start 60000"_s, u"alarm.play 63000"_s,
                           u"alarm.play 66000"_s, u"alarm.stop 67000"_s, u"attention.stop 67000"_s}));
    EXPECT_EQ(player->errorText().value(), std::nullopt);
    EXPECT_EQ(binding->errorText().value(), std::nullopt);
}

// The completion is there before its listeners, so they must look at the present value and not
// just wait for a change.
TEST_F(SessionSignalsTest, completionPresentAtCreationSoundsAtOnce)
{
    finishBlockA();
    makeSignals();
    EXPECT_EQ(host.log, (QStringList{u"alarm.play 60000"_s, u"attention.start 60000"_s}));
}

TEST_F(SessionSignalsTest, slowPlayReplyDropsTheTicksMeanwhile)
{
    makeSignals();
    host.hold = true;
    finishBlockA();
    advance(7'000); // ticks at 63 s and 66 s while the first play waits
    EXPECT_EQ(host.names(), (QStringList{u"alarm.play"_s, u"attention.start"_s}));
    host.hold = false;
    host.release();
    FakeSessionHost::settle();
    // The missed ticks are dropped, not queued: the late reply sets off no burst of plays.
    EXPECT_EQ(host.names().count(u"alarm.play"_s), 1);
    // The clock stands at 67 s, so this reaches 69 s. The rhythm still counts from the first play
    // at 60 s, not from the reply.
    advance(2'000); // the first tick after the reply
    EXPECT_EQ(host.log.last(), u"alarm.play 69000"_s);
}

TEST_F(SessionSignalsTest, acknowledgingWhilePlayWaitsStopsAfterTheReply)
{
    makeSignals();
    host.hold = true;
    finishBlockA();
    controller().acknowledgeSession();
    advance(1'000);
    // The stops wait behind their channel's pending call.
    EXPECT_EQ(host.names(), (QStringList{u"alarm.play"_s, u"attention.start"_s}));
    host.hold = false;
    host.release();
    FakeSessionHost::settle();
    // The reply to the old play must not start the repeats again after the acknowledgement.
    advance(10'000);
    EXPECT_EQ(host.names(),
              (QStringList{u"alarm.play"_s, u"attention.start"_s, u"alarm.stop"_s, u"attention.stop"_s}));
}

TEST_F(SessionSignalsTest, newCompletionWhilePlayWaitsStopsThenPlaysAtOnce)
{
    makeSignals();
    host.hold = true;
    finishBlockA();
    controller().start(u"B"_s); // clears the first completion
    advance(60'000);
    ASSERT_EQ(controller().completion().value()->blockId, u"B"_s);
    // The first completion is gone and a second has come, yet nothing more has left while the
    // first calls wait.
    EXPECT_EQ(host.names(), (QStringList{u"alarm.play"_s, u"attention.start"_s}));
    host.hold = false;
    host.release();
    FakeSessionHost::settle();
    // On each channel the stop comes before the new start; the other order would silence the new
    // signal. The two channels take turns in the log.
    EXPECT_EQ(host.log.mid(2),
              (QStringList{u"alarm.stop 120000"_s, u"attention.stop 120000"_s, u"alarm.play 120000"_s,
                           u"attention.start 120000"_s}));
    // The three seconds now count from the second play, at 120 s.
    advance(3'000);
    EXPECT_EQ(host.log.last(), u"alarm.play 123000"_s);
}

struct FailedPlayRow {
    const char *name;
    MethodReply play;
};

class FailedPlayTest : public SessionSignalsTest, public ::testing::WithParamInterface<FailedPlayRow> { };

TEST_P(FailedPlayTest, failedStartsShowTheirTextsUntilTheNextCompletion)
{
    // The alarm's answer varies by row while the attention call fails in each, so the two error
    // texts are checked independently.
    host.answers = {{u"alarm.play"_s, GetParam().play},
                    {u"attention.start"_s, MethodReply::error(u"session-attention"_s, u"Ocupado."_s)}};
    makeSignals();
    finishBlockA();
    // Covers the ticks at 63, 66 and 69 s, none of which may play after the failure.
    advance(9'000);
    EXPECT_EQ(host.names().count(u"alarm.play"_s), 1) << "no repeat after a failure";
    EXPECT_EQ(player->errorText().value(), SessionAlarmPlayer::kErrorText);
    EXPECT_EQ(binding->errorText().value(), SessionAttentionBinding::kErrorText);

    // The next completion clears both texts and tries again.
    host.answers.clear();
    controller().start(u"B"_s);
    EXPECT_EQ(player->errorText().value(), std::nullopt);
    EXPECT_EQ(binding->errorText().value(), std::nullopt);
    // Block B takes 60 s and one repeat follows 3 s later, which with the failed play makes three.
    advance(63'000);
    EXPECT_EQ(host.names().count(u"alarm.play"_s), 3);
    EXPECT_EQ(player->errorText().value(), std::nullopt);
    EXPECT_EQ(binding->errorText().value(), std::nullopt);
}

// False and null arrive as successful replies, yet they count as a failed start just like an error
// or a missing method.
INSTANTIATE_TEST_SUITE_P(
    Replies, FailedPlayTest,
    ::testing::Values(FailedPlayRow{"false", MethodReply::success(false)},
                      FailedPlayRow{"null", MethodReply::success()},
                      FailedPlayRow{"error", MethodReply::error(u"session-alarm"_s, u"Sem som."_s)},
                      FailedPlayRow{"notImplemented", MethodReply::notImplemented()}),
    [](const ::testing::TestParamInfo<FailedPlayRow> &info) { return std::string(info.param.name); });

TEST_F(SessionSignalsTest, disposeQueuesTheLastStopsAndWaitsForThem)
{
    makeSignals();
    host.hold = true;
    finishBlockA();
    Started<bool> playerGone(signalsDrained(player->dispose()));
    Started<bool> bindingGone(signalsDrained(binding->dispose()));
    // Both objects are destroyed while their last stops still wait, so the tasks from dispose()
    // must be able to finish without them.
    player.reset();
    binding.reset();
    advance(9'000);
    EXPECT_FALSE(playerGone.done());
    EXPECT_FALSE(bindingGone.done());
    host.release(); // the plays; the stops now reach the host and are held in turn
    FakeSessionHost::settle();
    EXPECT_FALSE(playerGone.done());
    host.hold = false;
    host.release();
    FakeSessionHost::settle();
    EXPECT_TRUE(playerGone.done());
    EXPECT_TRUE(bindingGone.done());
    EXPECT_EQ(host.names(),
              (QStringList{u"alarm.play"_s, u"attention.start"_s, u"alarm.stop"_s, u"attention.stop"_s}));
    // The controller's next completion reaches nobody.
    controller().start(u"B"_s);
    advance(60'000);
    // The four calls above and no more: both have let go of the controller.
    EXPECT_EQ(host.log.size(), 4);
}

} // namespace
} // namespace tirven::test
