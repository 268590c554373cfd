/*
 * Drives the note editor and its find bar with synthetic keys, mouse drags, input method events
 * and menus, and checks that the controller's document and the widgets on screen agree. Offsets
 * given to the controller count through the whole note, while each field shows one stretch of
 * paragraphs with the same alignment, so many tests turn a field's local offset into a note
 * offset. Events are pumped before focus is checked or a field's removal is expected. Several
 * tests destroy the controller, a field or the page in an awkward order, because a page keeps some
 * of these as members and others as child widgets.
 */
#include "application/editor/note_segment_controller.h"
#include "ui/editor/note_blocks_editor.h"
#include "ui/editor/note_find_bar.h"

#include "support/fakes/fake_clock.h"
#include "support/note_describe.h"
#include "ui/kit/tir_notice_host.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QTextBlock>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

using test::describe;

// Alignment, cloze and bold all live in the one style type, so each helper sets a single attribute
// and leaves the rest at their defaults. In the expected strings this one appears as {b}.
NoteStyle bold()
{
    NoteStyle s;
    s.bold = true;
    return s;
}

/** An editor in a window, with a line edit after it for Tab to reach. */
struct EditorWindow {
    // Builds the controller first, then the widgets that refer to it. The callback counts document
    // changes and ignores the document handed to it.
    explicit EditorWindow(QList<NoteRun> runs)
        : controller(NoteDocument::make(std::move(runs)), [this](const NoteDocumentRef &) { ++changes; })
    {
        auto *layout = new QVBoxLayout(&window);
        NoteBlocksEditorOptions options;
        options.font.setPixelSize(16);
        options.hintText = u"O que você aprendeu hoje?"_s;
        editor = new NoteBlocksEditor(controller, focus, options, &window);
        after = new QLineEdit(&window);
        after->setObjectName(u"after"_s);
        layout->addWidget(editor);
        layout->addWidget(after);
        window.resize(600, 400);
        window.show();
        // Qt gives keyboard focus only within the active window, so without this the hasFocus()
        // checks could fail for reasons unrelated to the editor. Waiting for exposure also means
        // the lines are laid out before a test asks for caret rectangles.
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Looks the field up on every call. An edit that merges or splits aligned stretches changes
    // how many fields there are, so a pointer kept across such an edit may dangle; tests that need
    // one use QPointer.
    NoteTextField *field(qsizetype i) const { return editor->field(i); }
    // Takes an offset in the whole note, not in a field. The selection is set before focus is
    // requested, since the request names no field: caret(2) in "um\ndois" ends with the first
    // field focused. Pending events then run, so that keys sent next find the focus settled.
    void caret(qsizetype at)
    {
        controller.setSelection(NoteTextSelection::caret(at));
        focus.requestFocus();
        QCoreApplication::processEvents();
    }
    // Runs are joined by " | " with their style in braces, and a line break shows as ⏎. Bold "ab"
    // followed by plain "cd" reads "ab{b} | cd", so one comparison covers both the text and its
    // formatting.
    [[nodiscard]] std::string doc() const { return describe(*controller.document()); }

    // The page's controller and focus outlive the editor in its window.
    int changes = 0;
    NoteEditingController controller;
    NoteEditorFocus focus;
    // Members are destroyed in reverse order, so the window goes before the focus and the
    // controller, and takes the editor and the line edit with it as its children. The two raw
    // pointers below own nothing. Moving the window above the controller would reverse that.
    QWidget window;
    NoteBlocksEditor *editor = nullptr;
    QLineEdit *after = nullptr;
};

TEST(NoteBlocksEditor, typedKeysBecomeDocumentEdits)
{
    EditorWindow w({NoteRun(u"ab"_s, bold()), NoteRun(u"cd"_s)});
    NoteTextField *field = w.field(0);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->objectName(), u"note-editor"_s);
    w.caret(1);
    // The caret stands between the bold "a" and "b", so the typed letters must join that run and
    // not start a plain one.
    QTest::keyClicks(field, u"xy"_s);
    EXPECT_EQ(w.doc(), "axyb{b} | cd");
    EXPECT_EQ(field->fieldText(), w.controller.text());
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(w.doc(), "axb{b} | cd");
    // Backspace took away the "y", and undo must bring back just that. The change starts in the
    // controller this time, so the field has to take it over without having typed it.
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.doc(), "axyb{b} | cd");
    EXPECT_EQ(field->fieldText(), u"axybcd"_s);

    // A list continues on Enter, in the field as in the document.
    w.controller.load(NoteDocument::plain(u"12. item"_s));
    // Offset 8 is the end of "12. item". Enter adds a line break and the next marker, "13. ", so
    // the caret lands at 8 + 1 + 4 = 13, ready for the item's text.
    w.caret(8);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(w.controller.text(), u"12. item\n13. "_s);
    EXPECT_EQ(field->fieldText(), w.controller.text());
    EXPECT_EQ(field->textCursor().position(), 13);
    QTest::keyClicks(field, u"z"_s);
    EXPECT_EQ(w.controller.text(), u"12. item\n13. z"_s);
}

