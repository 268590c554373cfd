/*
 * Exercises reading and editing of note documents, which are lists of styled runs of text, images
 * and formulas, and then the style attributes and page copies around them. Offsets count the
 * document text, in which an image or a formula takes a single position. Edits return a new
 * document, so the tests reuse one starting document for several calls. Results are compared
 * through a written form of the runs, which shows at once where runs split, joined or changed
 * style. Much of the expected output turns on alignment, which belongs to a whole paragraph rather
 * than to one run.
 */
#include "domain/notes/note_document.h"
#include "domain/notes/note_page.h"

#include "base/errors.h"
#include "support/failures.h"
#include "support/note_describe.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using namespace tirven;
using namespace tirven::test;

namespace {

const NoteAlign C = NoteAlign::center;
const NoteAlign R = NoteAlign::right;

// "abc" bold, an image, "de", a fraction, "fg": text "abc￼de￼fg".
NoteDocumentRef mixed()
{
    // The offsets used in the tests follow from this: "abc" is 0 to 2, the image 3, "de" 4 and 5,
    // the fraction 6 and "fg" 7 and 8, for a length of 9.
    return doc({NoteRun(u"abc"_s, bold()), NoteRun::ofImage(u"p1"_s), NoteRun(u"de"_s),
                NoteRun::ofMath(fraction(u"x"_s, u"y"_s)), NoteRun(u"fg"_s)});
}

} // namespace

// On the border between two runs the one that starts there answers: offset 2 is already italic.
// The end and offsets beyond it give the last run's style, and an empty document gives the default
// style.
TEST(NoteDocumentReading, styleAtFindsTheRunHoldingTheOffsetAndFallsBackAtTheEnds)
{
    EXPECT_EQ(NoteDocument::plain({})->styleAt(0), NoteStyle{});
    const auto d = doc({NoteRun(u"ab"_s, bold()), NoteRun(u"cd"_s, italic())});
    EXPECT_EQ(d->styleAt(0), bold());
    EXPECT_EQ(d->styleAt(1), bold());
    EXPECT_EQ(d->styleAt(2), italic());
    EXPECT_EQ(d->styleAt(4), italic());
    EXPECT_EQ(d->styleAt(99), italic());
}

// Offset 3 of "ab\n" lies after the final break, in a paragraph without any run, so the fallback
// is used. Offset 5 of "ab\ncd" is also the end of the text, but the paragraph of "cd" continues
// there and gives its own alignment.
TEST(NoteDocumentReading, insertionAlignUsesTheFallbackOnlyWhereNoParagraphContinues)
{
    EXPECT_EQ(NoteDocument::plain({})->insertionAlign(0, R), R);
    const auto endsWithBreak = doc({NoteRun(u"ab\n"_s, aligned(C))});
    EXPECT_EQ(endsWithBreak->insertionAlign(3, R), R);
    EXPECT_EQ(endsWithBreak->insertionAlign(1, R), C);
    const auto noBreak = doc({NoteRun(u"ab\n"_s, aligned(R)), NoteRun(u"cd"_s, aligned(C))});
    EXPECT_EQ(noBreak->insertionAlign(5, NoteAlign::justify), C);
    EXPECT_EQ(noBreak->insertionAlign(0, NoteAlign::justify), R);
}

TEST(NoteDocumentReading, mathAtAnswersOnlyWhereAFormulaStarts)
{
    const auto d = doc({NoteRun(u"a"_s), NoteRun::ofMath(fraction(u"1"_s, u"2"_s)), NoteRun(u"b"_s)});
    EXPECT_FALSE(d->mathAt(0).has_value()); // a text run, even though a formula follows
    ASSERT_TRUE(d->mathAt(1).has_value());
    EXPECT_EQ(*d->mathAt(1), fraction(u"1"_s, u"2"_s));
    EXPECT_FALSE(d->mathAt(2).has_value());
    EXPECT_FALSE(d->mathAt(9).has_value());
}

