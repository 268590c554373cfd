// Run time written into the state at checkpoints, and taken back out of it for a short run.
#include "domain/sessions/study_run.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

const DateTime kNine = DateTime::utc(2026, 3, 7, 9);

DateTime at(qint64 minutes)
{
    return kNine + Duration::fromMinutes(minutes);
}

StudyEntryRef runEntry(const QString &disciplineId, qint64 startMinute, qint64 minutes)
{
    return makeRef<StudyEntry>(StudyEntry{
        .disciplineId = disciplineId, .startedAt = at(startMinute), .durationMs = minutes * 60'000});
}

// Discipline "a" runs block A (60 minutes planned, 10 spent); "b" is another discipline.
StudyStateRef stateWith(QList<StudyEntryRef> entries)
{
    const QList<DisciplineRef> disciplines{
        makeRef<Discipline>(Discipline{.id = u"a"_s, .name = u"Química"_s}),
        makeRef<Discipline>(Discipline{.id = u"b"_s, .name = u"Física"_s})};
    const QList<StudyBlockRef> blocks{
        makeRef<StudyBlock>(
            StudyBlock{.id = u"A"_s, .disciplineId = u"a"_s, .plannedMs = 3'600'000, .spentMs = 600'000}),
        makeRef<StudyBlock>(StudyBlock{.id = u"B"_s, .disciplineId = u"b"_s, .plannedMs = 3'600'000})};
    return makeRef<StudyState>(
        StudyState::Fields{.disciplines = disciplines, .blocks = blocks, .entries = std::move(entries)});
}

// "a 0+5" is an entry of discipline a from minute 0 for 5 minutes.
QString describe(const QList<StudyEntryRef> &entries)
{
    QStringList parts;
    for (const StudyEntryRef &e : entries)
        parts.append(u"%1 %2+%3"_s.arg(e->disciplineId)
                         .arg((e->startedAt - kNine).inMinutes())
                         .arg(e->durationMs / 60'000));
    return parts.join(u", "_s);
}

TEST(RunTime, continuesTheRunsEntryOrStartsANewOne)
{
    struct Case {
        const char *name;
        QList<StudyEntryRef> entries;
        QString after;
    };
    const Case cases[] = {
        {"noEntries", {}, u"a 10+2"_s},
        {"continuesTheLast", {runEntry(u"a"_s, 0, 10)}, u"a 0+12"_s},
        {"anotherDiscipline", {runEntry(u"b"_s, 0, 10)}, u"b 0+10, a 10+2"_s},
        {"aGap", {runEntry(u"a"_s, 0, 9)}, u"a 0+9, a 10+2"_s},
        {"onlyTheLastCounts",
         {runEntry(u"a"_s, 0, 10), runEntry(u"b"_s, 20, 5)},
         u"a 0+10, b 20+5, a 10+2"_s},
    };
    for (const Case &c : cases) {
        const StudyStateRef state = stateWith(c.entries);
        const StudyStateRef next = withRunTime(*state, *state->blocks()[0], at(10), 120'000);
        EXPECT_EQ(describe(next->entries()), c.after) << c.name;
        EXPECT_EQ(next->blocks()[0]->spentMs, 720'000) << c.name;
        EXPECT_TRUE(same(next->blocks()[1], state->blocks()[1])) << c.name;
    }
}

TEST(RunTime, aShortRunIsTakenBackOnlyWhenTheLastEntryIsItsOwn)
{
    struct Case {
        const char *name;
        QList<StudyEntryRef> entries;
        QString after; // empty: the very same state
    };
    // The run recorded 2 minutes up to minute 12.
    const Case cases[] = {
        {"itsOwnEntryGoes", {runEntry(u"b"_s, 0, 5), runEntry(u"a"_s, 10, 2)}, u"b 0+5"_s},
        {"theEntryItContinuedStays", {runEntry(u"a"_s, 0, 12)}, u"a 0+10"_s},
        {"anotherDisciplineLast", {runEntry(u"a"_s, 10, 2), runEntry(u"b"_s, 12, 1)}, u""_s},
        {"endsElsewhere", {runEntry(u"a"_s, 10, 3)}, u""_s},
        {"noEntries", {}, u""_s},
    };
    for (const Case &c : cases) {
        const StudyStateRef state = stateWith(c.entries);
        const StudyStateRef next = withoutRunTime(state, *state->blocks()[0], at(12), 120'000);
        if (c.after.isEmpty()) {
            EXPECT_TRUE(same(next, state)) << c.name;
            continue;
        }
        EXPECT_EQ(describe(next->entries()), c.after) << c.name;
        EXPECT_EQ(next->blocks()[0]->spentMs, 480'000) << c.name;
    }
}

// A run's checkpoints one after another, as the session timer writes them: each state keeps its
// own list, the list that one gives stays the list it gave, and the entries of other runs are the
// very same objects throughout.
TEST(RunTime, checkpointsInARowKeepEveryStateAsItWas)
{
    const StudyStateRef start = stateWith({runEntry(u"b"_s, 0, 5), runEntry(u"a"_s, 8, 2)});
    QList<StudyStateRef> states{start};
    QList<QString> seen{describe(start->entries())};
    // Block A runs from minute 10 to 13 (continuing a's entry), then block B from 20 to 22.
    for (qint64 minute = 10; minute < 13; ++minute) {
        const StudyStateRef &last = states.constLast();
        states.append(withRunTime(*last, *last->blocks()[0], at(minute), 60'000));
        seen.append(describe(states.constLast()->entries()));
    }
    for (qint64 minute = 20; minute < 22; ++minute) {
        const StudyStateRef &last = states.constLast();
        states.append(withRunTime(*last, *last->blocks()[1], at(minute), 60'000));
        seen.append(describe(states.constLast()->entries()));
    }
    const QStringList expected{u"b 0+5, a 8+2"_s, u"b 0+5, a 8+3"_s,         u"b 0+5, a 8+4"_s,
                               u"b 0+5, a 8+5"_s, u"b 0+5, a 8+5, b 20+1"_s, u"b 0+5, a 8+5, b 20+2"_s};
    EXPECT_EQ(QStringList(seen), expected);
    for (qsizetype i = 0; i < states.size(); ++i) {
        const StudyState &state = *states[i];
        EXPECT_EQ(describe(state.entries()), expected[i]) << i;
        EXPECT_EQ(describe(state.fields().entries), expected[i]) << i;
        EXPECT_EQ(state.entryCount(), state.entries().size()) << i;
        EXPECT_TRUE(same(state.lastEntry(), state.entries().constLast())) << i;
        EXPECT_TRUE(same(state.entries().constFirst(), start->entries().constFirst())) << i;
    }
    const StudyState &end = *states.constLast();
    EXPECT_EQ(end.blocks()[0]->spentMs, 780'000);
    EXPECT_EQ(end.blocks()[1]->spentMs, 120'000);
    EXPECT_TRUE(same(end.entries()[1], states[3]->entries()[1]));

    // Copies that leave the entries alone share the list; new entries replace it whole.
    const StudyState queued =
        end.copyWith({.blocks = QList<StudyBlockRef>{end.blocks()[1], end.blocks()[0]}});
    EXPECT_TRUE(queued.entries().isSharedWith(end.entries()));
    const QList<StudyEntryRef> mine{runEntry(u"a"_s, 0, 1)};
    const StudyState replaced = end.copyWith({.entries = mine});
    EXPECT_TRUE(replaced.entries().isSharedWith(mine));
    EXPECT_TRUE(same(replaced.lastEntry(), mine.constFirst()));

    // A short run taken back after its checkpoints leaves the entry as it was before the run.
    const StudyStateRef back =
        withoutRunTime(states.constLast(), *states.constLast()->blocks()[1], at(22), 120'000);
    EXPECT_EQ(describe(back->entries()), u"b 0+5, a 8+5"_s);
    EXPECT_NO_THROW((void)StudyState::make(back->fields()));
}

} // namespace
} // namespace tirven
