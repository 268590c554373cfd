/*
 * Converts between microseconds since 1970 and calendar fields, Qt dates and ISO-8601 text, and
 * moves such instants by days or durations. Reading fields adds the zone offset to the instant and
 * splits the resulting wall time into days and time of day. Building from fields goes the other
 * way, and for local time must search for the instant that shows the wanted wall time. Parsed text
 * first becomes a set of parts, then takes the same route as fields. Range failures are thrown as
 * RangeError, which the ISO parser turns into an empty result.
 */
#include "base/date_time.h"

#include "base/errors.h"

#include <QDateTime>
#include <QtNumeric>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr qint64 kUsPerSecond = 1'000'000;
constexpr qint64 kUsPerDay = 86'400 * kUsPerSecond;
constexpr qint64 kMaxDays = 100'000'000;
// 8.64e18, below the 64-bit limit of about 9.22e18, so a zone offset or a day can be added to a
// value in range without overflow.
constexpr qint64 kMaxUs = kMaxDays * kUsPerDay;
// The Julian day of 1970-01-01.
constexpr qint64 kEpochJulianDay = 2'440'588;

// C++ division rounds towards zero; this rounds down, so instants before 1970 land in the right
// unit: -1 µs is millisecond -1 with 999 µs left over, not millisecond 0.
constexpr qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

constexpr qint64 floorMod(qint64 a, qint64 b)
{
    return a - floorDiv(a, b) * b;
}

// Days since the epoch of a proleptic Gregorian date (astronomical years: year 0 exists).
constexpr qint64 daysFromCivil(qint64 y, qint64 m, qint64 d)
{
    // January and February count as the end of the previous year, which puts the leap day last and
    // keeps it out of the month formula.
    y -= m <= 2;
    const qint64 era = floorDiv(y, 400);
    const qint64 yoe = y - era * 400;
    // Day within a year that starts in March. The fraction gives the days before each month:
    // April, month 1, gives 155 / 5 = 31, and January, month 10, gives 306.
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Each 400-year era has 146,097 days, and 719,468 is the count from 0000-03-01 to the epoch.
    // 1970-01-01 is year 369 of era 4 and day 135,080 in it: 584,388 + 135,080 - 719,468 = 0.
    return era * 146'097 + doe - 719'468;
}

struct Civil {
    qint64 year;
    int month;
    int day;
};

constexpr Civil civilFromDays(qint64 z)
{
    z += 719'468;
    const qint64 era = floorDiv(z, 146'097);
    const qint64 doe = z - era * 146'097;
    // Takes the leap days out before dividing by 365. On the last day of an era, 146,096, plain
    // division would give year 400; the corrections make it 145,999 / 365 = 399.
    const qint64 yoe = (doe - doe / 1'460 + doe / 36'524 - doe / 146'096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Inverts the month formula: day 30 gives 152 / 153 = 0, March, and day 31 gives 157 / 153 =
    // 1, April.
    const qint64 mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2), m, d};
}

static_assert(daysFromCivil(1970, 1, 1) == 0);
static_assert(civilFromDays(-1).year == 1969 && civilFromDays(-1).day == 31);

