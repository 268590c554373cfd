/*
 * Holds DateTime to its rules as an instant with microseconds and a mark for UTC or local time.
 * Tables of ISO texts show what is read, what is refused and how a value is written back, and
 * further tests cover fields out of range, arithmetic and the two ends of the range. Tests that
 * depend on a particular local time create a SystemZone first and keep it in scope while they
 * convert.
 */
#include "base/date_time.h"

#include "base/errors.h"
#include "support/system_zone.h"

#include <gtest/gtest.h>

#include <array>
#include <ctime>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;
using namespace tirven;

using tirven::test::SystemZone;

TEST(DateTime, isoRoundTripKeepsMicrosecondsAndUtc)
{
    const DateTime t = DateTime::parseIso(u"2026-03-07T09:05:03.123456Z");
    EXPECT_TRUE(t.isUtc());
    const auto f = t.fields();
    // The fraction .123456 splits into 123 ms and 456 µs. Weekdays count from Monday as 1, so this
    // Saturday is 6.
    EXPECT_EQ((std::array{f.year, f.month, f.day, f.hour, f.minute, f.second, f.millisecond, f.microsecond,
                          f.weekday}),
              (std::array{2026, 3, 7, 9, 5, 3, 123, 456, 6}));
    EXPECT_EQ(t.toIso(), u"2026-03-07T09:05:03.123456Z"_s);
    EXPECT_EQ(t, DateTime::utc(2026, 3, 7, 9, 5, 3, 123, 456));
}

TEST(DateTime, writesMillisecondsAlwaysAndMicrosecondsOnlyWhenSet)
{
    struct Case {
        DateTime value;
        QString iso;
    };
    // Years are padded to four digits, and the fraction has three digits or, with microseconds
    // set, six. One microsecond before 1970 is written as the last one of 1969, so a negative
    // value is split by rounding down and its fraction stays positive.
    const Case cases[] = {
        {DateTime::utc(2026, 3, 7, 9, 5, 3, 120), u"2026-03-07T09:05:03.120Z"_s},
        {DateTime::utc(2026, 3, 7), u"2026-03-07T00:00:00.000Z"_s},
        {DateTime::utc(5, 1, 2), u"0005-01-02T00:00:00.000Z"_s},
        {DateTime::utc(9999, 12, 31, 23, 59, 59, 999, 999), u"9999-12-31T23:59:59.999999Z"_s},
        {DateTime::utc(1, 1, 1), u"0001-01-01T00:00:00.000Z"_s},
        {DateTime::fromUs(-1, true), u"1969-12-31T23:59:59.999999Z"_s},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.value.toIso(), c.iso);
        EXPECT_EQ(DateTime::parseIso(c.iso), c.value) << c.iso.toStdString();
    }
}

TEST(DateTime, localValueIsWrittenWithoutZoneAndReadBackAsLocal)
{
    const SystemZone zone("America/Sao_Paulo");
    const DateTime t = DateTime::local(2026, 3, 7, 9, 5, 3, 7);
    EXPECT_FALSE(t.isUtc());
    // Local text carries no offset, so it names the same instant only when it is read in the same
    // zone.
    EXPECT_EQ(t.toIso(), u"2026-03-07T09:05:03.007"_s);
    // São Paulo is three hours behind UTC on this date: 09:05 becomes 12:05.
    EXPECT_EQ(t.toUtc().toIso(), u"2026-03-07T12:05:03.007Z"_s);
    const DateTime back = DateTime::parseIso(t.toIso());
    EXPECT_FALSE(back.isUtc());
    EXPECT_EQ(back, t);
    // A date alone is read as local midnight, not midnight in UTC.
    EXPECT_EQ(DateTime::parseIso(u"2026-03-07").toIso(), u"2026-03-07T00:00:00.000"_s);
}

