// The editor's duration fields: which texts make a total, and which step buttons a total allows.
#include "domain/sessions/block_duration.h"

#include "support/failures.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

TEST(BlockDuration, totalOfTheTwoFields)
{
    struct Case {
        QString hours;
        QString minutes;
        // Empty when the two texts make no valid total, which is not the same as a total of 0.
        std::optional<int> total;
    };
    // Each field has its own limit as well as the sum: "00" and "60" would make a valid 60
    // minutes, yet 60 is refused as a minute value. Signs, spaces, empty texts and non-ASCII
    // digits are refused, not trimmed or read as 0.
    const Case cases[] = {
        {u"24"_s, u"00"_s, 1440},
        {u"24"_s, u"01"_s, std::nullopt},
        {u"00"_s, u"60"_s, std::nullopt},
        {u""_s, u"30"_s, std::nullopt},
        {u"1"_s, u""_s, std::nullopt},
        {u"1"_s, u"59"_s, 119},
        {u"0"_s, u"0"_s, 0},
        {u"25"_s, u"0"_s, std::nullopt},
        {u"+1"_s, u"0"_s, std::nullopt},
        {u"1 "_s, u"0"_s, std::nullopt},
        {u"-1"_s, u"5"_s, std::nullopt},
        {u"٣"_s, u"0"_s, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(blockDurationTotal(c.hours, c.minutes), c.total)
            << c.hours.toStdString() << ":" << c.minutes.toStdString();
}

TEST(BlockDuration, stepButtonsFollowTheTotal)
{
    struct Case {
        std::optional<int> total;
        BlockDurationSteps steps;
    };
    // The flags read hour down, hour up, minute down, minute up. An hour down needs at least 60,
    // and an hour up at most 1380, as 1380 + 60 = 1440.
    const Case cases[] = {
        {std::nullopt, {false, false, false, false}},
        {0, {false, true, false, true}},
        {1, {false, true, true, true}},
        {59, {false, true, true, true}},
        {60, {true, true, true, true}},
        {1380, {true, true, true, true}},
        {1410, {true, false, true, true}}, // 23 h 30: an hour more would pass 24 h
        {1439, {true, false, true, true}},
        {1440, {true, false, true, false}},
    };
    // Prints -1 for a missing total, which no real total can be.
    for (const Case &c : cases)
        EXPECT_EQ(blockDurationSteps(c.total), c.steps) << (c.total ? *c.total : -1);
}

} // namespace
} // namespace tirven
