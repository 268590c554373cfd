/*
 * Exercises the note editing controller through its public commands, then the drawing pieces that
 * noteRangePieces derives from its state. The command tests open a document from styled runs, set
 * a selection, issue a command, and compare the text form from describe, the selection, the
 * revision or the change count. The cloze cases are table-driven and build their own controllers,
 * as do the drawing tests. Offsets count UTF-16 units, and an image or a formula takes up one
 * position, so the expected numbers depend on the exact text of each document.
 */
#include "application/editor/note_editing_controller.h"
#include "application/editor/note_text_spans.h"
#include "support/note_describe.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

using test::describe;

NoteStyle styled(bool bold, std::optional<int> cloze = {}, NoteAlign align = NoteAlign::left)
{
    NoteStyle s;
    s.bold = bold;
    s.cloze = cloze;
    s.align = align;
    return s;
}

// GoogleTest builds a new fixture for each test, so changes starts at 0 and controller is null
// until open runs; a test must call open before the other helpers. Building the controller does
// not itself fire the callback, which is why tests can expect 0 changes after open.
struct Commands : testing::Test {
    void open(QList<NoteRun> runs)
    {
        controller = std::make_unique<NoteEditingController>(NoteDocument::make(std::move(runs)),
                                                             [this](const NoteDocumentRef &) { ++changes; });
    }
    void select(qsizetype base, qsizetype extent)
    {
        controller->setSelection(NoteTextSelection::range(base, extent));
    }
    // Imitates an input method that is still composing: the new text is already in the value, but
    // marked as unfinished. The start offset is taken before appending, so with "a\nb" and "ka"
    // the composing range is 3 to 5 and the caret is 5.
    void composeAtEnd(const QString &preedit)
    {
        NoteTextValue v = controller->value();
        const qsizetype at = v.text.size();
        v.text += preedit;
        v.selection = NoteTextSelection::caret(v.text.size());
        v.composing = {at, v.text.size()};
        controller->setValue(v);
    }
    [[nodiscard]] std::string doc() const { return describe(*controller->document()); }

    std::unique_ptr<NoteEditingController> controller;
    int changes = 0;
};

TEST_F(Commands, toggleBoldLooksAtTheWholeSelectionOrTheCharacterAfterTheCaret)
{
    open({NoteRun(u"ab"_s, styled(true)), NoteRun(u"cd"_s)});
    select(0, 4); // partly bold: all bold
    controller->toggle(u"bold");
    EXPECT_EQ(doc(), "abcd{b}");
    controller->toggle(u"bold"); // all bold: none
    EXPECT_EQ(doc(), "abcd");
    controller->undo();
    controller->undo();
    select(2, 2); // between bold and plain: the plain one decides
    controller->toggle(u"bold");
    // With a caret there is no text to restyle, so the result is read from currentStyle instead of
    // doc.
    EXPECT_TRUE(controller->currentStyle().bold);
}

TEST_F(Commands, fontSizeOutsideEightToFortyEightIsIgnored)
{
    open({NoteRun(u"abc"_s)});
    // NaN needs its own case because ordered comparisons with it are false: a check written as
    // "below 8 or above 48" would let it through. Each value is tried on a range and then at a
    // caret, since the two could accept it separately.
    for (double size : {7.0, 49.0, std::nan("")}) {
        select(0, 3);
        controller->applyAttribute(u"fontSize", size);
        controller->setSelection(NoteTextSelection::caret(1));
        controller->applyAttribute(u"fontSize", size);
        EXPECT_EQ(controller->currentStyle().fontSize, 16.0);
    }
    EXPECT_EQ(changes, 0);
    select(0, 3);
    controller->applyAttribute(u"fontSize", 48.0);
    EXPECT_EQ(doc(), "abc{size=48}");
    controller->setSelection(NoteTextSelection::caret(1));
    // Both limits are inclusive, and a size may arrive as an integer as well as a double.
    controller->applyAttribute(u"fontSize", qint64(8));
    EXPECT_EQ(controller->currentStyle().fontSize, 8.0);
}