/** The positions whose character format in `field` differs from that of a field built afresh
 *  on the same note: typing must leave the field looking as the document says. */
std::vector<int> formatsAwayFromAFreshField(const NoteTextField &field, NoteEditingController &controller)
{
    // Builds the reference field on segment 0 of the same controller. The loop below compares
    // positions over the whole note, so this works only while the note forms a single segment;
    // with mixed alignments the field would cover just part of the text.
    NoteSegmentController segment(controller, 0, {});
    NoteTextField fresh(segment);
    fresh.setFont(field.font());
    // Qt stores formats per fragment, so this finds the fragment that covers the position. A
    // paragraph's end belongs to no fragment and gives nullopt, which compares equal when both
    // documents have a paragraph end there.
    const auto formatAt = [](const QTextDocument &document, int position) -> std::optional<QTextCharFormat> {
        const QTextBlock block = document.findBlock(position);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (position >= fragment.position() && position < fragment.position() + fragment.length())
                return fragment.charFormat();
        }
        return std::nullopt; // a paragraph's end
    };
    std::vector<int> away;
    // Positions can be compared only if both fields hold the same characters, so the texts are
    // checked first. A mismatch here fails the test but does not stop the loop, and the positions
    // listed after it then mean little.
    EXPECT_EQ(field.fieldText(), fresh.fieldText());
    for (int i = 0; i < int(controller.text().size()); ++i) {
        if (formatAt(*field.document(), i) != formatAt(*fresh.document(), i))
            away.push_back(i);
    }
    return away;
}

// The editor's lines scroll over whatever holds the editor (a note page, a card's field): its
// scrolled page paints no box of the window's colour behind the text.
TEST(NoteBlocksEditor, theLinesStandOnTheirHolderWithoutABoxBehindThem)
{
    EditorWindow w({NoteRun(u"ab"_s)});
    auto *scroll = w.editor->findChild<QScrollArea *>(u"note-editor-scroll"_s);
    ASSERT_NE(scroll, nullptr);
    ASSERT_NE(scroll->widget(), nullptr);
    // QScrollArea::setWidget turns autoFillBackground on for the widget it is given, so the editor
    // has to switch it off after handing the page over. Doing it earlier would have no effect.
    EXPECT_FALSE(scroll->widget()->autoFillBackground()) << "the lines' page paints a box";
    EXPECT_FALSE(scroll->viewport()->autoFillBackground()) << "the view paints a box";
}

