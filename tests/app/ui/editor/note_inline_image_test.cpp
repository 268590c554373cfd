// An image inside a note page: its width limits, the resize handle's keys, drag and accessibility
// actions, and the stale drags and steps that must store nothing.
#include "ui/editor/note_inline_image.h"

#include "application/study/study_controller.h"
#include "data/notes/note_image_store.h"
#include "ui/kit/tir_theme.h"

#include "support/builders/controller_fixture.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QBuffer>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven::test {
namespace {

// Exercises the image control of a note page against a real controller, an in-memory repository
// and an image store in a temporary folder. The fixture's show() builds a one-page notebook,
// writes the picture, then creates the control and waits until it has loaded. Tests send keys,
// mouse events and accessibility actions to the handle, and compare the width on screen with the
// display width in the controller's state. The control is not refreshed by the fixture after a
// stored change, so tests call rebuildFromPage() before relying on the new record.
QByteArray inlinePng(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(0xff336699);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Records the keys its children pass on.
class KeyRecordingHost final : public QWidget {
public:
    QList<int> passed;

protected:
    void keyPressEvent(QKeyEvent *event) override { passed.append(event->key()); }
};

class InlineImageTest : public ::testing::Test {
protected:
    // Page p1 of discipline "a" shows image "img" (`width` × `height`, shown at `displayWidth`).
    void show(int width, int height, int displayWidth, qreal available, bool stored = true)
    {
        const NoteImageRef record = makeRef<NoteImage>(NoteImage{.id = u"img"_s,
                                                                 .name = u"foto.png"_s,
                                                                 .width = width,
                                                                 .height = height,
                                                                 .displayWidth = displayWidth});
        Notebooks notebooks;
        notebooks.insert(u"a"_s,
                         {makeRef<NotePage>(NotePage{
                             .id = u"p1"_s,
                             .title = u"Resumo"_s,
                             .document = NoteDocument::make({NoteRun(u"a"_s), NoteRun::ofImage(u"img"_s)}),
                             .images = {record}})});
        controller = std::make_unique<StudyController>(
            StudyController::Stores{.repository = repository, .images = &images},
            makeRef<StudyState>(StudyState::Fields{.disciplines = {discipline(u"a"_s, u"Química"_s)},
                                                   .notebooks = notebooks}),
            clock);
        controller->selectDiscipline(u"a"_s);
        controller->noteChanges().addListener([this] { ++noteChanges; });
        // The write is awaited before the control exists, so its load can't run ahead of the file.
        // With `stored` false the record names a picture the store doesn't have.
        if (stored)
            (void)syncWait(images.write(u"img"_s, inlinePng(width, height)));
        setTirTheme(&host, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        image = new NoteInlineImage(*controller, u"a"_s, u"p1"_s, record, available, &host);
        host.resize(1100, 900);
        host.show();
        QApplication::setActiveWindow(&host);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        // Loaded means the attempt has ended, not that it succeeded: the test with no stored
        // picture passes through here too.
        ASSERT_TRUE(waitFor([&] { return image->isLoaded(); }));
    }
    NoteImageRef record() const { return controller->state()->notebooks().value(u"a"_s).at(0)->images.at(0); }
    // What the page does after every change: the control gets the page's record again.
    void rebuildFromPage() { image->rebuild(u"a"_s, u"p1"_s, record(), 900); }
    QWidget *handle() const { return image->handle(); }
    QPoint handleCentre() const { return handle()->rect().center(); }
    void key(int k)
    {
        handle()->setFocus();
        QTest::keyClick(handle(), Qt::Key(k));
    }

    TempDir temp;
    FileNoteImageStore images{temp.file(u"note-images"_s)};
    FakeClock clock;
    MemoryRepository repository{clock};
    std::unique_ptr<StudyController> controller;
    int noteChanges = 0;
    // Declared after the controller so that it is destroyed before it, taking its child image
    // along while the controller still exists.
    KeyRecordingHost host;
    NoteInlineImage *image = nullptr;
};

TEST_F(InlineImageTest, theShownWidthKeepsWithinTheOfferedWidthAndA640PixelHeight)
{
    show(200, 800, 480, 900);
    // The height decides: 640 px high at 200 × 800 gives 640 × 200 / 800 = 160, below both the
    // wanted 480 and the offered 900.
    EXPECT_DOUBLE_EQ(image->shownWidth(), 160);
    EXPECT_EQ(image->size(), QSize(160, 640));
    EXPECT_EQ(image->objectName(), u"note-image-img"_s);
    EXPECT_EQ(handle()->objectName(), u"note-image-resize-img"_s);
    EXPECT_EQ(image->failureText(), QString());
}

TEST_F(InlineImageTest, aStepBelowTheSmallestWidthStores120)
{
    // From the shown 100, a step of 20 leads to 120 or 80, and both keys end at 120. The stored
    // minimum holds even though the page offers only 100.
    for (int k : {Qt::Key_Right, Qt::Key_Left}) {
        show(800, 200, 480, 100);
        EXPECT_DOUBLE_EQ(image->shownWidth(), 100);
        key(k);
        EXPECT_EQ(record()->displayWidth, 120);
        // Must go before the next round's show() replaces the controller it refers to.
        delete image;
    }
}

TEST_F(InlineImageTest, keysAndAccessibilityActionsStepBy20AndStoreOnlyAChange)
{
    show(100, 100, 300, 900);
    key(Qt::Key_Down);
    EXPECT_EQ(record()->displayWidth, 320);
    // Gives the control the stored 320, so the next step down starts there and returns to 300.
    rebuildFromPage();
    key(Qt::Key_Up);
    EXPECT_EQ(record()->displayWidth, 300);
    rebuildFromPage();
    EXPECT_EQ(noteChanges, 2);

    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(handle());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Name), u"Redimensionar imagem"_s);
    EXPECT_EQ(node->text(QAccessible::Value), u"300 pixels de largura"_s);
    QAccessibleActionInterface *actions = node->actionInterface();
    ASSERT_NE(actions, nullptr);
    // The description announces the width the action would lead to, 300 + 20, not the present one.
    EXPECT_EQ(actions->localizedActionDescription(QAccessibleActionInterface::increaseAction()),
              u"320 pixels de largura"_s);
    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(record()->displayWidth, 320);

    // At the upper limit (a 640 px high square) a step stores nothing.
    controller->editNoteImage(u"a"_s, u"p1"_s, u"img"_s, 640);
    rebuildFromPage();
    // Taken after the direct edit to 640, so that a notification from that edit isn't counted
    // against the key press.
    const int before = noteChanges;
    // A step to 660 is held at 640, which equals the stored width, so there is no change to
    // report.
    key(Qt::Key_Right);
    EXPECT_EQ(noteChanges, before);
    EXPECT_EQ(record()->displayWidth, 640);
}

TEST_F(InlineImageTest, aDragFollowsTheDiagonalAndStoresOnlyAtItsEnd)
{
    show(100, 100, 300, 900);
    QTest::mousePress(handle(), Qt::LeftButton, {}, handleCentre());
    EXPECT_TRUE(image->isDragging());
    QTest::mouseMove(handle(), handleCentre() + QPoint(50, 0));
    // The movement is projected on the picture's diagonal. For a square that is the mean of both
    // directions: (50 + 0) / 2 = 25, so 300 becomes 325.
    EXPECT_DOUBLE_EQ(image->shownWidth(), 325);
    // The move changes only what is shown; the page's record waits for the release.
    EXPECT_EQ(record()->displayWidth, 300);
    QTest::mouseRelease(handle(), Qt::LeftButton, {}, handleCentre() + QPoint(50, 0));
    EXPECT_FALSE(image->isDragging());
    EXPECT_EQ(record()->displayWidth, 325);
}

TEST_F(InlineImageTest, escapeOrAnEditOfThePageDropsTheDrag)
{
    show(100, 100, 300, 900);
    handle()->setFocus();
    QTest::mousePress(handle(), Qt::LeftButton, {}, handleCentre());
    QTest::mouseMove(handle(), handleCentre() + QPoint(40, 40));
    // Along the diagonal itself the whole distance counts: (40 + 40) / 2 = 40.
    EXPECT_DOUBLE_EQ(image->shownWidth(), 340);
    QTest::keyClick(handle(), Qt::Key_Escape);
    EXPECT_FALSE(image->isDragging());
    EXPECT_DOUBLE_EQ(image->shownWidth(), 300);
    // The button is still down after Escape, so its release arrives without a drag and must not
    // store 340.
    QTest::mouseRelease(handle(), Qt::LeftButton, {}, handleCentre() + QPoint(40, 40));
    EXPECT_EQ(record()->displayWidth, 300);
    // An Escape that ends a drag is consumed by the handle, so the page doesn't act on it as well.
    EXPECT_TRUE(host.passed.isEmpty());
    // Without a drag, Escape is left to the page.
    QTest::keyClick(handle(), Qt::Key_Escape);
    EXPECT_EQ(host.passed, QList<int>{Qt::Key_Escape});

    // Typing in the page while dragging: the next move ends the drag, nothing is stored.
    QTest::mousePress(handle(), Qt::LeftButton, {}, handleCentre());
    QTest::mouseMove(handle(), handleCentre() + QPoint(20, 0));
    controller->setNoteDocument(u"a"_s, u"p1"_s,
                                NoteDocument::make({NoteRun(u"ab"_s), NoteRun::ofImage(u"img"_s)}));
    // No rebuild has happened since the edit, so the control itself has to notice that the page's
    // document changed.
    QTest::mouseMove(handle(), handleCentre() + QPoint(60, 0));
    EXPECT_FALSE(image->isDragging());
    QTest::mouseRelease(handle(), Qt::LeftButton, {}, handleCentre() + QPoint(60, 0));
    EXPECT_EQ(record()->displayWidth, 300);

    // A page switch under a drag: the rebuild drops it.
    QTest::mousePress(handle(), Qt::LeftButton, {}, handleCentre());
    EXPECT_TRUE(image->isDragging());
    controller->addNotePage(u"Outra"_s);
    // The same page and image ids are passed as before, so the drag must end even though the
    // control still shows the same picture.
    image->rebuild(u"a"_s, u"p1"_s, record(), 900);
    EXPECT_FALSE(image->isDragging());
    QTest::mouseRelease(handle(), Qt::LeftButton, {}, handleCentre());
    EXPECT_EQ(record()->displayWidth, 300);
}

TEST_F(InlineImageTest, theFocusedHandleShowsARingTheHoveredOneDoesNot)
{
    show(100, 100, 300, 900);
    // The handle's own painting on a clear picture: the square sits in the bottom-right corner.
    const auto picture = [&] {
        QImage out(handle()->size(), QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        // DrawChildren alone leaves out the window background, so pixels the handle doesn't paint
        // stay transparent and can be told apart by alpha.
        handle()->render(&out, QPoint(), QRegion(), QWidget::DrawChildren);
        return out;
    };
    const int square = int(NoteInlineImage::kHandleSide);
    // Painted pixels left of and above the square: where a ring shows.
    const auto aroundTheSquare = [&](const QImage &shown) {
        int painted = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const bool inSquare = x >= shown.width() - square && y >= shown.height() - square;
                // Half-transparent edge pixels from smoothing are not counted, only clearly
                // painted ones.
                if (!inSquare && qAlpha(shown.pixel(x, y)) > 128)
                    ++painted;
            }
        }
        return painted;
    };
    const QPoint inSquare(handle()->width() - square / 2, handle()->height() - square / 2);

    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    // Sent straight to the image, so the result doesn't depend on where the real pointer is.
    QApplication::sendEvent(image, &enter);
    handle()->clearFocus();
    ASSERT_FALSE(handle()->hasFocus());
    const QImage hovered = picture();
    EXPECT_EQ(qAlpha(hovered.pixel(inSquare)), 255);
    EXPECT_EQ(aroundTheSquare(hovered), 0);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(image, &leave);
    // Focus is given with the Tab reason, as keyboard navigation would, and the hover is ended
    // first so that focus alone accounts for the ring.
    handle()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(handle()->hasFocus());
    const QImage focused = picture();
    EXPECT_EQ(qAlpha(focused.pixel(inSquare)), 255);
    // A ring round the handle: its left and top edges are painted, well away from the square.
    EXPECT_GT(aroundTheSquare(focused), 4 * (handle()->width() - square));
    EXPECT_GT(qAlpha(focused.pixel(2, handle()->height() / 2)), 128);
    EXPECT_GT(qAlpha(focused.pixel(handle()->width() / 2, 2)), 128);
}

TEST_F(InlineImageTest, anUnreadableImageSaysSoInPlace)
{
    show(100, 100, 300, 900, false);
    EXPECT_EQ(image->failureText(),
              u"Imagem indisponível. Seu texto foi preservado. Restaure um backup "
              u"completo para recuperar a imagem."_s);
    // A failed read changes only what is displayed: the document keeps its reference and the
    // record its width, so a restored picture can appear at the same place and size.
    EXPECT_EQ(controller->selectedNotePage()->document->imageIds(), QStringList{u"img"_s});
    EXPECT_EQ(record()->displayWidth, 300);
}

} // namespace
} // namespace tirven::test
