// The comparison minutes of friends and community and their values per chart bucket.
#include "domain/insights/chart_compare.h"

#include "support/failures.h"
#include "support/system_zone.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// The zone is a member so that it is in place before a test body builds its local dates and lasts
// until the body ends.
class ChartCompareZoneTest : public ::testing::TestWithParam<const char *> {
protected:
    test::SystemZone zone{GetParam()};
};

// A visible friend without minutes on a day counts as zero: 29 March gives (30 + 60) / 2 = 45 and
// 28 March gives (10 + 0) / 2 = 5. The hidden 600 minutes would have raised the first mean to 230.
// Days without study keep a 0 entry, but with no visible friend the result is empty.
TEST_P(ChartCompareZoneTest, friendsMeanCountsOnlyFriendsThatShowTheirTime)
{
    const QList<OnlineFriend> friends = {
        {.code = u"f1"_s, .minutesByDay = {{u"2026-03-29"_s, 30}, {u"2026-03-28"_s, 10}}},
        {.code = u"f2"_s, .minutesByDay = {{u"2026-03-29"_s, 60}}},
        {.code = u"f3"_s, .minutesByDay = {{u"2026-03-29"_s, 600}}, .showsStudyTime = false},
    };
    // The evening of the day the clocks change in Berlin.
    const CompareMinutes mean = friendsMeanMinutes(friends, DateTime::local(2026, 3, 29, 23, 30), 3);
    ASSERT_EQ(mean.size(), 3);
    EXPECT_EQ(mean.value(u"2026-03-29"_s), 45.0);
    EXPECT_EQ(mean.value(u"2026-03-28"_s), 5.0);
    EXPECT_EQ(mean.value(u"2026-03-27"_s), 0.0);
    EXPECT_TRUE(friendsMeanMinutes({friends[2]}, DateTime::local(2026, 3, 29), 3).isEmpty());
}

TEST_P(ChartCompareZoneTest, valuesPerBucketRoundHalfAwayAndLeaveGaps)
{
    // Minutes become whole milliseconds: 12.5 * 60000 = 750000, and 0.0000125 * 60000 = 0.75
    // rounds to 1. A real zero stays 0, while a day without data (3 March) or with an infinite
    // mean becomes a gap.
    const CompareMinutes minutes = communityMinutes({
        {.day = QDate(2026, 3, 1), .meanMinutes = 99.0},
        {.day = QDate(2026, 3, 2), .meanMinutes = 0.0},
        {.day = QDate(2026, 3, 1), .meanMinutes = 12.5}, // a later day of the same key wins
        {.day = QDate(2026, 3, 4), .meanMinutes = 0.0000125},
        {.day = QDate(2026, 3, 5), .meanMinutes = std::numeric_limits<double>::infinity()},
    });
    QList<ReportBucket> buckets;
    for (int day = 1; day <= 5; ++day)
        buckets.append(ReportBucket{.start = DateTime::local(2026, 3, day)});
    const QList<std::optional<qint64>> values = compareValues(buckets, minutes);
    const QList<std::optional<qint64>> expected = {750'000, 0, std::nullopt, 1, std::nullopt};
    EXPECT_EQ(values, expected);
}

// One zone lies behind UTC and one ahead, so a day key taken from the UTC date would show up.
INSTANTIATE_TEST_SUITE_P(Zones, ChartCompareZoneTest,
                         ::testing::Values("America/Sao_Paulo", "Europe/Berlin"));

TEST(ChartCompareTest, dayKeysAndSettingCopies)
{
    // The year is padded to four digits, which keeps the keys in one fixed shape.
    EXPECT_EQ(dayKey(QDate(987, 3, 7)), u"0987-03-07"_s);
    const ChartCompare compare =
        ChartCompare{}.copyWith(true, CompareSource::friends, QSet<QString>{u"z"_s, u"a"_s});
    EXPECT_TRUE(compare.on);
    EXPECT_EQ(compare.sortedHiddenFriends(), (QStringList{u"a"_s, u"z"_s}));
    // Arguments left out of copyWith keep their current values, so switching the comparison off
    // does not lose the source or the hidden friends.
    const ChartCompare off = compare.copyWith(false);
    EXPECT_EQ(off.source, CompareSource::friends);
    EXPECT_EQ(off.hiddenFriends, compare.hiddenFriends);
    EXPECT_EQ(compareSourceNamed(u"group"_s), CompareSource::group);
    EXPECT_EQ(compareSourceNamed(u"amigos"_s), std::nullopt);
}

} // namespace
} // namespace tirven
