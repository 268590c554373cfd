// Small states for the state-file tests.
#pragma once

#include "base/date_time.h"
#include "domain/study/study_state.h"

#include <QString>

namespace tirven::test {

inline DisciplineRef discipline(const QString &id, const QString &name, quint32 color = 0xFF3366CC)
{
    return makeRef<Discipline>(Discipline{.id = id, .name = name, .color = color, .plannedMinutes = 60});
}

/** A state whose goal text tells it apart from others, with `disciplines` disciplines d0, d1, … */
inline StudyStateRef markedState(const QString &goal, int disciplines = 1)
{
    QList<DisciplineRef> list;
    for (int i = 0; i < disciplines; ++i)
        list.append(discipline(u'd' + QString::number(i), QStringLiteral("Disciplina ") + QString::number(i)));
    return makeRef<StudyState>(StudyState::Fields{.disciplines = list, .goal = goal});
}

/** `entries` study entries and `blocks` blocks of one discipline, with little text. */
inline StudyStateRef stateWithRecords(qsizetype entries, qsizetype blocks)
{
    QList<StudyEntryRef> entryList;
    for (qsizetype i = 0; i < entries; ++i)
        entryList.append(makeRef<StudyEntry>(StudyEntry{
            .disciplineId = QStringLiteral("d0"), .startedAt = DateTime::fromMs(1'700'000'000'000 + i * 3'600'000, true),
            .durationMs = 1'500'000}));
    QList<StudyBlockRef> blockList;
    for (qsizetype i = 0; i < blocks; ++i)
        blockList.append(makeRef<StudyBlock>(
            StudyBlock{.id = QStringLiteral("b") + QString::number(i), .disciplineId = QStringLiteral("d0"), .plannedMs = 1'500'000}));
    return makeRef<StudyState>(StudyState::Fields{
        .disciplines = {discipline(QStringLiteral("d0"), QStringLiteral("Química"))}, .blocks = blockList, .entries = entryList});
}

} // namespace tirven::test
