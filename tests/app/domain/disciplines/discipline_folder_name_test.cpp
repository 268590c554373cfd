/*
 * Checks how a discipline's name becomes a folder name that is valid on Windows and not yet taken.
 * A readable base is made from the name first, and a number is added only when that base is in
 * use. Older folders were named from the id instead, and those names must keep coming out the same
 * or existing folders would not be found.
 */
#include "domain/disciplines/discipline_folder_name.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

struct BaseCase {
    QString name;
    QString base;
};

TEST(DisciplineFolderName, baseIsReadableAndWindowsSafe)
{
    // One emoji is one code point but two UTF-16 units. Sixty of them therefore fill 120 units and
    // still fit, which shows that the limit counts code points and does not split a pair.
    const QString emoji = u"😀"_s;
    // A device name is judged by the part before the first dot, in any case, so "nul.txt" and
    // "Aux. de Enfermagem" get the suffix while "com10" and "Auxiliar" pass. Names starting with
    // "d-" or "u-" get it too, since legacy folders start that way.
    const QList<BaseCase> cases{
        {u"  Matemática   Básica "_s, u"Matemática Básica"_s},
        {u"Física: Ótica/Ondas"_s, u"Física- Ótica-Ondas"_s},
        {u"Física/Química"_s, u"Física-Química"_s},
        {u"a<b>c\"d\\e|f?g*h"_s, u"a-b-c-d-e-f-g-h"_s},
        {u"tab\there\u007f"_s, u"tab-here-"_s},
        {u"Notas..."_s, u"Notas"_s},
        {u"a."_s, u"a"_s},
        {u"a. . "_s, u"a"_s},
        {u"...."_s, u"Disciplina"_s},
        {u"   "_s, u"Disciplina"_s},
        {QString(), u"Disciplina"_s},
        {u"???"_s, u"---"_s},
        {u".Tirven-movendo-5"_s, u"Disciplina"_s},
        {u".tirven"_s, u"Disciplina"_s},
        {u".net"_s, u".net"_s},
        {u"CON"_s, u"CON (disciplina)"_s},
        {u"nul.txt"_s, u"nul.txt (disciplina)"_s},
        {u"Com1 . b"_s, u"Com1 . b (disciplina)"_s},
        {u"Aux. de Enfermagem"_s, u"Aux. de Enfermagem (disciplina)"_s},
        {u"lpt²"_s, u"lpt² (disciplina)"_s},
        {u"com10"_s, u"com10"_s},
        {u"Auxiliar"_s, u"Auxiliar"_s},
        {u"Pastas.JSON"_s, u"Pastas.JSON (disciplina)"_s},
        {u"materiais-v1"_s, u"materiais-v1 (disciplina)"_s},
        {u"flashcards-index.next.json"_s, u"flashcards-index.next.json (disciplina)"_s},
        {u"materiais"_s, u"materiais"_s},
        {u"D-Day"_s, u"D-Day (disciplina)"_s},
        {u"u-boot"_s, u"u-boot (disciplina)"_s},
        {QString(70, u'a'), QString(60, u'a')},
        {QString(59, u'b') + u" cdef"_s, QString(59, u'b')},
        {emoji.repeated(60), emoji.repeated(60)},
        {emoji.repeated(61), emoji.repeated(60)},
        // The cut comes before the trailing dots are removed.
        {QString(58, u'c') + u"...x"_s, QString(58, u'c')},
    };
    for (const BaseCase &c : cases)
        EXPECT_EQ(disciplineFolderBase(c.name), c.base) << c.name.toStdString();
}

TEST(DisciplineFolderName, uniqueNameTakesTheFirstFreeNumber)
{
    EXPECT_EQ(uniqueFolderName(u"História"_s, {}), u"História"_s);
    // The set holds lower-case names and the comparison folds the new name, because Windows treats
    // "História" and "história" as one folder.
    EXPECT_EQ(uniqueFolderName(u"História"_s, {u"história"_s}), u"História (2)"_s);
    EXPECT_EQ(uniqueFolderName(u"História"_s, {u"história"_s, u"história (2)"_s}), u"História (3)"_s);
    // A taken number does not matter while the plain name is free.
    EXPECT_EQ(uniqueFolderName(u"História"_s, {u"história (2)"_s}), u"História"_s);
    // Two disciplines with one base: the caller adds each chosen name before the next.
    QSet<QString> taken;
    const QString first = uniqueFolderName(disciplineFolderBase(u"Física/Química"_s), taken);
    // Must be added in lower case: both names give the base "Física-Química", and the second would
    // miss the clash otherwise.
    taken.insert(first.toLower());
    const QString second = uniqueFolderName(disciplineFolderBase(u"Física:Química"_s), taken);
    EXPECT_EQ(first, u"Física-Química"_s);
    EXPECT_EQ(second, u"Física-Química (2)"_s);
    // The number goes after the 60-code-point cut.
    EXPECT_EQ(uniqueFolderName(QString(60, u'a'), {QString(60, u'a')}), QString(60, u'a') + u" (2)"_s);
}

TEST(DisciplineFolderName, legacyNamesFollowTheId)
{
    // Up to 80 plain characters stay readable after "d-". Other ids become "u-" and four hex
    // digits for each UTF-16 unit: "A" is 0041 and "b" is 0062. A capital is enough for this,
    // which keeps "Ab" and "ab" apart where file names ignore case.
    EXPECT_EQ(legacyDisciplineFolderName(u"1700000000000000-3"), u"d-1700000000000000-3"_s);
    EXPECT_EQ(legacyDisciplineFolderName(u"Ab"), u"u-00410062"_s);
    EXPECT_EQ(legacyDisciplineFolderName(u""), u"u-"_s);
    EXPECT_EQ(legacyDisciplineFolderName(QString(80, u'a')), u"d-"_s + QString(80, u'a'));
    EXPECT_EQ(legacyDisciplineFolderName(QString(81, u'a')), u"u-"_s + u"0061"_s.repeated(81));
    EXPECT_EQ(legacyDisciplineFolderName(u"ab\n"), u"u-00610062000a"_s);
    EXPECT_EQ(legacyDisciplineFolderName(u"é"), u"u-00e9"_s);
}

} // namespace
} // namespace tirven
