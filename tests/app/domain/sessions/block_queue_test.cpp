// The queue rules on small queues written as text: "P" pending, "F" finished.
#include "domain/sessions/block_queue.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Every block gets the same discipline, so only id, planned and spent time can affect a result.
StudyBlockRef queueBlock(const QString &id, qint64 plannedMs, qint64 spentMs)
{
    return makeRef<StudyBlock>(
        StudyBlock{.id = id, .disciplineId = u"d"_s, .plannedMs = plannedMs, .spentMs = spentMs});
}

// "P1 F1 P2" → blocks with those ids; P has time left, F has none.
QList<StudyBlockRef> queue(const QString &text)
{
    QList<StudyBlockRef> blocks;
    // Only a leading "F" makes a block finished, so ids such as "A" or "X" count as pending. Empty
    // text gives an empty list.
    for (const QString &id : text.split(u' ', Qt::SkipEmptyParts))
        blocks.append(queueBlock(id, 60'000, id.startsWith(u'F') ? 60'000 : 0));
    return blocks;
}

QString ids(const QList<StudyBlockRef> &blocks)
{
    QStringList list;
    for (const StudyBlockRef &b : blocks)
        list.append(b->id);
    return list.join(u' ');
}

TEST(SendToQueueEnd, movesTheBlockBehindTheOthers)
{
    const QList<StudyBlockRef> abc = queue(u"A B C"_s);
    EXPECT_EQ(ids(sendToQueueEnd(abc, u"A"_s)), u"B C A"_s);
    EXPECT_EQ(ids(sendToQueueEnd(abc, u"B"_s)), u"A C B"_s);
    // The moved block must be the very same object, not an equal copy.
    EXPECT_TRUE(same(sendToQueueEnd(abc, u"A"_s).last(), abc.first()));
}

TEST(SendToQueueEnd, givesTheSameListWhenNothingMoves)
{
    const QList<StudyBlockRef> abc = queue(u"A B C"_s);
    const QList<StudyBlockRef> empty;
    // Sharing storage is a stronger claim than equal content: it shows that no new list was built,
    // both for a block already last and for an unknown id.
    EXPECT_TRUE(sendToQueueEnd(abc, u"C"_s).isSharedWith(abc));
    EXPECT_TRUE(sendToQueueEnd(abc, u"X"_s).isSharedWith(abc));
    EXPECT_TRUE(sendToQueueEnd(empty, u"A"_s).isEmpty());
}

TEST(SendToQueueEnd, movesOnlyTheFirstOfTwoBlocksWithOneId)
{
    // The planned times 1 and 2 tell the two "A" blocks apart. The first one goes to the end, so
    // the one with 2 is left at index 1 and the one with 1 lands at index 3.
    QList<StudyBlockRef> blocks{queueBlock(u"A"_s, 1, 0), queueBlock(u"B"_s, 1, 0), queueBlock(u"A"_s, 2, 0),
                                queueBlock(u"C"_s, 1, 0)};
    const QList<StudyBlockRef> moved = sendToQueueEnd(blocks, u"A"_s);
    EXPECT_EQ(ids(moved), u"B A C A"_s);
    EXPECT_EQ(moved[1]->plannedMs, 2);
    EXPECT_EQ(moved[3]->plannedMs, 1);
}

TEST(FinishedLast, putsPendingBlocksFirstKeepingEachGroupsOrder)
{
    EXPECT_EQ(ids(finishedLast(queue(u"P1 F1 P2 F2"_s))), u"P1 P2 F1 F2"_s);
    EXPECT_EQ(ids(finishedLast(queue(u"F1 F2 P1"_s))), u"P1 F1 F2"_s);
    // Lists already in order, all finished or empty have nothing to move and come back as the same
    // list.
    for (const QString &ordered : {u"P1 P2 F1"_s, u"F1 F2"_s, u""_s}) {
        const QList<StudyBlockRef> blocks = queue(ordered);
        EXPECT_TRUE(finishedLast(blocks).isSharedWith(blocks)) << qPrintable(ordered);
    }
}