constexpr bool isLeapYear(qint64 y)
{
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

constexpr int daysInMonth(qint64 y, int m)
{
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeapYear(y) ? 29 : days[m - 1];
}

[[noreturn]] void outOfRange()
{
    throw RangeError(u"Data fora do intervalo permitido."_s);
}

void checkRange(qint64 us)
{
    if (us < -kMaxUs || us > kMaxUs)
        outOfRange();
}

// Offset of the system zone at an instant, in µs.
qint64 localOffsetUs(qint64 us)
{
    // Rounded down, so that an instant before 1970 is not pushed forward past a zone change.
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(floorDiv(us, 1'000), Qt::LocalTime);
    return qint64(t.offsetFromUtc()) * kUsPerSecond;
}

// The instant whose local wall time is `wall` (wall-clock fields counted as if in UTC).
// Offsets a day before and after bracket any change near the wall time: a wall time valid
// under both (clocks turned back) takes the earlier instant, one valid under neither (clocks
// turned forward) is read with the offset before the change, which moves it past the gap.
qint64 instantOfLocalWall(qint64 wall)
{
    const qint64 before = localOffsetUs(wall - kUsPerDay);
    const qint64 after = localOffsetUs(wall + kUsPerDay);
    const qint64 early = wall - before;
    // A candidate counts only if the zone really has the assumed offset at that instant.
    const bool earlyFits = localOffsetUs(early) == before;
    // Equal offsets on both sides can still hide two changes in between; then the offset found at
    // the candidate itself is used.
    if (before == after)
        return earlyFits ? early : wall - localOffsetUs(early);
    const qint64 late = wall - after;
    const bool lateFits = localOffsetUs(late) == after;
    // Example: clocks go back from -2 h to -3 h at midnight. Wall time 23:30 is both 01:30 and
    // 02:30 UTC, and the result is 01:30.
    if (earlyFits && lateFits)
        return std::min(early, late);
    if (lateFits)
        return late;
    // Also reached when neither fits. If clocks go from -3 h to -2 h at midnight, 00:30 read with
    // -3 h is 03:30 UTC, which shows as 01:30.
    return early;
}

// Wall-clock µs of the fields, letting each field carry over into the larger ones.
qint64 wallFromFields(qint64 year, qint64 month, qint64 day, qint64 hour, qint64 minute, qint64 second,
                      qint64 ms, qint64 us)
{
    // Month 13 carries into January of the next year; month 0 gives index -1 and so December of
    // the year before.
    const qint64 monthIndex = month - 1;
    const qint64 y = year + floorDiv(monthIndex, 12);
    // Wider than the roughly 273,790 years that the range spans on either side, so that a day
    // count can still carry the date back into it.
    if (y < -400'000 || y > 400'000)
        outOfRange();
    const qint64 days = daysFromCivil(y, floorMod(monthIndex, 12) + 1, 1) + day - 1;
    if (days < -2 * kMaxDays || days > 2 * kMaxDays)
        outOfRange();
    // Every term fits in 64 bits; the double sum tells whether their total does too.
    const qint64 time =
        hour * 3'600 * kUsPerSecond + minute * 60 * kUsPerSecond + second * kUsPerSecond + ms * 1'000 + us;
    // Judged in double, which does not wrap, before the integer multiplication: 200,000,000 days
    // alone come to about 1.7e19 µs, more than 64 bits hold.
    const double approx = double(days) * double(kUsPerDay) + double(time);
    // The extra day leaves room for a zone offset; callers check the exact range once they have
    // the instant.
    if (std::abs(approx) > double(kMaxUs) + double(kUsPerDay))
        outOfRange();
    return days * kUsPerDay + time;
}

qint64 localWall(qint64 us, bool utc)
{
    return utc ? us : us + localOffsetUs(us);
}

// ---- ISO-8601 reading ----

class IsoReader {
public:
    explicit IsoReader(QStringView text)
        : _text(text)
    {
    }

    bool atEnd() const { return _pos == _text.size(); }
    bool peek(char16_t c) const { return !atEnd() && _text[_pos] == c; }
    bool take(char16_t c)
    {
        if (!peek(c))
            return false;
        ++_pos;
        return true;
    }
    bool takeOneOf(std::u16string_view set)
    {
        if (atEnd() || set.find(_text[_pos].unicode()) == std::u16string_view::npos)
            return false;
        ++_pos;
        return true;
    }
    // Only looks ahead; the position stays where it is.
    qsizetype digitRun() const
    {
        qsizetype n = 0;
        while (_pos + n < _text.size() && isDigit(_text[_pos + n]))
            ++n;
        return n;
    }
    // The caller must have checked with `digitRun` that `count` digits are there; nothing is
    // tested here.
    qint64 number(qsizetype count)
    {
        qint64 value = 0;
        for (qsizetype i = 0; i < count; ++i)
            value = value * 10 + (_text[_pos++].unicode() - u'0');
        return value;
    }
    std::optional<int> twoDigits()
    {
        // A longer run is fine: only its first two digits are taken, which is how "0315" splits
        // into month and day.
        if (digitRun() < 2)
            return std::nullopt;
        return int(number(2));
    }
    // Six digits of fraction, later ones dropped.
    int fractionUs()
    {
        const qsizetype n = digitRun();
        int us = 0;
        // Missing digits count as zeros: "5" gives 500,000 and "1234567" gives 123,456.
        for (qsizetype i = 0; i < 6; ++i)
            us = us * 10 + (i < n ? _text[_pos + i].unicode() - u'0' : 0);
        // Skips the dropped digits too, so that the zone is read from the right place.
        _pos += n;
        return us;
    }

private:
    static bool isDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

    QStringView _text;
    qsizetype _pos = 0;
};

struct IsoParts {
    qint64 year = 0;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int us = 0;
    // Empty when the text names no zone, which makes it local time; 0 means UTC.
    std::optional<qint64> offsetSeconds;
};

bool readDate(IsoReader &in, IsoParts &p)
{
    // A year of four digits, or of six with a sign; month and day with or without hyphens.
    int sign = 1;
    const bool signed_ = in.peek(u'+') || in.peek(u'-');
    if (in.take(u'-'))
        sign = -1;
    else
        in.take(u'+');
    const qsizetype run = in.digitRun();
    qsizetype yearDigits = 0;
    bool extended = false;
    if (run == 4 || (signed_ && run == 6)) {
        yearDigits = run;
        extended = true;
    } else if (run == 8 || (signed_ && run == 10)) {
        // Without hyphens, year, month and day form one run whose last four digits are month and
        // day: "20240315" has a four-digit year.
        yearDigits = run - 4;
    } else {
        return false;
    }
    p.year = sign * in.number(yearDigits);
    // A date that has one hyphen must have both; mixed forms are refused.
    if (extended && !in.take(u'-'))
        return false;
    const auto month = in.twoDigits();
    if (!month || (extended && !in.take(u'-')))
        return false;
    const auto day = in.twoDigits();
    // The month is checked before `daysInMonth`, which uses it as an array index.
    if (!day || *month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(p.year, *month))
        return false;
    p.month = *month;
    p.day = *day;
    return true;
}

bool readTime(IsoReader &in, IsoParts &p)
{
    const auto hour = in.twoDigits();
    if (!hour || *hour > 23)
        return false;
    p.hour = *hour;
    const bool colon = in.take(u':');
    // Minutes may be left out, but not after a colon: "12" is accepted, "12:" is refused. Seconds
    // follow the same rule.
    if (in.digitRun() < 2)
        return !colon;
    const auto minute = in.twoDigits();
    if (*minute > 59)
        return false;
    p.minute = *minute;
    const bool colon2 = in.take(u':');
    if (in.digitRun() < 2)
        return !colon2;
    const auto second = in.twoDigits();
    if (*second > 59)
        return false;
    p.second = *second;
    if (in.takeOneOf(u".,")) {
        if (in.digitRun() == 0)
            return false;
        p.us = in.fractionUs();
    }
    return true;
}

bool readZone(IsoReader &in, IsoParts &p)
{
    in.take(u' ');
    if (in.takeOneOf(u"Zz")) {
        p.offsetSeconds = 0;
        return true;
    }
    // Noted before `takeOneOf` moves past the sign without telling which one it was.
    const bool minus = in.peek(u'-');
    if (!in.takeOneOf(u"+-"))
        return false;
    const auto hours = in.twoDigits();
    if (!hours || *hours > 23)
        return false;
    int minutes = 0;
    const bool colon = in.take(u':');
    // Accepts "+03", "+0330" and "+03:30"; after a colon the minutes are required.
    if (colon || in.digitRun() > 0) {
        const auto m = in.twoDigits();
        if (!m || *m > 59)
            return false;
        minutes = *m;
    }
    const qint64 seconds = qint64(*hours) * 3'600 + minutes * 60;
    // The sign covers hours and minutes together: "-03:30" is -12,600 seconds.
    p.offsetSeconds = minus ? -seconds : seconds;
    return true;
}

std::optional<IsoParts> readIso(QStringView text)
{
    IsoReader in(text);
    IsoParts p;
    if (!readDate(in, p))
        return std::nullopt;
    // A date alone keeps the zero time of the defaults and cannot carry a zone.
    if (in.takeOneOf(u"T ")) {
        if (!readTime(in, p))
            return std::nullopt;
        if (!in.atEnd() && !readZone(in, p))
            return std::nullopt;
    }
    if (!in.atEnd())
        return std::nullopt;
    return p;
}

// ---- ISO-8601 writing ----

char *putDigits(char *out, qint64 value, int width)
{
    // Fills from the right with leading zeros. The value must not be negative, and digits beyond
    // `width` are lost.
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

} // namespace

DateTime DateTime::fromUs(qint64 us, bool utc)
{
    checkRange(us);
    return DateTime(us, utc);
}

DateTime DateTime::fromMs(qint64 ms, bool utc)
{
    // Checked before the multiplication, which could overflow for a large input.
    if (ms < -kMaxUs / 1'000 || ms > kMaxUs / 1'000)
        outOfRange();
    return DateTime(ms * 1'000, utc);
}

DateTime DateTime::utc(int year, int month, int day, int hour, int minute, int second, int ms, int us)
{
    return fromUs(wallFromFields(year, month, day, hour, minute, second, ms, us), true);
}

DateTime DateTime::local(int year, int month, int day, int hour, int minute, int second, int ms, int us)
{
    const qint64 wall = wallFromFields(year, month, day, hour, minute, second, ms, us);
    return fromUs(instantOfLocalWall(wall), false);
}

DateTime DateTime::startOfDay(QDate date, bool utc)
{
    if (!date.isValid())
        throw ArgumentError(u"Data inválida."_s);
    const qint64 days = date.toJulianDay() - kEpochJulianDay;
    if (days < -kMaxDays || days > kMaxDays)
        outOfRange();
    const qint64 wall = days * kUsPerDay;
    // A local midnight skipped by the clocks becomes the first moment after the gap.
    return fromUs(utc ? wall : instantOfLocalWall(wall), utc);
}

DateTime DateTime::fromQDateTime(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        throw ArgumentError(u"Data inválida."_s);
    // A date-time with a fixed offset or a named zone keeps its instant but becomes local time.
    return fromMs(dateTime.toMSecsSinceEpoch(), dateTime.timeSpec() == Qt::UTC);
}

qint64 DateTime::ms() const
{
    return floorDiv(_us, 1'000);
}

DateTime::Fields DateTime::fields() const
{
    const qint64 wall = localWall(_us, _utc);
    const qint64 days = floorDiv(wall, kUsPerDay);
    // Never negative, even before 1970, because the days were rounded down; the plain divisions
    // below depend on that.
    const qint64 inDay = wall - days * kUsPerDay;
    const Civil civil = civilFromDays(days);
    // Weekdays run from Monday = 1 to Sunday = 7. Day 0 was a Thursday: (0 + 3) mod 7 + 1 = 4.
    return Fields{
        .year = int(civil.year),
        .month = civil.month,
        .day = civil.day,
        .hour = int(inDay / (3'600 * kUsPerSecond)),
        .minute = int(inDay / (60 * kUsPerSecond) % 60),
        .second = int(inDay / kUsPerSecond % 60),
        .millisecond = int(inDay / 1'000 % 1'000),
        .microsecond = int(inDay % 1'000),
        .weekday = int(floorMod(days + 3, 7)) + 1,
    };
}

QDate DateTime::date() const
{
    return QDate::fromJulianDay(floorDiv(localWall(_us, _utc), kUsPerDay) + kEpochJulianDay);
}

QDateTime DateTime::toQDateTime() const
{
    // Qt keeps milliseconds here, so the microseconds below them are dropped.
    return QDateTime::fromMSecsSinceEpoch(ms(), _utc ? Qt::UTC : Qt::LocalTime);
}

DateTime DateTime::addDays(qint64 days) const
{
    if (days < -2 * kMaxDays || days > 2 * kMaxDays)
        outOfRange();
    if (_utc)
        return fromUs(_us + days * kUsPerDay, true);
    // Local days move the wall clock, so the time of day stays the same across a zone change,
    // although the instants may then lie 23 or 25 hours apart.
    const qint64 wall = localWall(_us, false) + days * kUsPerDay;
    checkRange(wall);
    return fromUs(instantOfLocalWall(wall), false);
}

std::optional<DateTime> DateTime::tryAddMs(qint64 ms) const
{
    // Summed in whole milliseconds, where nothing in range comes near 64 bits; only a sum
    // known to be in range is turned into microseconds.
    qint64 sumMs = 0;
    if (qAddOverflow(floorDiv(_us, 1'000), ms, &sumMs) || sumMs < -kMaxUs / 1'000 - 1
        || sumMs > kMaxUs / 1'000)
        return std::nullopt;
    // Puts the microseconds back: -1 µs is split into -1 ms and 999 µs, so adding 2 ms gives 1 ms
    // and 999 µs, or 1,999 µs.
    const qint64 us = sumMs * 1'000 + floorMod(_us, 1'000);
    // The restored microseconds can push a sum that sits on the upper limit past it.
    if (us < -kMaxUs || us > kMaxUs)
        return std::nullopt;
    return DateTime(us, _utc);
}

QString DateTime::toIso() const
{
    const Fields f = fields();
    // The longest text, with a signed six-digit year, microseconds and "Z", takes 30 characters.
    char buffer[40];
    char *out = buffer;
    if (f.year < 0)
        *out++ = '-';
    // Longer years get a sign and six digits, the only form in which `readDate` accepts them.
    if (f.year >= -9'999 && f.year <= 9'999) {
        out = putDigits(out, std::abs(f.year), 4);
    } else {
        if (f.year > 0)
            *out++ = '+';
        out = putDigits(out, std::abs(f.year), 6);
    }
    *out++ = '-';
    out = putDigits(out, f.month, 2);
    *out++ = '-';
    out = putDigits(out, f.day, 2);
    *out++ = 'T';
    out = putDigits(out, f.hour, 2);
    *out++ = ':';
    out = putDigits(out, f.minute, 2);
    *out++ = ':';
    out = putDigits(out, f.second, 2);
    *out++ = '.';
    out = putDigits(out, f.millisecond, 3);
    // Extends the fraction from three digits to six, and only when there is something to show.
    if (f.microsecond != 0)
        out = putDigits(out, f.microsecond, 3);
    // Local time gets no suffix and is read back as local, so the text cannot tell apart the two
    // passes of an hour repeated when clocks go back.
    if (_utc)
        *out++ = 'Z';
    return QString::fromLatin1(buffer, out - buffer);
}

std::optional<DateTime> DateTime::tryParseIso(QStringView text)
{
    const auto parts = readIso(text);
    if (!parts)
        return std::nullopt;
    // Well-formed text can still be out of range: "+999999-01-01" passes the reader and fails in
    // `wallFromFields`.
    try {
        const qint64 wall = wallFromFields(parts->year, parts->month, parts->day, parts->hour, parts->minute,
                                           parts->second, 0, parts->us);
        // "12:00-03:00" becomes 15:00 UTC; the offset itself is not kept.
        if (parts->offsetSeconds)
            return fromUs(wall - *parts->offsetSeconds * kUsPerSecond, true);
        checkRange(wall);
        return fromUs(instantOfLocalWall(wall), false);
    } catch (const RangeError &) {
        return std::nullopt;
    }
}

DateTime DateTime::parseIso(QStringView text)
{
    if (const auto value = tryParseIso(text))
        return *value;
    throw FormatError(u"Data inválida."_s);
}

DateTime operator+(DateTime t, Duration d)
{
    const qint64 us = d.inUs();
    // Compares with the room left before the limit, because the sum itself could overflow.
    if (us > 0 ? t._us > kMaxUs - us : t._us < -kMaxUs - us)
        outOfRange();
    return DateTime::fromUs(t._us + us, t._utc);
}

DateTime operator-(DateTime t, Duration d)
{
    // The smallest 64-bit value has no positive counterpart, so it cannot be negated below.
    if (d.inUs() == std::numeric_limits<qint64>::min())
        outOfRange();
    return t + (-d);
}

} // namespace tirven
