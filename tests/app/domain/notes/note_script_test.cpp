/*
 * Checks the text side of note formulas: the superscript and subscript tables that swap characters
 * for raised or lowered forms and back, the typed backslash commands that turn into symbols, and
 * the strings a NoteMath value and its kind yield. The script tests first sweep all printable
 * ASCII through each table and then pin single inputs, so a change to a table has to be matched in
 * the list of plain characters here. Tests share no state; each feeds literal text to a call and
 * compares the result by value.
 */
#include "domain/notes/note_math.h"
#include "domain/notes/note_math_commands.h"
#include "domain/notes/note_script.h"

#include "support/failures.h"
#include "support/note_describe.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace Qt::StringLiterals;
using namespace tirven;
using namespace tirven::test;

namespace {

QString printableAscii()
{
    QString all;
    for (char16_t c = 0x20; c < 0x7f; ++c)
        all.append(QChar(c));
    return all;
}

} // namespace

TEST(NoteScripts, everyTableRoundTripsAndMapsOneUnitToOneDistinctForm)
{
    const struct {
        const NoteScript *script;
        QString label;
        QString plain; // every character with a form, in table order
    } cases[] = {
        {&NoteScript::superscript, u"Expoente"_s,
         u"0123456789+-=()abcdefghijklmnoprstuvwxyzABDEGHIJKLMNOPRTUVW"_s},
        {&NoteScript::subscript, u"Índice"_s, u"0123456789+-=()aehijklmnoprstuvx"_s},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.script->label(), c.label);
        const QString ascii = printableAscii();
        const QString converted = c.script->convert(ascii);
        // This has to stop the test, because the loop below reads both strings at the same index
        // and a shorter result would be read past its end.
        ASSERT_EQ(converted.size(), ascii.size());
        EXPECT_EQ(c.script->revert(converted), ascii) << u8(c.label);

        // Gathers the characters that convert altered. Each ASCII character occurs once in the
        // input, so this string has no repeats and its size is the number of forms the table has
        // in that range.
        QString changed;
        QSet<QChar> forms;
        for (qsizetype i = 0; i < ascii.size(); ++i) {
            if (converted[i] != ascii[i]) {
                changed.append(ascii[i]);
                forms.insert(converted[i]);
                // A surrogate would mean a form outside the 16-bit range, which takes two units
                // and breaks the one-unit-to-one-unit mapping.
                EXPECT_FALSE(converted[i].isSurrogate());
            }
        }
        // The equal count and the containment loop below work as a pair: a form added to the table
        // but not to the list fails the count, and swapping one character for another fails the
        // containment.
        EXPECT_EQ(changed.size(), c.plain.size()) << u8(c.label);
        EXPECT_EQ(forms.size(), c.plain.size()) << u8(c.label) << ": two characters share a form";
        for (QChar unit : c.plain)
            EXPECT_TRUE(changed.contains(unit)) << u8(c.label) << " lacks " << u8(QString(unit));

        const QString scripted = c.script->convert(c.plain);
        EXPECT_TRUE(c.script->isApplied(scripted)) << u8(c.label);
        // Plain characters that have a form and characters already in script both count as
        // covered, so the mixed string has nothing missing.
        EXPECT_FALSE(c.script->missingIn(QString(c.plain + scripted)).has_value()) << u8(c.label);
        EXPECT_EQ(c.script->revert(c.plain), c.plain) << u8(c.label);
    }
}

TEST(NoteScripts, convertAndRevertWorkUnitByUnit)
{
    const NoteScript &sup = NoteScript::superscript;
    const NoteScript &sub = NoteScript::subscript;
    EXPECT_EQ(sup.convert(u"x2+1"), u"ˣ²⁺¹"_s);
    EXPECT_EQ(sup.revert(u"ˣ²⁺¹"), u"x2+1"_s);
    // Characters without a form pass through unchanged, so convert can be called on arbitrary text
    // and does not report what it skipped; missingIn does that.
    EXPECT_EQ(sup.convert(u"CFQSXYZq é"), u"CFQSXYZq é"_s);
    EXPECT_EQ(sub.convert(u"b"), u"b"_s);
    EXPECT_EQ(sub.convert(u"H2O"), u"H₂O"_s);
    EXPECT_EQ(sub.revert(u"x₁ + ²"), u"x1 + ²"_s); // only its own forms revert
    EXPECT_FALSE(sup == sub);
}

