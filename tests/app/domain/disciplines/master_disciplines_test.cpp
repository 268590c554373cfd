/*
 * Checks the master discipline catalogue against its lookup: the size and a few positions are
 * pinned, every catalogue name must look itself up unchanged, and loosely typed names must come
 * back in the catalogue spelling or not at all.
 */
#include "domain/disciplines/master_disciplines.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

TEST(MasterDisciplines, catalogueHasFiftyTwoDistinctNames)
{
    const QStringList &names = masterDisciplines();
    ASSERT_EQ(names.size(), 52);
    EXPECT_EQ(names.first(), u"Língua Portuguesa"_s);
    EXPECT_EQ(names[1], u"Matemática"_s);
    EXPECT_EQ(names.last(), u"Redação Oficial"_s);
    for (const QString &name : names)
        EXPECT_EQ(masterDisciplineName(name), name);
}

TEST(MasterDisciplines, findsTheCatalogueSpellingByNameKey)
{
    // Case, accents and extra spaces are ignored, but letters are not: "matematica" finds its
    // entry, while the plural "Histórias" finds none.
    EXPECT_EQ(masterDisciplineName(u"  ética   no serviço   PUBLICO "_s), u"Ética no Serviço Público"_s);
    EXPECT_EQ(masterDisciplineName(u"matematica"_s), u"Matemática"_s);
    EXPECT_EQ(masterDisciplineName(u"Cálculo"_s), std::nullopt);
    EXPECT_TRUE(isMasterDiscipline(u"HISTORIA"_s));
    EXPECT_FALSE(isMasterDiscipline(u"Histórias"_s));
}

} // namespace
} // namespace tirven
