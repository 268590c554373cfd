// The figures of one discipline above the queue: today's share of entries that cross midnight,
// the pending run, blocks left and finished, the cycle share and the materials by category.
#include "domain/study/discipline_overview.h"

#include "domain/study/study_state.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

StudyBlockRef overviewBlock(const QString &id, const QString &discipline, qint64 plannedMs,
                            qint64 spentMs = 0)
{
    return makeRef<StudyBlock>(
        StudyBlock{.id = id, .disciplineId = discipline, .plannedMs = plannedMs, .spentMs = spentMs});
}

StudyEntryRef overviewEntry(const QString &discipline, const DateTime &start, qint64 ms)
{
    return makeRef<StudyEntry>(
        StudyEntry{.disciplineId = discipline, .startedAt = start.toUtc(), .durationMs = ms});
}

// Disciplines "a", "b" and "u"; blocks A and B of "a", C of "b", one minute each.
StudyState::Fields overviewFields()
{
    StudyState::Fields fields;
    for (const QString &id : {u"a"_s, u"b"_s, u"u"_s})
        fields.disciplines.append(
            makeRef<Discipline>(Discipline{.id = id, .name = id.toUpper(), .color = 0xFF336699}));
    fields.blocks = {overviewBlock(u"A"_s, u"a"_s, 60'000), overviewBlock(u"B"_s, u"a"_s, 60'000),
                     overviewBlock(u"C"_s, u"b"_s, 60'000)};
    return fields;
}

StudyMaterialRef overviewMaterial(const QString &id, std::optional<QString> discipline,
                                  MaterialCategory category, MaterialScope scope = MaterialScope::discipline)
{
    return makeRef<StudyMaterial>(StudyMaterial{.id = id,
                                                .name = id + u".pdf"_s,
                                                .extension = u"pdf"_s,
                                                .disciplineId = std::move(discipline),
                                                .scope = scope,
                                                .size = 10,
                                                .category = category});
}

StudyStateRef overviewState(QList<StudyEntryRef> entries)
{
    StudyState::Fields fields = overviewFields();
    fields.entries = std::move(entries);
    return makeRef<StudyState>(std::move(fields));
}

TEST(DisciplineOverview, todayCountsOnlyThePartOfEachEntrySinceLocalMidnight)
{
    const DateTime now = DateTime::local(2026, 3, 10, 9, 0);
    const auto state = overviewState({
        // 23:30 → 00:30: 30 minutes today.
        overviewEntry(u"a"_s, DateTime::local(2026, 3, 9, 23, 30), 60 * 60'000),
        // Yesterday only.
        overviewEntry(u"a"_s, DateTime::local(2026, 3, 9, 10, 0), 20 * 60'000),
        // Another discipline, today.
        overviewEntry(u"b"_s, DateTime::local(2026, 3, 10, 8, 0), 10 * 60'000),
    });
    const DisciplineOverview o = disciplineOverview(*state, u"a"_s, now);
    EXPECT_EQ(o.totalMs, 80 * 60'000);
    EXPECT_EQ(o.todayMs, 30 * 60'000);

    // A run still going counts up to now, and only while pending is given.
    const auto pending = overviewEntry(u"a"_s, DateTime::local(2026, 3, 10, 8, 50), 30 * 60'000);
    const DisciplineOverview live = disciplineOverview(*state, u"a"_s, now, pending);
    EXPECT_EQ(live.totalMs, 110 * 60'000);
    EXPECT_EQ(live.todayMs, 40 * 60'000);
}

TEST(DisciplineOverview, blocksFinishedAndTheShareOfTheCycle)
{
    StudyState::Fields fields = overviewFields();
    // A (a, 60 s, done), B (a, 60 s), C (b, 60 s), D (a, 120 s, done).
    fields.blocks = {overviewBlock(u"A"_s, u"a"_s, 60'000, 60'000), overviewBlock(u"B"_s, u"a"_s, 60'000),
                     overviewBlock(u"C"_s, u"b"_s, 60'000), overviewBlock(u"D"_s, u"a"_s, 120'000, 120'000)};
    const auto state = makeRef<StudyState>(std::move(fields));
    const DisciplineOverview a = disciplineOverview(*state, u"a"_s, DateTime::local(2026, 1, 1));
    EXPECT_EQ(a.blockCount, 3);
    EXPECT_EQ(a.finishedCount, 2);
    EXPECT_DOUBLE_EQ(a.planShare, 240.0 / 300.0);

    // Without blocks: no share, no count.
    const DisciplineOverview u = disciplineOverview(*state, u"u"_s, DateTime::local(2026, 1, 1));
    EXPECT_EQ(u.blockCount, 0);
    EXPECT_EQ(u.finishedCount, 0);
    EXPECT_EQ(u.planShare, 0.0);

    // An empty queue plans nothing: 0.0, not a division by zero.
    StudyState::Fields empty = overviewFields();
    empty.blocks = {};
    EXPECT_EQ(disciplineOverview(StudyState(empty), u"a"_s, DateTime::local(2026, 1, 1)).planShare, 0.0);
}

TEST(DisciplineOverview, materialsOfThePlanningScopeAndOtherDisciplinesAreNotCounted)
{
    StudyState::Fields fields = overviewFields();
    fields.materials = {
        overviewMaterial(u"00000000000000000000000000000001"_s, u"a"_s, MaterialCategory::lesson),
        overviewMaterial(u"00000000000000000000000000000002"_s, u"a"_s, MaterialCategory::lesson),
        overviewMaterial(u"00000000000000000000000000000003"_s, u"a"_s, MaterialCategory::mock),
        overviewMaterial(u"00000000000000000000000000000004"_s, u"b"_s, MaterialCategory::summary),
        overviewMaterial(u"00000000000000000000000000000005"_s, std::nullopt, MaterialCategory::general,
                         MaterialScope::planning),
    };
    const auto state = makeRef<StudyState>(std::move(fields));
    const DisciplineOverview o = disciplineOverview(*state, u"a"_s, DateTime::local(2026, 1, 1));
    const QMap<MaterialCategory, int> expected{{MaterialCategory::lesson, 2}, {MaterialCategory::mock, 1}};
    EXPECT_EQ(o.materialCounts, expected);
    EXPECT_EQ(o.materialCount(), 3);
}

} // namespace
} // namespace tirven
