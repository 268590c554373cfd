// The style rules for pasted HTML: tags then declarations, !important, font sizes in every unit,
// alignment, the colour forms and the oversized style attribute.
#include "data/notes/note_html_style.h"

#include "support/failures.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::formatErrorOf;

namespace {

// Feeds small hand-built elements to noteHtmlStyle, noteHtmlAlign and noteHtmlColor and compares
// what comes back, so no HTML parser takes part. htmlElement builds the element; the second
// argument of the style calls is the style inherited from around it, and a value that is refused
// must leave that style as it was. Most rules are tables of input and result, and each loop prints
// the row's input when it fails. The tests share no state and can run in any order.
NoteHtmlElement htmlElement(const QString &name, const QString &style = {},
                            QList<std::pair<QString, QString>> more = {})
{
    NoteHtmlElement element{.name = name, .attributes = std::move(more)};
    // The test is for null, not empty: the default {} leaves the style attribute out altogether,
    // while an empty but non-null string would still add one.
    if (!style.isNull())
        element.attributes.append({u"style"_s, style});
    return element;
}

} // namespace

// The tag sets a starting style and the declarations are applied over it, so "font-weight: normal"
// takes away the bold that the b tag gave. The other way round, b would win.
TEST(NoteHtmlStyle, tagsThenDeclarations)
{
    EXPECT_TRUE(noteHtmlStyle(htmlElement(u"h3"_s), {}).bold);
    EXPECT_FALSE(noteHtmlStyle(htmlElement(u"b"_s, u"font-weight: normal"_s), {}).bold);
    EXPECT_TRUE(noteHtmlStyle(htmlElement(u"em"_s), {}).italic);
    EXPECT_TRUE(noteHtmlStyle(htmlElement(u"u"_s), {}).underline);
    EXPECT_EQ(noteHtmlStyle(htmlElement(u"mark"_s), {}).highlight, 0xFFFFFF00u);
    EXPECT_EQ(noteHtmlStyle(htmlElement(u"font"_s, {}, {{u"color"_s, u"Red"_s}}), {}).color, 0xFFFF0000u);
    // hsl() is not a known form, so the attribute sets nothing and the colour stays unset, as
    // inherited.
    EXPECT_EQ(noteHtmlStyle(htmlElement(u"font"_s, {}, {{u"color"_s, u"hsl(0,0,0)"_s}}), {}).color,
              std::nullopt);

    // Bold starts at 600, so 599 switches an inherited bold off. Values that are not understood
    // leave the inherited flag alone: "lighter" and 0 keep bold, and 700.5 does not turn it on.
    // Leading zeros do not count against a number: 0000000000700 is still 700.
    const struct {
        const char *css;
        bool inheritedBold;
        bool bold;
    } weights[] = {{"font-weight:600", false, true},
                   {"font-weight:599", true, false},
                   {"font-weight:1001", true, true},
                   {"font-weight:lighter", true, true},
                   {"font-weight:700.5", false, false},
                   {"font-weight:bolder", false, true},
                   {"font-weight:0", true, true},
                   {"font-weight:0000000000700", false, true},
                   {"font-weight:0000000001001", true, true}};
    for (const auto &w : weights) {
        EXPECT_EQ(
            noteHtmlStyle(htmlElement(u"span"_s, QString::fromLatin1(w.css)), {.bold = w.inheritedBold}).bold,
            w.bold)
            << w.css;
    }
    // "oblique" counts as italic, and underline is found although it is the second word of its
    // value. The short #00f grows to 0000FF with full alpha in front.
    const NoteStyle decorated = noteHtmlStyle(
        htmlElement(u"span"_s, u"font-style:oblique;text-decoration:line-through underline;color:#00f"_s),
        {});
    EXPECT_TRUE(decorated.italic);
    EXPECT_TRUE(decorated.underline);
    EXPECT_EQ(decorated.color, 0xFF0000FFu);
    // The longhand property clears the underline that the u tag set, again because declarations
    // come after tags.
    EXPECT_FALSE(noteHtmlStyle(htmlElement(u"u"_s, u"text-decoration-line:none"_s), {}).underline);
    // A value holding a colon drops its whole declaration; unknown properties are ignored.
    EXPECT_EQ(noteHtmlStyle(htmlElement(u"span"_s, u"color:red:1;margin:0"_s), {}), NoteStyle{});
}

