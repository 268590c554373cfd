// The expected end time under the mini timer: the clock time, the "amanhã" prefix past midnight,
// the 24-hour cap and a daylight-saving night.
#include "base/date_time.h"
#include "domain/sessions/session_forecast.h"
#include "support/system_zone.h"

#include <gtest/gtest.h>

#include "support/failures.h"

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

TEST(SessionForecast, endTimeWithTheNextDayMarked)
{
    test::SystemZone zone("America/Sao_Paulo");
    struct Row {
        DateTime now;
        qint64 remainingMs;
        QString expected;
    };
    const Row rows[] = {
        {DateTime::local(2026, 3, 7, 21, 40), 50 * 60'000, u"22:30"_s},
        {DateTime::local(2026, 3, 7, 23, 50), 25 * 60'000, u"amanhã · 00:15"_s},
        {DateTime::local(2026, 3, 7, 23, 59, 59), 999, u"23:59"_s},
        {DateTime::local(2026, 3, 7, 23, 59, 59), 1'000, u"amanhã · 00:00"_s},
        {DateTime::local(2026, 3, 7, 9, 5), 0, u"09:05"_s},
        {DateTime::local(2026, 3, 7, 9, 5), -60'000, u"09:05"_s},
        // More than a day left counts as exactly one day.
        {DateTime::local(2026, 3, 7, 9, 5), 3 * 86'400'000LL, u"amanhã · 09:05"_s},
        {DateTime::local(2026, 12, 31, 23, 30), 60 * 60'000, u"amanhã · 00:30"_s},
        // A UTC reading is shown in local time: 02:50Z is 23:50 in São Paulo.
        {DateTime::utc(2026, 3, 8, 2, 50), 25 * 60'000, u"amanhã · 00:15"_s},
    };
    for (const Row &row : rows)
        EXPECT_EQ(sessionForecast(row.now, row.remainingMs), row.expected)
            << qPrintable(row.now.toIso()) << " + " << row.remainingMs;
}

TEST(SessionForecast, daylightSavingNightStillCountsCalendarDays)
{
    // Berlin on 2026-03-29 skips 02:00 → 03:00: 00:30 + 2 h of real time is 03:30 the same day.
    test::SystemZone zone("Europe/Berlin");
    EXPECT_EQ(sessionForecast(DateTime::local(2026, 3, 29, 0, 30), 2 * 3'600'000), u"03:30"_s);
    // The day that has only 23 hours: 23:30 of the day before plus one hour is 00:30 of it.
    EXPECT_EQ(sessionForecast(DateTime::local(2026, 3, 28, 23, 30), 3'600'000), u"amanhã · 00:30"_s);
    // Leaving summer time (a 25-hour day): 24 hours from 00:30 still end on the same date.
    EXPECT_EQ(sessionForecast(DateTime::local(2026, 10, 25, 0, 30), 86'400'000), u"23:30"_s);
}

} // namespace
} // namespace tirven