TEST(DateTime, readsZonesFractionsAndBasicForm)
{
    // The offset is subtracted to reach UTC: 09:05 at +05:30 is 03:35, and 01:00 at +02:00 falls
    // on the day before. A seventh fraction digit is cut off, not rounded, and a year above 9999
    // is written with a sign and six digits.
    const std::pair<QString, QString> cases[] = {
        {u"2026-03-07T09:05:03-03:00"_s, u"2026-03-07T12:05:03.000Z"_s},
        {u"2026-03-07T09:05:03-0300"_s, u"2026-03-07T12:05:03.000Z"_s},
        {u"2026-03-07T09:05:03+03"_s, u"2026-03-07T06:05:03.000Z"_s},
        {u"2026-03-07T09:05+05:30"_s, u"2026-03-07T03:35:00.000Z"_s},
        {u"2026-03-07T01:00:00+02:00"_s, u"2026-03-06T23:00:00.000Z"_s},
        {u"2026-03-07 09:05:03z"_s, u"2026-03-07T09:05:03.000Z"_s},
        {u"20260307T090503Z"_s, u"2026-03-07T09:05:03.000Z"_s},
        {u"2026-03-07T09:05:03.5Z"_s, u"2026-03-07T09:05:03.500Z"_s},
        {u"2026-03-07T09:05:03,25Z"_s, u"2026-03-07T09:05:03.250Z"_s},
        {u"2026-03-07T09:05:03.1234567Z"_s, u"2026-03-07T09:05:03.123456Z"_s},
        {u"2024-02-29T00:00Z"_s, u"2024-02-29T00:00:00.000Z"_s},
        {u"2000-02-29T12Z"_s, u"2000-02-29T12:00:00.000Z"_s},
        {u"+010000-01-01T00:00:00.000Z"_s, u"+010000-01-01T00:00:00.000Z"_s},
    };
    for (const auto &[text, iso] : cases) {
        const auto t = DateTime::tryParseIso(text);
        ASSERT_TRUE(t.has_value()) << text.toStdString();
        // The offset itself is not kept: any text with a zone gives a UTC value.
        EXPECT_TRUE(t->isUtc());
        EXPECT_EQ(t->toIso(), iso) << text.toStdString();
    }
}

TEST(DateTime, refusesTextThatIsNoIsoDate)
{
    // Reading is strict where the field constructors carry over: 30 February and hour 24 are
    // refused, not moved on. 1900 was no leap year, being divisible by 100 but not by 400. Wide
    // Unicode digits do not count as digits, a date alone takes no zone, and a well-formed year
    // can still lie outside the range.
    const QString refused[] = {
        u""_s,
        u"garbage"_s,
        u" 2026-03-07"_s,
        u"2026-03-07 "_s,
        u"2026-3-7"_s,
        u"2026-0307"_s,
        u"26-03-07"_s,
        u"2026-13-01"_s,
        u"2026-00-10"_s,
        u"2026-02-30"_s,
        u"2023-02-29"_s,
        u"1900-02-29"_s,
        u"2026-03-07T"_s,
        u"2026-03-07T9:05"_s,
        u"2026-03-07T24:00"_s,
        u"2026-03-07T09:60"_s,
        u"2026-03-07T09:05:60"_s,
        u"2026-03-07T09:05:03."_s,
        u"2026-03-07T09:05:03+3"_s,
        u"2026-03-07T09:05:03+03:"_s,
        u"2026-03-07T09:05:03+24:00"_s,
        u"2026-03-07Z"_s,
        u"2026-03-07T09:05:03Zx"_s,
        u"2026-03-07T09:05:03.123Z "_s,
        u"999999-01-01"_s,
        u"+999999-01-01T00:00Z"_s,
        u"２０２６-03-07"_s,
    };
    for (const QString &text : refused)
        EXPECT_FALSE(DateTime::tryParseIso(text).has_value()) << text.toStdString();
    // parseIso throws for the kind of text that makes tryParseIso return an empty value.
    EXPECT_THROW((void)DateTime::parseIso(u"2026-02-30"), FormatError);
}

