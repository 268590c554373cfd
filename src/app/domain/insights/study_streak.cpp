/*
 * Counts the current and the best run of study days, letting rest weekdays be skipped without
 * ending a run. Entries are cut at local midnights and reduced to a sorted list of distinct day
 * ordinals. One walk over that list adds a day at a time and resets the count wherever a gap holds
 * a working day. A last check covers the gap between the latest study day and today.
 */
#include "domain/insights/study_streak.h"

#include "domain/insights/local_day_pieces.h"
#include "domain/planning/daily_verse.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace tirven {

int weekdayOfOrdinal(qint64 ordinal)
{
    // The remainder of a negative number is negative in C++, hence the correction: ordinal 0 gives
    // weekday 4, and −4 gives −1, then 6, then weekday 7.
    qint64 rest = (ordinal + 3) % 7;
    if (rest < 0)
        rest += 7;
    return int(rest) + 1;
}

StudyStreak studyStreak(const StudyState &state, const DateTime &now, const DisciplineFilter &disciplines,
                        const QList<int> &restWeekdays)
{
    const auto counts = [&](const StudyEntryRef &entry) {
        // Entries with no time before now are left out, so each one that counts yields at least
        // one piece and studied is not empty below.
        return (!disciplines || disciplines->contains(entry->disciplineId))
            && entry->startedAt < std::min(entry->endedAt(), now);
    };
    std::optional<DateTime> earliest;
    for (const StudyEntryRef &entry : state.entries())
        if (counts(entry) && (!earliest || entry->startedAt < *earliest))
            earliest = entry->startedAt;
    if (!earliest)
        return {};

    const QDate todayDate = now.toLocal().date();
    const LocalDays localDays(std::min(earliest->toLocal().date(), todayDate), todayDate);
    const qint64 firstOrdinal = calendarOrdinal(localDays.first());
    std::vector<qint64> studied;
    for (const StudyEntryRef &entry : state.entries())
        if (counts(entry))
            localDays.forEachPiece(entry->startedAt, std::min(entry->endedAt(), now),
                                   [&](qint64 day, qint64) { studied.push_back(firstOrdinal + day); });
    std::sort(studied.begin(), studied.end());
    // Several entries on one day must become one ordinal, or the walk would count that day more
    // than once.
    studied.erase(std::unique(studied.begin(), studied.end()), studied.end());

    // Indexed by weekday 1 to 7, with slot 0 unused; other values in the preference are ignored.
    bool rests[8] = {};
    for (int weekday : restWeekdays)
        if (weekday >= 1 && weekday <= 7)
            rests[weekday] = true;

    bool everyDayRests = true;
    for (int weekday = 1; weekday <= 7; ++weekday)
        everyDayRests = everyDayRests && rests[weekday];
    // Days [from, to) without study break the run unless each of them is a rest day; a week or
    // more always holds a working day (unless every weekday rests), so long gaps need no walk.
    const auto gapBreaks = [&](qint64 from, qint64 to) {
        if (everyDayRests || from >= to)
            return false;
        if (to - from >= 7)
            return true;
        for (qint64 day = from; day < to; ++day)
            if (!rests[weekdayOfOrdinal(day)])
                return true;
        return false;
    };

    const qint64 today = calendarOrdinal(todayDate);
    StudyStreak streak;
    // Starting at the first study day makes its own gap empty, so the run begins at 1.
    qint64 previous = studied.front();
    for (qint64 day : studied) {
        // With Saturday and Sunday as rest days, study on Friday and Monday gives a run of 2: the
        // rest days neither break it nor add to it.
        if (gapBreaks(previous + 1, day))
            streak.current = 0;
        streak.best = std::max(streak.best, ++streak.current);
        previous = day;
    }
    // Today without study does not end the run before the day is over.
    if (gapBreaks(previous + 1, today))
        streak.current = 0;
    // The check against today clears only the current run; the best one stands.
    return streak;
}

} // namespace tirven
