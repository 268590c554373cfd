// The mask drawing control: drawing, moving and resizing masks with the mouse, their numbers and
// labels, the keys that remove and nudge the selected mask, and the picture's read.
#include "ui/editor/occlusion_editor.h"

#include "ui/kit/tir_theme.h"

#include <QApplication>
#include <QBuffer>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// Drives the mask control with synthetic mouse and key events, while the fixture plays its owner.
// A gesture goes to the canvas, shows a draft while the button is down, and on release may report
// a new list through onChanged; the fixture counts and keeps that list and hands it back with
// setMasks. Tests then compare the kept list, the selection, the draft and the boxes on the
// canvas. Most of them call open first, because it builds the window and checks the canvas size
// that the pixel coordinates rely on.
QByteArray maskedPng(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(0xff336699);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Sides and positions are fractions of the picture, from 0 to 1, not pixels.
CardMask mask(int n, double left, double top, double width, double height)
{
    return CardMask{.n = n, .left = left, .top = top, .width = width, .height = height};
}

// Numbers must match exactly, but the sides get a tolerance because they come from dividing pixel
// positions.
void expectMask(const CardMask &got, const CardMask &want, const char *name)
{
    EXPECT_EQ(got.n, want.n) << name;
    EXPECT_NEAR(got.left, want.left, 1e-9) << name;
    EXPECT_NEAR(got.top, want.top, 1e-9) << name;
    EXPECT_NEAR(got.width, want.width, 1e-9) << name;
    EXPECT_NEAR(got.height, want.height, 1e-9) << name;
}

// A picture of 400 by 200 shown at its own size: a pixel of the canvas is 1/400 of the width and
// 1/200 of the height.
class OcclusionEditorTest : public ::testing::Test {
protected:
    // The editor and canvas are children of the window and go with it; the events still queued are
    // then run before the next test.
    void TearDown() override
    {
        delete window;
        QApplication::processEvents();
    }

    // Starts from a new window each time, so a test can call it once per case. The counters go
    // back to zero, and pointers to the earlier editor and canvas are replaced.
    void open(QList<CardMask> masks, int firstNumber = 1, QByteArray bytes = maskedPng(400, 200),
              bool readFails = false)
    {
        delete window;
        changes = 0;
        passedOn = 0;
        window = new QWidget;
        setTirTheme(window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        editor = new OcclusionEditor(
            OcclusionEditorArgs{
                .read = [bytes, readFails](QString) -> QCoro::Task<QByteArray> {
                    // The throw happens inside the coroutine, so it reaches whoever awaits the
                    // task and not the code that calls read.
                    if (readFails)
                        throw std::runtime_error("gone");
                    co_return bytes;
                },
                .image = makeRef<NoteImage>(NoteImage::placed(u"pic"_s, u"celula.png"_s, 400, 200)),
                .masks = std::move(masks),
                .onChanged =
                    [this](const QList<CardMask> &next) {
                        // Acts as the owner: the list is counted, kept and given back, so the next
                        // gesture starts from the changed masks. The editor is read through this
                        // when the callback runs, so the lambda can be made before the pointer is
                        // assigned.
                        ++changes;
                        kept = next;
                        editor->setMasks(next);
                    },
                .onKey =
                    [this](QKeyEvent *) {
                        // Counts the keys the control hands on; false tells it that the owner did
                        // not use the key.
                        ++passedOn;
                        return false;
                    },
                .firstNumber = firstNumber,
                .maxHeight = 460,
            },
            window);
        // Holds the starting list until the first change is reported.
        kept = editor->masks();
        editor->setGeometry(0, 0, 400, editor->heightForWidth(400));
        window->resize(400, 300);
        window->show();
        QApplication::setActiveWindow(window);
        QApplication::processEvents();
        canvas = editor->findChild<QWidget *>(u"card-occlusion-canvas"_s);
        ASSERT_NE(canvas, nullptr);
        // The pixel positions in the tests are worked out for exactly this size; at another size
        // they would give other fractions.
        ASSERT_EQ(canvas->size(), QSize(400, 200));
    }

    // Delivers the event at once, without the event loop. The held buttons describe the state
    // after the event: a move has no button of its own but keeps the left one held, and a release
    // holds none.
    void send(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(type, at, canvas->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(canvas, &event);
    }
    /** A drag of the left button from one canvas pixel to another, through a middle point. */
    void drag(QPointF from, QPointF to)
    {
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    // A press and release at one point with no move between them: it selects or clears, and shapes
    // nothing.
    void tap(QPointF at)
    {
        send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    // Keys go to the editor itself, while the mouse events go to its canvas.
    void press(int key) { QTest::keyClick(editor, Qt::Key(key)); }
    /** The mask boxes' keys with their labels, in drawing order. */
    QStringList drawn() const
    {
        QStringList out;
        for (QWidget *box : canvas->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (box->isVisible())
                out.append(box->objectName() + u"="_s + box->accessibleName());
        }
        return out;
    }

    // Owned by the fixture and deleted by open or TearDown; editor and canvas point into it and
    // are not deleted on their own.
    QWidget *window = nullptr;
    OcclusionEditor *editor = nullptr;
    QWidget *canvas = nullptr;
    QList<CardMask> kept;
    int changes = 0;
    int passedOn = 0;
};

TEST_F(OcclusionEditorTest, aDragOnThePictureDrawsAMaskNumberedAfterTheHighestAndFirstNumber)
{
    struct Case {
        const char *name;
        QList<CardMask> masks;
        int firstNumber;
        QPointF from, to;
        std::optional<CardMask> added;
    };
    // Dragging up and left gives the same mask, as the corners are put in order. Past the edge the
    // far corner is held at 1, leaving 1 - 0.8 = 0.2. A drag of 160 by 1 pixels is only 1/200 =
    // 0.005 high, under the least side of 0.01, and 99 + 1 is past the last number, so neither
    // adds a mask.
    const QList<Case> cases{
        {"first mask", {}, 1, {40, 20}, {200, 120}, mask(1, 0.1, 0.1, 0.4, 0.5)},
        {"drawn up and left", {}, 1, {200, 120}, {40, 20}, mask(1, 0.1, 0.1, 0.4, 0.5)},
        {"past the bottom-right corner", {}, 1, {320, 160}, {900, 700}, mask(1, 0.8, 0.8, 0.2, 0.2)},
        {"after 1, 2, 3",
         {mask(1, 0, 0, 0.05, 0.05), mask(2, 0.9, 0, 0.05, 0.05), mask(3, 0.9, 0.9, 0.05, 0.05)},
         1,
         {40, 40},
         {120, 120},
         mask(4, 0.1, 0.2, 0.2, 0.4)},
        {"a removed number is not given again",
         {mask(1, 0, 0, 0.05, 0.05), mask(3, 0.9, 0.9, 0.05, 0.05)},
         4,
         {40, 40},
         {120, 120},
         mask(4, 0.1, 0.2, 0.2, 0.4)},
        {"lower than 0.01", {}, 1, {40, 40}, {200, 41}, std::nullopt},
        {"past number 99", {mask(99, 0, 0, 0.05, 0.05)}, 1, {40, 40}, {200, 120}, std::nullopt},
    };
    for (const Case &c : cases) {
        open(c.masks, c.firstNumber);
        drag(c.from, c.to);
        if (!c.added) {
            EXPECT_EQ(changes, 0) << c.name;
            EXPECT_EQ(editor->masks(), c.masks) << c.name;
            continue;
        }
        ASSERT_EQ(changes, 1) << c.name;
        ASSERT_EQ(kept.size(), c.masks.size() + 1) << c.name;
        // The new mask is appended; those already there keep their order and values.
        EXPECT_EQ(kept.mid(0, c.masks.size()), c.masks) << c.name;
        expectMask(kept.last(), *c.added, c.name);
        EXPECT_EQ(editor->selected(), c.added->n) << c.name;
    }
}

TEST_F(OcclusionEditorTest, aDragInsideAMaskMovesItWithinThePictureAndFromItsCornerResizesIt)
{
    struct Case {
        const char *name;
        bool selectFirst;
        QPointF from, to;
        CardMask expected;
    };
    // Mask 2 spans pixels (120, 40) to (200, 100).
    const QList<Case> cases{
        {"move", false, {150, 60}, {190, 80}, mask(2, 0.4, 0.3, 0.2, 0.3)},
        {"move past the right edge", false, {150, 60}, {600, 60}, mask(2, 0.8, 0.2, 0.2, 0.3)},
        {"resize from the corner", true, {198, 98}, {240, 140}, mask(2, 0.3, 0.2, 0.3, 0.5)},
        {"resize stops short of the top-left", true, {198, 98}, {20, 10}, mask(2, 0.3, 0.2, 0.01, 0.01)},
        {"a press at the corner of an unselected mask moves it",
         false,
         {198, 98},
         {238, 98},
         mask(2, 0.4, 0.2, 0.2, 0.3)},
    };
    for (const Case &c : cases) {
        open({mask(1, 0, 0, 0.1, 0.1), mask(2, 0.3, 0.2, 0.2, 0.3), mask(3, 0.9, 0.9, 0.1, 0.1)});
        // Only a selected mask resizes from its corner, so the resize cases need this tap first.
        if (c.selectFirst)
            tap({150, 60});
        // Selecting a mask is not a change to the list and must not be reported.
        ASSERT_EQ(changes, 0) << c.name;
        drag(c.from, c.to);
        ASSERT_EQ(changes, 1) << c.name;
        ASSERT_EQ(kept.size(), 3) << c.name;
        // In place: the order of the list stays.
        EXPECT_EQ(kept[0], mask(1, 0, 0, 0.1, 0.1)) << c.name;
        expectMask(kept[1], c.expected, c.name);
        EXPECT_EQ(kept[2], mask(3, 0.9, 0.9, 0.1, 0.1)) << c.name;
        EXPECT_EQ(editor->selected(), 2) << c.name;
    }
}

TEST_F(OcclusionEditorTest, aMaskResizedDownToTheLeastSideStaysLargeEnoughToBeSaved)
{
    // Masks below the least side (0.01) are left out when the cards are saved: the smallest mask a
    // resize makes must not fall short of it by a rounding error.
    for (const QPointF corner : {QPointF(0.1, 0.06), QPointF(0.07, 0.11), QPointF(0.3, 0.2)}) {
        open({mask(1, corner.x(), corner.y(), 0.2, 0.2)});
        // The centre of the mask, as its sides are 0.2; for the first corner that is pixel (80,
        // 32).
        tap({(corner.x() + 0.1) * 400, (corner.y() + 0.1) * 200});
        ASSERT_EQ(editor->selected(), 1);
        // Grabs 2 pixels inside the bottom-right corner and pulls far beyond the top-left, so both
        // sides stop at the minimum.
        drag({(corner.x() + 0.2) * 400 - 2, (corner.y() + 0.2) * 200 - 2}, {0, 0});
        ASSERT_EQ(changes, 1) << corner.x();
        ASSERT_EQ(kept.size(), 1) << corner.x();
        // Compared without a tolerance on purpose: taking 0.11 - 0.1 in doubles gives slightly
        // less than 0.01 and would fail here.
        EXPECT_GE(kept[0].width, 0.01) << corner.x();
        EXPECT_GE(kept[0].height, 0.01) << corner.y();
        expectMask(kept[0], mask(1, corner.x(), corner.y(), 0.01, 0.01), "least side");
    }
}

TEST_F(OcclusionEditorTest, aMoveThatEndsWhereItStartedChangesNothing)
{
    open({mask(1, 0.3, 0.2, 0.2, 0.3)});
    send(QEvent::MouseButtonPress, {150, 60}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, {190, 60}, Qt::NoButton, Qt::LeftButton);
    // While the button is down the moved mask lives in the draft, at 0.3 + 40/400 = 0.4; the owner
    // hears nothing until release.
    ASSERT_TRUE(editor->draft().has_value());
    EXPECT_NEAR(editor->draft()->left, 0.4, 1e-9);
    // The gesture did move in between, so it is the final position that decides whether there is a
    // change to report.
    send(QEvent::MouseMove, {150, 60}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {150, 60}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(editor->draft().has_value());
}

TEST_F(OcclusionEditorTest, aGestureCutShortByAHiddenControlOrAnotherPictureChangesNothing)
{
    // The owner swaps the picture (a paste that ends late) or hides the control (a save for the
    // next card) while the button is still down: what the gesture shaped belongs to the old
    // picture, so neither the release nor the next showing may bring it back.
    struct Case {
        const char *name;
        QPointF from, to; ///< a draw from empty picture, a move from inside mask 1
        bool hide;
    };
    const QList<Case> cases{
        {"draw, then another picture", {20, 150}, {100, 190}, false},
        {"move, then another picture", {150, 60}, {190, 80}, false},
        {"draw, then hidden", {20, 150}, {100, 190}, true},
        {"move, then hidden", {150, 60}, {190, 80}, true},
    };
    for (const Case &c : cases) {
        const QList<CardMask> before{mask(1, 0.3, 0.2, 0.2, 0.3)};
        open(before);
        send(QEvent::MouseButtonPress, c.from, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, c.to, Qt::NoButton, Qt::LeftButton);
        ASSERT_TRUE(editor->draft().has_value()) << c.name;
        QList<CardMask> expected = before;
        // Hiding keeps the masks, so the original one must still be there; another picture comes
        // with an empty list.
        if (c.hide) {
            editor->hide();
            editor->show();
            QApplication::processEvents();
        } else {
            editor->setImage(makeRef<NoteImage>(NoteImage::placed(u"other"_s, u"outra.png"_s, 400, 200)));
            editor->setMasks({});
            expected = {};
        }
        // The draft must be gone already at this point, before the button is released.
        EXPECT_FALSE(editor->draft().has_value()) << c.name;
        EXPECT_EQ(drawn().size(), expected.size()) << c.name;
        // The rest of the old gesture still arrives: a move and a release with no press of their
        // own must be ignored.
        send(QEvent::MouseMove, c.to + QPointF(10, 0), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, c.to + QPointF(10, 0), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(changes, 0) << c.name;
        EXPECT_EQ(editor->masks(), expected) << c.name;
        EXPECT_FALSE(editor->draft().has_value()) << c.name;
        // The next drag works as ever.
        drag({20, 20}, {60, 60});
        // Shows that the dropped gesture left no state behind that would block or distort a new
        // one.
        EXPECT_EQ(changes, 1) << c.name;
        EXPECT_EQ(editor->masks().size(), expected.size() + 1) << c.name;
    }
}

TEST_F(OcclusionEditorTest, aGestureEndsOnTheMasksAsTheyAreWhenTheButtonGoesUp)
{
    // An undo during a drag changes the list under it: a drawn mask must not take a number the
    // list now holds, and a moved mask that left the list is not put back.
    open({mask(1, 0.3, 0.2, 0.2, 0.3)});
    send(QEvent::MouseButtonPress, {20, 150}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, {100, 190}, Qt::NoButton, Qt::LeftButton);
    // The draft is numbered from the list at that moment: highest 1, so 2.
    ASSERT_EQ(editor->draft()->n, 2);
    // Number 2 is taken while the button is still down, so the release has to number the drawn
    // mask again, as 3.
    editor->setMasks({mask(1, 0.3, 0.2, 0.2, 0.3), mask(2, 0.8, 0, 0.1, 0.1)});
    send(QEvent::MouseButtonRelease, {100, 190}, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(changes, 1);
    ASSERT_EQ(kept.size(), 3);
    EXPECT_EQ(kept[1], mask(2, 0.8, 0, 0.1, 0.1));
    // The shape stays as drawn: 20/400 = 0.05, 150/200 = 0.75, 80/400 = 0.2 and 40/200 = 0.2.
    expectMask(kept[2], mask(3, 0.05, 0.75, 0.2, 0.2), "drawn");
    EXPECT_EQ(editor->selected(), 3);

    open({mask(1, 0.3, 0.2, 0.2, 0.3)});
    send(QEvent::MouseButtonPress, {150, 60}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, {190, 80}, Qt::NoButton, Qt::LeftButton);
    // The mask being moved leaves the list, so the release has nothing to move and reports no
    // change.
    editor->setMasks({});
    send(QEvent::MouseButtonRelease, {190, 80}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(editor->masks().isEmpty());
}

TEST_F(OcclusionEditorTest, theKeysRemoveAndNudgeOnlyASelectedMask)
{
    struct Case {
        const char *name;
        int key;
        std::optional<CardMask> after; ///< none: removed
    };
    // An arrow moves the mask by 0.01 of the picture along its axis, for example left from 0.3 to
    // 0.29.
    const QList<Case> cases{
        {"delete", Qt::Key_Delete, std::nullopt},
        {"backspace", Qt::Key_Backspace, std::nullopt},
        {"left", Qt::Key_Left, mask(2, 0.29, 0.2, 0.2, 0.3)},
        {"right", Qt::Key_Right, mask(2, 0.31, 0.2, 0.2, 0.3)},
        {"up", Qt::Key_Up, mask(2, 0.3, 0.19, 0.2, 0.3)},
        {"down", Qt::Key_Down, mask(2, 0.3, 0.21, 0.2, 0.3)},
    };
    for (const Case &c : cases) {
        open({mask(1, 0, 0, 0.1, 0.1), mask(2, 0.3, 0.2, 0.2, 0.3), mask(3, 0.9, 0.9, 0.1, 0.1)});
        // Without a selection the keys go on to the owner and nothing changes.
        press(c.key);
        EXPECT_EQ(changes, 0) << c.name;
        EXPECT_EQ(passedOn, 1) << c.name;
        tap({150, 60});
        ASSERT_EQ(editor->selected(), 2) << c.name;
        // The tap also gives the editor the focus, without which real keys would not reach it.
        EXPECT_TRUE(editor->hasFocus()) << c.name;
        press(c.key);
        ASSERT_EQ(changes, 1) << c.name;
        // Still 1 from the press before the selection: with a mask selected the control uses the
        // key itself.
        EXPECT_EQ(passedOn, 1) << c.name;
        if (!c.after) {
            // The masks left over keep their numbers; 3 does not become 2.
            EXPECT_EQ(kept, (QList<CardMask>{mask(1, 0, 0, 0.1, 0.1), mask(3, 0.9, 0.9, 0.1, 0.1)}))
                << c.name;
            EXPECT_EQ(editor->selected(), std::nullopt) << c.name;
            continue;
        }
        expectMask(kept[1], *c.after, c.name);
    }
}

TEST_F(OcclusionEditorTest, aNudgeKeepsTheMaskInsideThePicture)
{
    // The mask touches the right and top edges, so its left is already at the limit of 1 - 0.005 =
    // 0.995. It is narrower than the least side, and a nudge must not widen it.
    open({mask(1, 0.995, 0, 0.005, 0.5)});
    tap({399, 10});
    ASSERT_EQ(editor->selected(), 1);
    press(Qt::Key_Right);
    // A nudge held back by the edge is still reported, unlike a drag that ends where it began.
    EXPECT_EQ(changes, 1);
    expectMask(kept[0], mask(1, 0.995, 0, 0.005, 0.5), "right edge");
    press(Qt::Key_Up);
    expectMask(kept[0], mask(1, 0.995, 0, 0.005, 0.5), "top edge");
}

TEST_F(OcclusionEditorTest, aTapOnThePictureClearsTheSelectionAndRemovalThenRefuses)
{
    open({mask(1, 0.3, 0.2, 0.2, 0.3)});
    tap({150, 60});
    ASSERT_EQ(editor->selected(), 1);
    // A tap on bare picture starts no mask, as it has no size; it only clears the selection.
    tap({20, 180});
    EXPECT_EQ(editor->selected(), std::nullopt);
    press(Qt::Key_Delete);
    // The direct call refuses in the same way as the key, by returning false and leaving the list
    // alone.
    EXPECT_FALSE(editor->removeSelected());
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(editor->masks().size(), 1);
    // A selected number that left the list no longer counts.
    tap({150, 60});
    // The selection is a mask number, so it ends when the list no longer holds that number.
    editor->setMasks({});
    EXPECT_EQ(editor->selected(), std::nullopt);
}

TEST_F(OcclusionEditorTest, masksAreLabelledByTheirPositionAndTheControlCountsThem)
{
    open({mask(1, 0, 0, 0.1, 0.1), mask(3, 0.3, 0.2, 0.2, 0.3), mask(4, 0.9, 0.9, 0.1, 0.1)});
    // The object name carries the mask's number and the label its place in the list, so with 2
    // missing, mask 3 is labelled 2.
    EXPECT_EQ(drawn(),
              (QStringList{u"card-occlusion-mask-1=Máscara 1"_s, u"card-occlusion-mask-3=Máscara 2"_s,
                           u"card-occlusion-mask-4=Máscara 3"_s}));
    EXPECT_EQ(editor->accessibleName(), u"Imagem do card com 3 máscaras"_s);
    // The mask under a move is drawn last, over the others.
    send(QEvent::MouseButtonPress, {150, 60}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, {190, 60}, Qt::NoButton, Qt::LeftButton);
    // The label follows the drawing order, so the same mask reads 3 while it is being moved.
    EXPECT_EQ(drawn().last(), u"card-occlusion-mask-3=Máscara 3"_s);
    send(QEvent::MouseButtonRelease, {190, 60}, Qt::LeftButton, Qt::NoButton);
    editor->setMasks({mask(1, 0, 0, 0.1, 0.1)});
    // One mask takes the singular form of the name.
    EXPECT_EQ(editor->accessibleName(), u"Imagem do card com 1 máscara"_s);
}

TEST_F(OcclusionEditorTest, thePictureIsReadOnceAndAFailedReadOrBadBytesAreSaid)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        bool fails;
        QString state;
    };
    // A failed read and bytes that arrive but cannot be decoded end in different states, so the
    // two can be told apart.
    const QList<Case> cases{
        {"readable", maskedPng(400, 200), false, u"ready"_s},
        {"read fails", {}, true, u"unreadable"_s},
        {"not a picture", "abc", false, u"undecodable"_s},
    };
    for (const Case &c : cases) {
        open({}, 1, c.bytes, c.fails);
        // Gives the asynchronous read another turn of the event loop to finish before its state is
        // checked.
        QApplication::processEvents();
        EXPECT_EQ(editor->pictureState(), c.state) << c.name;
    }
}

} // namespace
