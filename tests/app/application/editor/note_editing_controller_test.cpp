/*
 * Feeds a NoteEditingController the values a text field would send, then checks the document,
 * selection, search and history that result. The Editor helper edits a copy of the current value
 * and hands it back whole, so the controller has to find out for itself which part of the text
 * changed. Expected documents are strings from describe: runs are separated by " | ", a style
 * stands in braces after its text, a line break shows as ⏎ and an image as [img:id]. Offsets count
 * UTF-16 units over the whole text, with an image or formula taking one unit.
 */
#include "application/editor/note_editing_controller.h"
#include "support/note_describe.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

using test::describe;

NoteStyle bold()
{
    NoteStyle s;
    s.bold = true;
    return s;
}

NoteStyle cloze(int n)
{
    NoteStyle s;
    s.cloze = n;
    return s;
}

/** A controller over `runs` that counts the documents it reports. */
struct Editor {
    // Both callbacks capture `this`, so an Editor has to stay where it was built: in a copy or a
    // moved object they would still write to the old one.
    explicit Editor(QList<NoteRun> runs = {})
        : controller(NoteDocument::make(std::move(runs)), [this](const NoteDocumentRef &d) {
            reported = d;
            ++changes;
        })
    {
        controller.addListener([this] { ++notifications; });
    }

    void caret(qsizetype at) { controller.setSelection(NoteTextSelection::caret(at)); }
    void select(qsizetype base, qsizetype extent)
    {
        controller.setSelection(NoteTextSelection::range(base, extent));
    }
    /** What a field sends when `typed` replaces the selection, caret after it. */
    void type(const QString &typed)
    {
        // Starting from the controller's own value keeps its other fields as they are. Replacing
        // "bcd" of "abcdef" with "Z" sends "aZef" with the caret at 2, and an empty `typed`
        // deletes the selection. Set a caret or a selection before calling this.
        NoteTextValue v = controller.value();
        const qsizetype s = v.selection.start();
        v.text.replace(s, v.selection.end() - s, typed);
        v.selection = NoteTextSelection::caret(s + typed.size());
        controller.setValue(v);
    }
    // `units` are UTF-16 units, so an emoji outside the basic plane needs 2. At least that many
    // must stand before the selection's start, since nothing here checks it.
    void backspace(qsizetype units = 1)
    {
        NoteTextValue v = controller.value();
        const qsizetype c = v.selection.start();
        v.text.remove(c - units, units);
        v.selection = NoteTextSelection::caret(c - units);
        controller.setValue(v);
    }
    [[nodiscard]] std::string doc() const { return describe(*controller.document()); }
    [[nodiscard]] QString text() const { return controller.text(); }

    // Holds the document of the latest report, so a test can check that it is the very object the
    // controller holds.
    NoteDocumentRef reported;
    int changes = 0;
    int notifications = 0;
    // Declared last because its callbacks write to the members above: they are initialized before
    // the controller is built and outlive it on destruction.
    NoteEditingController controller;
};

// --- typing and deleting -------------------------------------------------------------------

