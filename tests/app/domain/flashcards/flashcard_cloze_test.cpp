/*
 * Checks the two kinds of question that hide part of a card's front: numbered gaps in text and
 * numbered masks over an image. For text, a document with marked runs is turned into its question
 * or answer form and its runs are compared. For masks, the tests cover the limits set on creation,
 * moving and drawing within the image, where positions and sizes are fractions of its sides, and
 * the numbering of a new mask.
 */
#include "domain/flashcards/card_mask.h"
#include "domain/flashcards/flashcard_cloze.h"

#include "support/failures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::formatErrorOf;

namespace {

// Size 16 is that of an unmarked run. A marked run that loses its number can therefore join its
// plain neighbour, as "F" joins " E" in the question test.
NoteStyle marked(std::optional<int> n, std::optional<quint32> color = std::nullopt, double size = 16)
{
    NoteStyle style;
    style.cloze = n;
    style.color = color;
    style.fontSize = size;
    return style;
}

// "text|bold|cloze" per run.
QStringList shape(const NoteDocument &document)
{
    QStringList parts;
    for (const NoteRun &run : document.runs()) {
        parts.append(run.text() + (run.style().bold ? u"|b"_s : u"|"_s)
                     + (run.style().cloze ? QString::number(*run.style().cloze) : QString()));
    }
    return parts;
}

} // namespace

TEST(FlashcardCloze, numbersCountOnlyRunsThatShowSomething)
{
    // The number 2 marks blanks alone and is not listed. The number 3 is used twice and appears
    // once, and the list is sorted although 3 comes first in the text.
    const NoteDocument document({NoteRun(u"A"_s, marked(3)), NoteRun(u"  "_s, marked(2)),
                                 NoteRun(u"B"_s, marked(1)), NoteRun(u"C"_s, marked(3))});
    EXPECT_EQ(clozeNumbers(document), (QList<int>{1, 3}));
    // The next number is one above the highest in use, so the free 2 is not filled.
    EXPECT_EQ(nextClozeNumber(document), 4);

    const NoteDocument none({NoteRun(u"texto"_s)});
    EXPECT_EQ(clozeNumbers(none), QList<int>{});
    EXPECT_EQ(nextClozeNumber(none), 1);

    // A formula counts as something shown, even though it is not a text run.
    const NoteDocument formula(
        {NoteRun::ofMath(NoteMath{NoteMathKind::fraction, u"1"_s, u"2"_s}, marked(5))});
    EXPECT_EQ(clozeNumbers(formula), QList<int>{5});
}

TEST(FlashcardCloze, questionHidesEachStretchOfItsNumber)
{
    NoteStyle italic = marked(1, std::nullopt, 20);
    italic.italic = true;
    // "B" and "b" differ in style but touch and share a number, so they make one stretch and one
    // placeholder; "D" stands apart and gets its own.
    const NoteDocument document({NoteRun(u"A "_s), NoteRun(u"B"_s, italic), NoteRun(u"b"_s, marked(1)),
                                 NoteRun(u" C "_s), NoteRun(u"D"_s, marked(1)), NoteRun(u" E"_s),
                                 NoteRun(u"F"_s, marked(2))});
    const NoteDocumentRef question = clozeQuestion(document, 1);
    EXPECT_EQ(question->text(), u"A [...] C [...] EF"_s);
    // "F" belongs to another number, so it stays readable and loses its mark.
    EXPECT_EQ(shape(*question), (QStringList{u"A |"_s, u"[...]|b1"_s, u" C |"_s, u"[...]|b1"_s, u" EF|"_s}));
    // The placeholder takes the size of its stretch's first run and nothing else of it.
    EXPECT_EQ(question->runs().at(1).style().fontSize, 20);
    EXPECT_FALSE(question->runs().at(1).style().italic);
}

TEST(FlashcardCloze, answerShowsTheNumberBoldBetweenBrackets)
{
    const quint32 red = 0xFFEF7777;
    const quint32 blue = 0xFFA9D9FF;
    NoteStyle highlighted = marked(2);
    highlighted.highlight = 0xFFEAC759;
    // "Bra" and "sília" form one stretch in two looks, so the brackets go around the pair and not
    // around each run.
    const NoteDocument document(
        {NoteRun(u"Capital: "_s), NoteRun(u"Bra"_s, marked(1, red)), NoteRun(u"sília"_s, marked(1, blue, 20)),
         NoteRun(u", "_s), NoteRun(u"DF"_s, highlighted), NoteRun(u" e "_s), NoteRun(u"fim"_s, marked(1))});
    const NoteDocumentRef answer = clozeAnswer(document, 1);
    EXPECT_EQ(answer->text(), u"Capital: [Brasília], DF e [fim]"_s);
    const QList<NoteRun> &runs = answer->runs();
    // "[" joins the red run it precedes (same style); "]" takes the blue run's colour and size.
    EXPECT_EQ(runs.at(1).text(), u"[Bra"_s);
    EXPECT_EQ(runs.at(1).style().color, red);
    EXPECT_TRUE(runs.at(1).style().bold);
    EXPECT_EQ(runs.at(2).text(), u"sília]"_s);
    EXPECT_EQ(runs.at(2).style().color, blue);
    EXPECT_EQ(runs.at(2).style().fontSize, 20);
    // Other numbers lose their mark but keep their look.
    EXPECT_EQ(runs.at(3).text(), u", "_s);
    EXPECT_EQ(runs.at(4).text(), u"DF"_s);
    EXPECT_FALSE(runs.at(4).style().cloze);
    // A highlight is part of the look, so it stays when the number is removed.
    EXPECT_EQ(runs.at(4).style().highlight, highlighted.highlight);
    // The stretch at the very end still gets its closing bracket.
    EXPECT_EQ(runs.last().text(), u"[fim]"_s);
}

