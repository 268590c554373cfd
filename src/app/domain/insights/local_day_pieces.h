// Cuts a span of time at local midnights, the way every day rule of the progress pages counts
// study that crosses midnight: each piece belongs to the local day it starts on.
#pragma once

#include "base/date_time.h"

#include <QDate>

#include <algorithm>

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
 * Calls `piece(localDate, ms)` for each piece of [from, to) cut at local midnights, in order;
 * `ms` is the piece's length in whole milliseconds (truncated). Nothing when `from` is not
 * before `to`.
 */
template<class Piece>
void forEachLocalDayPiece(DateTime from, const DateTime &to, Piece &&piece)
{
    while (from < to) {
        const QDate date = from.toLocal().date();
        const DateTime end = std::min(nextLocalMidnight(date, from), to);
        piece(date, (end - from).inMs());
        from = end;
    }
}

} // namespace tirven
