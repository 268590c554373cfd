/*
 * Checks how built-in discipline names are merged with a student's own disciplines, and how study
 * entries become a history by day. The catalogue matches names by their folded form, takes the use
 * of each discipline from the state and asks a callback for its flashcard count. The history picks
 * the entries of one id and groups them by local calendar day. Both run on states built in memory,
 * so the tests need no files.
 */
#include "domain/disciplines/discipline_catalog.h"

#include "support/builders/state_builders.h"
#include "support/failures.h"
#include "support/system_zone.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// The start is stored in UTC, so the history has to convert it back to find the local day.
StudyEntryRef catalogEntry(const QString &disciplineId, const DateTime &start, qint64 durationMs)
{
    return makeRef<StudyEntry>(
        StudyEntry{.disciplineId = disciplineId, .startedAt = start.toUtc(), .durationMs = durationMs});
}

// Compares the exact spelling, not the folded name. The pointer leads into `rows`, so the list
// must outlive it and stay unchanged.
const CatalogDiscipline *catalogRow(const QList<CatalogDiscipline> &rows, const QString &name)
{
    const auto found = std::find_if(rows.cbegin(), rows.cend(),
                                    [&](const CatalogDiscipline &row) { return row.name == name; });
    return found == rows.cend() ? nullptr : &*found;
}

} // namespace

TEST(DisciplineCatalog, anEmptyStateListsTheFiftyTwoBuiltInNamesUnused)
{
    // The callback would give 9 for any id, so the zero counts below show that its answer does not
    // reach a row without a student's discipline.
    const QList<CatalogDiscipline> rows = disciplineCatalog(StudyState(), [](const QString &) { return 9; });
    ASSERT_EQ(rows.size(), 52);
    for (const CatalogDiscipline &row : rows) {
        EXPECT_TRUE(row.master);
        EXPECT_EQ(row.discipline, nullptr);
        EXPECT_FALSE(row.footprint.has_value());
        EXPECT_EQ(row.flashcards, 0);
        EXPECT_FALSE(row.inUse());
    }
    // Sorted by folded name: accents do not move "Ética…" away from the other "E" names.
    EXPECT_EQ(rows.first().name, u"Administração Financeira e Orçamentária"_s);
    const auto at = [&](const QString &name) {
        return std::find_if(rows.cbegin(), rows.cend(), [&](const auto &row) { return row.name == name; })
            - rows.cbegin();
    };
    EXPECT_LT(at(u"Estatística"_s), at(u"Ética no Serviço Público"_s));
    EXPECT_LT(at(u"Ética no Serviço Público"_s), at(u"Filosofia"_s));
}

TEST(DisciplineCatalog, aStudentDisciplineFillsItsBuiltInRowOrAddsItsOwn)
{
    // "  MATEMATICA " folds to the same key as the built-in "Matemática" and fills that row.
    // "Cálculo" has no built-in match and adds one: 52 + 1 = 53.
    const StudyState state(StudyState::Fields{
        .disciplines = {test::discipline(u"m"_s, u"  MATEMATICA "_s), test::discipline(u"c"_s, u"Cálculo"_s)},
        .blocks = {makeRef<StudyBlock>(
            StudyBlock{.id = u"b"_s, .disciplineId = u"c"_s, .plannedMs = 60'000})},
    });
    const QList<CatalogDiscipline> rows =
        disciplineCatalog(state, [](const QString &id) { return id == u"m"_s ? 3 : 0; });
    ASSERT_EQ(rows.size(), 53);

    const CatalogDiscipline *math = catalogRow(rows, u"  MATEMATICA "_s);
    ASSERT_NE(math, nullptr);
    EXPECT_TRUE(math->master);
    EXPECT_EQ(math->discipline->id, u"m"_s);
    EXPECT_EQ(math->flashcards, 3);
    EXPECT_TRUE(math->inUse());
    // The stored spelling takes the place of the built-in one, so the same discipline is not
    // listed twice.
    EXPECT_EQ(catalogRow(rows, u"Matemática"_s), nullptr);

    const CatalogDiscipline *calculus = catalogRow(rows, u"Cálculo"_s);
    ASSERT_NE(calculus, nullptr);
    EXPECT_FALSE(calculus->master);
    // There is one planned block and no entry, so a session here is a block of the plan and not
    // time already studied.
    EXPECT_EQ(calculus->footprint->sessions, 1);
    EXPECT_TRUE(calculus->inUse());
    // The pointer lies inside the list, so the difference is the row number. Its neighbours prove
    // that an added row is sorted in and not appended.
    const qsizetype index = calculus - rows.constData();
    EXPECT_EQ(rows[index - 1].name, u"Biologia"_s);
    EXPECT_EQ(rows[index + 1].name, u"Ciências"_s);
}

TEST(DisciplineHistory, groupsEntriesByLocalStartDayNewestFirst)
{
    // The zone is fixed because the result depends on it: 23:50 on 1 March in São Paulo is 02:50
    // UTC on 2 March, and grouping by UTC would give the wrong day.
    const test::SystemZone zone("America/Sao_Paulo");
    const StudyState state(StudyState::Fields{
        .disciplines = {test::discipline(u"d"_s, u"Física"_s)},
        .entries = {catalogEntry(u"d"_s, DateTime::local(2026, 3, 1, 23, 50), 3'600'000),
                    catalogEntry(u"x"_s, DateTime::local(2026, 3, 2, 9, 0), 60'000),
                    catalogEntry(u"d"_s, DateTime::local(2026, 3, 2, 8, 0), 600'000),
                    catalogEntry(u"d"_s, DateTime::local(2026, 3, 2, 14, 0), 1'200'000)},
    });
    const QList<HistoryDay> days = disciplineHistory(state, u"d"_s);
    ASSERT_EQ(days.size(), 2);
    EXPECT_EQ(days[0].day, DateTime::local(2026, 3, 2));
    ASSERT_EQ(days[0].entries.size(), 2);
    // The 14:00 entry comes before the 8:00 one. Together they make 1,200,000 + 600,000 =
    // 1,800,000 ms; the entry of "x" on that day is left out.
    EXPECT_EQ(days[0].entries[0]->durationMs, 1'200'000);
    EXPECT_EQ(days[0].totalMs(), 1'800'000);
    // Started before midnight: the whole hour belongs to the first day.
    EXPECT_EQ(days[1].day, DateTime::local(2026, 3, 1));
    EXPECT_EQ(days[1].totalMs(), 3'600'000);
    EXPECT_TRUE(disciplineHistory(state, u"none"_s).isEmpty());
}
