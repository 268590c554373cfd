// Small states for the state and state-file tests.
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
        list.append(
            discipline(u'd' + QString::number(i), QStringLiteral("Disciplina ") + QString::number(i)));
    return makeRef<StudyState>(StudyState::Fields{.disciplines = list, .goal = goal});
}

/** `entries` study entries and `blocks` blocks of one discipline, with little text. */
inline StudyStateRef stateWithRecords(qsizetype entries, qsizetype blocks)
{
    QList<StudyEntryRef> entryList;
    for (qsizetype i = 0; i < entries; ++i)
        entryList.append(makeRef<StudyEntry>(
            StudyEntry{.disciplineId = QStringLiteral("d0"),
                       .startedAt = DateTime::fromMs(1'700'000'000'000 + i * 3'600'000, true),
                       .durationMs = 1'500'000}));
    QList<StudyBlockRef> blockList;
    for (qsizetype i = 0; i < blocks; ++i)
        blockList.append(makeRef<StudyBlock>(StudyBlock{.id = QStringLiteral("b") + QString::number(i),
                                                        .disciplineId = QStringLiteral("d0"),
                                                        .plannedMs = 1'500'000}));
    return makeRef<StudyState>(
        StudyState::Fields{.disciplines = {discipline(QStringLiteral("d0"), QStringLiteral("Química"))},
                           .blocks = blockList,
                           .entries = entryList});
}

/** The fields of a state that uses every kind of member, valid as a whole: disciplines d1 and
 *  d2, two blocks, an entry, a page with an image in d2's notebook, a goal with a date, a
 *  milestone, avatar "tir", a changed preference, a profile and two materials. */
inline StudyStateFields richStateFields()
{
    const auto subject = [](const QString &id, const QString &name) {
        return makeRef<Discipline>(
            Discipline{.id = id, .name = name, .color = 0xFF73D2EA, .plannedMinutes = 60});
    };
    const auto material = [](const QString &id, std::optional<QString> disciplineId) {
        const bool planning = !disciplineId;
        return makeRef<StudyMaterial>(
            StudyMaterial{.id = id,
                          .name = QStringLiteral("Lista.pdf"),
                          .extension = QStringLiteral("pdf"),
                          .disciplineId = disciplineId,
                          .scope = planning ? MaterialScope::planning : MaterialScope::discipline,
                          .size = 1024,
                          .category = planning ? MaterialCategory::general : MaterialCategory::summary,
                          .addedAt = DateTime::utc(2026, 1, 2, 3, 4, 5, 6, 7)});
    };
    StudyStateFields f;
    f.disciplines = {subject(QStringLiteral("d1"), QStringLiteral("Matemática")),
                     subject(QStringLiteral("d2"), QStringLiteral("Física"))};
    f.blocks = {
        makeRef<StudyBlock>(StudyBlock{QStringLiteral("b1"), QStringLiteral("d1"), 1'500'000, 1'500'000}),
        makeRef<StudyBlock>(StudyBlock{QStringLiteral("b2"), QStringLiteral("d2"), 600'000, 0})};
    f.entries = {
        makeRef<StudyEntry>(StudyEntry{QStringLiteral("d1"), DateTime::utc(2026, 3, 1, 22, 0), 90'000})};
    NotePage page{.id = QStringLiteral("p1"),
                  .title = QStringLiteral("Resumo"),
                  .document = NoteDocument::make(
                      {NoteRun(QStringLiteral("Olá\n")), NoteRun::ofImage(QStringLiteral("img-1"))}),
                  .images = {makeRef<NoteImage>(NoteImage{QStringLiteral("img-1"), QStringLiteral("a.png"),
                                                          10, 10, QStringLiteral(""), 300})}};
    f.notebooks.insert(QStringLiteral("d2"), {makeRef<NotePage>(page)});
    f.goal = QStringLiteral("ENEM");
    f.goalDate = DateTime::local(2026, 11, 8);
    f.milestones = {makeRef<Milestone>(
        Milestone{QStringLiteral("m1"), QStringLiteral("Simulado"), DateTime::local(2026, 3, 7), true})};
    f.avatar = QStringLiteral("tir");
    f.preferences.dailyGoalMinutes = 120;
    f.profile = LocalProfile::edit(QStringLiteral("Ana"), QStringLiteral("Vestibulanda"), std::nullopt);
    f.materials = {material(QString(32, u'a'), QStringLiteral("d1")),
                   material(QString(32, u'b'), std::nullopt)};
    return f;
}

} // namespace tirven::test