TEST(NoteScripts, isAppliedNeedsEveryNonBlankUnitInScript)
{
    // Blanks are ignored, but at least one scripted unit is required: empty and blank-only text
    // give false. One plain digit spoils the text, as in "2³", and so does a form from the other
    // table, as in "₂".
    const NoteScript &sup = NoteScript::superscript;
    const struct {
        QString text;
        bool applied;
    } cases[] = {
        {QString(), false}, {u"  \u00a0"_s, false}, {u"²³"_s, true},   {u" ² ³ "_s, true},
        {u"2³"_s, false},   {u"₂"_s, false},        {u"ⁿ\tᵃ"_s, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sup.isApplied(c.text), c.applied) << u8(c.text);
    EXPECT_TRUE(NoteScript::subscript.isApplied(u"₂"));
}

TEST(NoteScripts, missingInNamesTheFirstCharacterWithoutAForm)
{
    const struct {
        const NoteScript *script;
        QString text;
        // Empty when each character is blank, has a form or already is one. For "ab,c" the scan
        // passes a and b and returns the comma.
        std::optional<QString> missing;
    } cases[] = {
        {&NoteScript::superscript, u"q"_s, u"q"_s},
        {&NoteScript::superscript, u"Q"_s, u"Q"_s},
        {&NoteScript::superscript, u" "_s, std::nullopt},
        {&NoteScript::superscript, u"x² + 1"_s, std::nullopt},
        {&NoteScript::superscript, u"a😀b"_s, u"😀"_s}, // a whole code point
        {&NoteScript::superscript, u"ab,c"_s, u","_s},
        {&NoteScript::subscript, u"ab"_s, u"b"_s},
        {&NoteScript::subscript, u"x\u2081y"_s, u"y"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.script->missingIn(c.text), c.missing) << u8(c.text);
}

TEST(NoteMathCommands, turnKnownCommandsIntoSymbols)
{
    // Backslashes pair up from the left. With three before "alpha", the first two stay as a
    // protected pair and the third starts the command, giving two backslashes and α. The accent
    // commands are accepted only with the exact letters x and p, so the one with y stays as typed.
    const struct {
        QString typed, converted;
    } cases[] = {
        {u"\\alpha+\\beta"_s, u"α+β"_s},
        {u"\\alphabeta"_s, u"\\alphabeta"_s}, // letters are taken greedily
        {u"\\\\alpha"_s, u"\\\\alpha"_s}, // a doubled backslash protects the word
        {u"\\\\\\alpha"_s, u"\\\\α"_s},
        {u"\\bar{x} e \\hat{p}"_s, u"x\u0304 e p\u0302"_s},
        {u"\\bar{y}"_s, u"\\bar{y}"_s},
        {u"\\in \\int \\Sigma\\sigma"_s, u"∈ ∫ Σσ"_s},
        {u"\\vert x\\vert"_s, u"| x|"_s},
        {u"a \\ b\\"_s, u"a \\ b\\"_s},
        {u"\\sum2\\leq\\infty"_s, u"∑2≤∞"_s},
        {u"\\Alpha"_s, u"\\Alpha"_s}, // commands are case-sensitive
    };
    for (const auto &c : cases)
        EXPECT_EQ(convertNoteMathCommands(c.typed), c.converted) << u8(c.typed);

    // No separators here: each command name has to end at the next backslash or brace.
    const QString all = u"\\sum\\Sigma\\mu\\sigma\\alpha\\beta\\rho\\chi\\lambda\\nu\\theta\\Delta"
                        u"\\sqrt\\infty\\pm\\neq\\leq\\geq\\approx\\times\\div\\in\\cap\\cup"
                        u"\\emptyset\\int\\pi\\prod\\exists\\vert\\supset\\subset\\supseteq"
                        u"\\subseteq\\bar{x}\\hat{p}"_s;
    EXPECT_EQ(convertNoteMathCommands(all), u"∑ΣμσαβρχλνθΔ√∞±≠≤≥≈×÷∈∩∪∅∫π∏∃|⊃⊂⊇⊆x\u0304p\u0302"_s);
}

TEST(NoteMathTexts, linearFormDescriptionAndDialogTexts)
{
    const struct {
        NoteMathKind kind;
        QString plain, description, label;
    } cases[] = {
        {NoteMathKind::fraction, u"(1)/(2)"_s, u"1 sobre 2"_s, u"Fração"_s},
        {NoteMathKind::binomial, u"C(1,2)"_s, u"Binomial de 1, escolha 2"_s, u"Binomial"_s},
        {NoteMathKind::superscript, u"(1)^(2)"_s, u"1 elevado a 2"_s, u"Expoente"_s},
        {NoteMathKind::subscript, u"(1)_(2)"_s, u"1 com índice 2"_s, u"Índice"_s},
    };
    for (const auto &c : cases) {
        // The same operands go into each kind, so differences in the results come from the kind
        // alone.
        const NoteMath math{.kind = c.kind, .top = u"1"_s, .bottom = u"2"_s};
        EXPECT_EQ(math.plainText(), c.plain);
        EXPECT_EQ(math.description(), c.description);
        EXPECT_EQ(textsOf(c.kind).label, c.label);
    }
    const auto binomial = textsOf(NoteMathKind::binomial);
    EXPECT_EQ(binomial.topLabel, u"Parte superior (n)"_s);
    EXPECT_EQ(binomial.bottomLabel, u"Parte inferior (k)"_s);
    EXPECT_EQ(textsOf(NoteMathKind::superscript).bottomSample, u"α + 1"_s);
    EXPECT_EQ(textsOf(NoteMathKind::subscript).topSample, u"P"_s);
    EXPECT_EQ(textsOf(NoteMathKind::subscript).bottomSample, u"total"_s);
    EXPECT_EQ(textsOf(NoteMathKind::fraction).bottomLabel, u"Denominador"_s);
}