TEST(NoteBlocksEditor, typingKeepsTheFieldFormattedAsTheDocument)
{
    NoteStyle cloze;
    cloze.cloze = 1;
    const NoteMath half{NoteMathKind::fraction, u"1"_s, u"2"_s};
    // All the runs share one alignment, so the editor shows them in a single field, as the
    // comparison helper requires. Offset 9 falls inside "negrito", which starts at 6.
    EditorWindow w({NoteRun(u"plain "_s), NoteRun(u"negrito"_s, bold()), NoteRun(u" e "_s),
                    NoteRun(u"termo"_s, cloze), NoteRun(u" fim\nsegunda linha "_s), NoteRun::ofMath(half)});
    NoteTextField *field = w.field(0);
    const auto typeAt = [&](qsizetype at, const QString &keys) {
        w.caret(at);
        QTest::keyClicks(field, keys);
    };
    // Looks the word up in the current text, since the steps run on the same note and earlier
    // insertions move everything after them. The word must be present: a failed search gives -1,
    // and the sum would then point to an unrelated place without any error.
    const auto after = [&](const QString &word) { return w.controller.text().indexOf(word) + word.size(); };
    const struct {
        const char *name;
        std::function<void()> edit;
    } steps[] = {
        {"inside a bold run", [&] { typeAt(9, u"xy"_s); }},
        // Qt copies the room left for a bracket after a character to text typed after it.
        {"right before a cloze", [&] { typeAt(after(u" e "_s), u"k"_s); }},
        {"right after a cloze", [&] { typeAt(after(u"termo"_s), u"z"_s); }},
        {"deleting across runs",
         [&] {
             // Six backspaces from behind "termoz " remove "ermoz ", which leaves "t" directly
             // before "fim". The deletion starts in the plain text after the cloze and ends inside
             // the cloze.
             w.caret(after(u"termoz "_s));
             for (int i = 0; i < 6; ++i)
                 QTest::keyClick(field, Qt::Key_Backspace);
         }},
        {"at the very start", [&] { typeAt(0, u"a"_s); }},
        {"with a pending style",
         [&] {
             // This step can't use the typing helper, which places the caret and types in one go:
             // the style has to be toggled between the two, because it is held for the caret's
             // current place.
             w.caret(3);
             w.controller.toggle(u"bold");
             QTest::keyClicks(field, u"q"_s);
         }},
        {"a new paragraph",
         [&] {
             w.caret(5);
             QTest::keyClick(field, Qt::Key_Return);
         }},
        {"at a paragraph's start", [&] { typeAt(after(u"\n"_s), u"w"_s); }},
        {"right after a formula", [&] { typeAt(w.controller.text().size(), u"=0,5"_s); }},
    };
    // The steps build on each other, so their order matters. Checking after every step makes a
    // failure name the first edit that left stale formatting, and comparing with an empty list
    // prints the offending positions.
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        step.edit();
        EXPECT_EQ(formatsAwayFromAFreshField(*field, w.controller), std::vector<int>{});
    }
    // Matching formats alone would also pass if the toggle had been ignored, since both fields
    // would show a plain "q". This checks that the pending bold reached the document.
    EXPECT_NE(w.doc().find("q{b}"), std::string::npos) << w.doc();
}

TEST(NoteBlocksEditor, accessibleTextIsThePlainTextAndTabLeaves)
{
    const NoteMath half{NoteMathKind::fraction, u"1"_s, u"2"_s};
    EditorWindow w({NoteRun(u"a\nb"_s), NoteRun::ofMath(half)});
    NoteTextField *field = w.field(0);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(field);
    ASSERT_TRUE(accessible);
    ASSERT_TRUE(accessible->textInterface());
    // A screen reader must get the same string the controller holds: the paragraph break as a
    // newline and the formula as a single object character, so that accessible offsets and note
    // offsets coincide.
    EXPECT_EQ(accessible->textInterface()->text(0, accessible->textInterface()->characterCount()),
              w.controller.text());
    w.caret(1);
    ASSERT_TRUE(field->hasFocus());
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_TRUE(w.after->hasFocus());
    EXPECT_EQ(w.controller.text(), u"a\nb"_s + QChar(kObjectChar)); // no tab typed
}

TEST(NoteBlocksEditor, compositionInsideStyledTextIsHeldUntilCommitted)
{
    EditorWindow w({NoteRun(u"abcd"_s, bold())});
    NoteTextField *field = w.field(0);
    w.caret(2);
    // An event with preedit text and no commit string starts or updates a composition. The
    // controller already counts that text as part of the note, so "ka" at offset 2 of "abcd" gives
    // "abkacd", in the surrounding bold.
    QInputMethodEvent preedit(u"ka"_s, {});
    QApplication::sendEvent(field, &preedit);
    EXPECT_TRUE(w.controller.isComposing());
    EXPECT_EQ(w.controller.text(), u"abkacd"_s);
    // Refused while composing: the page shows "Conclua a digitação antes de …".
    w.controller.alignParagraphs(NoteAlign::center);
    w.controller.insertMath(NoteMath{NoteMathKind::fraction, u"1"_s, u"2"_s});
    EXPECT_EQ(w.doc(), "abkacd{b}");
    // The new preedit takes the place of the previous one. If it were inserted beside it, the text
    // would read "abkaかなcd" or similar.
    QInputMethodEvent update(u"かな"_s, {});
    QApplication::sendEvent(field, &update);
    EXPECT_EQ(w.controller.text(), u"abかなcd"_s);
    // An empty preedit together with a commit string ends the composition: the provisional text
    // goes and the final text stands in its place, keeping the bold of its surroundings.
    QInputMethodEvent commit;
    commit.setCommitString(u"仮名"_s);
    QApplication::sendEvent(field, &commit);
    EXPECT_FALSE(w.controller.isComposing());
    EXPECT_EQ(w.doc(), "ab仮名cd{b}");
    EXPECT_EQ(field->fieldText(), w.controller.text());

    // A cancelled composition leaves the text as it was.
    QInputMethodEvent again(u"x"_s, {});
    QApplication::sendEvent(field, &again);
    // An event with neither preedit nor commit text is how an input method cancels, so the
    // provisional "x" has to disappear.
    QInputMethodEvent cancel;
    QApplication::sendEvent(field, &cancel);
    EXPECT_EQ(w.controller.text(), u"ab仮名cd"_s);
    EXPECT_FALSE(w.controller.isComposing());
}

