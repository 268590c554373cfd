/*
 * Checks the texts the interface shows for study time, clock time, percentages and dates, mostly
 * through tables of input and expected text. The cases sit on the edges where rounding changes
 * direction: study time drops started minutes, while clock time counts a started second as a whole
 * one. A failing table row prints its input value.
 */
#include "ui/kit/formatters.h"

#include "base/date_time.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Started minutes are dropped: 5'430'000 ms is 90.5 minutes and reads "1h 30min". Hours are not
// folded into days.
TEST(Formatters, formatStudy)
{
    const struct {
        qint64 ms;
        QString text;
    } cases[] = {
        {0, u"0min"_s},
        {1, u"< 1min"_s},
        {59'999, u"< 1min"_s},
        {60'000, u"1min"_s},
        {3'599'999, u"59min"_s},
        {3'600'000, u"1h 00min"_s},
        {5'430'000, u"1h 30min"_s},
        {7'500'000, u"2h 05min"_s},
        {36'000'000, u"10h 00min"_s},
        {450'000'000, u"125h 00min"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatStudy(c.ms), c.text) << c.ms;
}

// Seconds round up: 3'723'400 ms is 3723.4 s, counted as 3724, which is 1 h 2 min 4 s.
TEST(Formatters, formatTime)
{
    const struct {
        qint64 ms;
        QString text;
    } cases[] = {
        {0, u"00:00:00"_s},         {1, u"00:00:01"_s},
        {1'000, u"00:00:01"_s},     {1'001, u"00:00:02"_s},
        {59'999, u"00:01:00"_s},    {3'599'000, u"00:59:59"_s},
        {3'600'000, u"01:00:00"_s}, {360'000'000, u"100:00:00"_s},
        {3'723'400, u"01:02:04"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatTime(c.ms), c.text) << c.ms;
}

TEST(Formatters, formatPercent)
{
    const struct {
        double value;
        QString text;
    } cases[] = {
        {12.5, u"12,50%"_s},
        {0, u"0,00%"_s},
        {100, u"100,00%"_s},
        {-3, u"-3,00%"_s},
        {33.333333, u"33,33%"_s},
        {66.666666, u"66,67%"_s},
        // Exact halves go away from zero; values only near a half follow their binary value.
        {0.125, u"0,13%"_s},
        {0.375, u"0,38%"_s},
        {-0.125, u"-0,13%"_s},
        {2.675, u"2,67%"_s},
        {1.005, u"1,00%"_s},
        {99.995, u"100,00%"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatPercent(c.value), c.text) << c.value;
}

TEST(Formatters, formatDateReadsTheValuesOwnFields)
{
    EXPECT_EQ(formatDate(DateTime::local(2026, 3, 5, 14, 30)), u"05/03/2026"_s);
    EXPECT_EQ(formatDate(DateTime::utc(999, 12, 31)), u"31/12/999"_s);
    // Late on a UTC day: the UTC fields, whatever the local zone says.
    const DateTime lateUtc = DateTime::utc(2026, 1, 31, 23, 59);
    EXPECT_EQ(formatDate(lateUtc), u"31/01/2026"_s);
    const DateTime local = lateUtc.toLocal();
    // The machine's zone may move this to 1 February, so the expected text is built from the local
    // fields.
    EXPECT_EQ(formatDate(local),
              u"%1/%2/%3"_s.arg(local.day(), 2, 10, QChar(u'0'))
                  .arg(local.month(), 2, 10, QChar(u'0'))
                  .arg(local.year()));
}

} // namespace
} // namespace tirven
