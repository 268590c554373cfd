// Whole study sessions on the fake clock: runs to the end, user pauses, checkpoints merging into
// one entry, the short-run rule and the completion record.
#include "support/builders/controller_fixture.h"

using namespace Qt::StringLiterals;

namespace tirven::test {
namespace {

using SessionTest = ControllerTest;

// Follows a run up to and past its last 250 ms, then a second one, to show what finishing a block
// changes: time, entry, queue order, completion notice and timers.
TEST_F(SessionTest, oneMinuteBlockRunToItsEnd)
{
    StudyController &c = controller();
    const DateTime startedAt = clock.nowUtc();
    c.start(u"A"_s);
    // At 59'750 ms the block is 250 ms short of its minute, so it must still be active, with no
    // notice.
    clock.advance(59'750);
    EXPECT_EQ(c.activeBlockId(), u"A"_s);
    EXPECT_EQ(c.completion().value(), nullptr);

    clock.advance(250);
    EXPECT_EQ(c.activeBlockId(), std::nullopt);
    const StudyBlockRef a = blockOf(state(), u"A"_s);
    EXPECT_EQ(a->spentMs, 60'000);
    ASSERT_EQ(state().entries().size(), 1);
    EXPECT_EQ(state().entries()[0]->startedAt, startedAt);
    EXPECT_EQ(state().entries()[0]->durationMs, 60'000);
    EXPECT_EQ(state().entries()[0]->disciplineId, u"a"_s);
    // The finished block moves behind the ones still to do.
    EXPECT_EQ(blockIds(state()), (QStringList{u"B"_s, u"C"_s, u"A"_s}));
    ASSERT_NE(c.completion().value(), nullptr);
    EXPECT_EQ(c.completion().value()->sequence, 1);
    EXPECT_EQ(c.completion().value()->blockId, u"A"_s);
    EXPECT_EQ(c.completion().value()->disciplineName, u"Química"_s);
    EXPECT_EQ(clock.pendingTimers(), 0);

    // Saving finishes on the event loop. Once settled, the saved object is the very state the
    // controller holds, so nothing changed after the last save.
    settle();
    ASSERT_NE(repository.lastSaved(), nullptr);
    EXPECT_TRUE(same(repository.lastSaved(), c.state()));

    const SessionCompletionRef first = c.completion().value();
    c.start(u"C"_s); // clears the notice
    EXPECT_EQ(c.completion().value(), nullptr);
    clock.advance(60'000);
    // Asserted before the dereference below, because a null completion would crash the test
    // instead of failing it.
    ASSERT_NE(c.completion().value(), nullptr);
    EXPECT_EQ(c.completion().value()->sequence, 2);
    EXPECT_FALSE(same(c.completion().value(), first));
}

TEST_F(SessionTest, aLateTickNeverWritesMoreThanTheBlockHadLeft)
{
    StudyController &c = controller();
    c.start(u"A"_s);
    // The stopwatch jumps past the end between two ticks, as after a stalled event loop.
    clock.advance(59'999);
    // The block is one millisecond from its end. The next step carries the clock to 69'999 ms, but
    // the time credited stops at the planned 60'000.
    EXPECT_EQ(c.remainingMs(*blockOf(state(), u"A"_s)), 1);
    clock.advance(10'000);
    EXPECT_EQ(blockOf(state(), u"A"_s)->spentMs, 60'000);
    EXPECT_EQ(state().entries()[0]->durationMs, 60'000);
}

// A run the user stops after 30 s does not count, even though checkpoints have already stored
// parts of it.
TEST_F(SessionTest, userPauseAfterThirtySecondsLeavesNoTime)
{
    StudyController &c = controller();
    // Read before the start, so the difference below covers both start and pause. Together they
    // add 2; the checkpoints every five seconds in between add nothing.
    const qint64 revision = c.queueRevision();
    c.start(u"A"_s);
    clock.advance(5'000);
    // The checkpoint at 5 s is saved...
    ASSERT_FALSE(repository.saves.empty());
    EXPECT_EQ(repository.lastSaved()->entries().size(), 1);
    clock.advance(25'000);
    c.pause();
    settle();
    // ...and taken back by the pause, on disk too.
    EXPECT_TRUE(state().entries().isEmpty());
    EXPECT_EQ(blockOf(state(), u"A"_s)->spentMs, 0);
    EXPECT_TRUE(repository.lastSaved()->entries().isEmpty());
    EXPECT_EQ(c.queueRevision(), revision + 2);
    EXPECT_EQ(c.completion().value(), nullptr);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(SessionTest, pauseAfterSixtyOneSecondsKeepsTheRun)
{
    StudyController &c = controller();
    // A 2-minute block so that 61 s do not finish it.
    c.setSessionMinutes(u"a"_s, {{u"A"_s, 2}}, {}, c.dataRevision());
    c.start(u"A"_s);
    clock.advance(61'000);
    c.pause();
    // At 61 s the run is long enough to survive a pause by the user, and entry and block must
    // agree on its length.
    ASSERT_EQ(state().entries().size(), 1);
    EXPECT_EQ(state().entries()[0]->durationMs, 61'000);
    EXPECT_EQ(blockOf(state(), u"A"_s)->spentMs, 61'000);
}

// Block A has 40 s of its 60 s already spent, so a run can reach the end in just 20 s.
class TwentySecondsLeftTest : public ControllerTest {
protected:
    TwentySecondsLeftTest()
        : ControllerTest(makeRef<StudyState>(StudyState::Fields{
            .disciplines = {discipline(u"a"_s, u"Química"_s)},
            .blocks = {block(u"A"_s, u"a"_s, 60'000, 40'000), block(u"B"_s, u"a"_s, 60'000)}}))
    {
    }
};

// These 20 s are fewer than the 30 s that a pause throws away, but here the block ran out by
// itself. Finishing a block keeps the time whatever the length of the last run.
TEST_F(TwentySecondsLeftTest, runToZeroIsKeptHoweverShort)
{
    StudyController &c = controller();
    c.start(u"A"_s);
    clock.advance(20'000);
    EXPECT_EQ(c.activeBlockId(), std::nullopt);
    ASSERT_EQ(state().entries().size(), 1);
    EXPECT_EQ(state().entries()[0]->durationMs, 20'000);
    EXPECT_EQ(blockOf(state(), u"A"_s)->spentMs, 60'000);
    EXPECT_EQ(c.completion().value()->sequence, 1);
}

TEST_F(SessionTest, runsAcrossCheckpointsAndBackToBackRunsMergeIntoOneEntry)
{
    StudyController &c = controller();
    // Ten minutes leave room for the three runs of 61 s, so none of them finishes the block.
    c.setSessionMinutes(u"a"_s, {{u"A"_s, 10}}, {}, c.dataRevision());
    const DateTime startedAt = clock.nowUtc();
    c.start(u"A"_s);
    clock.advance(61'000);
    c.pause();
    c.start(u"A"_s); // at the very instant the first entry ends
    clock.advance(61'000);
    c.pause();
    // The second run starts exactly where the first entry ends, so the two become one entry of
    // 61'000 + 61'000 = 122'000 ms that keeps the first start.
    ASSERT_EQ(state().entries().size(), 1);
    EXPECT_EQ(state().entries()[0]->startedAt, startedAt);
    EXPECT_EQ(state().entries()[0]->durationMs, 122'000);

    clock.advance(1'000); // a gap: the next run gets its own entry
    c.start(u"A"_s);
    clock.advance(61'000);
    c.pause();
    ASSERT_EQ(state().entries().size(), 2);
    EXPECT_EQ(state().entries()[1]->durationMs, 61'000);
    // The gap splits the entries but not the block's total: 3 x 61'000 = 183'000 ms.
    EXPECT_EQ(blockOf(state(), u"A"_s)->spentMs, 183'000);
}

// The harder case of the short-run rule: the time to take back sits inside an entry that also
// holds a run worth keeping.
TEST_F(SessionTest, shortRunMergedIntoAnEarlierEntryGivesItBack)
{
    StudyController &c = controller();
    c.setSessionMinutes(u"a"_s, {{u"A"_s, 10}}, {}, c.dataRevision());
    c.start(u"A"_s);
    clock.advance(61'000);
    c.pause();
    c.start(u"A"_s);
    // The checkpoint at 30 s has just merged the whole second run into the entry, which now shows
    // 91'000 ms.
    clock.advance(30'000);
    ASSERT_EQ(state().entries().size(), 1);
    EXPECT_EQ(state().entries()[0]->durationMs, 61'000 + 30'000);
    c.pause();
    ASSERT_EQ(state().entries().size(), 1);
    // The pause subtracts the 30 s of its own run, from the entry and from the block alike.
    // Dropping the whole entry would lose the earlier 61 s.
    EXPECT_EQ(state().entries()[0]->durationMs, 61'000);
    EXPECT_EQ(blockOf(state(), u"A"_s)->spentMs, 61'000);
}

// Switching blocks is a pause followed by a start, so A falls under the same short-run rule as a
// pause by hand.
TEST_F(SessionTest, startingBWhileARunsPausesAFirst)
{
    StudyController &c = controller();
    c.start(u"A"_s);
    clock.advance(10'000);
    const qint64 revision = c.queueRevision();
    c.start(u"C"_s);
    // The pause of A and the start of C together add 2 to the queue revision.
    EXPECT_EQ(c.queueRevision(), revision + 2);
    EXPECT_EQ(c.activeBlockId(), u"C"_s);
    EXPECT_EQ(c.selectedDisciplineId(), u"b"_s);
    EXPECT_EQ(c.lastBlockId(), u"C"_s);
    // A had run for 10 s with checkpoints stored, and all of it is taken back.
    EXPECT_TRUE(state().entries().isEmpty());
    EXPECT_EQ(blockOf(state(), u"A"_s)->spentMs, 0);
    settle();
    // A ticker left over from A would make this 2.
    EXPECT_EQ(clock.pendingTimers(), 1); // one ticker
    clock.advance(60'000);
    EXPECT_EQ(c.completion().value()->blockId, u"C"_s);
}

TEST_F(SessionTest, startOfTheRunningOrOfAFinishedBlockDoesNothing)
{
    StudyController &c = controller();
    c.start(u"A"_s);
    clock.advance(3'000);
    const qint64 revision = c.queueRevision();
    c.start(u"A"_s);
    // Starting the running block again must not reset the stopwatch, which would lose the 3 s
    // already counted.
    EXPECT_EQ(c.sessionClock().elapsedMs(), 3'000);
    EXPECT_EQ(c.queueRevision(), revision);

    // B is completed while A runs, which leaves A active. Starting B after that, or an id that no
    // block has, must neither stop A nor change the queue.
    c.completeBlock(u"B"_s);
    const qint64 afterComplete = c.queueRevision();
    c.start(u"B"_s);
    c.start(u"nope"_s);
    EXPECT_EQ(c.activeBlockId(), u"A"_s);
    EXPECT_EQ(c.queueRevision(), afterComplete);
}

// Seconds travel on their own channel, so a display can follow the clock without the general
// listeners being called each second.
TEST_F(SessionTest, secondsTickOnceEachAndListenersHearOnlyCheckpoints)
{
    StudyController &c = controller();
    QList<qint64> seconds;
    c.secondTicks().addListener([&] { seconds.append(c.sessionClock().elapsedMs()); });
    c.start(u"A"_s);
    // Taken after the start, so that notifications from the start itself are left out of the
    // counts below.
    const int afterStart = notifications;
    clock.advance(3'000);
    EXPECT_EQ(seconds, (QList<qint64>{1'000, 2'000, 3'000}));
    EXPECT_EQ(notifications, afterStart);
    clock.advance(9'000);
    EXPECT_EQ(seconds.size(), 12);
    EXPECT_EQ(notifications, afterStart + 2); // checkpoints at 5 s and 10 s
}

TEST_F(SessionTest, liveRemainingTimeAndPendingEntry)
{
    StudyController &c = controller();
    const DateTime startedAt = clock.nowUtc();
    c.start(u"A"_s);
    clock.advance(3'000);
    // For the running block the stopwatch is subtracted from what is left. B is not running and
    // keeps its full minute.
    EXPECT_EQ(c.remainingMs(*blockOf(state(), u"A"_s)), 57'000);
    EXPECT_EQ(c.remainingMs(*blockOf(state(), u"B"_s)), 60'000);
    // The pending entry is the part of the run that no checkpoint has stored yet; before the first
    // checkpoint that is the whole run.
    StudyEntryRef pending = c.pendingStudyEntry();
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->startedAt, startedAt);
    EXPECT_EQ(pending->durationMs, 3'000);

    clock.advance(4'000); // checkpoint at 5 s
    pending = c.pendingStudyEntry();
    // At 7 s the first 5 s are stored, so the pending part starts at second 5 and lasts 2 s.
    // Counting from the start of the run would show the stored seconds twice.
    EXPECT_EQ(pending->startedAt, startedAt + Duration::fromMs(5'000));
    EXPECT_EQ(pending->durationMs, 2'000);
    // The checkpoint moves time from the stopwatch to the block without changing the sum: 60 s
    // less 5 stored and 2 pending leaves 53.
    EXPECT_EQ(c.remainingMs(*blockOf(state(), u"A"_s)), 53'000);
    c.pause();
    EXPECT_EQ(c.pendingStudyEntry(), nullptr);
}

TEST_F(SessionTest, changingTheComputersTimeNeitherStretchesNorEndsARun)
{
    StudyController &c = controller();
    const DateTime startedAt = clock.nowUtc();
    c.start(u"A"_s);
    clock.advance(20'000);
    // Moves the date and time but not the measured run. The length of a run must come from elapsed
    // time, not from the difference between two dates.
    clock.setNow(clock.nowUtc() + Duration::fromHours(5));
    clock.advance(20'000);
    EXPECT_EQ(c.activeBlockId(), u"A"_s);
    clock.setNow(clock.nowUtc() - Duration::fromHours(30));
    clock.advance(20'000);
    // Three steps of 20 s make up the minute, whatever the calendar did in between.
    EXPECT_EQ(c.activeBlockId(), std::nullopt);
    ASSERT_EQ(state().entries().size(), 1);
    // The start is the one captured at the beginning, and the checkpoints still merge into one
    // entry despite the jumps of +5 h and -30 h.
    EXPECT_EQ(state().entries()[0]->startedAt, startedAt);
    EXPECT_EQ(state().entries()[0]->durationMs, 60'000);
}

TEST_F(SessionTest, acknowledgingAnOlderCompletionKeepsTheNewerOne)
{
    StudyController &c = controller();
    c.start(u"A"_s);
    clock.advance(60'000);
    const SessionCompletionRef first = c.completion().value();
    c.start(u"B"_s);
    clock.advance(60'000);
    const SessionCompletionRef second = c.completion().value();
    ASSERT_NE(second, nullptr);
    // The first notice is no longer the one shown. Acknowledging it late, for example from a
    // window that was slow to close, must not hide the second.
    c.acknowledgeSession(first);
    EXPECT_TRUE(same(c.completion().value(), second));
    c.acknowledgeSession(second);
    EXPECT_EQ(c.completion().value(), nullptr);

    c.start(u"C"_s);
    clock.advance(60'000);
    // Without an argument it clears whichever notice is current.
    c.acknowledgeSession();
    EXPECT_EQ(c.completion().value(), nullptr);
}

TEST_F(SessionTest, failedCheckpointSaveKeepsTheTimerAndShowsTheError)
{
    StudyController &c = controller();
    // Makes one save fail, the one of the checkpoint at 5 s.
    repository.failures = 1;
    c.start(u"A"_s);
    clock.advance(5'000);
    EXPECT_EQ(c.saveError(), StudyController::kSaveErrorText);
    EXPECT_EQ(c.saveStatus().value(), StateSaveStatus::failed);
    EXPECT_EQ(c.activeBlockId(), u"A"_s);
    const int before = notifications;
    clock.advance(5'000); // the next checkpoint saves and clears the error
    EXPECT_EQ(c.saveError(), std::nullopt);
    EXPECT_EQ(c.saveStatus().value(), StateSaveStatus::saved);
    EXPECT_EQ(notifications, before + 2); // the checkpoint, then the cleared error
    // The time from the failed save is not lost: the state kept it, and the next save writes all
    // 10 s.
    EXPECT_EQ(repository.lastSaved()->entries()[0]->durationMs, 10'000);
}

TEST_F(SessionTest, checkpointAndFlushWritesTheUnsavedRunTime)
{
    StudyController &c = controller();
    c.start(u"A"_s);
    clock.advance(7'300);
    // The last stored checkpoint is at 5'000 ms, so 2'300 ms exist just in the stopwatch. The
    // flush has to store them first and then wait for the write, which is why it is not done
    // before settle().
    Started<bool> flushed(checkpointAndFlush(c));
    EXPECT_FALSE(flushed.done());
    settle();
    ASSERT_TRUE(flushed.done());
    EXPECT_EQ(repository.lastSaved()->entries()[0]->durationMs, 7'300);
    // Flushing stores the time without ending the run.
    EXPECT_EQ(c.activeBlockId(), u"A"_s);
}

TEST_F(SessionTest, disposeStopsTheTimerWithoutACheckpoint)
{
    StudyController &c = controller();
    c.start(u"A"_s);
    // Two seconds past the checkpoint at 5 s. Disposing does not store them, so the block stays at
    // 5'000 ms.
    clock.advance(7'000);
    const int before = notifications;
    c.dispose();
    clock.advance(60'000);
    EXPECT_EQ(clock.pendingTimers(), 0);
    EXPECT_EQ(blockOf(state(), u"A"_s)->spentMs, 5'000);
    EXPECT_EQ(notifications, before);
    // Even a direct call reaches no listener once the controller is disposed.
    c.notifyListeners();
    EXPECT_EQ(notifications, before);
}

} // namespace
} // namespace tirven::test
