/*
 * Checks which verse a calendar day gives and how planned minutes add up by discipline. A day is
 * turned into a count of days from 1 January 1970, and that count picks an entry from a list that
 * repeats in both directions. The later test builds a study state from small blocks and reads the
 * totals back through plannedTime. Neither part needs a fixed time zone, because the dates are
 * compared as calendar dates.
 */
#include "domain/planning/daily_verse.h"
#include "domain/planning/planned_time.h"

#include "support/failures.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

StudyBlockRef block(const QString &id, const QString &discipline, qint64 minutes)
{
    return makeRef<StudyBlock>(
        StudyBlock{.id = id, .disciplineId = discipline, .plannedMs = minutes * 60'000});
}

TEST(DailyVerse, cyclesThroughTheListByCalendarDay)
{
    struct Case {
        DateTime day;
        qint64 ordinal;
        QString reference;
    };
    // The list repeats every 27 days and the index must wrap below zero too: day -1 gives the last
    // entry, where a plain remainder would give -1. Day 20'800 is 770 full rounds (20'790) plus
    // 10, so entry 10.
    const Case cases[] = {
        {DateTime::local(1970, 1, 1), 0, u"Josué 1:9"_s},
        {DateTime::local(1970, 1, 2), 1, u"Salmos 23:1"_s},
        {DateTime::local(1970, 1, 28), 27, u"Josué 1:9"_s},
        {DateTime::local(1969, 12, 31), -1, u"Isaías 26:3"_s},
        {DateTime::local(1969, 12, 5), -27, u"Josué 1:9"_s},
        {DateTime::local(2026, 12, 13, 21, 30), 20'800, u"Jeremias 29:11"_s},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(calendarOrdinal(c.day), c.ordinal) << c.day.toIso().toStdString();
        EXPECT_EQ(dailyVerse(c.day).reference, c.reference) << c.day.toIso().toStdString();
    }
    EXPECT_EQ(dailyVerse(DateTime::local(1970, 1, 2)).text, u"O SENHOR é meu pastor, nada me faltará."_s);
}

TEST(DailyVerse, isTheSameAllDayAndChangesAtMidnight)
{
    const DailyVerse &morning = dailyVerse(DateTime::local(2026, 3, 7, 0, 0, 0));
    EXPECT_EQ(dailyVerse(DateTime::local(2026, 3, 7, 23, 59, 59, 999)), morning);
    EXPECT_NE(dailyVerse(DateTime::local(2026, 3, 8)), morning);
    // A UTC value is read on its own calendar date.
    EXPECT_EQ(calendarOrdinal(DateTime::utc(2026, 12, 13, 23, 59)), 20'800);
}

TEST(DailyVerse, everyEntryHasAReferenceAndAText)
{
    QStringList references;
    for (const DailyVerse &verse : dailyVerses()) {
        EXPECT_FALSE(verse.text.trimmed().isEmpty()) << verse.reference.toStdString();
        references.append(verse.reference);
    }
    EXPECT_EQ(references.first(), u"Josué 1:9"_s);
    EXPECT_EQ(references.at(10), u"Jeremias 29:11"_s);
    EXPECT_EQ(references.last(), u"Isaías 26:3"_s);
    // The set drops repeated references, so its size matches the count only if no reference occurs
    // twice.
    EXPECT_EQ(QSet<QString>(references.cbegin(), references.cend()).size(), kDailyVerseCount);
}

TEST(PlannedTime, addsPlannedTimePerDisciplineInFirstSeenOrder)
{
    // Copied out of its ref so that spentMs can be set before the block is wrapped again.
    StudyBlock spent = *block(u"4"_s, u"B"_s, 10);
    spent.spentMs = spent.plannedMs;
    const StudyState state(StudyState::Fields{
        .blocks = {block(u"1"_s, u"A"_s, 30), block(u"2"_s, u"B"_s, 45), block(u"3"_s, u"A"_s, 30),
                   makeRef<StudyBlock>(spent), block(u"5"_s, u"C"_s, 0)}});
    const DisciplineTimes times = plannedTime(state);
    // Stops the test here on a wrong size, since the next line dereferences the first element.
    ASSERT_EQ(times.size(), 2);
    EXPECT_EQ(times.begin()->first, u"A"_s);
    EXPECT_EQ(times.value(u"A"_s), 60 * 60'000);
    // Time already spent plays no part; a block planned at 0 adds no discipline.
    EXPECT_EQ(times.value(u"B"_s), 55 * 60'000);
    EXPECT_FALSE(times.contains(u"C"_s));
    EXPECT_TRUE(plannedTime(StudyState()).isEmpty());
}

} // namespace
} // namespace tirven
