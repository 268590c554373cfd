/*
 * Checks the switch that puts bullets or numbers before the paragraphs a selection touches, or
 * takes them away. Each case runs `toggleNoteList` on a document and writes the new text with the
 * new selection in brackets, so marker and selection are checked in one string. Later tests look
 * at the caret, at the style a marker takes, and at ranges that do not fit the text.
 */
#include "domain/notes/note_lists.h"

#include "base/errors.h"
#include "support/failures.h"
#include "support/note_describe.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using namespace tirven::test;

namespace {

const bool kBullets = false;
const bool kNumbers = true;

// An empty pair of brackets marks a caret. The offsets are those of the new text, so a selection
// that was not moved along with the markers shows up in the wrong place.
std::string shown(const NoteListEdit &edit)
{
    const QString text = edit.document->text();
    QString out = text.first(edit.selectionStart) + QChar(u'[')
        + text.sliced(edit.selectionStart, edit.selectionEnd - edit.selectionStart) + QChar(u']')
        + text.sliced(edit.selectionEnd);
    return u8(out.replace(u'\n', u'⏎'));
}

} // namespace

TEST(NoteLists, toggleSetsReplacesAndRemovesMarkers)
{
    // Markers come off only when every touched paragraph has the wanted kind; otherwise old
    // markers are replaced and the rest are added. So "7. a", "• b", "1. c" become 1, 2, 3,
    // counted from the first touched paragraph. The selection grows to whole paragraphs, without
    // the last one's break. "•a" has no blank after its sign and counts as text, so it becomes "•
    // •a".
    const struct {
        const char *name;
        QString text;
        qsizetype start, end;
        bool numbered;
        std::string result; // the new text with the selection in brackets
    } cases[] = {
        {"bullets on three lines, one bulleted", u"a\n• b\nc"_s, 0, 7, kBullets, "[• a⏎• b⏎• c]"},
        {"bullets off when all have them", u"• a\n• b\n• c"_s, 0, 11, kBullets, "[a⏎b⏎c]"},
        {"numbers replace bullets", u"• a\n• b\n• c"_s, 0, 11, kNumbers, "[1. a⏎2. b⏎3. c]"},
        {"numbers renumber a mixed list", u"7. a\n• b\n1. c"_s, 1, 13, kNumbers, "[1. a⏎2. b⏎3. c]"},
        {"numbers off when all are numbered", u"3. a\n10. b"_s, 0, 10, kNumbers, "[a⏎b]"},
        {"bullets replace numbers", u"1. a\n2. b"_s, 0, 9, kBullets, "[• a⏎• b]"},
        {"one numbered line among bullets becomes a bullet", u"• a\n1. b"_s, 0, 8, kBullets, "[• a⏎• b]"},
        {"empty lines get a marker too", u"a\n\nb"_s, 0, 4, kNumbers, "[1. a⏎2. ⏎3. b]"},
        {"a selection ending after a break leaves the next paragraph", u"a\nb\nc"_s, 0, 2, kBullets,
         "[• a]⏎b⏎c"},
        {"a selection inside one paragraph takes it whole", u"x\nabc\ny"_s, 3, 4, kBullets, "x⏎[• abc]⏎y"},
        {"a marker needs its blank", u"•a\n1.b"_s, 0, 6, kBullets, "[• •a⏎• 1.b]"},
        {"digits must be ASCII", u"١. a"_s, 0, 4, kNumbers, "[1. ١. a]"},
    };
    for (const auto &c : cases) {
        const auto edit = toggleNoteList(*NoteDocument::plain(c.text), c.start, c.end, c.numbered);
        EXPECT_EQ(shown(edit), c.result) << c.name;
    }
}

TEST(NoteLists, theCaretKeepsItsPlaceInTheParagraphText)
{
    // A caret stays at the same letter: in "x⏎abcd" it moves from 4 to 6 with a two-character
    // bullet, and in "10. abcd" from 6 to 2. If it stood inside the old marker there is no such
    // letter, and it goes to the start of the text.
    const struct {
        const char *name;
        QString text;
        qsizetype caret;
        bool numbered;
        std::string result;
    } cases[] = {
        {"adding a bullet moves it right by two", u"x\nabcd"_s, 4, kBullets, "x⏎• ab[]cd"},
        {"removing a 10. moves it left by four", u"10. abcd"_s, 6, kNumbers, "ab[]cd"},
        {"at the paragraph start it stays after the marker", u"abc"_s, 0, kBullets, "• []abc"},
        {"inside the old marker it goes to the text start", u"• abc"_s, 1, kNumbers, "1. []abc"},
        {"at the paragraph end", u"ab\ncd"_s, 2, kNumbers, "1. ab[]⏎cd"},
        {"in an empty document", QString(), 0, kBullets, "• []"},
        {"in the empty last paragraph", u"ab\n"_s, 3, kNumbers, "ab⏎1. []"},
    };
    for (const auto &c : cases) {
        const auto edit = toggleNoteList(*NoteDocument::plain(c.text), c.caret, c.caret, c.numbered);
        EXPECT_EQ(shown(edit), c.result) << c.name;
    }
}

TEST(NoteLists, markersTakeTheFollowingStyleAndParagraphsKeepTheirAlignment)
{
    // The italic bullet is replaced by a number in the bold style of "ab", so both join into one
    // run. Toggling again therefore leaves no trace of the italic.
    const auto d =
        doc({NoteRun(u"• "_s, italic(NoteAlign::center)), NoteRun(u"ab\n"_s, bold(NoteAlign::center)),
             NoteRun(u"cd"_s, NoteStyle{.color = 4, .align = NoteAlign::right})});
    const auto numbered = toggleNoteList(*d, 0, d->length(), kNumbers);
    EXPECT_EQ(describe(numbered.document), "1. ab⏎{b,center} | 2. cd{color=4,right}");
    EXPECT_EQ(describe(toggleNoteList(*numbered.document, 0, numbered.document->length(), kNumbers).document),
              "ab⏎{b,center} | cd{color=4,right}");

    // An image has no text style to lend, so the marker gets the default one with the paragraph's
    // alignment.
    const auto withImage = doc({NoteRun::ofImage(u"p"_s, NoteAlign::right)});
    EXPECT_EQ(describe(toggleNoteList(*withImage, 0, 0, kBullets).document), "• {right} | [img:p]{right}");
}

TEST(NoteLists, refusesARangeOutsideTheText)
{
    // The text is 3 long, so this tries a reversed range, an end past the text and a negative
    // start; each throws and none is clamped.
    const auto d = NoteDocument::plain(u"abc"_s);
    EXPECT_THROW((void)toggleNoteList(*d, 2, 1, kBullets), RangeError);
    EXPECT_THROW((void)toggleNoteList(*d, 0, 4, kNumbers), RangeError);
    EXPECT_THROW((void)toggleNoteList(*d, -1, 0, kNumbers), RangeError);
}