TEST_F(Commands, alignmentSplitsAndJoinsSegments)
{
    open({NoteRun(u"um\ndois\ntrês"_s)});
    ASSERT_EQ(controller->segments().size(), 1);
    // The line breaks sit at 2 and 7, so a caret at 4 lies in "dois". Aligning that paragraph
    // alone cuts the single segment into three.
    select(4, 4);
    controller->alignParagraphs(NoteAlign::center);
    // Held by reference, not copied, so that the address comparison below can show the list was
    // not rebuilt.
    const QList<NoteAlignSegment> &split = controller->segments();
    ASSERT_EQ(split.size(), 3);
    // The segment's end is the offset of its line break, which it leaves out. Offset 7 still
    // belongs to this segment, and 8 is the first of the next.
    EXPECT_EQ(split[1], (NoteAlignSegment{3, 7, NoteAlign::center}));
    EXPECT_EQ(&controller->segments(), &split); // cached for the same document
    EXPECT_EQ(controller->segmentAt(7), 1);
    EXPECT_EQ(controller->segmentAt(8), 2);

    // A selection ending right after a line break leaves the next paragraph alone.
    select(0, 3);
    controller->alignParagraphs(NoteAlign::right);
    EXPECT_EQ(doc(), "um⏎{right} | dois⏎{center} | três");

    // Joining a right and a centred paragraph keeps the upper one's alignment.
    controller->joinParagraphs(2);
    // The line break at 2 is gone, so the caret lands where "um" and "dois" meet. Offset 3 is now
    // the "o" of "dois", which makes the next join a no-op.
    EXPECT_EQ(doc(), "umdois⏎{right} | três");
    EXPECT_EQ(controller->selection(), NoteTextSelection::caret(2));
    const int before = changes;
    controller->joinParagraphs(3); // not a line break
    EXPECT_EQ(changes, before);
}

TEST_F(Commands, theOperationsRefusedWhileComposingChangeNothing)
{
    open({NoteRun(u"a\nb"_s)});
    controller->setSelection(NoteTextSelection::caret(3));
    controller->search(u"a"_s);
    composeAtEnd(u"ka"_s);
    // Taken after the composition has been set, so the comparisons below cover just the refused
    // commands and not the preedit itself.
    const NoteDocumentRef composed = controller->document();
    const quint64 revision = controller->revision();
    controller->alignParagraphs(NoteAlign::center);
    controller->insertMath(NoteMath{NoteMathKind::fraction, u"1"_s, u"2"_s});
    controller->insertDocument(*NoteDocument::plain(u"x"_s));
    // Offset 1 is a real line break, so the composition is the only reason for this join to do
    // nothing.
    controller->joinParagraphs(1);
    EXPECT_EQ(controller->toggleScript(NoteScript::superscript), std::nullopt);
    controller->selectSearchMatch(1);
    EXPECT_TRUE(same(controller->document(), composed));
    EXPECT_EQ(controller->revision(), revision);
    EXPECT_EQ(controller->selection(), NoteTextSelection::caret(5));
    EXPECT_EQ(composingRefusalText(u"inserir a fórmula."_s),
              u"Conclua a digitação antes de inserir a fórmula."_s);
}