// Alignment is carried by the runs of a paragraph, its line break included. That is why the tests
// below write one run per paragraph and why a change of alignment starts a new field.
NoteStyle aligned(NoteAlign a)
{
    NoteStyle s;
    s.align = a;
    return s;
}

TEST(NoteBlocksEditor, keysCrossTheFieldsOfAlignedParagraphs)
{
    EditorWindow w({NoteRun(u"um\n"_s), NoteRun(u"dois\n"_s, aligned(NoteAlign::center)),
                    NoteRun(u"três"_s, aligned(NoteAlign::right))});
    ASSERT_EQ(w.editor->fieldCount(), 3);
    EXPECT_EQ(w.field(1)->objectName(), u"note-block-1"_s);
    EXPECT_EQ(w.field(2)->fieldText(), u"três"_s);
    // In "um\ndois\ntrês" offset 2 is the end of the first field and 3 the start of the second.
    // The line break between them belongs to neither field's text, so one press of Right must move
    // by one offset and change the field.
    w.caret(2);
    ASSERT_TRUE(w.field(0)->hasFocus());
    QTest::keyClick(w.field(0), Qt::Key_Right);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.controller.selection(), NoteTextSelection::caret(3));
    EXPECT_TRUE(w.field(1)->hasFocus());
    QTest::keyClick(w.field(1), Qt::Key_Left);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.field(0)->hasFocus());
    QTest::keyClick(w.field(0), Qt::Key_Right);
    QCoreApplication::processEvents();

    // Backspace at the start of a field joins it to the one above, in that one's alignment.
    QTest::keyClick(w.field(1), Qt::Key_Backspace);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.doc(), "umdois⏎ | três{right}");
    EXPECT_EQ(w.editor->fieldCount(), 2);
    EXPECT_TRUE(w.field(0)->hasFocus());
    QTest::keyClicks(w.field(0), u"!"_s);
    EXPECT_EQ(w.controller.text(), u"um!dois\ntrês"_s);

    // Select all reaches beyond the focused field: "um!dois" is 7 characters, the break 1 and
    // "três" 4, hence 0 to 12. The cut that follows removes everything across both fields, and a
    // single undo restores it.
    QTest::keyClick(w.field(0), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w.controller.selection(), NoteTextSelection::range(0, 12));
    EXPECT_TRUE(copyNoteBlocks(w.controller, true));
    EXPECT_EQ(w.controller.text(), QString());
    w.controller.undo();
    EXPECT_EQ(w.controller.text(), u"um!dois\ntrês"_s);
}

TEST(NoteBlocksEditor, upAndDownCrossFieldsOnlyFromTheirOuterLines)
{
    // Justified lines that do not wrap sit at the left, as in the left-aligned field above, so
    // the same horizontal position is the same offset.
    EditorWindow w({NoteRun(u"abcdef\n"_s), NoteRun(u"abcdef\nxyz"_s, aligned(NoteAlign::justify))});
    ASSERT_EQ(w.editor->fieldCount(), 2);
    w.caret(2);
    QTest::keyClick(w.field(0), Qt::Key_Down);
    QCoreApplication::processEvents();
    // The second field starts at offset 7, after "abcdef" and its break, so the same column 2 is
    // 9. Its own second line starts at 14, which gives 16 after the next Down.
    EXPECT_EQ(w.controller.selection(), NoteTextSelection::caret(9));
    EXPECT_TRUE(w.field(1)->hasFocus());
    QTest::keyClick(w.field(1), Qt::Key_Down); // inside the field: its own second line
    QCoreApplication::processEvents();
    EXPECT_EQ(w.controller.selection(), NoteTextSelection::caret(16));
    QTest::keyClick(w.field(1), Qt::Key_Up);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.controller.selection(), NoteTextSelection::caret(9));
    // With Shift the fixed end stays at 9 in the second field while the moving end goes to 2 in
    // the first. The focus follows the moving end.
    QTest::keyClick(w.field(1), Qt::Key_Up, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.controller.selection(), NoteTextSelection::range(9, 2));
    EXPECT_TRUE(w.field(0)->hasFocus());
    QTest::keyClick(w.field(0), Qt::Key_Up); // a selection reaching out collapses to its start
    QCoreApplication::processEvents();
    EXPECT_EQ(w.controller.selection(), NoteTextSelection::caret(2));
}

