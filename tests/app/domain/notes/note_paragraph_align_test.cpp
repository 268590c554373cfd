/*
 * Checks how alignment is read, set and kept for whole paragraphs, although it is stored in the
 * runs. One group of tests finds the paragraphs around a selection and aligns them. Another
 * applies an edit with `replace` and hands the old document, the edit and the result to
 * `keepJoinedAlign`, which restores the first paragraph's alignment when two were joined. The last
 * test splits a document into stretches of one alignment.
 */
#include "domain/notes/note_paragraph_align.h"

#include "base/errors.h"
#include "support/failures.h"
#include "support/note_describe.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using namespace tirven::test;

namespace {

const NoteAlign kLeft = NoteAlign::left;
const NoteAlign kCentre = NoteAlign::center;
const NoteAlign kRight = NoteAlign::right;

} // namespace

TEST(NoteParagraphs, aroundCoversTheTouchedParagraphsWithTheirLineBreak)
{
    const QString text = u"ab\ncd\nef"_s;
    // Ranges are half open and include the closing break. The paragraphs start at 0, 3 and 6, so a
    // selection 1 to 6 ends where the third begins and leaves it out, while 1 to 7 reaches into it
    // and gives 0 to 8. A caret at 3 still takes the paragraph that starts there. The empty last
    // paragraph of "ab⏎" has no characters, so its range is 3 to 3.
    const struct {
        QString text;
        qsizetype start, end;
        NoteParagraphRange range;
    } cases[] = {
        {text, 0, 0, {0, 3}},      {text, 3, 3, {3, 6}}, // caret at a paragraph's start: that paragraph alone
        {text, 1, 6, {0, 6}}, // ends just after the next paragraph's break: not the third
        {text, 1, 7, {0, 8}},      {text, 2, 3, {0, 3}}, // only the line break selected
        {text, 7, 7, {6, 8}},      {text, 8, 8, {6, 8}},      {text, 0, 8, {0, 8}},
        {u"ab\n"_s, 3, 3, {3, 3}}, // the empty last paragraph
        {u"ab\n"_s, 0, 3, {0, 3}}, {u"\n\n"_s, 1, 1, {1, 2}}, {QString(), 0, 0, {0, 0}},
    };
    for (const auto &c : cases) {
        const auto range = noteParagraphsAround(c.text, c.start, c.end);
        EXPECT_EQ(range, c.range) << u8(c.text) << " " << c.start << ".." << c.end << " gave " << range.start
                                  << ".." << range.end;
    }
    EXPECT_THROW((void)noteParagraphsAround(text, 3, 2), RangeError);
    EXPECT_THROW((void)noteParagraphsAround(text, -1, 2), RangeError);
    EXPECT_THROW((void)noteParagraphsAround(text, 0, 9), RangeError);
}

TEST(NoteParagraphs, alignSetsEveryTouchedParagraph)
{
    // `d` is used again after each call: aligning gives a new document and leaves this one as it
    // was.
    const auto d = NoteDocument::plain(u"ab\ncd\nef"_s);
    EXPECT_EQ(describe(alignNoteParagraphs(d, 4, 4, kCentre)), "ab⏎ | cd⏎{center} | ef");
    // Both touched paragraphs get the same style, so their text joins into one run across the
    // break.
    EXPECT_EQ(describe(alignNoteParagraphs(d, 1, 4, kRight)), "ab⏎cd⏎{right} | ef");
    EXPECT_EQ(describe(alignNoteParagraphs(d, 7, 8, kCentre)), "ab⏎cd⏎ | ef{center}");
    const auto centred = alignNoteParagraphs(d, 0, 8, kCentre);
    EXPECT_EQ(describe(centred), "ab⏎cd⏎ef{center}");
    // Turning the middle paragraph back to left splits the single centred run into three.
    EXPECT_EQ(describe(alignNoteParagraphs(centred, 3, 3, kLeft)), "ab⏎{center} | cd⏎ | ef{center}");
}