// One row of the toggleCloze table. An empty refusal means the command was applied; otherwise it
// holds the message returned, and expected is the unchanged document. caret is compared with the
// selection's extent, so it also shows where trimming moved the end.
struct ClozeCase {
    const char *name;
    QList<NoteRun> runs;
    qsizetype base;
    qsizetype extent;
    std::optional<QString> refusal;
    std::string expected;
    qsizetype caret;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// ClozeCase. Failure messages then show the case name instead of a dump of the struct.
void PrintTo(const ClozeCase &c, std::ostream *os)
{
    *os << c.name;
}

class ClozeMarks : public testing::TestWithParam<ClozeCase> { };

TEST_P(ClozeMarks, toggleCloze)
{
    const ClozeCase &c = GetParam();
    NoteEditingController controller(NoteDocument::make(c.runs), {});
    controller.setSelection(NoteTextSelection::range(c.base, c.extent));
    EXPECT_EQ(controller.toggleCloze(), c.refusal);
    EXPECT_EQ(describe(*controller.document()), c.expected);
    EXPECT_EQ(controller.selection().extent, c.caret);
}

// In the first case the selection 1 to 12 loses its outer blanks and shrinks to 3 to 10, the word
// itself. A selection inside one cloze is unmarked and the rest keeps its number; one across
// clozes 1 and 2 becomes 3. In the last case the blank beside the image does not count as text to
// mark. The names end up in the test names, so they must be unique and contain only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClozeMarks,
    testing::Values(ClozeCase{"wordBetweenBlanks",
                              {NoteRun(u"a  palavra  b"_s)},
                              1,
                              12,
                              std::nullopt,
                              "a   | palavra{cloze=1} |   b",
                              10},
                    ClozeCase{"whollyOneClozeIsUnmarked",
                              {NoteRun(u"x"_s, styled(false, 1)), NoteRun(u"abc"_s, styled(false, 2))},
                              1,
                              3,
                              std::nullopt,
                              "x{cloze=1} | ab | c{cloze=2}",
                              3},
                    ClozeCase{"spanningTwoGetsANewNumber",
                              {NoteRun(u"ab"_s, styled(false, 1)), NoteRun(u"cd"_s, styled(false, 2))},
                              1,
                              3,
                              std::nullopt,
                              "a{cloze=1} | bc{cloze=3} | d{cloze=2}",
                              3},
                    ClozeCase{"noneLeftAfterNinetyNine",
                              {NoteRun(u"a"_s, styled(false, 99)), NoteRun(u" b"_s)},
                              2,
                              3,
                              u"Este card já tem lacunas demais."_s,
                              "a{cloze=99} |  b",
                              3},
                    ClozeCase{
                        "caret", {NoteRun(u"ab"_s)}, 1, 1, u"Selecione as palavras da lacuna."_s, "ab", 1},
                    ClozeCase{"onlyAnImage",
                              {NoteRun(u"a "_s), NoteRun::ofImage(u"img"_s)},
                              1,
                              3,
                              u"Imagens não viram lacuna."_s,
                              "a  | [img:img]",
                              3}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Commands, pastedDocumentsAndImages)
{
    open({NoteRun(u"ab"_s), NoteRun::ofImage(u"img-1"_s), NoteRun(u"cd"_s)});
    controller->setSelection(NoteTextSelection::caret(1));
    // An image already in the page, or one without a record, refuses the whole paste.
    const NoteDocumentRef repeated = NoteDocument::make({NoteRun(u"x"_s), NoteRun::ofImage(u"img-1"_s)});
    // Passing img-1 in the second argument leaves its presence in the page as the reason for
    // refusal. The "x" pasted with it is dropped too, as the change count of 0 below shows.
    controller->insertDocument(*repeated, {u"img-1"_s});
    const NoteDocumentRef unknown = NoteDocument::make({NoteRun::ofImage(u"img-2"_s)});
    controller->insertDocument(*unknown);
    EXPECT_EQ(changes, 0);

    NoteStyle italic;
    italic.italic = true;
    controller->insertDocument(*NoteDocument::make({NoteRun(u"XY"_s, italic)}));
    EXPECT_EQ(doc(), "a | XY{i} | b | [img:img-1] | cd");
    EXPECT_EQ(controller->selection(), NoteTextSelection::caret(3));
    // The caret keeps the style of the pasted text, although the "b" after it is plain.
    EXPECT_TRUE(controller->currentStyle().italic);

    // Removing the image leaves the caret where it was.
    controller->removeImage(u"img-1"_s);
    EXPECT_EQ(doc(), "a | XY{i} | bcd");
    // The caret goes from 3 to 4, the offset the image held after "aXYb". Inserting img-3
    // therefore fills the same place and leaves the caret behind it, at 5. The runs on either side
    // of the removed image had equal styles and merged into "bcd".
    EXPECT_EQ(controller->selection(), NoteTextSelection::caret(4));
    controller->insertImage(u"img-3"_s);
    EXPECT_EQ(doc(), "a | XY{i} | b | [img:img-3] | cd");
    EXPECT_EQ(controller->selection(), NoteTextSelection::caret(5));
}

TEST_F(Commands, mathIsInsertedOnceAndEditedInPlace)
{
    const NoteMath half{NoteMathKind::fraction, u"1"_s, u"2"_s};
    open({NoteRun(u"ab"_s, styled(true))});
    controller->setSelection(NoteTextSelection::caret(1));
    controller->insertMath(half);
    // The formula takes the bold of the text around it and splits the run. Selecting 1 to 2 then
    // selects exactly that object, so the next insertMath replaces it instead of adding a second
    // one.
    EXPECT_EQ(doc(), "a{b} | [math:(1)/(2)]{b} | b{b}");
    select(1, 2);
    const quint64 revision = controller->revision();
    controller->insertMath(half); // the same object: nothing
    EXPECT_EQ(controller->revision(), revision);
    controller->insertMath(NoteMath{NoteMathKind::binomial, u"n"_s, u"k"_s});
    EXPECT_EQ(doc(), "a{b} | [math:C(n,k)]{b} | b{b}");
}

TEST_F(Commands, oneEraserStrokeIsOneUndoStep)
{
    open({NoteRun(u"abcd"_s, styled(true))});
    select(0, 1);
    // True begins a stroke and false continues it. The two erased ranges, 0 to 1 and 2 to 3, are
    // not adjacent, yet a single undo brings both back.
    EXPECT_TRUE(controller->eraseSelection(true));
    select(2, 3);
    EXPECT_TRUE(controller->eraseSelection(false));
    EXPECT_FALSE(controller->eraseSelection(false)); // nothing left to clear
    EXPECT_EQ(doc(), "a | b{b} | c | d{b}");
    controller->undo();
    EXPECT_EQ(doc(), "abcd{b}");
}

TEST_F(Commands, listsAndClearingAndClozeRemoval)
{
    open({NoteRun(u"um\ndois"_s, styled(true, 1))});
    // The selection ends inside "dois", yet both lines are numbered and the selection grows to the
    // whole new text, 13 characters long.
    select(0, 5);
    controller->toggleList(true);
    EXPECT_EQ(controller->text(), u"1. um\n2. dois"_s);
    EXPECT_EQ(controller->selection(), NoteTextSelection::range(0, 13));
    controller->clearFormatting();
    EXPECT_EQ(doc(), "1. um⏎2. dois");
    // Undoes the clearing alone: the list numbers stay, while bold and the cloze return, giving
    // removeCloze something to remove once.
    controller->undo();
    EXPECT_TRUE(controller->removeCloze());
    EXPECT_FALSE(controller->removeCloze());
    EXPECT_EQ(doc(), "1. um⏎2. dois{b}");
}

// --- drawing ----------------------------------------------------------------------------------

struct Piece {
    qsizetype start;
    qsizetype end;
    std::optional<quint32> background;
    bool opens;
    bool closes;
    friend bool operator==(const Piece &, const Piece &) = default;
};

QList<Piece> pieces(const NoteEditingController &c, qsizetype start, qsizetype end)
{
    QList<Piece> out;
    for (const NoteSpanPiece &p : noteRangePieces(c, start, end, true))
        out.append({p.start, p.end, p.background, p.opensCloze, p.closesCloze});
    return out;
}

TEST(NoteSpans, clozeBracketsAndTints)
{
    const quint32 odd = NoteSpanColors::oddCloze;
    const quint32 even = NoteSpanColors::evenCloze;
    NoteEditingController two(
        NoteDocument::make({NoteRun(u"ab"_s, styled(true, 1)), NoteRun(u"cd"_s, styled(false, 1)),
                            NoteRun(u"e"_s, styled(false, 2)), NoteRun(u"f"_s, styled(false, 3))}),
        {});
    // The first and last characters of a cloze get pieces of their own to carry the brackets. The
    // change from bold to plain at 2 splits the drawing but not the cloze, so cloze 1 opens at 0
    // and closes at 3. A one-character cloze opens and closes in the same piece, and the tint
    // follows whether the number is odd or even.
    EXPECT_EQ(pieces(two, 0, 6),
              (QList<Piece>{{0, 1, odd, true, false},
                            {1, 2, odd, false, false},
                            {2, 3, odd, false, false},
                            {3, 4, odd, false, true},
                            {4, 5, even, true, true},
                            {5, 6, odd, true, true}}));
    // A range starting inside a cloze draws no opening bracket there.
    EXPECT_EQ(pieces(two, 1, 2), (QList<Piece>{{1, 2, odd, false, false}}));

    // Two starts that take no bracket piece. The emoji fills offsets 0 and 1 as a surrogate pair,
    // so a one-unit piece would cut it in half; cloze 2 starts at 3 with a line break.
    NoteEditingController emoji(
        NoteDocument::make({NoteRun(u"😀a"_s, styled(false, 1)), NoteRun(u"\nb"_s, styled(false, 2))}), {});
    const QList<NoteSpanPiece> drawn = noteRangePieces(emoji, 0, 5, false);
    EXPECT_FALSE(drawn.first().opensCloze);
    EXPECT_TRUE(
        std::ranges::none_of(drawn, [](const NoteSpanPiece &p) { return p.start == 3 && p.opensCloze; }));
}

TEST(NoteSpans, searchHitsSplitRunsAndColourTheCurrentOne)
{
    const NoteMath half{NoteMathKind::fraction, u"1"_s, u"2"_s};
    NoteEditingController c(NoteDocument::make({NoteRun(u"xabyab"_s), NoteRun::ofMath(half)}), {});
    // Without a search the plain text stays in one piece; the formula is separate even though its
    // style is the same.
    EXPECT_EQ(pieces(c, 0, 7), (QList<Piece>{{0, 6, {}, false, false}, {6, 7, {}, false, false}}));
    c.search(u"ab"_s);
    c.setSelection(NoteTextSelection::caret(0));
    c.selectSearchMatch(1);
    const quint32 hit = NoteSpanColors::hit;
    const quint32 current = NoteSpanColors::currentHit;
    EXPECT_EQ(pieces(c, 0, 7),
              (QList<Piece>{{0, 1, {}, false, false},
                            {1, 3, hit, false, false},
                            {3, 4, {}, false, false},
                            {4, 6, current, false, false},
                            {6, 7, {}, false, false}}));
    // A formula is found by its text form, although it fills one position. The colour is read from
    // the piece's style.highlight here, not from background.
    c.search(u"(1)/(2)"_s);
    const QList<NoteSpanPiece> math = noteRangePieces(c, 0, 7, false);
    EXPECT_EQ(math.last().kind, NoteSpanPiece::Kind::math);
    EXPECT_EQ(math.last().style.highlight, current);
}

TEST(NoteSpans, composingIsUnderlinedOnlyWhenMarked)
{
    NoteEditingController c(NoteDocument::plain(u"abc"_s), {});
    c.setValue({u"abcde"_s, NoteTextSelection::caret(5), {3, 5}});
    const QList<NoteSpanPiece> marked = noteRangePieces(c, 0, 5, true);
    ASSERT_EQ(marked.size(), 2);
    EXPECT_TRUE(marked[1].underline);
    EXPECT_EQ(marked[1].start, 3);
    // Without the flag nothing sets the composing text apart, so the pieces 0 to 3 and 3 to 5
    // become one.
    EXPECT_EQ(noteRangePieces(c, 0, 5, false).size(), 1);
}

} // namespace
} // namespace tirven