TEST(FinishedLast, countsNoPlannedTimeAndOverspentAsFinished)
{
    // What counts is time left: 0 of 0 and 5'000 of 1'000 leave none, while 999 of 1'000 leaves
    // one millisecond and keeps the block pending.
    const QList<StudyBlockRef> blocks{queueBlock(u"zero"_s, 0, 0), queueBlock(u"over"_s, 1'000, 5'000),
                                      queueBlock(u"oneLeft"_s, 1'000, 999)};
    EXPECT_EQ(ids(finishedLast(blocks)), u"oneLeft zero over"_s);
}

TEST(FinishedTailStart, findsTheTrailingRunOfFinishedBlocks)
{
    struct Case {
        QString queue;
        std::optional<QString> running;
        // Index of the first block in the tail; it equals the list size when there is no tail.
        qsizetype start;
    };
    // The running block never belongs to the tail, even when finished. In "P F1 F2" the tail
    // starts at 1, at 2 while F1 runs, and at 3, the size, while F2 runs.
    const Case cases[] = {
        {u"P F1 F2"_s, std::nullopt, 1}, {u"F1 F2 F3"_s, std::nullopt, 0}, {u"F1 P"_s, std::nullopt, 2},
        {u"P F1 F2"_s, u"F1"_s, 2},      {u"P F1 F2"_s, u"F2"_s, 3},       {u""_s, std::nullopt, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(finishedTailStart(queue(c.queue), c.running), c.start) << qPrintable(c.queue);
}

TEST(BlockMinutes, aBlockIsPlannedForOneMinuteToADay)
{
    for (qint64 minutes : {1, 25, 1'440})
        EXPECT_TRUE(isValidBlockMinutes(minutes)) << minutes;
    // The values just outside the range: 1'441 is one minute more than 24 hours.
    for (qint64 minutes : {0, -1, 1'441})
        EXPECT_FALSE(isValidBlockMinutes(minutes)) << minutes;
}

TEST(ResizedBlock, keepsItsIdAndClampsTheSpentTimeToTheNewPlan)
{
    // Spent time is cut to the new plan, here from 60'000 to 30'000, so it never exceeds it. A
    // longer plan leaves it at 60'000.
    const StudyBlock half{.id = u"A"_s, .disciplineId = u"d"_s, .plannedMs = 120'000, .spentMs = 60'000};
    const StudyBlock shorter = half.resized(u"e"_s, 30'000);
    EXPECT_EQ(shorter.id, u"A"_s);
    EXPECT_EQ(shorter.disciplineId, u"e"_s);
    EXPECT_EQ(shorter.plannedMs, 30'000);
    EXPECT_EQ(shorter.spentMs, 30'000);
    EXPECT_EQ(half.resized(u"d"_s, 600'000).spentMs, 60'000);
}

// Drops and one-step moves: "C>A" drops C after A, "C<A" before it, "A+1" moves A one place down.
TEST(PlacedAndSteppedBlocks, moveOneBlockOrGiveTheSameList)
{
    struct Case {
        QString queue;
        QString move;
        QString result; // empty: the very same list
    };
    // "A+2" would still land inside the list of three, yet nothing moves, because steps go one
    // place at a time. Steps past either end, unknown ids and a block dropped on itself also give
    // back the same list.
    const Case cases[] = {
        {u"A B C"_s, u"C<A"_s, u"C A B"_s},
        {u"A B C"_s, u"C>A"_s, u"A C B"_s},
        {u"A B C"_s, u"A>C"_s, u"B C A"_s},
        {u"P F1 F2"_s, u"P>F1"_s, u"F1 P F2"_s}, // a drop may put a block among finished ones
        {u"A B C"_s, u"A<B"_s, u""_s}, // lands where it stood
        {u"A B C"_s, u"B>A"_s, u""_s},
        {u"A B C"_s, u"B<B"_s, u""_s},
        {u"A B C"_s, u"X<A"_s, u""_s},
        {u"A B C"_s, u"A<X"_s, u""_s},
        {u"A B C"_s, u"A+1"_s, u"B A C"_s},
        {u"A B C"_s, u"C-1"_s, u"A C B"_s},
        {u"A B C"_s, u"A-1"_s, u""_s},
        {u"A B C"_s, u"C+1"_s, u""_s},
        {u"A B C"_s, u"A+2"_s, u""_s},
        {u"A B C"_s, u"X+1"_s, u""_s},
    };
    for (const Case &c : cases) {
        const QList<StudyBlockRef> blocks = queue(c.queue);
        // A move is a one-letter id, an operator and the rest, so a target such as "F1" may be
        // longer but the moved id may not.
        const QString id = c.move.left(1);
        const QChar op = c.move.at(1);
        const QList<StudyBlockRef> moved = op == u'+' || op == u'-'
            ? steppedBlock(blocks, id, (op == u'+' ? 1 : -1) * c.move.mid(2).toInt())
            : placedBlock(blocks, id, c.move.mid(2), op == u'>');
        // An empty result asks for shared storage, so an equal but rebuilt list would fail.
        if (c.result.isEmpty())
            EXPECT_TRUE(moved.isSharedWith(blocks)) << qPrintable(c.move);
        else
            EXPECT_EQ(ids(moved), c.result) << qPrintable(c.move);
    }
}

TEST(ShuffledPending, givesPendingBlocksAnotherOrderAndLeavesTheRestInPlace)
{
    const QList<StudyBlockRef> blocks = queue(u"P1 F1 P2 P3 P4 F2"_s);
    const QStringList before = ids(blocks).split(u' ');
    // The seeds are fixed, so a failure can be repeated. A plain shuffle of three blocks gives the
    // old order about once in six, so 200 seeds would expose it.
    for (quint32 seed = 0; seed < 200; ++seed) {
        QRandomGenerator random(seed);
        const QStringList after = ids(shuffledPending(blocks, u"P3"_s, random)).split(u' ');
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(after[1], u"F1"_s) << seed;
        EXPECT_EQ(after[3], u"P3"_s) << seed; // running
        EXPECT_EQ(after[5], u"F2"_s) << seed;
        const QStringList moved{after[0], after[2], after[4]};
        EXPECT_NE(moved, (QStringList{u"P1"_s, u"P2"_s, u"P4"_s})) << seed;
        // Sorting removes the order, leaving a check that no block was lost or doubled.
        QStringList sorted = moved;
        sorted.sort();
        EXPECT_EQ(sorted, (QStringList{u"P1"_s, u"P2"_s, u"P4"_s})) << seed;
    }
    // Positions 1 and 5 hold finished blocks and are left out. P3 at position 3 is left out only
    // while it runs.
    EXPECT_EQ(shufflePositions(blocks, u"P3"_s), (QList<qsizetype>{0, 2, 4}));
    EXPECT_EQ(shufflePositions(blocks, std::nullopt), (QList<qsizetype>{0, 2, 3, 4}));
}

TEST(ShuffledPending, needsTwoBlocksThatMayMove)
{
    QRandomGenerator random(1);
    // One pending block, two with one of them running, and none: fewer than two can move, so no
    // other order exists.
    for (const auto &[text, running] : {std::pair{u"P1 F1"_s, std::optional<QString>()},
                                        std::pair{u"P1 P2"_s, std::optional<QString>(u"P2"_s)},
                                        std::pair{u""_s, std::optional<QString>()}}) {
        const QList<StudyBlockRef> blocks = queue(text);
        EXPECT_TRUE(shuffledPending(blocks, running, random).isSharedWith(blocks)) << qPrintable(text);
    }
}

TEST(InOrder, followsTheIdsAndSkipsWhatIsMissingOnEitherSide)
{
    const QList<StudyBlockRef> blocks = queue(u"A B C D"_s);
    EXPECT_EQ(ids(inOrder(blocks, {u"C"_s, u"A"_s, u"D"_s, u"B"_s})), u"C A D B"_s);
    // "X" has no block and is skipped; C and D are not named and drop out of the result.
    EXPECT_EQ(ids(inOrder(blocks, {u"X"_s, u"B"_s, u"A"_s})), u"B A"_s);
    EXPECT_TRUE(same(inOrder(blocks, {u"B"_s}).first(), blocks[1]));
}

} // namespace
} // namespace tirven