TEST(NoteBlocksEditor, aMouseDragSelectsAcrossFields)
{
    EditorWindow w({NoteRun(u"abcdef\n"_s), NoteRun(u"ghijkl"_s, aligned(NoteAlign::justify))});
    ASSERT_EQ(w.editor->fieldCount(), 2);
    QWidget *from = w.field(0)->viewport();
    // Qt keeps sending mouse moves to the widget that took the press, in that widget's
    // coordinates. A point in another field is therefore mapped through global coordinates into
    // the first viewport, where it lies outside its bounds.
    auto pointOf = [&](qsizetype field, qsizetype local) {
        NoteTextField *f = w.field(field);
        const QPoint inField = f->caretRectAt(local).center();
        return from->mapFromGlobal(f->mapToGlobal(inField));
    };
    QTest::mousePress(from, Qt::LeftButton, {}, pointOf(0, 2));
    EXPECT_EQ(w.controller.selection(), NoteTextSelection::caret(2));
    // Sent directly to the pressed viewport with the left button marked as held, which is what
    // separates a drag from a plain hover. Local offset 3 in the second field is 7 + 3 = 10 in the
    // note.
    auto move = [&](const QPoint &at) {
        QMouseEvent event(QEvent::MouseMove, at, from->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(from, &event);
    };
    move(pointOf(1, 3)); // the pointer is over the second field, the press in the first
    EXPECT_EQ(w.controller.selection(), NoteTextSelection::range(2, 10));
    move(pointOf(0, 4)); // back in its own field: the field selects again
    EXPECT_EQ(w.controller.selection(), NoteTextSelection::range(2, 4));
    move(pointOf(1, 5));
    QTest::mouseRelease(from, Qt::LeftButton, {}, pointOf(1, 5));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.controller.selection(), NoteTextSelection::range(2, 12));
    EXPECT_TRUE(w.field(1)->hasFocus());
}

TEST(NoteBlocksEditor, theContextMenuCopiesAndCutsAcrossFields)
{
    EditorWindow w({NoteRun(u"abc\n"_s), NoteRun(u"def"_s, aligned(NoteAlign::center))});
    int pasted = 0;
    int restored = 0;
    w.controller.setSelection(NoteTextSelection::range(1, 6));
    QGuiApplication::clipboard()->setText(u"x"_s); // Paste is offered only with text to paste
    // The menu is asked for on the first field, yet the selection from 1 to 6 ends in the second:
    // the commands act on the controller's selection. Cut calls the first callback once it has
    // changed the text, copy doesn't, and paste leaves the work to the second callback.
    std::unique_ptr<QMenu> menu(noteBlocksMenu(
        *w.field(0), w.controller, [&] { ++restored; }, [&] { ++pasted; }));
    auto action = [&](const QString &name) -> QAction * {
        for (QAction *a : menu->actions()) {
            if (a->objectName() == name)
                return a;
        }
        return nullptr;
    };
    ASSERT_TRUE(action(u"edit-copy"_s) && action(u"edit-cut"_s) && action(u"edit-paste"_s));
    action(u"edit-copy"_s)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"bc\nde"_s);
    EXPECT_EQ(restored, 0);
    action(u"edit-paste"_s)->trigger();
    EXPECT_EQ(pasted, 1);
    EXPECT_EQ(w.controller.text(), u"abc\ndef"_s); // the caller pastes
    action(u"edit-cut"_s)->trigger();
    EXPECT_EQ(w.controller.text(), u"af"_s);
    EXPECT_EQ(restored, 1);
}

