/*
 * Shows one shared note through several fields, one for each segment of equal alignment, and
 * checks that offsets are translated correctly both ways. A NoteSegmentController subtracts its
 * segment's start when it gives out a value and adds it when it takes one in. The line breaks
 * between segments, at offsets 2 and 7 here, belong to no field. Text, selection and composition
 * are kept in the shared controller, so an edit through one field shows in what the others return.
 */
#include "application/editor/note_segment_controller.h"
#include "support/note_describe.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

NoteStyle aligned(NoteAlign a)
{
    NoteStyle s;
    s.align = a;
    return s;
}

/** "um" left, "dois" centred, "três" right: segments [0,2), [3,7), [8,12). */
struct ThreeBlocks : testing::Test {
    ThreeBlocks()
        : shared(NoteDocument::make({NoteRun(u"um\n"_s), NoteRun(u"dois\n"_s, aligned(NoteAlign::center)),
                                     NoteRun(u"três"_s, aligned(NoteAlign::right))}),
                 {})
    {
        // Four controllers for three segments: the last has an index without a segment. The hooks
        // read the flags through `this` when called, so a test can change them at any point.
        for (qsizetype i = 0; i < 4; ++i) {
            blocks.push_back(std::make_unique<NoteSegmentController>(
                shared, i,
                NoteSegmentController::Hooks{.dragging = [this] { return dragging; },
                                             .showsSharedSelection = [] { return true; },
                                             .shiftHeld = [this] { return shift; }}));
        }
    }

    // Declared before `blocks`, so the controllers that refer to it are destroyed first.
    NoteEditingController shared;
    std::vector<std::unique_ptr<NoteSegmentController>> blocks;
    bool dragging = false;
    bool shift = false;
};

TEST_F(ThreeBlocks, eachFieldShowsTheSharedCaretAtItsNearestEdge)
{
    // Offset 5 lies in "dois", which starts at 3, so the second field shows 2. The first field
    // clamps it to its end and the third to its start.
    shared.setSelection(NoteTextSelection::caret(5));
    EXPECT_EQ(blocks[0]->value().text, u"um"_s);
    EXPECT_EQ(blocks[0]->value().selection, NoteTextSelection::caret(2));
    EXPECT_EQ(blocks[1]->value().selection, NoteTextSelection::caret(2));
    EXPECT_EQ(blocks[2]->value().selection, NoteTextSelection::caret(0));
    EXPECT_FALSE(blocks[3]->segment()); // past the last segment: empty, ignores edits
    blocks[3]->setValue({u"x"_s, NoteTextSelection::caret(1), {}});
    EXPECT_EQ(shared.text(), u"um\ndois\ntrês"_s);
}

TEST_F(ThreeBlocks, editsAndCaretMovesLandInTheSharedValue)
{
    shared.setSelection(NoteTextSelection::caret(0));
    blocks[2]->claimCaret(); // focusing the third field moves the caret there
    EXPECT_EQ(shared.selection(), NoteTextSelection::caret(8));
    blocks[2]->setValue({u"trêsX"_s, NoteTextSelection::caret(5), {}});
    EXPECT_EQ(shared.text(), u"um\ndois\ntrêsX"_s);
    EXPECT_EQ(test::describe(*shared.document()), "um⏎ | dois⏎{center} | trêsX{right}");

    // Shift-extension that started elsewhere keeps its anchor; without Shift it moves.
    shared.setSelection(NoteTextSelection::range(1, 8));
    shift = true;
    // With Shift held only the extent follows the field, 8 + 2 = 10, while the base stays at 1 in
    // the first field.
    blocks[2]->setValue({u"trêsX"_s, NoteTextSelection::range(0, 2), {}});
    EXPECT_EQ(shared.selection(), NoteTextSelection::range(1, 10));
    shift = false;
    blocks[2]->setValue({u"trêsX"_s, NoteTextSelection::range(0, 3), {}});
    EXPECT_EQ(shared.selection(), NoteTextSelection::range(8, 11));
    dragging = true; // the editor owns the selection while dragging across fields
    blocks[2]->setValue({u"trêsX"_s, NoteTextSelection::caret(1), {}});
    EXPECT_EQ(shared.selection(), NoteTextSelection::range(8, 11));
}

TEST_F(ThreeBlocks, typingOverASelectionAcrossFieldsReplacesAllOfIt)
{
    shared.setSelection(NoteTextSelection::range(1, 5)); // "m\ndo"
    const NoteTextValue local = blocks[1]->value();
    ASSERT_EQ(local.selection, NoteTextSelection::range(0, 2));
    // The field knows only that its own "do" became "Z". The shared selection also covers the "m"
    // and the line break before it, and all of that has to go, which joins the two paragraphs.
    blocks[1]->setValue({u"Zis"_s, NoteTextSelection::caret(1), {}});
    EXPECT_EQ(shared.text(), u"uZis\ntrês"_s);
    EXPECT_EQ(shared.selection(), NoteTextSelection::caret(2));
    EXPECT_EQ(test::describe(*shared.document()), "uZis⏎ | três{right}"); // the upper alignment
}

TEST_F(ThreeBlocks, compositionShowsOnlyInTheFieldHoldingIt)
{
    shared.setSelection(NoteTextSelection::caret(7));
    // The segment starts at 3, so the local composition [4,6) is [7,9) in the shared text.
    blocks[1]->setValue({u"doiska"_s, NoteTextSelection::caret(6), {4, 6}});
    EXPECT_EQ(shared.value().composing, (NoteTextRange{7, 9}));
    EXPECT_EQ(blocks[1]->value().composing, (NoteTextRange{4, 6}));
    EXPECT_TRUE(blocks[0]->value().composing.isEmpty());
    // This composition starts in the first segment and ends in the second. Neither holds it whole,
    // so both show none instead of a part.
    const NoteTextValue across{shared.text(), shared.selection(), {1, 5}};
    EXPECT_TRUE(localNoteValue(across, shared.segments()[0]).composing.isEmpty());
    EXPECT_TRUE(localNoteValue(across, shared.segments()[1]).composing.isEmpty());
}

} // namespace
} // namespace tirven
