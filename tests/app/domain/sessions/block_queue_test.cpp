// The queue rules on small queues written as text: "P" pending, "F" finished.
#include "domain/sessions/block_queue.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

StudyBlockRef block(const QString &id, qint64 plannedMs, qint64 spentMs)
{
    return makeRef<StudyBlock>(StudyBlock{.id = id, .disciplineId = u"d"_s, .plannedMs = plannedMs, .spentMs = spentMs});
}

// "P1 F1 P2" → blocks with those ids; P has time left, F has none.
QList<StudyBlockRef> queue(const QString &text)
{
    QList<StudyBlockRef> blocks;
    for (const QString &id : text.split(u' ', Qt::SkipEmptyParts))
        blocks.append(block(id, 60'000, id.startsWith(u'F') ? 60'000 : 0));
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
    EXPECT_TRUE(same(sendToQueueEnd(abc, u"A"_s).last(), abc.first()));
}

TEST(SendToQueueEnd, givesTheSameListWhenNothingMoves)
{
    const QList<StudyBlockRef> abc = queue(u"A B C"_s);
    const QList<StudyBlockRef> empty;
    EXPECT_TRUE(sendToQueueEnd(abc, u"C"_s).isSharedWith(abc));
    EXPECT_TRUE(sendToQueueEnd(abc, u"X"_s).isSharedWith(abc));
    EXPECT_TRUE(sendToQueueEnd(empty, u"A"_s).isEmpty());
}

TEST(SendToQueueEnd, movesOnlyTheFirstOfTwoBlocksWithOneId)
{
    QList<StudyBlockRef> blocks{block(u"A"_s, 1, 0), block(u"B"_s, 1, 0), block(u"A"_s, 2, 0), block(u"C"_s, 1, 0)};
    const QList<StudyBlockRef> moved = sendToQueueEnd(blocks, u"A"_s);
    EXPECT_EQ(ids(moved), u"B A C A"_s);
    EXPECT_EQ(moved[1]->plannedMs, 2);
    EXPECT_EQ(moved[3]->plannedMs, 1);
}

TEST(FinishedLast, putsPendingBlocksFirstKeepingEachGroupsOrder)
{
    EXPECT_EQ(ids(finishedLast(queue(u"P1 F1 P2 F2"_s))), u"P1 P2 F1 F2"_s);
    EXPECT_EQ(ids(finishedLast(queue(u"F1 F2 P1"_s))), u"P1 F1 F2"_s);
    for (const QString &ordered : {u"P1 P2 F1"_s, u"F1 F2"_s, u""_s}) {
        const QList<StudyBlockRef> blocks = queue(ordered);
        EXPECT_TRUE(finishedLast(blocks).isSharedWith(blocks)) << qPrintable(ordered);
    }
}

TEST(FinishedLast, countsNoPlannedTimeAndOverspentAsFinished)
{
    const QList<StudyBlockRef> blocks{block(u"zero"_s, 0, 0), block(u"over"_s, 1'000, 5'000),
                                      block(u"oneLeft"_s, 1'000, 999)};
    EXPECT_EQ(ids(finishedLast(blocks)), u"oneLeft zero over"_s);
}

TEST(FinishedTailStart, findsTheTrailingRunOfFinishedBlocks)
{
    struct Case {
        QString queue;
        std::optional<QString> running;
        qsizetype start;
    };
    const Case cases[] = {
        {u"P F1 F2"_s, std::nullopt, 1},
        {u"F1 F2 F3"_s, std::nullopt, 0},
        {u"F1 P"_s, std::nullopt, 2},
        {u"P F1 F2"_s, u"F1"_s, 2},
        {u"P F1 F2"_s, u"F2"_s, 3},
        {u""_s, std::nullopt, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(finishedTailStart(queue(c.queue), c.running), c.start) << qPrintable(c.queue);
}

} // namespace
} // namespace tirven