TEST(NoteBlocksEditor, aDragEndsWithTheFieldItBeganIn)
{
    // The field under the press goes away mid-drag, so its release never comes: the other
    // fields must report their carets again.
    EditorWindow w({NoteRun(u"abcdef\n"_s), NoteRun(u"ghijkl"_s, aligned(NoteAlign::justify))});
    ASSERT_EQ(w.editor->fieldCount(), 2);
    QPointer<QWidget> from = w.field(1)->viewport();
    const QPoint press = w.field(1)->caretRectAt(2).center();
    QTest::mousePress(from, Qt::LeftButton, {}, press);
    const QPoint over = from->mapFromGlobal(w.field(0)->mapToGlobal(w.field(0)->caretRectAt(3).center()));
    QMouseEvent move(QEvent::MouseMove, over, from->mapToGlobal(over), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(from, &move);
    ASSERT_EQ(w.controller.selection(), NoteTextSelection::range(9, 3));
    w.controller.alignParagraphs(NoteAlign::left); // one segment: the second field goes
    // Objects released with deleteLater are not reliably removed by processEvents outside a
    // running event loop, so their deletion is forced here. The check on the pointer below makes
    // sure the pressed field is really gone before the test goes on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    ASSERT_TRUE(from.isNull());
    ASSERT_EQ(w.editor->fieldCount(), 1);
    w.field(0)->setFocus();
    // Moves the cursor in the widget and not through the controller, so the selection has to
    // travel from the field to the note. That direction would stay silent if the editor still
    // believed a drag was going on.
    QTextCursor cursor = w.field(0)->textCursor();
    cursor.setPosition(1);
    w.field(0)->setTextCursor(cursor);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.controller.selection(), NoteTextSelection::caret(1));
}

TEST(NoteBlocksEditor, theContextMenuMayOutliveItsField)
{
    // The page goes while a field's menu is open (its controller and editor with it), and a cut
    // across fields from the last field's menu removes that field.
    struct Page : QWidget {
        Page()
        {
            NoteBlocksEditorOptions options;
            options.contextMenu = [this](NoteTextField &field) {
                return noteBlocksMenu(field, controller, {}, {});
            };
            editor = new NoteBlocksEditor(controller, focus, options, this);
            controller.setSelection(NoteTextSelection::range(1, 6));
        }
        NoteEditingController controller{
            NoteDocument::make({NoteRun(u"abc\n"_s), NoteRun(u"def"_s, aligned(NoteAlign::center))}), {}};
        NoteEditorFocus focus;
        NoteBlocksEditor *editor = nullptr;
    };
    auto openMenu = [](NoteTextField *field, std::function<void(QMenu &)> whileOpen) {
        // Queued before the menu is asked for, because sending the event below does not return
        // until the menu closes. The call runs from the event loop of the open menu, the only time
        // the active popup can be found.
        QMetaObject::invokeMethod(
            qApp,
            [whileOpen] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                ASSERT_TRUE(menu);
                whileOpen(*menu);
            },
            Qt::QueuedConnection);
        QContextMenuEvent event(QContextMenuEvent::Keyboard, field->cursorRect().center(),
                                field->mapToGlobal(field->cursorRect().center()));
        QApplication::sendEvent(field, &event);
    };
    auto page = std::make_unique<Page>();
    page->show();
    ASSERT_EQ(page->editor->fieldCount(), 2);
    QPointer<NoteTextField> field = page->editor->field(0);
    // Destroys the controller, the editor and the field while that field is still handling its
    // context menu event. The code that resumes once the menu closes must not touch any of them.
    openMenu(field, [&](QMenu &) { page.reset(); });
    EXPECT_TRUE(field.isNull());

    page = std::make_unique<Page>();
    page->show();
    field = page->editor->field(1);
    // The cut from 1 to 6 takes the line break with it and leaves "af" in one paragraph, so the
    // second field, whose menu is open, has nothing left to show.
    openMenu(field, [](QMenu &menu) {
        for (QAction *action : menu.actions()) {
            if (action->objectName() == u"edit-cut"_s)
                action->trigger();
        }
    });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(page->controller.text(), u"af"_s);
    EXPECT_TRUE(field.isNull());
}

TEST(NoteBlocksEditor, aPasteTooLargeIsRefusedWithANotice)
{
    EditorWindow w({NoteRun(u"ab"_s)});
    test::FakeClock clock;
    TirNoticeHost host(&w.window, clock);
    w.caret(1);
    // One character above the limit, so the boundary itself is tested. The paste is refused whole,
    // not shortened, and the small paste afterwards shows that the refusal left the caret at 1 and
    // the editor usable.
    QGuiApplication::clipboard()->setText(QString(NoteTextField::kMaxPasteLength + 1, u'x'));
    QTest::keyClick(w.field(0), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.controller.text(), u"ab"_s);
    ASSERT_TRUE(host.current());
    EXPECT_EQ(host.current()->message(), u"Texto grande demais para colar. Nada foi inserido."_s);
    QGuiApplication::clipboard()->setText(u"xy"_s);
    QTest::keyClick(w.field(0), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.controller.text(), u"axyb"_s);
}

