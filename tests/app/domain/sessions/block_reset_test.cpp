// Resetting every block and undoing it by block id.
#include "domain/sessions/block_reset.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

StudyBlockRef resetBlock(const QString &id, qint64 plannedMs, qint64 spentMs)
{
    return makeRef<StudyBlock>(
        StudyBlock{.id = id, .disciplineId = u"d"_s, .plannedMs = plannedMs, .spentMs = spentMs});
}

TEST(BlockReset, undoGivesEachBlockStillThereItsTimeBack)
{
    const QList<StudyBlockRef> blocks{resetBlock(u"A"_s, 60'000, 60'000), resetBlock(u"B"_s, 60'000, 20'000),
                                      resetBlock(u"C"_s, 60'000, 0)};
    const BlockReset reset = resetSpentTimes(blocks);
    ASSERT_EQ(reset.blocks.size(), 3);
    for (const StudyBlockRef &b : reset.blocks)
        EXPECT_EQ(b->spentMs, 0) << qPrintable(b->id);
    EXPECT_EQ(reset.blocks[1]->id, u"B"_s);
    EXPECT_EQ(reset.spentByBlock, (QHash<QString, qint64>{{u"A"_s, 60'000}, {u"B"_s, 20'000}, {u"C"_s, 0}}));

    // Meanwhile A was shortened, C removed, D added and the order changed.
    const QList<StudyBlockRef> later{resetBlock(u"D"_s, 60'000, 5'000), resetBlock(u"B"_s, 60'000, 1'000),
                                     resetBlock(u"A"_s, 30'000, 0)};
    const QList<StudyBlockRef> undone = withSpentTimes(later, reset.spentByBlock);
    ASSERT_EQ(undone.size(), 3);
    EXPECT_TRUE(same(undone[0], later[0]));
    EXPECT_EQ(undone[1]->spentMs, 20'000);
    EXPECT_EQ(undone[2]->spentMs, 30'000); // clamped to its new plan
}

} // namespace
} // namespace tirven