TEST(NoteParagraphs, alignReturnsTheSameDocumentWhenNoParagraphIsTouched)
{
    const auto empty = NoteDocument::plain({});
    // Alignment lives in runs, and an empty range has none to carry it, so the document itself
    // comes back and not an equal copy.
    EXPECT_TRUE(same(alignNoteParagraphs(empty, 0, 0, kCentre), empty));
    const auto endsWithBreak = NoteDocument::plain(u"ab\n"_s);
    // The caret is in the empty paragraph after the break. The break belongs to "ab", so centring
    // here must not reach it.
    EXPECT_TRUE(same(alignNoteParagraphs(endsWithBreak, 3, 3, kCentre), endsWithBreak));
    EXPECT_THROW((void)alignNoteParagraphs(endsWithBreak, 0, 4, kCentre), RangeError);
}

TEST(NoteParagraphs, aligningAnImageChangesOnlyItsAlignment)
{
    // The caret at 1 touches the paragraph from 0 to 3. The run "⏎z" crosses its end and is split,
    // so only the break turns right. "a" keeps its bold and colour, and the image gains nothing
    // but the alignment.
    const auto d = doc(
        {NoteRun(u"a"_s, NoteStyle{.bold = true, .color = 9}), NoteRun::ofImage(u"p"_s), NoteRun(u"\nz"_s)});
    EXPECT_EQ(describe(alignNoteParagraphs(d, 1, 1, kRight)),
              "a{b,color=9,right} | [img:p]{right} | ⏎{right} | z");
}

TEST(NoteParagraphs, alignAtReadsTheParagraphAtAnOffset)
{
    // With no run to ask, the answer is left.
    EXPECT_EQ(noteAlignAt(*NoteDocument::plain({}), 0), kLeft);
    const auto d = doc({NoteRun(u"ab\n"_s, aligned(kCentre)), NoteRun(u"cd\n"_s, aligned(kRight))});
    EXPECT_EQ(noteAlignAt(*d, 0), kCentre);
    // Offset 2 is the break itself, which belongs to the paragraph it ends.
    EXPECT_EQ(noteAlignAt(*d, 2), kCentre);
    EXPECT_EQ(noteAlignAt(*d, 3), kRight);
    EXPECT_EQ(noteAlignAt(*d, 6), kRight); // the empty last paragraph
    // Offsets outside the text are clamped to the nearest end here, unlike the range functions,
    // which throw.
    EXPECT_EQ(noteAlignAt(*d, 60), kRight);
    EXPECT_EQ(noteAlignAt(*d, -3), kCentre);
}

TEST(NoteParagraphs, aJoinKeepsTheAlignmentOfTheFirstParagraph)
{
    // "ab⏎" centred, "cd⏎" right aligned, "ef" justified.
    const auto old = doc({NoteRun(u"ab\n"_s, aligned(kCentre)), NoteRun(u"cd\n"_s, aligned(kRight)),
                          NoteRun(u"ef"_s, aligned(NoteAlign::justify))});
    const struct {
        const char *name;
        qsizetype start, end;
        QString inserted;
        std::string after;
    } cases[] = {
        {"backspace at the start of the right paragraph", 2, 3, {}, "abcd⏎{center} | ef{justify}"},
        {"a selection from inside the centred paragraph into the last", 1, 7, {}, "af{center}"},
        {"a selection over two breaks replaced by text", 1, 4, u"X"_s, "aXd⏎{center} | ef{justify}"},
    };
    for (const auto &c : cases) {
        // `replace` alone gives the joined paragraph the alignment of the run that now ends it.
        // Removing the break at 2 leaves "abcd⏎" ending in the right-aligned run, so it would turn
        // right; the next call brings back the centring of "ab". That call must get the same range
        // and inserted text as this one.
        const auto updated = old->replace(c.start, c.end, c.inserted, {});
        const auto kept = keepJoinedAlign(*old, c.start, c.end, c.inserted, updated);
        EXPECT_FALSE(same(kept, updated)) << c.name;
        EXPECT_EQ(describe(kept), c.after) << c.name;
    }
}

