/*
 * Pins down how text is trimmed, folded for search, measured and cut. Most tests run a table of
 * inputs with exact results, and two sweep the whole Basic Multilingual Plane to show that no
 * further character is affected. Three units of length are kept apart: UTF-16 units, code points
 * and graphemes, so one emoji outside that plane is two units but one code point.
 */
#include "base/text.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// Above U+FFFF the result is a surrogate pair, two units long, which the tests on cutting depend
// on.
QString cp(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

} // namespace

TEST(Text, whiteSpaceIsTheUnicodePropertyPlusByteOrderMark)
{
    // Qt's isSpace is the White_Space property; U+FEFF is the one addition.
    int count = 0;
    for (char32_t c = 0; c <= 0xffff; ++c) {
        const bool expected = QChar::isSpace(c) || c == 0xfeff;
        ASSERT_EQ(text::isWhiteSpace(c), expected) << std::hex << unsigned(c);
        // This counts the expected set, not the answers of the function under test, so the total
        // also notices a change in Qt's own Unicode tables: 25 characters from isSpace and the
        // byte order mark make 26.
        count += expected;
    }
    EXPECT_EQ(count, 26);
    EXPECT_FALSE(text::isWhiteSpace(0x200b)); // zero-width space is not white space
    EXPECT_FALSE(text::isWhiteSpace(0x1f600));
}