TEST(CardMask, makeKeepsOnlyMasksInsideTheImage)
{
    // Gives the error text for the values, or "<no error>" when the mask is accepted. The count is
    // passed as a 64-bit number, as make() has to judge it before it is narrowed.
    const auto made = [](qint64 n, double l, double t, double w, double h) {
        return formatErrorOf([&] { (void)CardMask::make(n, l, t, w, h); });
    };
    const QString invalid = u"Máscara de imagem inválida."_s;
    EXPECT_EQ(made(1, 0, 0, 0, 0.5), invalid);
    EXPECT_EQ(made(100, 0, 0, 0.5, 0.5), invalid);
    EXPECT_EQ(made(0, 0, 0, 0.5, 0.5), invalid);
    // This is 2^32 + 1, which would pass as mask 1 if it were cut to 32 bits before the check.
    EXPECT_EQ(made(qint64(1) << 32 | 1, 0, 0, 0.5, 0.5), invalid);
    EXPECT_EQ(made(1, -0.1, 0, 0.5, 0.5), invalid);
    // 0.5 + 0.5002 is 1.0002, past the allowed edge of 1.0001; the accepted case below reaches
    // 1.00009.
    EXPECT_EQ(made(1, 0.5, 0, 0.5002, 0.5), invalid);
    EXPECT_EQ(made(1, 0, 0.5, 0.5, 0.5002), invalid);
    // Comparisons with NaN are false, so a check that merely looks for values out of range would
    // let it through.
    EXPECT_EQ(made(1, std::nan(""), 0, 0.5, 0.5), invalid);
    EXPECT_EQ(made(1, 0, 0, 0.5, std::numeric_limits<double>::infinity()), invalid);
    EXPECT_EQ(made(1, 0.5, 0, 0.50009, 1), u"<no error>"_s);
    EXPECT_EQ(CardMask::make(99, 0.1, 0.2, 0.3, 0.4),
              (CardMask{.n = 99, .left = 0.1, .top = 0.2, .width = 0.3, .height = 0.4}));
}

TEST(CardMask, numbersMovesAndSpans)
{
    const auto m = [](int n) { return CardMask{.n = n, .left = 0, .top = 0, .width = 0.1, .height = 0.1}; };
    EXPECT_EQ(nextMaskNumber({}), 1);
    // As with gaps in text, the free number 2 is left unused.
    EXPECT_EQ(nextMaskNumber({m(1), m(3)}), 4);
    // The second argument is a floor: the highest mask is 3, but 5 is greater, so the next is 6.
    EXPECT_EQ(nextMaskNumber({m(1), m(2), m(3)}, 5), 6);

    const CardMask wide{.n = 1, .left = 0.6, .top = 0.2, .width = 0.3, .height = 0.2};
    // A shift of 0.3 would put the left side at 0.9; a width of 0.3 allows no more than 0.7.
    EXPECT_DOUBLE_EQ(wide.moved(0.3, 0).left, 0.7);
    EXPECT_EQ(wide.moved(-1, 0).left, 0);
    EXPECT_DOUBLE_EQ(wide.moved(0, 2).top, 0.8);
    EXPECT_EQ(wide.moved(0.3, 0).width, 0.3);

    // The reader lets a side reach 1.0001; moving such a mask pins it instead of clamping with
    // the bounds the wrong way round.
    const CardMask oversized{.n = 1, .left = 0, .top = 0, .width = 1.0001, .height = 1.00005};
    EXPECT_EQ(oversized.moved(0.5, 0.5).left, 0);
    EXPECT_EQ(oversized.moved(-0.5, 0.5).top, 0);

    // The two points are opposite corners in either order, as a drag may go in any direction.
    const CardMask a = CardMask::between(3, QPointF(0.8, 0.1), QPointF(0.2, 0.6));
    const CardMask b = CardMask::between(3, QPointF(0.2, 0.6), QPointF(0.8, 0.1));
    EXPECT_EQ(a, b);
    // Equal masks need equal hashes, or a hash container would treat them as different.
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_DOUBLE_EQ(a.width, 0.6);
    // The corners are brought into the image before the size is taken: x runs from 0 to 1 and y
    // from 0.5 to 1.
    const CardMask outside = CardMask::between(1, QPointF(-0.5, 0.5), QPointF(1.5, 2));
    EXPECT_EQ(outside, (CardMask{.n = 1, .left = 0, .top = 0.5, .width = 1, .height = 0.5}));
    // NaN must not pass as equal to a real position.
    EXPECT_NE(a, (CardMask{.n = 3, .left = std::nan(""), .top = 0.1, .width = 0.6, .height = 0.5}));
}

TEST(CardMask, occlusionFrontIsOneImageInTheDefaultStyle)
{
    // A mask card's front is recognised by its form, so it has to hold the image and nothing else.
    const NoteDocumentRef front = occlusionFront(u"img-1"_s);
    ASSERT_EQ(front->runs().size(), 1);
    EXPECT_EQ(front->runs().first().imageId(), u"img-1"_s);
    EXPECT_EQ(front->runs().first().style(), NoteStyle{});
}