// Reading is lenient where the edits below are strict: offsets outside the text are clamped, and a
// reversed range such as 4 to 3 gives an empty document. Range 5 to 7 takes "e" and the formula at
// 6, whole.
TEST(NoteDocumentReading, sliceCutsTextRunsTakesObjectsWholeAndClamps)
{
    const auto d = mixed();
    ASSERT_EQ(d->text(), u"abc\uFFFCde\uFFFCfg"_s);
    const struct {
        qsizetype start, end;
        std::string runs;
    } cases[] = {
        {1, 4, "bc{b} | [img:p1]"},
        {2, 3, "c{b}"},
        {3, 4, "[img:p1]"},
        {4, 4, ""},
        {4, 3, ""},
        {5, 7, "e | [math:(x)/(y)]"},
        {-5, 2, "ab{b}"},
        {7, 99, "fg"},
        {-1, 99, "abc{b} | [img:p1] | de | [math:(x)/(y)] | fg"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(describe(d->slice(c.start, c.end)), c.runs) << c.start << ".." << c.end;
}

TEST(NoteDocumentReading, plainTextWritesFormulasLinearlyAndDropsImages)
{
    const auto d = mixed();
    EXPECT_EQ(d->plainText(), u"abcde(x)/(y)fg"_s);
    // The range counts document offsets, not characters of the result. Offsets 2 to 7 hold c, the
    // dropped image, "de" and the formula, which alone writes seven characters.
    EXPECT_EQ(d->plainTextRange(2, 7), u"cde(x)/(y)"_s);
    EXPECT_EQ(d->plainTextRange(3, 4), QString());

    const auto images =
        doc({NoteRun::ofImage(u"b"_s), NoteRun(u"x"_s), NoteRun::ofImage(u"a"_s), NoteRun::ofImage(u"b"_s)});
    // An id used twice is listed once, in the order of first use rather than sorted.
    EXPECT_EQ(images->imageIds(), (QStringList{u"b"_s, u"a"_s}));
}

// The inserted text takes its style from the argument, but its alignment from the paragraph it
// lands in. Only after a final break, where no paragraph continues, does the alignment of the
// style count. Neighbours with equal styles merge, so "Z" in bold joins "ab" to form one run.
TEST(NoteDocumentEdits, replaceTakesTheAlignmentOfTheInsertionPointAndKeepsNeighbours)
{
    const struct {
        const char *name;
        NoteDocumentRef before;
        qsizetype start, end;
        QString text;
        NoteStyle style;
        std::string after;
    } cases[] = {
        {"deletes a range", NoteDocument::plain(u"abcdef"_s), 1, 3, {}, {}, "adef"},
        {"deletes everything", NoteDocument::plain(u"abc"_s), 0, 3, {}, bold(), ""},
        {"joins the equal neighbour", doc({NoteRun(u"ab"_s, bold()), NoteRun(u"cd"_s, italic())}), 2, 2,
         u"Z"_s, bold(), "abZ{b} | cd{i}"},
        {"types into a centred paragraph in a left style", doc({NoteRun(u"ab"_s, aligned(C))}), 1, 1, u"X"_s,
         bold(), "a{center} | X{b,center} | b{center}"},
        {"a line break ends a paragraph in the insertion point's alignment",
         doc({NoteRun(u"ab\n"_s, aligned(C)), NoteRun(u"cd"_s, aligned(R))}),
         1,
         1,
         u"\n"_s,
         {},
         "a⏎b⏎{center} | cd{right}"},
        {"types at the end of a text ending with a break in the style's alignment",
         doc({NoteRun(u"ab\n"_s, aligned(C))}), 3, 3, u"x"_s, aligned(R), "ab⏎{center} | x{right}"},
        {"replaces across an object", mixed(), 2, 5, u"-"_s, {}, "ab{b} | -e | [math:(x)/(y)] | fg"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(describe(c.before->replace(c.start, c.end, c.text, c.style)), c.after) << c.name;
}

// A range must satisfy 0 <= start <= end <= length. The three refused ranges break one part each,
// and 3 to 3 shows that the end of the text is a valid insertion point.
TEST(NoteDocumentEdits, everyEditRefusesARangeOutsideTheText)
{
    const auto d = NoteDocument::plain(u"abc"_s);
    const std::function<void(qsizetype, qsizetype)> edits[] = {
        [&](qsizetype s, qsizetype e) { (void)d->replace(s, e, u"x"_s, {}); },
        [&](qsizetype s, qsizetype e) { (void)d->insertRuns(s, e, {NoteRun(u"x"_s)}); },
        [&](qsizetype s, qsizetype e) { (void)d->insertImage(s, e, u"p"_s); },
        [&](qsizetype s, qsizetype e) { (void)d->insertMath(s, e, fraction(u"1"_s, u"2"_s), {}); },
        [&](qsizetype s, qsizetype e) { (void)d->format(s, e, u"bold", true); },
        [&](qsizetype s, qsizetype e) { (void)d->clearFormatting(s, e); },
    };
    // Relies on the edits leaving d unchanged: if one lengthened it, the range 0 to 4 would be
    // valid for the next edit.
    for (const auto &edit : edits) {
        EXPECT_THROW(edit(-1, 0), RangeError);
        EXPECT_THROW(edit(2, 1), RangeError);
        EXPECT_THROW(edit(0, 4), RangeError);
        EXPECT_NO_THROW(edit(3, 3));
    }
}

// Pasted paragraphs that end with a break keep their own alignment and pass it to the text before
// them in that paragraph. What follows the last pasted break belongs to the paragraph it lands in
// and takes that one's alignment. In the case with "xy", the x becomes centred with "A\n", while B
// and C turn right-aligned like the y behind them.
TEST(NoteDocumentEdits, insertRunsLetsThePastedTailJoinItsParagraph)
{
    const struct {
        const char *name;
        NoteDocumentRef before;
        qsizetype start, end;
        QList<NoteRun> pasted;
        std::string after;
    } cases[] = {
        {"no break into a right-aligned paragraph stays right aligned",
         doc({NoteRun(u"abcd"_s, aligned(R))}),
         2,
         2,
         {NoteRun(u"XY"_s, bold())},
         "ab{right} | XY{b,right} | cd{right}"},
        {"a centred first paragraph ending with a break stays centred",
         NoteDocument::plain(u"abcd"_s),
         2,
         2,
         {NoteRun(u"P\n"_s, aligned(C)), NoteRun(u"Q"_s, aligned(R))},
         "abP⏎{center} | Qcd"},
        {"at the end without a break, joins the paragraph before",
         doc({NoteRun(u"ab"_s, aligned(C))}),
         2,
         2,
         {NoteRun(u"X"_s, aligned(R))},
         "abX{center}"},
        {"after a final break, keeps its own alignment",
         doc({NoteRun(u"ab\n"_s, aligned(C))}),
         3,
         3,
         {NoteRun(u"X"_s, aligned(R))},
         "ab⏎{center} | X{right}"},
        {"text after the last pasted break takes the following paragraph's alignment",
         doc({NoteRun(u"xy"_s, aligned(R))}),
         1,
         1,
         {NoteRun(u"A\nB"_s, aligned(C)), NoteRun(u"C"_s, bold())},
         "xA⏎{center} | B{right} | C{b,right} | y{right}"},
        {"replaces the range",
         NoteDocument::plain(u"abcd"_s),
         1,
         3,
         {NoteRun(u"X"_s), NoteRun::ofImage(u"p"_s)},
         "aX | [img:p] | d"},
        {"into an empty document",
         NoteDocument::plain({}),
         0,
         0,
         {NoteRun(u"a\n"_s, aligned(C)), NoteRun(u"b"_s, aligned(R))},
         "a⏎{center} | b{right}"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(describe(c.before->insertRuns(c.start, c.end, c.pasted)), c.after) << c.name;
}

TEST(NoteDocumentEdits, insertImageAlignsWithItsParagraphAndChecksTheId)
{
    EXPECT_EQ(describe(NoteDocument::plain({})->insertImage(0, 0, u"p1"_s)), "[img:p1]");
    const auto centred = doc({NoteRun(u"ab\n"_s, aligned(C, bold()))});
    // In the empty last paragraph the image takes the alignment of the paragraph before it.
    EXPECT_EQ(describe(centred->insertImage(3, 3, u"p1"_s)), "ab⏎{b,center} | [img:p1]{center}");
    // The range covers just "b". The break at offset 2 stays and still ends the centred paragraph,
    // and the image takes the alignment but not the bold.
    EXPECT_EQ(describe(centred->insertImage(1, 2, u"p1"_s)), "a{b,center} | [img:p1]{center} | ⏎{b,center}");
    // An image id is refused for a capital letter and for a length of 81, each with the same
    // message.
    EXPECT_EQ(formatErrorOf([&] { (void)centred->insertImage(0, 0, u"P1"_s); }),
              u"Imagem inserida inválida."_s);
    EXPECT_EQ(formatErrorOf([&] { (void)centred->insertImage(0, 0, QString(81, u'a')); }),
              u"Imagem inserida inválida."_s);
}

// As with typed text, the style argument supplies everything except the alignment. An insertion
// inside a run splits it, and a range over the whole text leaves the formula alone.
TEST(NoteDocumentEdits, insertMathKeepsItsStyleInTheParagraphsAlignment)
{
    const auto d = doc({NoteRun(u"ab"_s, aligned(C))});
    EXPECT_EQ(describe(d->insertMath(1, 1, fraction(u"1"_s, u"2"_s), bold())),
              "a{center} | [math:(1)/(2)]{b,center} | b{center}");
    EXPECT_EQ(describe(NoteDocument::plain(u"abc"_s)->insertMath(0, 3, fraction(u"1"_s, u"2"_s), {})),
              "[math:(1)/(2)]");
}

// With the image gone, "a" and "b" become neighbours of equal style and merge into one run. An id
// that is not in the document changes nothing.
TEST(NoteDocumentEdits, removeImageRemovesEveryUseAndJoinsTheTextAround)
{
    const auto d = doc({NoteRun(u"a"_s), NoteRun::ofImage(u"p"_s), NoteRun(u"b"_s), NoteRun::ofImage(u"q"_s),
                        NoteRun(u"c"_s), NoteRun::ofImage(u"p"_s)});
    EXPECT_EQ(describe(d->removeImage(u"p")), "ab | [img:q] | c");
    EXPECT_EQ(describe(d->removeImage(u"p")->removeImage(u"q")), "abc");
    EXPECT_EQ(describe(d->removeImage(u"zz")), describe(d));
}

TEST(NoteDocumentEdits, formatChangesTextAndFormulasOfTheRangeOnly)
{
    // Offsets: "ab" 0 and 1, the image 2, "cd" 3 and 4, the formula 5 and "ef" 6 and 7. Formatting
    // 1 to 6 therefore starts in the middle of "ab" and passes over the image without styling it.
    const auto d = doc({NoteRun(u"ab"_s), NoteRun::ofImage(u"p"_s), NoteRun(u"cd"_s, italic()),
                        NoteRun::ofMath(fraction(u"1"_s, u"2"_s)), NoteRun(u"ef"_s)});
    EXPECT_EQ(describe(d->format(1, 6, u"bold", true)),
              "a | b{b} | [img:p] | cd{b,i} | [math:(1)/(2)]{b} | ef");
    // A whole-number size is accepted here and ends just after the "e", which splits "ef".
    EXPECT_EQ(describe(d->format(0, 7, u"fontSize", qint64{20})),
              "ab{size=20} | [img:p] | cd{i,size=20} | [math:(1)/(2)]{size=20} | e{size=20} | f");
    EXPECT_EQ(describe(d->format(3, 5, u"italic", false)), "ab | [img:p] | cd | [math:(1)/(2)] | ef");
    EXPECT_EQ(describe(d->format(0, 2, u"unknown", true)), describe(d));

    const auto coloured = doc({NoteRun(u"ab"_s, NoteStyle{.color = 7}), NoteRun(u"cd"_s)});
    // The empty value clears the colour, after which both runs have equal styles and merge.
    EXPECT_EQ(describe(coloured->format(0, 4, u"color", std::monostate{})), "abcd");
    // The written form prints colours in decimal: 0xFF00FF00 is 4278255360.
    EXPECT_EQ(describe(coloured->format(1, 3, u"highlight", qint64{0xFF00FF00})),
              "a{color=7} | b{color=7,hl=4278255360} | c{hl=4278255360} | d");
    // The kind is checked even when the range holds nothing to change.
    EXPECT_THROW((void)coloured->format(2, 2, u"bold", qint64{1}), TypeError);
}

// Clearing also removes the cloze number, but alignment stays because it belongs to the paragraph.
// The second call covers only offset 4, the "c", since the image and the formula take one position
// each after "ab".
TEST(NoteDocumentEdits, clearFormattingKeepsAlignmentAndLeavesImagesAlone)
{
    const auto d =
        doc({NoteRun(u"ab"_s, NoteStyle{.bold = true, .color = 3, .cloze = 2, .align = C}),
             NoteRun::ofImage(u"p"_s, C),
             NoteRun::ofMath(fraction(u"1"_s, u"2"_s), NoteStyle{.italic = true, .fontSize = 30, .align = C}),
             NoteRun(u"cd"_s, italic(C))});
    EXPECT_EQ(describe(d->clearFormatting(0, d->length())),
              "ab{center} | [img:p]{center} | [math:(1)/(2)]{center} | cd{center}");
    EXPECT_EQ(describe(d->clearFormatting(4, 5)),
              "ab{b,color=3,cloze=2,center} | [img:p]{center} | [math:(1)/(2)]{i,size=30,center} | "
              "c{center} | d{i,center}");
}

TEST(NoteDocumentEdits, withoutClozeDropsOnlyTheClozeAndReturnsTheSameDocumentWithoutOne)
{
    const auto plain = doc({NoteRun(u"ab"_s, bold()), NoteRun::ofImage(u"p"_s)});
    // Identity is checked, not just equal content: without a cloze the same document object comes
    // back.
    EXPECT_TRUE(same(withoutCloze(plain), plain));

    const auto cards =
        doc({NoteRun(u"a"_s, NoteStyle{.bold = true, .cloze = 1}), NoteRun(u"b"_s, bold()),
             NoteRun::ofMath(fraction(u"1"_s, u"2"_s), NoteStyle{.color = 5, .cloze = 2, .align = R})});
    const auto stripped = withoutCloze(cards);
    EXPECT_FALSE(same(stripped, cards));
    EXPECT_EQ(describe(stripped), "ab{b,right} | [math:(1)/(2)]{color=5,right}");
    EXPECT_EQ(describe(cards), "a{b,cloze=1,right} | b{b,right} | [math:(1)/(2)]{color=5,cloze=2,right}");
}

// Names are case-sensitive. Reading an unknown name such as "Bold" gives the same empty value as
// an unset field, so the result alone does not tell the two apart.
TEST(NoteStyleAttributes, readAndWriteEveryFieldByItsJsonName)
{
    const NoteStyle style{.bold = true, .color = 0xFF0000FF, .fontSize = 12.5, .cloze = 3, .align = R};
    EXPECT_EQ(style.attribute(u"bold"), NoteStyleValue(true));
    EXPECT_EQ(style.attribute(u"italic"), NoteStyleValue(false));
    EXPECT_EQ(style.attribute(u"color"), NoteStyleValue(qint64{0xFF0000FF}));
    EXPECT_EQ(style.attribute(u"highlight"), NoteStyleValue());
    EXPECT_EQ(style.attribute(u"fontSize"), NoteStyleValue(12.5));
    EXPECT_EQ(style.attribute(u"cloze"), NoteStyleValue(qint64{3}));
    EXPECT_EQ(style.attribute(u"align"), NoteStyleValue(R));
    EXPECT_EQ(style.attribute(u"Bold"), NoteStyleValue());

    // Colour 0 is stored as a real value and does not mean "no colour". A font size may be given
    // as an integer or as a fraction, and an unknown name returns the style unchanged.
    const struct {
        const char *name;
        NoteStyleValue value;
        NoteStyle expected;
    } writes[] = {
        {"underline", true, NoteStyle{.underline = true}},
        {"color", qint64{0}, NoteStyle{.color = 0}},
        {"highlight", qint64{0xFFFFFFFF}, NoteStyle{.highlight = 0xFFFFFFFF}},
        {"fontSize", qint64{20}, NoteStyle{.fontSize = 20.0}},
        {"fontSize", 9.5, NoteStyle{.fontSize = 9.5}},
        {"cloze", qint64{99}, NoteStyle{.cloze = 99}},
        {"align", NoteAlign::justify, NoteStyle{.align = NoteAlign::justify}},
        {"nothing", true, NoteStyle{}},
    };
    for (const auto &w : writes)
        EXPECT_EQ(NoteStyle{}.withAttribute(QString::fromLatin1(w.name), w.value), w.expected) << w.name;
    EXPECT_FALSE(style.withAttribute(u"color", std::monostate{}).color.has_value());

    // The empty value is refused for bold and for the font size, while the colour accepts it as a
    // way to clear the field. A cloze must be an integer, so 1.5 is refused.
    const struct {
        const char *name;
        NoteStyleValue value;
    } wrongKinds[] = {
        {"bold", qint64{1}}, {"bold", std::monostate{}},     {"color", true},      {"cloze", 1.5},
        {"fontSize", true},  {"fontSize", std::monostate{}}, {"align", qint64{1}},
    };
    for (const auto &w : wrongKinds)
        EXPECT_THROW((void)style.withAttribute(QString::fromLatin1(w.name), w.value), TypeError) << w.name;
}

TEST(NotePageCopies, copyWithReplacesOnlyTheGivenFields)
{
    const auto image = makeRef<NoteImage>(
        NoteImage{.id = u"p"_s, .name = u"a.png"_s, .width = 10, .height = 20, .displayWidth = 300});
    const NotePage page{
        .id = u"id1"_s, .title = u"Aula"_s, .document = NoteDocument::plain(u"x"_s), .images = {image}};
    const NotePage renamed = page.copyWith({.title = u"Aula 2"_s});
    EXPECT_EQ(renamed.id, u"id1"_s);
    EXPECT_EQ(renamed.title, u"Aula 2"_s);
    // The copy shares the document instead of duplicating it.
    EXPECT_TRUE(same(renamed.document, page.document));
    EXPECT_EQ(renamed.images.size(), 1);

    const auto other = NoteDocument::plain(u"y"_s);
    // An empty image list is a given value and removes the images, whereas leaving the field out
    // keeps them, as in the copy above.
    const NotePage edited = page.copyWith({.document = other, .images = QList<NoteImageRef>{}});
    EXPECT_EQ(edited.title, u"Aula"_s);
    EXPECT_TRUE(same(edited.document, other));
    EXPECT_TRUE(edited.images.isEmpty());

    // Only the display width changes; the image's own height stays 20, so it is not scaled along
    // with it.
    const NoteImage wider = image->copyWith(640);
    EXPECT_EQ(wider.displayWidth, 640);
    EXPECT_EQ(wider.id, u"p"_s);
    EXPECT_EQ(wider.height, 20);
}