TEST(NoteParagraphs, keepJoinedAlignLeavesEditsThatJoinNothingAlone)
{
    const auto old = doc({NoteRun(u"ab\n"_s, aligned(kCentre)), NoteRun(u"cd\n"_s, aligned(kRight)),
                          NoteRun(u"ef"_s, aligned(NoteAlign::justify))});
    // None of these joins what is left of one paragraph to another. A selection from a paragraph's
    // start removes all of that paragraph's text, so there is nothing left whose alignment should
    // win, and an inserted break keeps the two ends apart.
    const struct {
        const char *name;
        qsizetype start, end;
        QString inserted;
    } cases[] = {
        {"typing a letter", 1, 1, u"x"_s},
        {"deleting inside a paragraph", 0, 1, {}},
        {"a selection starting at a paragraph's start", 3, 7, {}},
        {"a selection starting at the text's start", 0, 4, {}},
        {"a replacement holding a line break", 1, 4, u"x\ny"_s},
    };
    for (const auto &c : cases) {
        const auto updated = old->replace(c.start, c.end, c.inserted, {});
        // The edited document must come back as it is, so a caller can tell by identity that
        // nothing was corrected.
        EXPECT_TRUE(same(keepJoinedAlign(*old, c.start, c.end, c.inserted, updated), updated)) << c.name;
    }
    // A selection starting at a paragraph's start leaves the last touched paragraph's alignment.
    EXPECT_EQ(describe(old->replace(3, 7, {}, {})), "ab⏎{center} | f{justify}");

    // Both paragraphs are centred and differ only in bold, so the join already has the right
    // alignment and needs no correction.
    const auto alike =
        doc({NoteRun(u"ab\n"_s, aligned(kCentre)), NoteRun(u"cd"_s, aligned(kCentre, bold()))});
    const auto joined = alike->replace(2, 3, {}, {});
    EXPECT_TRUE(same(keepJoinedAlign(*alike, 2, 3, {}, joined), joined));
    // The text before the edit is 5 long, so an end of 6 is refused.
    EXPECT_THROW((void)keepJoinedAlign(*alike, 2, 6, {}, joined), RangeError);
}

TEST(NoteParagraphs, segmentsGroupConsecutiveParagraphsOfOneAlignment)
{
    const auto centredThenRight = [](const QString &second) {
        return doc({NoteRun(u"ab\n"_s, aligned(kCentre)), NoteRun(second, aligned(kRight))});
    };
    // The break between two segments belongs to neither: "ab" covers 0 to 2 and the next segment
    // starts at 3. Breaks inside a segment are counted, so the centred "a⏎b⏎⏎c" after "l⏎" runs
    // from 2 to 8. A break at the very end counts too, because the empty paragraph after it takes
    // the last alignment, giving 3 to 6. An empty document still has one segment, 0 to 0 and left.
    const struct {
        const char *name;
        NoteDocumentRef document;
        QList<NoteAlignSegment> segments;
    } cases[] = {
        {"empty", NoteDocument::plain({}), {{0, 0, kLeft}}},
        {"all left", NoteDocument::plain(u"ab\n\ncd\n"_s), {{0, 7, kLeft}}},
        {"centred then right", centredThenRight(u"cd"_s), {{0, 2, kCentre}, {3, 5, kRight}}},
        {"with a final break", centredThenRight(u"cd\n"_s), {{0, 2, kCentre}, {3, 6, kRight}}},
        {"three centred after a left one",
         doc({NoteRun(u"l\n"_s), NoteRun(u"a\nb\n\nc"_s, aligned(kCentre))}),
         {{0, 1, kLeft}, {2, 8, kCentre}}},
        {"a centred one between left ones",
         doc({NoteRun(u"a\n"_s), NoteRun(u"b\n"_s, aligned(kCentre)), NoteRun(u"c\n"_s)}),
         {{0, 1, kLeft}, {2, 3, kCentre}, {4, 6, kLeft}}},
        {"one centred paragraph with an object", doc({NoteRun::ofImage(u"p"_s, kCentre)}), {{0, 1, kCentre}}},
    };
    for (const auto &c : cases) {
        const auto segments = noteAlignSegments(*c.document);
        QStringList shown;
        for (const auto &segment : segments)
            shown << segment.toString();
        EXPECT_EQ(segments, c.segments) << c.name << ": " << u8(shown.join(u' '));
    }
    EXPECT_EQ((NoteAlignSegment{0, 12, kCentre}.toString()), u"NoteAlignSegment(0, 12, center)"_s);
    // Equal segments must hash alike, or a hash table would not find one by its value.
    EXPECT_EQ(qHash(NoteAlignSegment{3, 5, kRight}), qHash(NoteAlignSegment{3, 5, kRight}));
}
