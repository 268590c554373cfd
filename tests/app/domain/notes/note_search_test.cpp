#include "domain/notes/note_search.h"

#include "support/failures.h"
#include "support/note_describe.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using namespace tirven::test;

namespace {

std::string hits(const NoteSearchResult &result)
{
    std::string out;
    for (const NoteMatch &m : result.matches)
        out += (out.empty() ? "" : " ") + std::to_string(m.start) + "-" + std::to_string(m.end);
    return out + (result.truncated ? " +" : "");
}

} // namespace

TEST(NoteSearch, ignoresCaseAndTheAccentsOfTheTable)
{
    const struct {
        QString text, query;
        std::string hits;
    } cases[] = {
        {u"Ação"_s, u"acao"_s, "0-4"},
        {u"AÇÃO"_s, u"acao"_s, "0-4"},
        {u"ação"_s, u"ACAO"_s, "0-4"},
        {u"caça"_s, u"ÇÃ"_s, "0-2 2-4"},
        {u"ÁÀÃÂÄ ÉÈÊË ÍÌÎÏ ÓÒÕÔÖ ÚÙÛÜ Ç"_s, u"aaaaa eeee iiii ooooo uuuu c"_s, "0-28"},
        {u"áàãâä éèêë íìîï óòõôö úùûü ç"_s, u"AAAAA EEEE IIII OOOOO UUUU C"_s, "0-28"},
        {u"Espanha: niño"_s, u"nino"_s, ""}, // ñ is not in the table
        {u"cafe\u0301 e cafe"_s, u"café"_s, "0-5 8-12"}, // a combining accent is covered by the hit
        {u"aaaa"_s, u"aa"_s, "0-2 2-4"}, // hits never overlap
        {u"x  Física  y"_s, u"  física\t"_s, "3-9"}, // the query is trimmed
        {u"abc"_s, u" \u00a0 "_s, ""},
        {QString(), u"a"_s, ""},
        {u"a\uFFFCb"_s, u"ab"_s, ""},
        {u"😀x😀"_s, u"😀"_s, "0-2 3-5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hits(findNoteMatches(c.text, c.query)), c.hits) << u8(c.text) << " / " << u8(c.query);
}

TEST(NoteSearch, stopsAtTheHitLimitAndSaysWhetherMoreExist)
{
    const QString exactly = u"ab "_s.repeated(kNoteSearchHitLimit);
    const auto full = findNoteMatches(exactly, u"AB");
    EXPECT_EQ(full.matches.size(), kNoteSearchHitLimit);
    EXPECT_FALSE(full.truncated);
    EXPECT_EQ(full.matches.last(), (NoteMatch{3 * 999, 3 * 999 + 2}));

    const auto over = findNoteMatches(QString(exactly + u"ab"_s), u"ab");
    EXPECT_EQ(over.matches.size(), kNoteSearchHitLimit);
    EXPECT_TRUE(over.truncated);
}

TEST(NoteSearch, documentsSearchFormulasAsTheirLinearFormAndSelectThemWhole)
{
    // "a", the fraction (x+1)/(2), "b x+1", an image: text "a￼b x+1￼".
    const auto d = doc({NoteRun(u"a"_s), NoteRun::ofMath(fraction(u"x+1"_s, u"2"_s)),
                        NoteRun(u"b x+1"_s, bold()), NoteRun::ofImage(u"p"_s)});
    const struct {
        QString query;
        std::string hits;
    } cases[] = {
        {u"x+1"_s, "1-2 4-7"}, {u")"_s, "1-2"}, // two hits inside the formula give one
        {u"a("_s, "0-2"}, // from the text into the formula
        {u")b"_s, "1-3"},      {u"B X"_s, "2-5"}, {u"\uFFFC"_s, "7-8"}, // images stay as their object unit
        {u"y"_s, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hits(findNoteDocumentMatches(*d, c.query)), c.hits) << u8(c.query);

    // ")/(" occurs inside the formula and again from its last unit into the text "/(b)": the
    // two would overlap on the formula, so they make one hit.
    const auto overlapping =
        doc({NoteRun(u"z"_s), NoteRun::ofMath(fraction(u"a"_s, u"b"_s)), NoteRun(u"/(b)"_s)});
    EXPECT_EQ(hits(findNoteDocumentMatches(*overlapping, u")/(")), "1-4");
    EXPECT_EQ(hits(findNoteDocumentMatches(*overlapping, u"b)")), "1-2 4-6");

    const auto noFormula = doc({NoteRun(u"Função "_s, bold()), NoteRun(u"funcao"_s)});
    EXPECT_EQ(hits(findNoteDocumentMatches(*noFormula, u"FUNÇÃO")), "0-6 7-13");
}

TEST(NoteSearch, documentSearchPassesTheLimitOn)
{
    QList<NoteRun> runs;
    for (int i = 0; i < 1001; ++i)
        runs << NoteRun::ofMath(fraction(u"k"_s, u"2"_s)) << NoteRun(u" "_s);
    const auto result = findNoteDocumentMatches(*doc(runs), u"k");
    EXPECT_EQ(result.matches.size(), kNoteSearchHitLimit);
    EXPECT_TRUE(result.truncated);
    EXPECT_EQ(result.matches.at(1), (NoteMatch{2, 3}));
}

TEST(NoteSearch, normalizedKeyFoldsCaseAndAccentsAndTrims)
{
    const struct {
        QString text, key;
    } cases[] = {
        {u"  Ciências \u00a0"_s, u"ciencias"_s},
        {u"AÇÃO e ÜBER"_s, u"acao e uber"_s},
        {u"cafe\u0301"_s, u"cafe\u0301"_s}, // combining marks stay in the key
        {u"Niño"_s, u"niño"_s},
        {u"\t"_s, QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(normalizeNoteSearch(c.text), c.key) << u8(c.text);
}