TEST(NoteBlocksEditor, alignmentKeys)
{
    // The last case is a key without an alignment: it must give nullopt and not fall back to left,
    // so that a caller can tell it apart from a real choice.
    const std::vector<std::pair<int, std::optional<NoteAlign>>> cases{{Qt::Key_L, NoteAlign::left},
                                                                      {Qt::Key_E, NoteAlign::center},
                                                                      {Qt::Key_R, NoteAlign::right},
                                                                      {Qt::Key_J, NoteAlign::justify},
                                                                      {Qt::Key_K, std::nullopt}};
    for (const auto &[key, align] : cases)
        EXPECT_EQ(noteAlignForKey(key), align) << key;
}

// --- find bar -----------------------------------------------------------------------------------

struct FindBarWindow : EditorWindow {
    FindBarWindow()
        : EditorWindow({NoteRun(u"casa, Casa e CASA"_s)})
    {
        bar = new NoteFindBar({.controller = &controller,
                               .clock = &clock,
                               .initialQuery = {},
                               .onLocate = [this] { ++located; },
                               .onClose = [this] { ++closed; }},
                              &window);
        window.layout()->addWidget(bar);
        // The base constructor has already shown the window, and a child added to a visible parent
        // stays hidden until it is shown itself.
        bar->show();
        query = bar->findChild<QLineEdit *>(u"note-find-query"_s);
        count = bar->findChild<QLabel *>(u"note-find-count"_s);
        previous = bar->findChild<QAbstractButton *>(u"note-find-previous"_s);
        next = bar->findChild<QAbstractButton *>(u"note-find-next"_s);
        query->setFocus();
    }
    // The clock is a member of this struct, while the window is a member of the base and is
    // destroyed later. Left to the window, the bar would outlive its clock. Deleting a child also
    // takes it off its parent's list, so the window does not delete it again.
    ~FindBarWindow() { delete bar; } // before the clock its timer runs on

    test::FakeClock clock;
    NoteFindBar *bar = nullptr;
    QLineEdit *query = nullptr;
    QLabel *count = nullptr;
    QAbstractButton *previous = nullptr;
    QAbstractButton *next = nullptr;
    int located = 0;
    int closed = 0;
};

TEST(NoteBlocksEditor, pageMembersMayDieBeforeTheEditorChild)
{
    // A page keeps the controller and the focus scope as members and the editor as a child
    // widget: members are destroyed before QWidget deletes its children.
    struct Page : QWidget {
        NoteEditingController controller{NoteDocument::plain(u"ab\ncd"_s), {}};
        NoteEditorFocus focus;
        NoteBlocksEditor *editor = new NoteBlocksEditor(controller, focus, {}, this);
    };
    auto page = std::make_unique<Page>();
    page->show();
    // Only the caret's paragraph is centred, so the two lines no longer share an alignment and the
    // editor splits them into two fields.
    page->controller.alignParagraphs(NoteAlign::center);
    QCoreApplication::processEvents();
    ASSERT_EQ(page->editor->fieldCount(), 2);
    QPointer<NoteTextField> field = page->editor->field(1);
    page.reset();
    EXPECT_TRUE(field.isNull());

    // A controller that goes first leaves an editor without fields, and the focus is inert.
    auto controller = std::make_unique<NoteEditingController>(NoteDocument::plain(u"ab"_s), nullptr);
    NoteEditorFocus focus;
    QWidget window;
    auto *editor = new NoteBlocksEditor(*controller, focus, {}, &window);
    window.show();
    ASSERT_EQ(editor->fieldCount(), 1);
    controller.reset();
    EXPECT_EQ(editor->fieldCount(), 0);
    // There is no check after this, because getting through the call without a field or a
    // controller is what is being tested.
    focus.requestFocus();
    QCoreApplication::processEvents();
}