TEST(Text, trimRemovesUnicodeWhiteSpaceAtBothEndsOnly)
{
    const struct {
        QString in, out;
    } cases[] = {
        {u"\u00a0\u00a0Física\u00a0"_s, u"Física"_s},
        {u"\ufeffNotas\ufeff"_s, u"Notas"_s},
        {u"\u3000História\u3000"_s, u"História"_s},
        {u"\t\n\r\u0085\u2028 a  b \u2029\u202f\u205f"_s, u"a  b"_s},
        {u"\u200bx\u200b"_s, u"\u200bx\u200b"_s},
        {u"\u00a0\ufeff\u3000 "_s, u""_s},
        {u""_s, u""_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(text::trim(c.in), c.out) << c.in.toStdString();
}

TEST(Text, collapseMakesEveryRunOneBlankAndKeepsTheEnds)
{
    // The ends are shortened but not trimmed, and the run of U+3000 and U+FEFF before the
    // exclamation mark becomes one plain blank.
    EXPECT_EQ(text::collapseWhiteSpace(u"  Língua \t\u00a0Portuguesa\u3000\ufeff!  "_s),
              u" Língua Portuguesa ! "_s);
    EXPECT_EQ(text::collapseWhiteSpace(u"a\u200bb"_s), u"a\u200bb"_s);
    EXPECT_EQ(text::collapseWhiteSpace(u""_s), u""_s);
}

TEST(Text, accentTableFoldsExactlyTheTwentyThreeLowerCaseLetters)
{
    EXPECT_EQ(text::foldAccents(u"áàãâä éèêë íìîï óòõôö úùûü ç"_s), u"aaaaa eeee iiii ooooo uuuu c"_s);
    int folded = 0;
    for (char32_t c = 0; c <= 0xffff; ++c)
        folded += text::foldAccent(char16_t(c)) != char16_t(c);
    // The string above shows 5 + 4 + 4 + 5 + 4 + 1 = 23 letters folding correctly. The same total
    // over the whole plane leaves no room for another one, such as ñ or a capital.
    EXPECT_EQ(folded, 23);
    EXPECT_EQ(text::foldAccents(u"ñ å ý ÿ Ç É"_s), u"ñ å ý ÿ Ç É"_s);
}

TEST(Text, foldVariantsDifferInCaseAndCombiningMarks)
{
    const QString decomposed = u"Cafe\u0301 e\u0302"_s; // accents typed as combining marks
    const struct {
        // The accent table holds only lower-case letters, so the search folds must lower-case
        // first: É stays É in the first two columns but becomes e in the last two. The second and
        // fourth columns leave combining marks in place.
        QString in, accents, keepingMarks, search, searchKeepingMarks;
    } cases[] = {
        {u"Ação É"_s, u"Acao É"_s, u"Acao É"_s, u"acao e"_s, u"acao e"_s},
        {u"ÁGUA ÇÃO Ü"_s, u"ÁGUA ÇÃO Ü"_s, u"ÁGUA ÇÃO Ü"_s, u"agua cao u"_s, u"agua cao u"_s},
        {decomposed, u"Cafe e"_s, decomposed, u"cafe e"_s, u"cafe\u0301 e\u0302"_s},
        {u"Ñandú Ångström"_s, u"Ñandu Ångstrom"_s, u"Ñandu Ångstrom"_s, u"ñandu ångstrom"_s,
         u"ñandu ångstrom"_s},
        // Full lower-casing of U+0130 adds a combining dot, which the dropping fold removes.
        {u"\u0130"_s, u"\u0130"_s, u"\u0130"_s, u"i"_s, u"i\u0307"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(text::foldAccents(c.in), c.accents);
        EXPECT_EQ(text::foldKeepingMarks(c.in), c.keepingMarks);
        EXPECT_EQ(text::foldForSearch(c.in), c.search);
        EXPECT_EQ(text::foldForSearchKeepingMarks(c.in), c.searchKeepingMarks);
    }
}

TEST(Text, indexedFoldMapsEveryUnitBackToItsCharacter)
{
    using Offsets = QList<qsizetype>;
    const struct {
        QString in, text;
        // Output unit i comes from the input units starts[i] up to, but not including, ends[i]. In
        // the second row e is at 1 with marks at 2 and 3, so its range is 1 to 4. One character
        // may also give two output units with the same range, and the dot that lower-casing U+0130
        // adds is kept here, unlike in foldForSearch.
        Offsets starts, ends;
    } cases[] = {
        {u"AÇÃo"_s, u"acao"_s, {0, 1, 2, 3}, {1, 2, 3, 4}},
        // A mark widens the end of the letter before it; a leading mark has nothing to widen.
        {u"\u0301e\u0301\u0300x"_s, u"ex"_s, {1, 4}, {4, 5}},
        // Surrogate pairs stay whole and lower-case (Deseret capital long I); a lone one stands alone.
        {cp(0x10400)
             + u"\xd800"
               u"a"_s,
         cp(0x10428)
             + u"\xd800"
               u"a"_s,
         {0, 0, 2, 3},
         {2, 2, 3, 4}},
        {u"\u0130"_s, u"i\u0307"_s, {0, 0}, {1, 1}},
        // Growing past the text's length in the middle keeps what came before and after.
        {u"A\u0130b\u0301\u00c9"_s, u"ai\u0307be"_s, {0, 1, 1, 2, 4}, {1, 2, 2, 4, 5}},
        {u""_s, u""_s, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        const auto fold = text::foldIndexed(c.in);
        EXPECT_EQ(fold.text, c.text);
        EXPECT_EQ(fold.starts, c.starts);
        EXPECT_EQ(fold.ends, c.ends);
    }
}

TEST(Text, codePointsCountPairsOnceAndCutsNeverSplitThem)
{
    const QString emoji = cp(0x1f600);
    // The lone low surrogate at the end counts as one, so these five units are four code points.
    EXPECT_EQ(text::codePointCount(QString(u"a"_s + emoji + u"b\xdc00"_s)), 4);
    EXPECT_EQ(text::codePointCount(emoji.repeated(60)), 60);
    EXPECT_EQ(text::cutAtCodePoints(emoji.repeated(60), 60), emoji.repeated(60));
    EXPECT_EQ(text::cutAtCodePoints(QString(u"a"_s + emoji + u"bc"_s), 2), QString(u"a"_s + emoji));
    EXPECT_EQ(text::cutAtCodePoints(u"abc"_s, 0), u""_s);

    const QString ab = u"ab"_s + emoji;
    const struct {
        QString in;
        // Here the limit is in UTF-16 units, not code points, and a cut that would split a pair
        // moves back by one unit.
        qsizetype max;
        QString out;
    } cuts[] = {
        {ab, 3, u"ab"_s}, // would end between the halves
        {ab, 4, ab}, // the pair fits
        {ab, 2, u"ab"_s},
        {u"a\xd800"
         u"b"_s,
         2, u"a\xd800"_s}, // an unpaired surrogate is no pair to keep
        {ab, 0, u""_s},
        {ab, -1, u""_s},
        {ab, 99, ab},
    };
    for (const auto &c : cuts)
        EXPECT_EQ(text::safeCut(c.in, c.max), c.out) << c.max;
}

TEST(Text, graphemesKeepMarksFlagsAndLineBreaksTogether)
{
    const QString flag = cp(0x1f1e7) + cp(0x1f1f7);
    const QString in = u"e\u0301"_s + flag + u"\r\nç"_s;
    EXPECT_EQ(text::graphemes(in), (QStringList{u"e\u0301"_s, flag, u"\r\n"_s, u"ç"_s}));
    EXPECT_EQ(text::graphemeCount(in), 4);
    EXPECT_TRUE(text::graphemes(u""_s).isEmpty());
    EXPECT_EQ(text::graphemeCount(u""_s), 0);
}
