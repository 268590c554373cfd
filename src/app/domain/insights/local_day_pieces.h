// Cuts spans of time at local midnights, the way every day rule of the progress pages counts
// study that crosses midnight: each piece belongs to the local day it starts on. The midnights
// of a range of days are looked up once, so that cutting thousands of entries reads the system
// zone only for the range itself.
#pragma once

#include "base/date_time.h"

#include <QDate>

#include <algorithm>
#include <vector>

namespace tirven {

/** The first instant of the local day after `date`, and never at or before `after`. */
[[nodiscard]] inline DateTime nextLocalMidnight(QDate date, const DateTime &after)
{
    // Where a daylight-saving change sits at midnight the next start of day can repeat the
    // hour just read; going one more day keeps every piece moving forward.
    DateTime next = DateTime::startOfDay(date.addDays(1));
    for (int extra = 2; next <= after; ++extra)
        next = DateTime::startOfDay(date.addDays(extra));
    return next;
}

/**
 * The local days from `first` to `last`, both included, numbered from 0, with the instants of
 * their midnights. Ranges longer than kMaxTabulatedDays are read from the zone day by day.
 */
class LocalDays {
public:
    static constexpr qint64 kMaxTabulatedDays = 50'000;

    LocalDays(QDate first, QDate last)
        : _first(first)
        , _count(std::max<qint64>(first.daysTo(last) + 1, 1))
    {
        if (_count > kMaxTabulatedDays)
            return;
        _midnightsUs.reserve(size_t(_count + 1));
        // Whether the next guess is already known to read as its day's midnight.
        bool nextGuessRead = false;
        for (qint64 i = 0; i <= _count; ++i) {
            const QDate date = first.addDays(i);
            qint64 us = 0;
            // Most days follow the one before by 24 hours: a guess whose local wall time is that
            // day's midnight, followed 24 hours later by the next day's, saves the zone's longer
            // search for it. Any other guess (a change of offset in between, or one at the very
            // instant of a change, which the zone may read with either offset) takes the search.
            const qint64 guess = _midnightsUs.empty() ? 0 : _midnightsUs.back() + kUsPerDay;
            bool taken = !_midnightsUs.empty() && (nextGuessRead || isLocalMidnightOf(guess, date));
            nextGuessRead = taken && isLocalMidnightOf(guess + kUsPerDay, date.addDays(1));
            taken = nextGuessRead;
            if (taken)
                us = guess;
            else
                us = DateTime::startOfDay(date).us();
            // One consistent, increasing start for each day, whatever a change at midnight does.
            if (!_midnightsUs.empty() && us <= _midnightsUs.back())
                us = _midnightsUs.back() + 1;
            _midnightsUs.push_back(us);
        }
    }

    [[nodiscard]] QDate first() const { return _first; }
    [[nodiscard]] qint64 count() const { return _count; }
    /** The local midnight that opens day `index` (0 to count, count being the day after the last). */
    [[nodiscard]] DateTime midnight(qint64 index) const
    {
        if (!_midnightsUs.empty())
            return DateTime::fromUs(_midnightsUs[size_t(index)]);
        return DateTime::startOfDay(_first.addDays(index));
    }

    /**
     * Calls `piece(dayIndex, ms)` for each piece of [from, to) cut at local midnights, in order;
     * `ms` is the piece's length in whole milliseconds (truncated). `dayIndex` may fall outside
     * 0..count − 1 for a span that reaches beyond the range.
     */
    template<class Piece>
    void forEachPiece(DateTime from, const DateTime &to, Piece &&piece) const
    {
        while (from < to) {
            qint64 index = 0;
            DateTime end;
            const qint64 us = from.us();
            if (!_midnightsUs.empty() && us >= _midnightsUs.front() && us < _midnightsUs.back()) {
                const auto next = std::upper_bound(_midnightsUs.cbegin(), _midnightsUs.cend(), us);
                index = qint64(next - _midnightsUs.cbegin()) - 1;
                end = DateTime::fromUs(*next);
            } else {
                const QDate date = from.toLocal().date();
                index = _first.daysTo(date);
                end = nextLocalMidnight(date, from);
            }
            end = std::min(end, to);
            piece(index, (end - from).inMs());
            from = end;
        }
    }

private:
    static constexpr qint64 kUsPerDay = 86'400'000'000;
    /** Whether the instant `us` reads as 00:00:00.000000 of `date` in the system zone. */
    [[nodiscard]] static bool isLocalMidnightOf(qint64 us, QDate date)
    {
        const DateTime::Fields f = DateTime::fromUs(us).fields();
        return f.hour == 0 && f.minute == 0 && f.second == 0 && f.millisecond == 0 && f.microsecond == 0
            && f.day == date.day() && f.month == date.month() && f.year == date.year();
    }

    QDate _first;
    qint64 _count = 1;
    std::vector<qint64> _midnightsUs;
};

} // namespace tirven