struct TypingCase {
    // Becomes the suffix of the generated test name, so it must be unique within the suite and
    // hold only characters that GoogleTest accepts there.
    const char *name;
    QList<NoteRun> runs;
    // Offset in the joined text of all runs, not within one of them.
    qsizetype caret;
    QString typed;
    std::string expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in a
// failure instead of the struct's bytes.
void PrintTo(const TypingCase &c, std::ostream *os)
{
    *os << c.name;
}

class TypingStyle : public testing::TestWithParam<TypingCase> { };

TEST_P(TypingStyle, typedTextTakesTheStyleOfItsNeighbourhood)
{
    const TypingCase &c = GetParam();
    Editor e(c.runs);
    e.caret(c.caret);
    e.type(c.typed);
    EXPECT_EQ(e.doc(), c.expected);
    // Compares pointers, not contents: the callback must have received the same document object
    // that the controller now holds.
    EXPECT_EQ(e.reported.get(), e.controller.document().get());
    EXPECT_EQ(e.controller.document()->text(), e.text());
}

// At a boundary between plain styles the run on the left wins, and at offset 0 the first run does.
// A cloze is the exception, growing only from inside. In "a bc d" the cloze covers offsets 2 to 4:
// typing at 3 extends it, while typing at 2 or at 4 leaves the new text unmarked.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypingStyle,
    testing::Values(
        TypingCase{"insideBold", {NoteRun(u"ab"_s, bold())}, 1, u"x"_s, "axb{b}"},
        TypingCase{
            "atStartTakesFirst", {NoteRun(u"ab"_s, bold()), NoteRun(u"cd"_s)}, 0, u"x"_s, "xab{b} | cd"},
        TypingCase{"atEndTakesLast", {NoteRun(u"ab"_s), NoteRun(u"cd"_s, bold())}, 4, u"x"_s, "ab | cdx{b}"},
        TypingCase{"betweenBoldAndPlainTakesBold",
                   {NoteRun(u"ab"_s, bold()), NoteRun(u"cd"_s)},
                   2,
                   u"x"_s,
                   "abx{b} | cd"},
        TypingCase{"insideClozeExtendsIt",
                   {NoteRun(u"a "_s), NoteRun(u"bc"_s, cloze(1)), NoteRun(u" d"_s)},
                   3,
                   u"x"_s,
                   "a  | bxc{cloze=1} |  d"},
        TypingCase{"afterClozeIsUnmarked",
                   {NoteRun(u"a "_s), NoteRun(u"bc"_s, cloze(1)), NoteRun(u" d"_s)},
                   4,
                   u"x"_s,
                   "a  | bc{cloze=1} | x d"},
        TypingCase{"beforeClozeIsUnmarked",
                   {NoteRun(u"a "_s), NoteRun(u"bc"_s, cloze(1)), NoteRun(u" d"_s)},
                   2,
                   u"x"_s,
                   "a x | bc{cloze=1} |  d"},
        TypingCase{
            "atTextEndAfterClozeIsUnmarked", {NoteRun(u"bc"_s, cloze(1))}, 2, u"x"_s, "bc{cloze=1} | x"},
        TypingCase{"pasteOverSelectionLikeTyping",
                   {NoteRun(u"ab"_s, bold()), NoteRun(u"cd"_s)},
                   1,
                   u"colado\nlinha"_s,
                   "acolado⏎linhab{b} | cd"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(NoteEditingController, deletesAcrossRunsAndImagesAsOneEdit)
{
    Editor e({NoteRun(u"ab"_s, bold()), NoteRun::ofImage(u"img-1"_s), NoteRun(u"cd"_s)});
    // The image takes offset 2, so a caret at 3 stands just behind it and a one-unit backspace
    // removes it.
    e.caret(3);
    e.backspace(); // the image
    EXPECT_EQ(e.doc(), "ab{b} | cd");
    // Covers "b" from the bold run and "c" from the plain one. Deleting both must count as one
    // change and one undo step, which the count of 2 and the two undos below check.
    e.select(1, 3);
    e.type(QString());
    EXPECT_EQ(e.doc(), "a{b} | d");
    EXPECT_EQ(e.changes, 2);
    e.controller.undo();
    EXPECT_EQ(e.doc(), "ab{b} | cd");
    e.controller.undo();
    EXPECT_EQ(e.doc(), "ab{b} | [img:img-1] | cd");
}

TEST(NoteEditingController, anObjectCharacterTypedOrComposedNeverBecomesAnObject)
{
    // Only image and formula runs hold the object character; typed, it would be an object
    // without a record that the page draws as nothing and every later offset would count.
    Editor e({NoteRun(u"ab"_s), NoteRun::ofImage(u"img-1"_s), NoteRun(u"cd"_s)});
    e.caret(3);
    e.type(u"x"_s + QChar(kObjectChar) + u"y"_s);
    EXPECT_EQ(e.doc(), "ab | [img:img-1] | xycd");
    EXPECT_EQ(e.controller.text(), u"ab"_s + QChar(kObjectChar) + u"xycd"_s);
    // The field put its caret at 3 + 3 = 6. One of the three typed units was dropped before it, so
    // it moves back to 5.
    EXPECT_EQ(e.controller.selection(), NoteTextSelection::caret(5));

    NoteTextValue v = e.controller.value();
    v.text.insert(0, QString(QChar(kObjectChar)));
    // The composition covers nothing but the dropped character. With that gone its range is empty,
    // and the caret moves from 1 back to 0.
    v.composing = {0, 1};
    v.selection = NoteTextSelection::caret(1);
    e.controller.setValue(v);
    EXPECT_EQ(e.doc(), "ab | [img:img-1] | xycd");
    EXPECT_EQ(e.controller.value().selection, NoteTextSelection::caret(0));
    EXPECT_TRUE(e.controller.value().composing.isEmpty());
    // One undo takes back the earlier "xy", which shows that the rejected composition left no step
    // of its own in the history.
    e.controller.undo();
    EXPECT_EQ(e.doc(), "ab | [img:img-1] | cd");
}

TEST(NoteEditingController, neverSplitsASurrogatePair)
{
    // Backspace over an emoji removes both units in one edit.
    Editor e({NoteRun(u"a"_s), NoteRun(u"😀"_s, bold()), NoteRun(u"b"_s)});
    e.caret(3);
    e.backspace(2);
    EXPECT_EQ(e.doc(), "ab");
    e.controller.undo();

    // Without a caret the scan runs; a prefix ending between the units steps back one unit.
    NoteTextValue v = e.controller.value();
    // The undo brought a caret back, so the selection is cleared both in the value sent and in the
    // controller. Otherwise the caret could serve as a hint and the scan would not be tested.
    v.selection = {};
    e.controller.setSelection({});
    v.text = u"a😁b"_s; // same high surrogate, another low one
    e.controller.setValue(v);
    // The common prefix is "a" plus the shared high surrogate, 2 units, and steps back to 1 so
    // that the whole emoji is replaced. The new one takes its style from the plain "a" before it,
    // hence a single run without bold.
    EXPECT_EQ(e.doc(), "a😁b");

    // A suffix starting between the units (same low, another high surrogate) shrinks by one.
    Editor f({NoteRun(u"a"_s), NoteRun(u"😀"_s, bold())});
    NoteTextValue w = f.controller.value();
    // U+1F600 is D83D DE00 and U+1FA00 is D83E DE00. The common suffix would begin at DE00, inside
    // the pair, so it has to give that unit up.
    w.text = u"a"_s + QString::fromUcs4(U"\U0001FA00");
    f.controller.setValue(w);
    EXPECT_EQ(f.doc(), "a🨀");
}

TEST(NoteEditingController, rewriteBeforeTheCaretFallsBackToTheScan)
{
    // An input method rewrites the word before the caret: the old caret is no hint.
    Editor e({NoteRun(u"ola "_s, bold()), NoteRun(u"mundo"_s)});
    e.caret(9);
    // The selection in this value still says 9, although only the letter at offset 2 changes.
    // Limiting the edit to that letter is what lets "olá " stay bold and "mundo" stay plain.
    NoteTextValue v = e.controller.value();
    v.text = u"olá mundo"_s;
    e.controller.setValue(v);
    EXPECT_EQ(e.doc(), "olá {b} | mundo");
}

// --- undo ------------------------------------------------------------------------------------

TEST(NoteEditingController, keepsTheLastEightyStepsAndEmptiesRedoOnANewEdit)
{
    Editor e;
    e.caret(0);
    // Each call makes its own undo step, as typed characters are not merged. 81 edits are thus one
    // more than the history holds.
    for (int i = 0; i < 81; ++i)
        e.type(u"x"_s);
    // Only 80 of these undos find a step. The others must do nothing, which leaves the "x" of the
    // first edit.
    for (int i = 0; i < 100; ++i)
        e.controller.undo();
    EXPECT_EQ(e.text(), u"x"_s); // the first edit fell out of the history
    e.controller.redo();
    EXPECT_EQ(e.text(), u"xx"_s);
    // Steps undone above are still waiting to be redone here. This edit has to discard them, so
    // the redo that follows changes nothing.
    e.type(u"y"_s);
    const QString now = e.text();
    e.controller.redo();
    EXPECT_EQ(e.text(), now);
}

TEST(NoteEditingController, undoRestoresTheSelectionBeforeTheEdit)
{
    Editor e({NoteRun(u"abcdef"_s)});
    e.select(1, 4);
    e.type(u"Z"_s);
    EXPECT_EQ(e.text(), u"aZef"_s);
    const quint64 before = e.controller.revision();
    e.controller.undo();
    EXPECT_EQ(e.text(), u"abcdef"_s);
    EXPECT_EQ(e.controller.selection(), NoteTextSelection::range(1, 4));
    // The revision rises on an undo as well, so it never returns to the number it had when the
    // same text was last shown.
    EXPECT_GT(e.controller.revision(), before);
    e.controller.redo();
    EXPECT_EQ(e.text(), u"aZef"_s);
    EXPECT_EQ(e.controller.selection(), NoteTextSelection::caret(2));
}

TEST(NoteEditingController, undoOfAStyleOnlyChangeStillNotifiesAndReports)
{
    Editor e({NoteRun(u"abc"_s)});
    e.select(0, 3);
    e.controller.toggle(u"bold");
    // The counts are taken after the toggle, so that only what the undo adds is measured.
    // Comparing text and selection alone would miss this change, since only the style differs.
    const int notified = e.notifications;
    const int reported = e.changes;
    e.controller.undo(); // same text and selection, other document
    EXPECT_EQ(e.doc(), "abc");
    EXPECT_EQ(e.notifications, notified + 1);
    EXPECT_EQ(e.changes, reported + 1);
}

TEST(NoteEditingController, loadStartsFreshWithoutReporting)
{
    Editor e({NoteRun(u"abc"_s)});
    e.caret(3);
    e.type(u"d"_s);
    // Leaves a step to redo, so that the undo and redo after the load can show that both
    // directions of the history were emptied.
    e.controller.undo();
    e.controller.search(u"a"_s);
    const int reported = e.changes;
    const quint64 revision = e.controller.revision();
    e.controller.load(NoteDocument::plain(u"novo"_s));
    EXPECT_EQ(e.changes, reported);
    // Loading raises the revision even though it reports no change, so whoever watches the
    // revision still sees the new document.
    EXPECT_GT(e.controller.revision(), revision);
    EXPECT_FALSE(e.controller.selection().isValid());
    EXPECT_EQ(e.controller.searchIndex(), -1);
    EXPECT_TRUE(e.controller.searchQuery().isEmpty());
    e.controller.undo();
    e.controller.redo();
    EXPECT_EQ(e.text(), u"novo"_s);
}

// --- pending style and scripts --------------------------------------------------------------

TEST(NoteEditingController, pendingStyleLastsWhileTypingAndGoesWithACaretMove)
{
    Editor e({NoteRun(u"ab"_s)});
    e.caret(1);
    e.controller.toggle(u"bold");
    EXPECT_TRUE(e.controller.currentStyle().bold);
    // Typing moves the caret too, but that move keeps the pending style: "y" comes out bold like
    // "x".
    e.type(u"x"_s);
    e.type(u"y"_s);
    EXPECT_EQ(e.doc(), "a | xy{b} | b");
    e.caret(0); // an arrow key
    e.caret(4);
    EXPECT_FALSE(e.controller.currentStyle().bold);
    e.controller.toggle(u"bold");
    // Offset 1 lies between the plain "a" and the bold "xy". If the pending bold had survived the
    // move, "z" would join the bold run; instead it takes the plain style on its left.
    e.caret(1);
    e.type(u"z"_s);
    EXPECT_EQ(e.doc(), "az | xy{b} | b");
}

TEST(NoteEditingController, pendingSuperscriptConvertsTypedCharactersButNotComposition)
{
    Editor e({NoteRun(u"x"_s)});
    e.caret(1);
    EXPECT_EQ(e.controller.toggleScript(NoteScript::superscript), std::nullopt);
    e.type(u"2"_s);
    e.type(u"n+1"_s); // one change inserting several characters
    EXPECT_EQ(e.text(), u"x²ⁿ⁺¹"_s);

    NoteTextValue v = e.controller.value();
    v.text += u"3"_s;
    v.selection = NoteTextSelection::caret(v.text.size());
    // Marks the "3" as still being composed. The pending superscript leaves it as it is, because
    // the input method may yet replace that text.
    v.composing = {v.text.size() - 1, v.text.size()};
    e.controller.setValue(v);
    EXPECT_TRUE(e.text().endsWith(u'3'));

    // A second press turns the pending script off.
    Editor f({NoteRun(u"x"_s)});
    f.caret(1);
    f.controller.toggleScript(NoteScript::superscript);
    f.controller.toggleScript(NoteScript::superscript);
    f.type(u"2"_s);
    EXPECT_EQ(f.text(), u"x2"_s);
}

TEST(NoteEditingController, toggleScriptOnASelection)
{
    NoteMath half{NoteMathKind::fraction, u"1"_s, u"2"_s};
    Editor e({NoteRun(u"a2q"_s), NoteRun::ofMath(half)});
    e.select(0, 4);
    // The selection also holds "q", which comes earlier and has no raised form. The formula's
    // object character is still the one returned, so objects take precedence over letters.
    EXPECT_EQ(e.controller.toggleScript(NoteScript::superscript), QString(QChar(kObjectChar)));
    e.select(1, 3);
    const std::optional<QString> refused = e.controller.toggleScript(NoteScript::superscript);
    // A fatal check, because the next line dereferences the optional.
    ASSERT_TRUE(refused);
    EXPECT_EQ(scriptRefusalText(NoteScript::superscript, *refused), u"“q” não tem forma de expoente."_s);
    EXPECT_EQ(scriptRefusalText(NoteScript::subscript, QString(QChar(kObjectChar))),
              u"Imagens e expressões não viram índice."_s);
    e.select(0, 2);
    EXPECT_EQ(e.controller.toggleScript(NoteScript::superscript), std::nullopt);
    EXPECT_EQ(e.text().first(2), u"ᵃ²"_s);
    // Both raised letters take one unit like the originals, so the same range still covers them
    // and a second press can turn them back.
    EXPECT_EQ(e.controller.selection(), NoteTextSelection::range(0, 2));
    e.controller.toggleScript(NoteScript::superscript); // already wholly raised: back
    EXPECT_EQ(e.text().first(2), u"a2"_s);
}

// --- lists ------------------------------------------------------------------------------------

struct ListCase {
    const char *name;
    QString text;
    qsizetype caret;
    QString expected;
    // Counts the marker that the controller adds: "12. item" has 8 units, the line break 1 and
    // "13. " 4, which gives 13.
    qsizetype expectedCaret;
};

void PrintTo(const ListCase &c, std::ostream *os)
{
    *os << c.name;
}

class ListContinuation : public testing::TestWithParam<ListCase> { };

TEST_P(ListContinuation, enterContinuesOrEndsTheList)
{
    const ListCase &c = GetParam();
    Editor e({NoteRun(c.text)});
    e.caret(c.caret);
    // Only the line break is sent. The controller adds or removes the marker itself, and the
    // single undo below must take back both together.
    e.type(u"\n"_s);
    EXPECT_EQ(e.text(), c.expected);
    EXPECT_EQ(e.controller.selection(), NoteTextSelection::caret(c.expectedCaret));
    e.controller.undo();
    EXPECT_EQ(e.text(), c.text);
}

// Enter on an empty item removes its marker and adds no line, so the caret goes from 8 to 5.
// Numbers of up to six digits are continued, even when the next one has seven (999999 to 1000000),
// but a seven-digit number gets a plain line break.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListContinuation,
    testing::Values(ListCase{"numbered", u"12. item"_s, 8, u"12. item\n13. "_s, 13},
                    ListCase{"bullet", u"• a"_s, 3, u"• a\n• "_s, 6},
                    ListCase{"emptyItemEndsTheList", u"1. a\n2. "_s, 8, u"1. a\n"_s, 5},
                    ListCase{"middleMovesTheRest", u"• abcd"_s, 4, u"• ab\n• cd"_s, 7},
                    ListCase{"sixDigits", u"999999. a"_s, 9, u"999999. a\n1000000. "_s, 19},
                    ListCase{"sevenDigitsContinueNothing", u"1000000. a"_s, 10, u"1000000. a\n"_s, 11},
                    ListCase{"plainLine", u"abc"_s, 3, u"abc\n"_s, 4}),
    [](const auto &info) { return std::string(info.param.name); });

// --- search -------------------------------------------------------------------------------------

TEST(NoteEditingController, aSelectionOutsideTheTextIsClampedToIt)
{
    // A caller (a page restoring a caret, a search hit of an older document) may hand offsets
    // beyond the text; they land on its nearest end, and the commands then work there.
    struct Case {
        NoteTextSelection given;
        NoteTextSelection kept;
    };
    // Each end is clamped on its own and the direction is kept: a range from 99 back to 2 becomes
    // 5 back to 2, not 2 to 5.
    const std::vector<Case> cases{{NoteTextSelection::caret(50), NoteTextSelection::caret(5)},
                                  {NoteTextSelection::range(1, 99), NoteTextSelection::range(1, 5)},
                                  {NoteTextSelection::range(99, 2), NoteTextSelection::range(5, 2)}};
    for (const Case &c : cases) {
        Editor e({NoteRun(u"ab\ncd"_s)});
        e.controller.setSelection(c.given);
        EXPECT_EQ(e.controller.selection(), c.kept) << c.given.base << "," << c.given.extent;
        e.controller.insertSymbol(u"∑"_s);
        e.controller.toggle(u"bold");
        e.type(u"x"_s);
        // The symbol replaces the selection and adds one unit, the toggle adds no text, and "x"
        // adds another. For the range 1 to 5 that is 5 - 4 + 2 = 3.
        EXPECT_EQ(e.controller.text().size(), 5 - (c.kept.end() - c.kept.start()) + 2);
    }
    Editor e({NoteRun(u"ab"_s)});
    NoteTextValue v = e.controller.value();
    v.text = u"abc"_s;
    v.selection = NoteTextSelection::caret(9);
    // Reaches past the three units of the text. Unlike the caret, which is clamped to 3, this
    // composition is dropped altogether and not cut to [2,3).
    v.composing = {2, 9};
    e.controller.setValue(v);
    EXPECT_EQ(e.controller.selection(), NoteTextSelection::caret(3));
    EXPECT_FALSE(e.controller.isComposing());
    EXPECT_EQ(e.doc(), "abc");
}

TEST(NoteEditingController, searchWrapsBothWaysAndEditsReturnToTheFirstHit)
{
    Editor e({NoteRun(u"Ação acao ACAO"_s)});
    e.caret(0);
    // Matching ignores case and accents, so all three words are hits, at offsets 0, 5 and 10.
    e.controller.search(u"acao"_s);
    ASSERT_EQ(e.controller.searchResult().matches.size(), 3);
    EXPECT_EQ(e.controller.searchIndex(), 0);
    // The argument is a step from the current hit, not an index: -1 wraps from hit 0 to hit 2, 0
    // selects the current one again and 1 wraps back to hit 0.
    e.controller.selectSearchMatch(-1);
    EXPECT_EQ(e.controller.searchIndex(), 2);
    EXPECT_EQ(e.controller.selection(), NoteTextSelection::range(10, 14));
    e.controller.selectSearchMatch(0);
    EXPECT_EQ(e.controller.searchIndex(), 2);
    e.controller.selectSearchMatch(1);
    EXPECT_EQ(e.controller.searchIndex(), 0);
    e.caret(14);
    e.type(u"!"_s);
    EXPECT_EQ(e.controller.searchIndex(), 0);

    // A caret away from the ends makes it visible that stepping through a search without hits
    // leaves the selection alone.
    e.caret(3);
    e.controller.search(u"xyz"_s);
    EXPECT_EQ(e.controller.searchIndex(), -1);
    e.controller.selectSearchMatch(1);
    EXPECT_EQ(e.controller.selection(), NoteTextSelection::caret(3));
    e.controller.clearSearch();
    EXPECT_TRUE(e.controller.searchResult().matches.isEmpty());
}

} // namespace
} // namespace tirven
