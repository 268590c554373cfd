// Edits of the block queue: editor operations, session minutes, drag and drop with undo, moves,
// complete, reset, reset all with undo and shuffle with undo.
#include "support/builders/controller_fixture.h"

using namespace Qt::StringLiterals;

namespace tirven::test {
namespace {

using BlocksTest = ControllerTest;

// Separates two kinds of refusal. Bad input raises an argument error with a message for the user,
// while an unknown discipline or an outdated data revision returns false. Neither changes the
// queue or notifies listeners.
TEST_F(BlocksTest, addStudyBlockChecksMinutesAndTheDisciplineChoice)
{
    StudyController &c = controller();
    const qint64 rev = c.dataRevision();
    // 0 and 1441 are the nearest values outside the range of 1 to 1440 minutes.
    for (qint64 minutes : {0, 1'441, -5})
        EXPECT_EQ(argumentErrorOf([&] { c.addStudyBlock(minutes, u"a"_s, rev, std::nullopt); }),
                  u"Use de 1 a 1440 minutos."_s);
    const QString choose = u"Escolha uma disciplina existente ou uma nova."_s;
    // Exactly one of discipline id and draft must be given; none and both get the same message.
    EXPECT_EQ(argumentErrorOf([&] { c.addStudyBlock(30, std::nullopt, rev, std::nullopt); }), choose);
    EXPECT_EQ(argumentErrorOf([&] {
                  c.addStudyBlock(30, u"a"_s, rev, DisciplineDraft{u"Nova"_s, 0xFF000000});
              }),
              choose);
    const QString draftMessage = u"Use um nome de até 80 caracteres e uma cor válida."_s;
    EXPECT_EQ(argumentErrorOf([&] {
                  c.addStudyBlock(30, std::nullopt, rev, DisciplineDraft{u"  "_s, 0});
              }),
              draftMessage);
    EXPECT_EQ(argumentErrorOf([&] {
                  c.addStudyBlock(30, std::nullopt, rev, DisciplineDraft{QString(81, u'x'), 0});
              }),
              draftMessage);
    EXPECT_EQ(argumentErrorOf([&] {
                  // One above 0xFFFFFFFF, the largest 32-bit colour; the -1 below is the nearest
                  // value under the range.
                  c.addStudyBlock(30, std::nullopt, rev, DisciplineDraft{u"Nova"_s, 0x1'0000'0000});
              }),
              draftMessage);
    EXPECT_EQ(argumentErrorOf([&] {
                  c.addStudyBlock(30, std::nullopt, rev, DisciplineDraft{u"Nova"_s, -1});
              }),
              draftMessage);
    EXPECT_EQ(blockIds(state()), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    EXPECT_FALSE(c.addStudyBlock(30, u"gone"_s, rev, std::nullopt));
    EXPECT_FALSE(c.addStudyBlock(30, u"a"_s, rev + 1, std::nullopt));
    EXPECT_EQ(notifications, 0);
}

// A new block goes to the very end, even behind finished ones, and its discipline becomes the
// selected one.
TEST_F(BlocksTest, addStudyBlockGoesBehindFinishedBlocks)
{
    StudyController &c = controller();
    c.completeBlock(u"C"_s);
    const qint64 queueRev = c.queueRevision();
    ASSERT_TRUE(c.addStudyBlock(45, u"b"_s, c.dataRevision(), std::nullopt));
    const StudyBlockRef added = state().blocks().last();
    EXPECT_EQ(state().blocks()[2]->id, u"C"_s);
    EXPECT_EQ(added->plannedMs, 45 * 60'000);
    EXPECT_EQ(added->spentMs, 0);
    EXPECT_EQ(added->disciplineId, u"b"_s);
    EXPECT_EQ(c.selectedDisciplineId(), u"b"_s);
    // Adding counts as one step of the queue revision, although the selection changes with it.
    EXPECT_EQ(c.queueRevision(), queueRev + 1);
    settle();
    EXPECT_TRUE(same(repository.lastSaved(), c.state()));
}

// Blanks, case and accents are ignored when the draft's name is compared, so "  QUIMICA " finds
// Química. The block joins discipline a and the number of disciplines stays at three.
TEST_F(BlocksTest, draftNamingAnExistingDisciplineUsesIt)
{
    StudyController &c = controller();
    ASSERT_TRUE(
        c.addStudyBlock(25, std::nullopt, c.dataRevision(), DisciplineDraft{u"  QUIMICA "_s, 0xFF000001}));
    EXPECT_EQ(state().disciplines().size(), 3);
    EXPECT_EQ(state().blocks().last()->disciplineId, u"a"_s);
}

// The draft makes the discipline and the block in one step: the 25 minutes become the planned time
// of the discipline, and it gets a notebook and the selection.
TEST_F(BlocksTest, newDraftBecomesADisciplineWithTheBlocksMinutes)
{
    StudyController &c = controller();
    // A colour already used: the new discipline gets a free one.
    ASSERT_TRUE(
        c.addStudyBlock(25, std::nullopt, c.dataRevision(), DisciplineDraft{u" estatistica "_s, 0xFF73D2EA}));
    ASSERT_EQ(state().disciplines().size(), 4);
    const Discipline &made = *state().disciplines().last();
    // The name is stored tidied, not as typed: the blanks are gone, and the capital and the accent
    // are added.
    EXPECT_EQ(made.name, u"Estatística"_s);
    EXPECT_EQ(made.plannedMinutes, 25);
    EXPECT_NE(made.color, 0xFF73D2EAu);
    EXPECT_EQ(state().blocks().last()->disciplineId, made.id);
    EXPECT_EQ(c.selectedDisciplineId(), made.id);
    EXPECT_TRUE(state().notebooks().contains(made.id));
}

// The editor hands back the block as it saw it. A planned time that has changed since refuses the
// edit, whereas a changed spent time does not.
TEST_F(BlocksTest, updateBlockFollowsTheEditorsView)
{
    StudyController &c = controller();
    // A copy, not a reference, so it keeps the old values while the state moves on.
    const StudyBlock seen = *blockOf(state(), u"A"_s);
    // Planned time changed elsewhere: the editor is stale.
    c.setSessionMinutes(u"a"_s, {{u"A"_s, 2}}, {}, c.dataRevision());
    // The data revision passed is the current one, so the refusal comes from the copy: it says 1
    // minute where the block now has 2.
    EXPECT_FALSE(c.updateBlock(seen, 30, u"a"_s, c.dataRevision(), std::nullopt));
    EXPECT_FALSE(c.removeEditedBlock(seen, c.dataRevision()));

    // Only the spent time changed (a run): the edit goes through, clamped to the new plan.
    const StudyBlock seen2 = *blockOf(state(), u"A"_s);
    c.start(u"A"_s);
    clock.advance(90'000);
    c.pause();
    ASSERT_EQ(blockOf(state(), u"A"_s)->spentMs, 90'000);
    // The run left 90 s spent of 120 s. With a plan of 1 minute the spent time is cut to 60 s,
    // which makes the block finished.
    ASSERT_TRUE(c.updateBlock(seen2, 1, u"b"_s, c.dataRevision(), std::nullopt));
    const StudyBlockRef a = blockOf(state(), u"A"_s);
    EXPECT_EQ(a->plannedMs, 60'000);
    EXPECT_EQ(a->spentMs, 60'000);
    EXPECT_EQ(a->disciplineId, u"b"_s);
    // Finished now, but left where it was.
    EXPECT_EQ(blockIds(state()).first(), u"A"_s);
    EXPECT_EQ(c.selectedDisciplineId(), u"b"_s);
}

// The pause ends the 30 s run as a short one, leaving no entry and no spent time. The edit then
// goes through because the plan is still what the editor saw.
TEST_F(BlocksTest, updatingTheRunningBlockPausesItFirst)
{
    StudyController &c = controller();
    const StudyBlock seen = *blockOf(state(), u"A"_s);
    c.start(u"A"_s);
    clock.advance(30'000);
    ASSERT_TRUE(c.updateBlock(seen, 5, u"a"_s, c.dataRevision(), std::nullopt));
    EXPECT_EQ(c.activeBlockId(), std::nullopt);
    EXPECT_EQ(blockOf(state(), u"A"_s)->spentMs, 0);
    EXPECT_TRUE(state().entries().isEmpty());
}

// Listeners run during the pause inside updateBlock and may change the queue. The update must
// therefore look for the block again after pausing; a block found before it may be gone.
TEST_F(BlocksTest, updateOfARunningBlockThatAListenerRemovesOnThePauseIsRefused)
{
    StudyController &c = controller();
    const StudyBlock seen = *blockOf(state(), u"A"_s);
    c.start(u"A"_s);
    clock.advance(10'000);
    // A reader that drops the block as soon as it stops running.
    c.addListener([&] {
        // The second condition stops the listener from removing the block again if it is called
        // once more after the removal.
        if (!c.activeBlockId() && blockOf(state(), u"A"_s))
            c.removeBlock(u"A"_s);
    });
    EXPECT_FALSE(c.updateBlock(seen, 5, u"a"_s, c.dataRevision(), std::nullopt));
    EXPECT_EQ(c.activeBlockId(), std::nullopt);
    EXPECT_EQ(blockIds(state()), (QStringList{u"B"_s, u"C"_s}));
    EXPECT_TRUE(state().entries().isEmpty());
}

TEST_F(BlocksTest, removeEditedBlockAndRemoveBlock)
{
    StudyController &c = controller();
    ASSERT_TRUE(c.removeEditedBlock(*blockOf(state(), u"B"_s), c.dataRevision()));
    EXPECT_EQ(blockIds(state()), (QStringList{u"A"_s, u"C"_s}));
    // Lets the save of the first removal finish, so the count taken next does not include it
    // later.
    settle();
    const qint64 rev = c.queueRevision();
    const int saves = int(repository.saves.size());
    // An id that is not in the queue is not ignored: it still raises the queue revision by one and
    // causes a save.
    c.removeBlock(u"nope"_s);
    settle();
    EXPECT_EQ(c.queueRevision(), rev + 1);
    EXPECT_EQ(int(repository.saves.size()), saves + 1);
}

TEST_F(BlocksTest, removingTheBlockOfTheCompletionNoticeClearsIt)
{
    StudyController &c = controller();
    c.start(u"A"_s);
    // A is planned for 1 minute, so it finishes by itself here and raises the completion notice.
    // Removing B must leave that notice alone, as it belongs to A.
    clock.advance(60'000);
    ASSERT_NE(c.completion().value(), nullptr);
    c.removeBlock(u"B"_s);
    EXPECT_NE(c.completion().value(), nullptr);
    c.removeBlock(u"A"_s);
    EXPECT_EQ(c.completion().value(), nullptr);
}

TEST_F(BlocksTest, setSessionMinutes)
{
    StudyController &c = controller();
    const qint64 rev = c.queueRevision();
    // Both blocks already have 1 minute. The call succeeds, but nothing changes, so no revision
    // and no notification follow.
    EXPECT_TRUE(c.setSessionMinutes(u"a"_s, {{u"A"_s, 1}, {u"B"_s, 1}}, {}, c.dataRevision()));
    EXPECT_EQ(c.queueRevision(), rev);
    EXPECT_EQ(notifications, 0);
    // C is not a block of discipline a, and naming it refuses the whole call.
    EXPECT_FALSE(c.setSessionMinutes(u"a"_s, {{u"C"_s, 3}}, {}, c.dataRevision()));
    EXPECT_FALSE(c.setSessionMinutes(u"gone"_s, {}, {5}, c.dataRevision()));
    EXPECT_FALSE(c.setSessionMinutes(u"a"_s, {}, {5}, c.dataRevision() - 1));
    // The last list holds the minutes of sessions to be added; they obey the same limits as a
    // single block but have their own message.
    for (qint64 bad : {0, 1'441})
        EXPECT_EQ(argumentErrorOf([&] {
                      c.setSessionMinutes(u"a"_s, {{u"A"_s, 2}}, {bad}, c.dataRevision());
                  }),
                  u"Use de 1 a 1440 minutos em cada sessão."_s);

    // B partly done, then shortened below its spent time: it goes behind the pending blocks.
    c.setSessionMinutes(u"a"_s, {{u"B"_s, 3}}, {}, c.dataRevision());
    // B has 180 s planned and runs 151 s, so it is still pending at the pause. The cut to 2
    // minutes below then falls under its spent time.
    c.start(u"B"_s);
    clock.advance(151'000);
    c.pause();
    ASSERT_EQ(blockOf(state(), u"B"_s)->spentMs, 151'000);
    // B's spent time drops from 151 s to the new plan of 120 s, so it is finished and moves last.
    // The new sessions of 7 and 8 minutes go behind the pending A and C but before B. updateBlock,
    // in contrast, leaves a block it finishes in place.
    ASSERT_TRUE(c.setSessionMinutes(u"a"_s, {{u"A"_s, 4}, {u"B"_s, 2}}, {7, 8}, c.dataRevision()));
    const QStringList ids = blockIds(state());
    ASSERT_EQ(ids.size(), 5);
    EXPECT_EQ(ids[0], u"A"_s);
    EXPECT_EQ(ids[1], u"C"_s);
    EXPECT_EQ(ids[4], u"B"_s);
    EXPECT_EQ(blockOf(state(), u"A"_s)->plannedMs, 240'000);
    EXPECT_EQ(blockOf(state(), u"B"_s)->spentMs, 120'000);
    EXPECT_EQ(state().blocks()[2]->plannedMs, 7 * 60'000);
    EXPECT_EQ(state().blocks()[3]->plannedMs, 8 * 60'000);
    EXPECT_EQ(state().blocks()[3]->disciplineId, u"a"_s);
}

// The flag chooses the side of the target: true puts the block behind it, false before it. Nothing
// happens and no undo is given when the block would not move, the order seen is not the present
// one, or the target is unknown.
TEST_F(BlocksTest, placeBlockAndItsUndo)
{
    StudyController &c = controller();
    const QStringList seen{u"A"_s, u"B"_s, u"C"_s};
    const qint64 rev = c.dataRevision();
    EXPECT_EQ(c.placeBlock(u"C"_s, u"C"_s, false, seen, rev), std::nullopt);
    EXPECT_EQ(c.placeBlock(u"A"_s, u"B"_s, false, seen, rev), std::nullopt); // lands where it was
    EXPECT_EQ(c.placeBlock(u"C"_s, u"A"_s, true, QStringList{u"B"_s, u"A"_s, u"C"_s}, rev), std::nullopt);
    EXPECT_EQ(c.placeBlock(u"C"_s, u"X"_s, true, seen, rev), std::nullopt);

    const std::optional<BlockOrderUndo> undo = c.placeBlock(u"C"_s, u"A"_s, true, seen, rev);
    ASSERT_TRUE(undo.has_value());
    EXPECT_EQ(blockIds(state()), (QStringList{u"A"_s, u"C"_s, u"B"_s}));
    EXPECT_EQ(undo->before, seen);
    EXPECT_EQ(undo->after, blockIds(state()));

    EXPECT_FALSE(c.undoBlockShuffle(*undo, rev + 1));
    // The revision taken before the move is still valid, so reordering does not change the data
    // revision.
    EXPECT_TRUE(c.undoBlockShuffle(*undo, rev));
    EXPECT_EQ(blockIds(state()), seen);
    // The undo works once: the queue no longer has the order the undo recorded as its result.
    EXPECT_FALSE(c.undoBlockShuffle(*undo, rev));

    ASSERT_TRUE(c.placeBlock(u"A"_s, u"C"_s, false, seen, rev).has_value());
    EXPECT_EQ(blockIds(state()), (QStringList{u"B"_s, u"A"_s, u"C"_s}));
}

TEST_F(BlocksTest, undoOfAReorderKeepsSpentTimeGainedSince)
{
    StudyController &c = controller();
    // B gets 2 minutes so that the 61 s run does not finish it. A finished block would move to the
    // end, and the order would no longer match the undo.
    c.setSessionMinutes(u"a"_s, {{u"B"_s, 2}}, {}, c.dataRevision());
    const QStringList seen{u"A"_s, u"B"_s, u"C"_s};
    const std::optional<BlockOrderUndo> undo = c.placeBlock(u"A"_s, u"C"_s, true, seen, c.dataRevision());
    ASSERT_TRUE(undo.has_value());
    c.start(u"B"_s);
    clock.advance(61'000);
    c.pause();
    // Restores the order alone; the blocks keep their present values, here the 61 s B gained after
    // the move.
    EXPECT_TRUE(c.undoBlockShuffle(*undo, c.dataRevision()));
    EXPECT_EQ(blockIds(state()), seen);
    EXPECT_EQ(blockOf(state(), u"B"_s)->spentMs, 61'000);
}

TEST_F(BlocksTest, moveBlockTakesOneStepWithinTheQueue)
{
    StudyController &c = controller();
    // Three moves that do nothing and notify nobody: before the start, by more than one step, and
    // past the end.
    c.moveBlock(u"A"_s, -1);
    c.moveBlock(u"A"_s, 2);
    c.moveBlock(u"C"_s, 1);
    EXPECT_EQ(notifications, 0);
    c.moveBlock(u"A"_s, 1);
    EXPECT_EQ(blockIds(state()), (QStringList{u"B"_s, u"A"_s, u"C"_s}));
    c.moveBlock(u"C"_s, -1);
    EXPECT_EQ(blockIds(state()), (QStringList{u"B"_s, u"C"_s, u"A"_s}));
}

// The copy takes the plan and discipline of a finished block but gets a new id and no spent time,
// so it is pending at the end of the queue.
TEST_F(BlocksTest, repeatBlockAppendsAFreshCopy)
{
    StudyController &c = controller();
    c.completeBlock(u"A"_s);
    c.repeatBlock(*blockOf(state(), u"A"_s));
    const StudyBlockRef copy = state().blocks().last();
    EXPECT_NE(copy->id, u"A"_s);
    EXPECT_EQ(copy->plannedMs, 60'000);
    EXPECT_EQ(copy->spentMs, 0);
    EXPECT_EQ(copy->disciplineId, u"a"_s);
}

// Completing by hand fills the spent time to the whole plan, 60 s, though the block ran for 30 s.
// The short run leaves no entry, and no notice appears as it would had the time run out.
TEST_F(BlocksTest, completingTheRunningBlockForgetsAShortRunAndShowsNoNotice)
{
    StudyController &c = controller();
    c.start(u"A"_s);
    clock.advance(30'000);
    c.completeBlock(u"A"_s);
    EXPECT_EQ(c.activeBlockId(), std::nullopt);
    EXPECT_TRUE(state().entries().isEmpty());
    EXPECT_EQ(blockOf(state(), u"A"_s)->spentMs, 60'000);
    EXPECT_EQ(blockIds(state()).last(), u"A"_s);
    EXPECT_EQ(c.completion().value(), nullptr);
    EXPECT_EQ(c.lastBlockId(), u"A"_s);
    EXPECT_TRUE(same(c.summaryBlock(), blockOf(state(), u"A"_s)));
}

// Finishing moved B to the end, and the reset leaves it there. It clears the spent time and the
// notice, but not the recorded entry.
TEST_F(BlocksTest, resetBlockKeepsItsPlace)
{
    StudyController &c = controller();
    c.start(u"B"_s);
    clock.advance(60'000);
    ASSERT_EQ(blockIds(state()).last(), u"B"_s);
    c.resetBlock(u"B"_s);
    EXPECT_EQ(c.completion().value(), nullptr);
    EXPECT_EQ(blockOf(state(), u"B"_s)->spentMs, 0);
    EXPECT_EQ(blockIds(state()).last(), u"B"_s);
    EXPECT_EQ(state().entries().size(), 1); // study time stays recorded
}

TEST_F(BlocksTest, resetAllBlocksAndItsUndo)
{
    StudyController &c = controller();
    c.start(u"A"_s);
    // One second more than the plan: the block stops at its 60 s, which is the value the undo
    // brings back below.
    clock.advance(61'000);
    c.start(u"B"_s);
    clock.advance(61'000);
    ASSERT_EQ(c.activeBlockId(), std::nullopt);
    c.start(u"C"_s);
    clock.advance(30'000);

    const BlockResetRequestPtr request = c.prepareBlockReset();
    ASSERT_NE(request, nullptr);
    // Resetting also stops the running C, whose 30 s are too short to keep. That is why the undo
    // gives C 0 and not 30 s.
    const BlockResetUndoPtr undo = c.resetAllBlocks(request);
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(c.resetAllBlocks(request), nullptr); // used
    EXPECT_EQ(c.activeBlockId(), std::nullopt);
    EXPECT_EQ(c.completion().value(), nullptr);
    for (const StudyBlockRef &b : state().blocks())
        EXPECT_EQ(b->spentMs, 0) << qPrintable(b->id);
    EXPECT_EQ(state().entries().size(), 2); // C's 30 s were forgotten, the entries stay

    ASSERT_TRUE(c.undoBlockReset(undo));
    EXPECT_EQ(blockOf(state(), u"A"_s)->spentMs, 60'000);
    EXPECT_EQ(blockOf(state(), u"B"_s)->spentMs, 60'000);
    EXPECT_EQ(blockOf(state(), u"C"_s)->spentMs, 0);
    // Like the request, the undo can be used once.
    EXPECT_FALSE(c.undoBlockReset(undo));
}

TEST_F(BlocksTest, resetRecordsRefuseStaleUse)
{
    StudyController &c = controller();
    const BlockResetRequestPtr stale = c.prepareBlockReset();
    // Any move between preparing and resetting is enough to void the request, since the queue is
    // no longer the one it was made for.
    c.moveBlock(u"A"_s, 1);
    EXPECT_EQ(c.resetAllBlocks(stale), nullptr);

    const BlockResetUndoPtr undo = c.resetAllBlocks(c.prepareBlockReset());
    ASSERT_NE(undo, nullptr);
    // No time passes between start and pause, yet the undo is refused afterwards.
    c.start(u"A"_s);
    c.pause();
    EXPECT_FALSE(c.undoBlockReset(undo));

    MemoryRepository otherRepository(clock);
    // The second controller starts from the same state, so equal content is not enough: a request
    // works with the controller that made it.
    StudyController other({.repository = otherRepository}, c.state(), clock);
    EXPECT_EQ(other.resetAllBlocks(c.prepareBlockReset()), nullptr);
    c.dispose();
    EXPECT_EQ(c.prepareBlockReset(), nullptr);
}

TEST_F(BlocksTest, emptyQueueGivesNoResetRequest)
{
    StudyController &c = controller();
    // With the queue empty there is nothing to reset, and the answer is null rather than an empty
    // request.
    for (const QString &id : {u"A"_s, u"B"_s, u"C"_s})
        c.removeBlock(id);
    EXPECT_EQ(c.prepareBlockReset(), nullptr);
}

// A shuffle must give a different order, and two blocks have just one other. The 40 rounds would
// expose a shuffle that sometimes keeps the order, since chance alone would rarely pass them all.
TEST_F(BlocksTest, shuffleOfTwoPendingBlocksAlwaysSwapsThem)
{
    StudyController &c = controller();
    c.completeBlock(u"A"_s); // B, C pending; A finished
    for (int round = 0; round < 40; ++round) {
        const QStringList before = blockIds(state());
        const std::optional<BlockOrderUndo> undo = c.shufflePendingBlocks();
        ASSERT_TRUE(undo.has_value());
        EXPECT_EQ(undo->before, before);
        EXPECT_EQ(blockIds(state()), (QStringList{before[1], before[0], u"A"_s}));
        EXPECT_EQ(undo->after, blockIds(state()));
    }
    const std::optional<BlockOrderUndo> last = c.shufflePendingBlocks();
    ASSERT_TRUE(last.has_value());
    // The data revision may be left out here, unlike in the undo of a drag above.
    EXPECT_TRUE(c.undoBlockShuffle(*last));
    EXPECT_EQ(blockIds(state()), last->before);
}

// Finished and running blocks keep their index while the others change places around them.
TEST_F(BlocksTest, shuffleLeavesFinishedAndRunningBlocksInPlace)
{
    StudyController &c = controller();
    for (qint64 minutes : {1, 1, 1})
        c.addStudyBlock(minutes, u"a"_s, c.dataRevision(), std::nullopt);
    // The queue goes from A, B, C and three new blocks to A, C, the three new ones, B. The move
    // below then puts B before the last new block.
    c.completeBlock(u"B"_s);
    c.moveBlock(u"B"_s, -1); // a finished block among pending ones
    c.start(u"C"_s);
    const QStringList start = blockIds(state());
    const qsizetype finishedAt = start.indexOf(u"B"_s);
    const qsizetype runningAt = start.indexOf(u"C"_s);
    // Six blocks less the finished B and the running C.
    EXPECT_EQ(c.shuffleableCount(), 4);
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(c.shufflePendingBlocks().has_value());
        EXPECT_EQ(blockIds(state())[finishedAt], u"B"_s);
        EXPECT_EQ(blockIds(state())[runningAt], u"C"_s);
    }
    EXPECT_EQ(c.activeBlockId(), u"C"_s);
}

// A is finished and B is running, so C alone could be shuffled. One block has no other order, and
// no undo is given.
TEST_F(BlocksTest, shuffleNeedsTwoPendingBlocks)
{
    StudyController &c = controller();
    c.completeBlock(u"A"_s);
    c.start(u"B"_s);
    EXPECT_EQ(c.shuffleableCount(), 1);
    EXPECT_EQ(c.shufflePendingBlocks(), std::nullopt);
}

} // namespace
} // namespace tirven::test