// Among plain declarations the last one wins, but an important value is not replaced by a later
// plain one: red stays although blue follows. A later important value does replace an earlier one.
TEST(NoteHtmlStyle, importantKeepsItsValue)
{
    EXPECT_EQ(noteHtmlStyle(htmlElement(u"span"_s, u"color:red !important;color:blue"_s), {}).color,
              0xFFFF0000u);
    EXPECT_EQ(noteHtmlStyle(htmlElement(u"span"_s, u"color:red;color:blue"_s), {}).color, 0xFF0000FFu);
    EXPECT_EQ(noteHtmlStyle(htmlElement(u"span"_s, u"color:red!IMPORTANT;color:blue !important"_s), {}).color,
              0xFF0000FFu);
    // The result is the colour 0x00000000, whose alpha is zero, the same value noteHtmlColor gives
    // for this word.
    EXPECT_EQ(noteHtmlStyle(htmlElement(u"span"_s, u"background-color:transparent"_s), {}).highlight, 0u);
}

TEST(NoteHtmlStyle, fontSizes)
{
    // Results are pixels clamped to 8 to 48. 12pt is 12 * 4 / 3 = 16; em and % multiply the
    // inherited size, so 200% of 20 is 40; rem multiplies a fixed 16, so 1.5rem is 24 even under
    // 30. Zero, a negative number, a missing unit, a space before the unit and "1." are refused
    // and leave the inherited size, whereas 4px is valid and is raised to 8. The very long number
    // ends at the upper bound instead of being dropped.
    const struct {
        const char *css;
        double inherited;
        double size;
    } cases[] = {
        {"font-size:12pt", 16, 16},
        {"font-size:2em", 16, 32},
        {"font-size:200%", 20, 40},
        {"font-size:1.5rem", 30, 24},
        {"font-size:100px", 16, 48},
        {"font-size:4px", 16, 8},
        {"font-size:0px", 20, 20},
        {"font-size:12 px", 20, 20},
        {"font-size:12PX", 20, 12},
        {"font-size:12", 20, 20},
        {"font-size:-3px", 20, 20},
        {"font-size:1.px", 20, 20},
        {"font-size:"
         "1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000000000000px",
         20, 48},
        // A tiny size that is not 0, though too small for a double, is clamped like any other.
        {"font-size:0."
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000000000000000000000000000000000000000"
         "1px",
         20, 8}};
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(
            noteHtmlStyle(htmlElement(u"span"_s, QString::fromLatin1(c.css)), {.fontSize = c.inherited})
                .fontSize,
            c.size)
            << c.css;
    }
    // "em" reads the inherited size, not one set just before in the same attribute.
    EXPECT_DOUBLE_EQ(noteHtmlStyle(htmlElement(u"span"_s, u"font-size:10px;font-size:2em"_s), {}).fontSize,
                     32);
}

TEST(NoteHtmlStyle, alignment)
{
    // The inherited alignment is right. A text-align that is understood beats the align attribute;
    // "start" is not, so it falls back to the attribute, or to the inherited value when there is
    // none. Unlike in noteHtmlStyle, !important gives no precedence here: the later center is
    // taken. The attribute is matched without regard to case or outer spaces.
    const struct {
        QString align;
        QString style;
        NoteAlign result;
    } cases[] = {{u"center"_s, u"text-align:right"_s, NoteAlign::right},
                 {u" Justify "_s, {}, NoteAlign::justify},
                 {u"center"_s, u"text-align:start"_s, NoteAlign::center},
                 {{}, u"text-align:right !important;text-align:center"_s, NoteAlign::center},
                 {{}, u"text-align:start"_s, NoteAlign::right}};
    for (const auto &c : cases) {
        QList<std::pair<QString, QString>> attributes;
        // A null align leaves the attribute out, which the last two rows need to reach the
        // inherited value.
        if (!c.align.isNull())
            attributes.append({u"align"_s, c.align});
        EXPECT_EQ(noteHtmlAlign(htmlElement(u"p"_s, c.style, attributes), {.align = NoteAlign::right}).align,
                  c.result)
            << c.align.toStdString() << " " << c.style.toStdString();
    }
}