TEST(DateTime, fieldsCarryOverAndRangeIsChecked)
{
    // Fields outside their limits carry into the next larger one: month 13 is January of the next
    // year, and day 0 is the last day of the month before.
    EXPECT_EQ(DateTime::utc(2026, 13, 1), DateTime::utc(2027, 1, 1));
    EXPECT_EQ(DateTime::utc(2026, 3, 0), DateTime::utc(2026, 2, 28));
    EXPECT_EQ(DateTime::utc(2026, 3, 7, 25), DateTime::utc(2026, 3, 8, 1));
    EXPECT_EQ(DateTime::utc(2026, 1, 1, 0, 0, 0, -1), DateTime::utc(2025, 12, 31, 23, 59, 59, 999));
    EXPECT_EQ(DateTime::fromMs(-1, true).ms(), -1);
    // Rounds down: plain integer division of -1 by 1000 would give 0.
    EXPECT_EQ(DateTime::fromUs(-1, true).ms(), -1);
    // The limit is 100,000,000 days of 86,400,000 ms on either side of 1970. The limit itself is
    // valid, and one millisecond more is refused.
    EXPECT_THROW((void)DateTime::fromMs(8'640'000'000'000'001, true), RangeError);
    EXPECT_THROW((void)DateTime::utc(300'000, 1, 1), RangeError);
    EXPECT_THROW((void)(DateTime::fromMs(8'640'000'000'000'000, true) + Duration::fromMs(1)), RangeError);
}

TEST(DateTime, arithmeticAndComparisonUseTheInstant)
{
    const DateTime a = DateTime::parseIso(u"2026-03-07T09:00:00Z");
    const DateTime b = a + Duration::fromMinutes(90);
    EXPECT_EQ(b.toIso(), u"2026-03-07T10:30:00.000Z"_s);
    EXPECT_EQ((b - a).inMs(), 90 * 60'000);
    EXPECT_EQ(b - Duration::fromMinutes(90), a);
    EXPECT_LT(a, b);
    // toLocal changes the mark, not the instant, and equality looks at the instant.
    EXPECT_EQ(a.toLocal(), a);
    // Durations cut towards zero, so -1.5 s gives -1, whereas a DateTime rounds down to whole
    // milliseconds.
    EXPECT_EQ(Duration::fromMs(-1'500).inSeconds(), -1);
    EXPECT_EQ(Duration::fromHours(2).inMinutes(), 120);
    EXPECT_EQ(DateTime::utc(2026, 3, 7).date(), QDate(2026, 3, 7));
    EXPECT_EQ(DateTime::utc(2026, 3, 8).weekday(), 7);
    EXPECT_EQ(DateTime::utc(2026, 3, 9).weekday(), 1);
}

TEST(DateTime, tryAddMsStopsAtTheEdgesOfTheRangeWithoutOverflow)
{
    constexpr qint64 kLastMs = 8'640'000'000'000'000;
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    struct Case {
        qint64 fromMs;
        qint64 addMs;
        std::optional<qint64> toMs;
    };
    // The sum decides, not the amount added: twice the limit is fine when it starts from the lower
    // end. In microseconds 8.7e15 ms would still fit a qint64, but 1e16 ms would be 1e19, past its
    // maximum of about 9.22e18, so the amount has to be checked before it is multiplied.
    const Case cases[] = {
        {0, 90'000, 90'000},
        {kLastMs - 1, 1, kLastMs},
        {kLastMs, 1, std::nullopt},
        {-kLastMs + 1, -1, -kLastMs},
        {-kLastMs, -1, std::nullopt},
        {-kLastMs, 2 * kLastMs, kLastMs},
        {0, 8'700'000'000'000'000, std::nullopt},
        {0, 10'000'000'000'000'000, std::nullopt},
        {0, kMax, std::nullopt},
        {0, kMin, std::nullopt},
        {kLastMs, kMin, std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<DateTime> to = DateTime::fromMs(c.fromMs, true).tryAddMs(c.addMs);
        EXPECT_EQ(to.has_value(), c.toMs.has_value()) << c.fromMs << " + " << c.addMs;
        // A mismatch in presence is already reported above; values are compared only when both
        // exist.
        if (to && c.toMs) {
            EXPECT_EQ(to->ms(), *c.toMs) << c.fromMs << " + " << c.addMs;
            EXPECT_TRUE(to->isUtc());
        }
    }
}

// In São Paulo, 2018-11-04 began at 01:00: clocks went from 23:59:59 to 01:00.
TEST(DateTime, localMidnightInsideDaylightSavingGapMovesToFirstInstantOfDay)
{
    const SystemZone zone("America/Sao_Paulo");
    // The zone must really be active, or the checks below would pass in UTC.
    ASSERT_EQ(DateTime::parseIso(u"2018-11-03T12:00:00Z").toLocal().hour(), 9);

    const DateTime start = DateTime::startOfDay(QDate(2018, 11, 4));
    EXPECT_EQ(start.toIso(), u"2018-11-04T01:00:00.000"_s);
    // Summer time is two hours behind UTC, so 01:00 local is 03:00 UTC.
    EXPECT_EQ(start.toUtc().toIso(), u"2018-11-04T03:00:00.000Z"_s);
    EXPECT_EQ(DateTime::local(2018, 11, 4), start);
    EXPECT_EQ(DateTime::parseIso(u"2018-11-04"), start);
    EXPECT_EQ(start.date(), QDate(2018, 11, 4));

    const DateTime before = DateTime::startOfDay(QDate(2018, 11, 3));
    // Adding days moves the calendar date and then finds the local time again. Adding 24 hours to
    // this midnight gives the same instant only because 3 November is a full day.
    EXPECT_EQ(before.addDays(1), start);
    EXPECT_EQ(before.addDays(2).toIso(), u"2018-11-05T00:00:00.000"_s);
    // 3 November has 24 hours and 4 November has 23, which makes 47.
    EXPECT_EQ((before.addDays(2) - before).inHours(), 47);
    EXPECT_EQ(DateTime::local(2018, 11, 3, 23, 59, 59).addDays(1).toIso(), u"2018-11-04T23:59:59.000"_s);

    // 2019-02-16 23:00–23:59 happened twice; the earlier one (summer time) is taken.
    EXPECT_EQ(DateTime::local(2019, 2, 16, 23, 30).toUtc().toIso(), u"2019-02-17T01:30:00.000Z"_s);
    // This is the later 23:30, at three hours behind UTC. Its local text equals that of the
    // earlier one, so reading the text back would give an instant one hour before.
    EXPECT_EQ(DateTime::parseIso(u"2019-02-17T02:30:00Z").toLocal().toIso(), u"2019-02-16T23:30:00.000"_s);
}

TEST(DateTime, daylightSavingInAZoneEastOfUtc)
{
    const SystemZone zone("Europe/Berlin");
    // Berlin is two hours ahead of UTC in July. The check fails at once if the zone did not take
    // effect.
    ASSERT_EQ(DateTime::parseIso(u"2026-07-01T12:00:00Z").toLocal().hour(), 14);
    // 02:30 does not exist on 2026-03-29 and exists twice on 2026-10-25.
    EXPECT_EQ(DateTime::local(2026, 3, 29, 2, 30).toIso(), u"2026-03-29T03:30:00.000"_s);
    // The first 02:30 is still in summer time, which gives 00:30 UTC; the second would give 01:30.
    EXPECT_EQ(DateTime::local(2026, 10, 25, 2, 30).toUtc().toIso(), u"2026-10-25T00:30:00.000Z"_s);
    const DateTime noon = DateTime::local(2026, 3, 28, 12);
    EXPECT_EQ(noon.addDays(1).toIso(), u"2026-03-29T12:00:00.000"_s);
    // The wall clock shows noon on both days, but the hour from 02:00 to 03:00 is skipped between
    // them.
    EXPECT_EQ((noon.addDays(1) - noon).inHours(), 23);
    EXPECT_EQ(DateTime::parseIso(u"2026-03-29T01:30:00Z").toLocal().toIso(), u"2026-03-29T03:30:00.000"_s);
}
