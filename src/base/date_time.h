// Instants and spans of time in microseconds. A DateTime is an instant plus a UTC/local
// flag; a local one reads its calendar fields through the system time zone, so they follow
// daylight-saving changes. Equality and order compare instants only.
#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

#include <compare>
#include <optional>

QT_BEGIN_NAMESPACE
class QDateTime;
QT_END_NAMESPACE

namespace tirven {

/** A signed span of time in microseconds; the `inX` readers truncate towards zero. */
class Duration {
public:
    constexpr Duration() = default;

    [[nodiscard]] static constexpr Duration fromUs(qint64 us) { return Duration(us); }
    [[nodiscard]] static constexpr Duration fromMs(qint64 ms) { return Duration(ms * 1'000); }
    [[nodiscard]] static constexpr Duration fromSeconds(qint64 s) { return Duration(s * 1'000'000); }
    [[nodiscard]] static constexpr Duration fromMinutes(qint64 m) { return fromSeconds(m * 60); }
    [[nodiscard]] static constexpr Duration fromHours(qint64 h) { return fromSeconds(h * 3'600); }
    [[nodiscard]] static constexpr Duration fromDays(qint64 d) { return fromSeconds(d * 86'400); }

    [[nodiscard]] constexpr qint64 inUs() const { return _us; }
    [[nodiscard]] constexpr qint64 inMs() const { return _us / 1'000; }
    [[nodiscard]] constexpr qint64 inSeconds() const { return _us / 1'000'000; }
    [[nodiscard]] constexpr qint64 inMinutes() const { return _us / 60'000'000; }
    [[nodiscard]] constexpr qint64 inHours() const { return _us / 3'600'000'000; }
    [[nodiscard]] constexpr qint64 inDays() const { return _us / 86'400'000'000; }

    [[nodiscard]] constexpr bool isNegative() const { return _us < 0; }
    [[nodiscard]] constexpr Duration abs() const { return Duration(_us < 0 ? -_us : _us); }

    friend constexpr Duration operator+(Duration a, Duration b) { return Duration(a._us + b._us); }
    friend constexpr Duration operator-(Duration a, Duration b) { return Duration(a._us - b._us); }
    friend constexpr Duration operator-(Duration a) { return Duration(-a._us); }
    friend constexpr Duration operator*(Duration a, qint64 n) { return Duration(a._us * n); }
    friend constexpr Duration operator*(qint64 n, Duration a) { return Duration(a._us * n); }
    constexpr Duration &operator+=(Duration d)
    {
        _us += d._us;
        return *this;
    }
    constexpr Duration &operator-=(Duration d)
    {
        _us -= d._us;
        return *this;
    }

    friend constexpr bool operator==(Duration, Duration) = default;
    friend constexpr auto operator<=>(Duration, Duration) = default;

private:
    constexpr explicit Duration(qint64 us)
        : _us(us)
    {
    }

    qint64 _us = 0;
};

/**
 * An instant (µs since 1970-01-01T00:00Z) read in UTC or in the system zone.
 * Instants are kept within ±100,000,000 days of the epoch; building one outside throws
 * RangeError. Field arguments out of their range carry over (month 13 is January of the
 * next year, day 0 the last day of the month before). A local wall time that does not exist
 * (a daylight-saving gap) moves forward by the gap; one that exists twice takes the earlier.
 */
class DateTime {
public:
    /** All calendar fields at once, in the value's own zone. */
    struct Fields {
        int year = 1970;
        int month = 1;
        int day = 1;
        int hour = 0;
        int minute = 0;
        int second = 0;
        int millisecond = 0;
        int microsecond = 0;
        int weekday = 4; ///< 1 = Monday … 7 = Sunday
    };

    /** The epoch, in UTC. */
    constexpr DateTime() = default;

    [[nodiscard]] static DateTime fromUs(qint64 us, bool utc = false);
    [[nodiscard]] static DateTime fromMs(qint64 ms, bool utc = false);
    [[nodiscard]] static DateTime utc(int year, int month = 1, int day = 1, int hour = 0, int minute = 0,
                                      int second = 0, int ms = 0, int us = 0);
    [[nodiscard]] static DateTime local(int year, int month = 1, int day = 1, int hour = 0, int minute = 0,
                                        int second = 0, int ms = 0, int us = 0);
    /** The first instant of the day: midnight, or the end of a daylight-saving gap at midnight. */
    [[nodiscard]] static DateTime startOfDay(QDate date, bool utc = false);
    /** The same instant; UTC when `dateTime` is in UTC, else local. */
    [[nodiscard]] static DateTime fromQDateTime(const QDateTime &dateTime);

    [[nodiscard]] constexpr qint64 us() const { return _us; }
    /** Milliseconds since the epoch, rounded down. */
    [[nodiscard]] qint64 ms() const;
    [[nodiscard]] constexpr bool isUtc() const { return _utc; }
    [[nodiscard]] DateTime toUtc() const { return DateTime(_us, true); }
    [[nodiscard]] DateTime toLocal() const { return DateTime(_us, false); }

    [[nodiscard]] Fields fields() const;
    [[nodiscard]] int year() const { return fields().year; }
    [[nodiscard]] int month() const { return fields().month; }
    [[nodiscard]] int day() const { return fields().day; }
    [[nodiscard]] int hour() const { return fields().hour; }
    [[nodiscard]] int minute() const { return fields().minute; }
    [[nodiscard]] int second() const { return fields().second; }
    [[nodiscard]] int millisecond() const { return fields().millisecond; }
    [[nodiscard]] int microsecond() const { return fields().microsecond; }
    [[nodiscard]] int weekday() const { return fields().weekday; }
    [[nodiscard]] QDate date() const;
    /** Millisecond precision; Qt::UTC or Qt::LocalTime after the flag. */
    [[nodiscard]] QDateTime toQDateTime() const;

    /** `ms` milliseconds later (earlier when negative), or nothing when that instant is outside
     *  the range; never overflows, whatever `ms` is. */
    [[nodiscard]] std::optional<DateTime> tryAddMs(qint64 ms) const;

    /** Calendar days later (or earlier), keeping the wall time in the value's zone. */
    [[nodiscard]] DateTime addDays(qint64 days) const;

    /** "YYYY-MM-DDTHH:MM:SS.mmm", three more digits when the µs are not zero, "Z" when UTC. */
    [[nodiscard]] QString toIso() const;
    /**
     * Reads ISO-8601 dates ("2026-03-07", local midnight) and date-times, extended or basic,
     * with an optional fraction (digits past the sixth are dropped) and an optional zone
     * ("Z", "+03:00", "-0300"). With a zone the result is UTC, without it local.
     */
    [[nodiscard]] static std::optional<DateTime> tryParseIso(QStringView text);
    /** As tryParseIso; throws FormatError when the text is not such a date. */
    [[nodiscard]] static DateTime parseIso(QStringView text);

    friend DateTime operator+(DateTime t, Duration d);
    friend DateTime operator-(DateTime t, Duration d);
    friend Duration operator-(DateTime a, DateTime b) { return Duration::fromUs(a._us - b._us); }

    friend constexpr bool operator==(DateTime a, DateTime b) { return a._us == b._us; }
    friend constexpr std::strong_ordering operator<=>(DateTime a, DateTime b) { return a._us <=> b._us; }

private:
    constexpr DateTime(qint64 us, bool utc)
        : _us(us)
        , _utc(utc)
    {
    }

    qint64 _us = 0;
    bool _utc = true;
};

} // namespace tirven