TEST(NoteHtmlStyle, colours)
{
    // CSS writes alpha last and the result holds it first: #11223344 becomes 0x44112233, and #1234
    // is the same colour with each digit doubled. Alpha is rounded, 0.5 * 255 = 127.5 giving 0x80,
    // but channels drop their fraction, 50% giving 0x7F and +2.5 giving 2. Out-of-range channels
    // are refused, not clamped. rgb takes exactly three values and rgba four, the last not a
    // percentage.
    const struct {
        QString text;
        std::optional<quint32> argb;
    } cases[] = {
        {u"#abc"_s, 0xFFAABBCCu},
        {u"#11223344"_s, 0x44112233u},
        {u"#1234"_s, 0x44112233u},
        {u"#12345"_s, std::nullopt},
        {u"#1234567"_s, std::nullopt},
        {u" #AbCdEf "_s, 0xFFABCDEFu},
        {u"#ggg"_s, std::nullopt},
        {u"rgb(255, 0, 0)"_s, 0xFFFF0000u},
        {u"rgba(0,0,0,0.5)"_s, 0x80000000u},
        {u"rgb(20%, 40%, 100%)"_s, 0xFF3366FFu},
        {u"rgb(50%,0,0)"_s, 0xFF7F0000u},
        {u"rgb(1e2,+2.5,0)"_s, 0xFF640300u},
        // Numbers too small for a double read as 0; too large ones are not finite.
        {u"rgba(1e-400,0,0,1e-400)"_s, 0x00000000u},
        {u"rgb(1e400,0,0)"_s, std::nullopt},
        {u"rgb(300,0,0)"_s, std::nullopt},
        {u"rgb(0,0,0,1)"_s, std::nullopt},
        {u"rgba(0,0,0)"_s, std::nullopt},
        {u"rgba(0,0,0,50%)"_s, std::nullopt},
        {u"rgb(-1,0,0)"_s, std::nullopt},
        {u"rgb(101%,0,0)"_s, std::nullopt},
        {u"rgb()"_s, std::nullopt},
        {u"rgb("_s, std::nullopt},
        {u"rgb((1),2,3)"_s, std::nullopt},
        {u"Red"_s, 0xFFFF0000u},
        {u"transparent"_s, 0x00000000u},
        {u"orange"_s, std::nullopt},
        {u"currentcolor"_s, std::nullopt},
        {u"hsl(0, 100%, 50%)"_s, std::nullopt},
        {u""_s, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(noteHtmlColor(c.text), c.argb) << c.text.toStdString();
}

TEST(NoteHtmlStyle, oversizedStyleAttributeIsRefused)
{
    // "color:red;" is 10 characters, so the padding brings the attribute to exactly 8192, the
    // longest accepted.
    const QString fits = u"color:red;"_s + QString(8192 - 10, u' ');
    EXPECT_EQ(noteHtmlStyle(htmlElement(u"span"_s, fits), {}).color, 0xFFFF0000u);
    // One more space makes 8193. The attribute is then refused with an exception, not cut short or
    // skipped, even though the extra character means nothing in CSS.
    EXPECT_EQ(formatErrorOf([&] { (void)noteHtmlStyle(htmlElement(u"span"_s, fits + u" "_s), {}); }),
              u"Estilo HTML grande demais. Use Ctrl+Shift+V."_s);
}