TEST(NoteFindBar, theControllerMayDieBeforeTheBar)
{
    // As with the editor: the page's controller is a member, the bar a child widget, and the
    // bar's search may still be waiting on the clock.
    test::FakeClock clock;
    struct Page : QWidget {
        explicit Page(Clock &clock)
            : bar(new NoteFindBar({.controller = &controller, .clock = &clock}, this))
        {
        }
        NoteEditingController controller{NoteDocument::plain(u"casa"_s), {}};
        NoteFindBar *bar;
    };
    auto page = std::make_unique<Page>(clock);
    QTest::keyClicks(page->bar->findChild<QLineEdit *>(u"note-find-query"_s), u"ca"_s);
    auto controller = std::make_unique<NoteEditingController>(NoteDocument::plain(u"casa"_s), nullptr);
    QWidget window;
    auto *bar = new NoteFindBar({.controller = controller.get(), .clock = &clock}, &window);
    QTest::keyClicks(bar->findChild<QLineEdit *>(u"note-find-query"_s), u"sa"_s);
    controller.reset();
    // Fires the waiting searches of both bars at once, one with its controller alive and one
    // without. Return and F3 then ask the second bar to search and move when it has nothing to
    // search in.
    clock.advance(NoteFindBar::kDebounceMs);
    QTest::keyClick(bar->findChild<QLineEdit *>(u"note-find-query"_s), Qt::Key_Return);
    QTest::keyClick(bar, Qt::Key_F3);
    page.reset();
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST(NoteFindBar, searchesAfterTheQuietTimeAndMovesBetweenHits)
{
    FindBarWindow w;
    ASSERT_TRUE(w.query && w.count && w.previous && w.next);
    EXPECT_EQ(w.query->placeholderText(), u"Localizar nesta página"_s);
    EXPECT_EQ(w.count->text(), u"Nenhuma ocorrência"_s);
    QTest::keyClicks(w.query, u"casa"_s);
    // The quiet time is 180 ms: at 179 nothing has been searched, and one more millisecond gives
    // the three hits, which ignore case.
    w.clock.advance(179);
    EXPECT_TRUE(w.controller.searchResult().matches.isEmpty());
    w.clock.advance(1);
    EXPECT_EQ(w.count->text(), u"1 de 3"_s);
    EXPECT_TRUE(w.next->isEnabled());
    QTest::keyClick(w.query, Qt::Key_Return); // the first is current already: the second
    EXPECT_EQ(w.controller.searchIndex(), 1);
    QTest::keyClick(w.query, Qt::Key_F3);
    QTest::keyClick(w.query, Qt::Key_Return); // wraps to the first
    EXPECT_EQ(w.controller.searchIndex(), 0);
    EXPECT_EQ(w.controller.selection(), NoteTextSelection::range(0, 4));
    QTest::keyClick(w.query, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(w.controller.searchIndex(), 2);
    EXPECT_EQ(w.count->text(), u"3 de 3"_s);
    // Four key presses moved between hits, and each reported once. The search started by the timer
    // showed its count but did not report a location.
    EXPECT_EQ(w.located, 4);

    // Enter before the timer fires searches at once and selects the first hit.
    QTest::keyClick(w.query, Qt::Key_Backspace);
    QTest::keyClicks(w.query, u"a"_s);
    QTest::keyClick(w.query, Qt::Key_Return);
    EXPECT_EQ(w.controller.searchIndex(), 0);
    // The search made by Enter also takes the waiting timer off the clock, so the same query isn't
    // run a second time later.
    EXPECT_EQ(w.clock.pendingTimers(), 0);
}

TEST(NoteFindBar, withoutHitsTheArrowsAreOffAndEscCloses)
{
    FindBarWindow w;
    QTest::keyClicks(w.query, u"xyz"_s);
    w.clock.advance(NoteFindBar::kDebounceMs);
    EXPECT_EQ(w.count->text(), u"Nenhuma ocorrência"_s);
    EXPECT_FALSE(w.previous->isEnabled());
    EXPECT_FALSE(w.next->isEnabled());
    QTest::keyClick(w.query, Qt::Key_Return);
    QTest::keyClick(w.query, Qt::Key_F3);
    // Both keys report to the host even without a hit, although the two buttons are disabled.
    EXPECT_EQ(w.located, 2);
    QTest::keyClick(w.query, Qt::Key_Escape);
    EXPECT_EQ(w.closed, 1);

    // Builds a result by hand to reach the cut-off wording without a note that has a thousand
    // hits. The index counts from 0 and the text from 1, so 0 reads as "1 de 1000".
    NoteSearchResult many;
    many.matches.resize(1000);
    many.truncated = true;
    EXPECT_EQ(NoteFindBar::countText(many, 0), u"1 de 1000 · primeiros 1000, refine a busca"_s);
}

} // namespace
} // namespace tirven
