// The verse of encouragement of a calendar day: the same verse all day long, the next one in a
// fixed list of 27 the next day, round and round.
#pragma once

#include "base/date_time.h"

#include <QString>

#include <array>

namespace tirven {

struct DailyVerse {
    /** A Bible reference in Portuguese ("Salmos 23:1"). */
    QString reference;
    QString text;

    friend bool operator==(const DailyVerse &, const DailyVerse &) = default;
};

inline constexpr int kDailyVerseCount = 27;

/** The list the days cycle through, in order. */
[[nodiscard]] const std::array<DailyVerse, kDailyVerseCount> &dailyVerses();

/** Days from 1 January 1970 to the calendar date of `day` (read in its own zone); negative before.
    Two instants fall on the same local day exactly when the ordinals of their local dates match. */
[[nodiscard]] qint64 calendarOrdinal(const DateTime &day);
/** The same day number for a calendar date. */
[[nodiscard]] qint64 calendarOrdinal(QDate date);

/** The verse of the calendar day of `day`, whatever its time of day. */
[[nodiscard]] const DailyVerse &dailyVerse(const DateTime &day);

} // namespace tirven
