/*
 * Checks how a search text is folded into a key, which materials stay visible for one scope,
 * category and query, and when a query counts as a search at all. The selection cases share a
 * fixture of six small materials whose names differ just enough to separate the matching rules.
 * Each case compares the ids in list order, so both a missing and an extra material fail it.
 */
#include "domain/materials/material_search.h"

#include "support/failures.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// Without a discipline the material becomes a planning one, and the category argument is then
// replaced by general.
StudyMaterialRef searchMaterial(QString id, QString name, std::optional<QString> discipline,
                                MaterialCategory category = MaterialCategory::lesson)
{
    // Read before the optional is moved from, so scope and category do not depend on a moved-from
    // value.
    const bool planning = !discipline.has_value();
    return makeRef<StudyMaterial>(
        StudyMaterial{.id = std::move(id),
                      .name = std::move(name),
                      .extension = u"pdf"_s,
                      .disciplineId = std::move(discipline),
                      .scope = planning ? MaterialScope::planning : MaterialScope::discipline,
                      .size = 100,
                      .category = planning ? MaterialCategory::general : category});
}

QStringList materialIds(const QList<StudyMaterialRef> &materials)
{
    QStringList ids;
    for (const StudyMaterialRef &m : materials)
        ids << m->id;
    return ids;
}

TEST(MaterialSearch, keyFoldsCaseAccentsAndMarksAndTrimsOnlyTheEnds)
{
    struct Case {
        QString text;
        QString key;
    };
    // Folding is selective: the acute of ú goes, but ñ and å stay letters of their own. Two blanks
    // inside a text survive, while a text of blanks alone gives an empty key.
    const Case cases[] = {
        {u"ACAO"_s, u"acao"_s},         {u"  Ação e Reação  "_s, u"acao e reacao"_s},
        {u"e\u0301tica"_s, u"etica"_s}, {u"mapa  mental"_s, u"mapa  mental"_s},
        {u"Ñandú Å"_s, u"ñandu å"_s},   {u"   "_s, u""_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(normalizeMaterialSearch(c.text), c.key) << c.text.toStdString();
}

class MaterialVisibleSelection : public ::testing::Test {
protected:
    // Material c spells its é as e plus a combining mark, and d and e differ only by a second
    // blank.
    QList<StudyMaterialRef> materials{
        searchMaterial(u"a"_s, u"Ação e reação.pdf"_s, u"d1"_s, MaterialCategory::lesson),
        searchMaterial(u"b"_s, u"ACAO.pdf"_s, u"d1"_s, MaterialCategory::mock),
        searchMaterial(u"c"_s, u"Me\u0301todo.pdf"_s, u"d1"_s, MaterialCategory::general),
        searchMaterial(u"d"_s, u"Mapa mental.pdf"_s, u"d2"_s, MaterialCategory::summary),
        searchMaterial(u"e"_s, u"Mapa  mental.pdf"_s, u"d2"_s, MaterialCategory::summary),
        searchMaterial(u"f"_s, u"Edital.pdf"_s, std::nullopt),
    };
};

TEST_F(MaterialVisibleSelection, scopeCategoryAndQueryDecideTogether)
{
    struct Case {
        const char *name;
        std::optional<QString> discipline;
        bool planning;
        std::optional<MaterialCategory> category;
        QString query;
        QStringList ids;
    };
    // Query "e" finds a through "acao e reacao.pdf" and c through "metodo.pdf", while b folds to
    // "acao.pdf" and has no e.
    const Case cases[] = {
        {"accentless query finds accented name", u"d1"_s, false, {}, u"ACAO"_s, {u"a"_s, u"b"_s}},
        {"accented query finds plain name", u"d1"_s, false, {}, u"ação"_s, {u"a"_s, u"b"_s}},
        {"combining accent is found by its base", u"d1"_s, false, {}, u"e"_s, {u"a"_s, u"c"_s}},
        {"blank query is no search", u"d1"_s, false, MaterialCategory::lesson, u"   "_s, {u"a"_s}},
        {"general only without a category", u"d1"_s, false, {}, u""_s, {u"a"_s, u"b"_s, u"c"_s}},
        {"no discipline, no planning: nothing", std::nullopt, false, {}, u""_s, {}},
        {"planning ignores category and discipline",
         u"d1"_s,
         true,
         MaterialCategory::lesson,
         u""_s,
         {u"f"_s}},
        {"two words need exactly one blank", u"d2"_s, false, {}, u"mapa mental"_s, {u"d"_s}},
        {"other discipline is out of scope", u"d2"_s, false, {}, u"acao"_s, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            materialIds(selectVisibleMaterials(materials, c.discipline, c.planning, c.category, c.query)),
            c.ids)
            << c.name;
}

// A lone combining mark folds away completely, so it is as empty as a tab between blanks.
TEST(MaterialSearch, searchIsInForceOnlyForAKeyWithText)
{
    EXPECT_FALSE(isMaterialSearch(u" \t "_s));
    EXPECT_FALSE(isMaterialSearch(u"\u0301"_s));
    EXPECT_TRUE(isMaterialSearch(u" a "_s));
}

} // namespace
