// The notes page on a study controller: reaching pages through the index, the tabs and the
// drop-downs, the page operations and their menu, the notes clipboard, the export, the search
// across every note, and the late results that must change nothing once the page moved on.
#include "ui/pages/notes/notes_page.h"

#include "application/study/study_controller.h"
#include "base/async.h"
#include "data/notes/note_fragment.h"
#include "data/notes/note_image_store.h"
#include "ui/editor/note_blocks_editor.h"
#include "ui/editor/note_format_toolbar.h"
#include "ui/editor/note_formula_dialog.h"
#include "ui/editor/note_inline_image.h"
#include "ui/editor/note_text_field.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_menu.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/kit/tir_theme.h"

#include "support/builders/controller_fixture.h"
#include "support/render.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QTest>
#include <QTextEdit>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <array>

using namespace Qt::StringLiterals;

namespace tirven::test {
namespace {

// Runs a NotesPage on a StudyController with an in-memory repository, acting on widgets found by
// object name and checking both what they show and what the controller stored. open() builds the
// state, the controller and the page; the page's file and clipboard callbacks then read the
// fixture's fields, so a test fills `clipboard`, `pickPath` or `saveTo` before it acts. Pauses,
// notices and slow reads run on a FakeClock and move when a test advances it, while settle() runs
// the queued events. The NotesPageRules tests call the page's static functions without a fixture.
// A test that opens several pages in turn deletes each one before the next open().
NotePageRef notesPageOf(const QString &id, const QString &title, NoteDocumentRef document)
{
    return makeRef<NotePage>(NotePage{.id = id, .title = title, .document = std::move(document)});
}

NoteStyle notesBold()
{
    NoteStyle style;
    style.bold = true;
    return style;
}

// Encodes a picture of one colour as genuine PNG bytes, since inserted images are decoded and
// checked. The cases about broken images pass plain text instead.
QByteArray notesPng(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(40, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The record states 40 by 20, the size of the notesPng(40, 20) that tests store beside it.
// `displayWidth` is independent of that: the picture may be shown at 200.
NoteImageRef notesImage(const QString &id, int displayWidth = 200)
{
    return makeRef<NoteImage>(
        NoteImage{.id = id, .name = u"foto.png"_s, .width = 40, .height = 20, .displayWidth = displayWidth});
}

class NotesPageTest : public ::testing::Test {
public:
    // "a" Química with pages p1 "Resumo" ("Ácido forte") and p2 "Lista"; "b" Física with one page.
    void open(Notebooks notebooks = {}, int width = 1100)
    {
        // An empty argument means the standard notebooks, so a state without any content needs
        // openEmpty() instead.
        if (notebooks.isEmpty()) {
            notebooks.insert(u"a"_s,
                             {notesPageOf(u"p1"_s, u"Resumo"_s, NoteDocument::plain(u"Ácido forte"_s)),
                              notesPageOf(u"p2"_s, u"Lista"_s, NoteDocument::plain(u"exercícios"_s))});
            notebooks.insert(u"b"_s, {notesPageOf(u"q1"_s, u"Vetores"_s, NoteDocument::plain(u"módulo"_s))});
        }
        // The assignment destroys the controller of an earlier open(). The old page points at it,
        // so a test that opens twice deletes its page first.
        controller = std::make_unique<StudyController>(
            StudyController::Stores{.repository = repository, .images = &images},
            makeRef<StudyState>(StudyState::Fields{
                .disciplines = {discipline(u"a"_s, u"Química"_s), discipline(u"b"_s, u"Física"_s)},
                .blocks = {block(u"A"_s, u"a"_s, 60'000), block(u"B"_s, u"b"_s, 60'000)},
                .notebooks = notebooks}),
            clock);
        // Chosen before the page is built, so the page starts on the first page of "a".
        controller->selectDiscipline(u"a"_s);
        // The theme belongs to the window and is set before the page is made, so the page is built
        // with these tones from the start.
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        page = new NotesPage(
            NotesPageArgs{
                .study = controller.get(),
                .clock = &clock,
                .textScale = textScale,
                .saveFile = [this](QString name, FileTypeGroup) -> QCoro::Task<std::optional<QString>> {
                    // The suggested name is kept for the test, then the hook runs before the path
                    // is answered, as if something had happened while the save dialog stood open.
                    suggested = name;
                    if (duringSave)
                        duringSave();
                    // A copy: QCoro moves from an lvalue handed to co_return.
                    co_return std::optional<QString>(saveTo);
                },
                .openFile = [this](FileTypeGroup) -> QCoro::Task<std::optional<QString>> {
                    // Runs while the pick is still unanswered, so a test can switch pages behind
                    // the open file dialog.
                    if (duringPick)
                        duringPick();
                    co_return std::optional<QString>(pickPath);
                },
                .readClipboard = [this] { return read(false); },
                .readPlainClipboard = [this] { return read(true); },
                .writeFragment = [this](NoteClipboardPayload payload) -> QCoro::Task<> {
                    // Kept in the fixture instead of being put on the system clipboard; a test can
                    // hand it back through `clipboard` to play the paste.
                    written = payload;
                    co_return;
                },
                .writeImagesFragment = [this](NoteClipboardPayload payload) -> QCoro::Task<> {
                    writtenImages = payload;
                    co_return;
                }},
            &window);
        // No layout ties the page to the window, so its size is set by hand. Tests that resize the
        // window resize the page along with it.
        window.resize(width, windowHeight);
        page->resize(window.size());
        window.show();
        // Focus and the key events that depend on it need an active window, so the window is
        // activated and waited for before any test types.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        settle();
    }

    /** The page over a state without disciplines, `width` wide. */
    void openEmpty(int width = 1100)
    {
        // A default state has no disciplines, and neither an image store nor any file or clipboard
        // callback is given.
        controller = std::make_unique<StudyController>(StudyController::Stores{.repository = repository},
                                                       makeRef<StudyState>(), clock);
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        page = new NotesPage(NotesPageArgs{.study = controller.get(), .clock = &clock}, &window);
        window.resize(width, windowHeight);
        page->resize(window.size());
        window.show();
        page->show();
        settle();
    }
    /** Types `text` into the open search's field in place of its query, and lets the pause pass. */
    void searchFor(const QString &text)
    {
        // setText() swaps the whole query at once, so what stood there before does not matter. The
        // results then wait for 180 ms of fake time.
        find<QLineEdit>(u"notes-search"_s)->setText(text);
        clock.advance(180);
        settle();
    }
    /** Where `key` stands in the page. */
    QRect rectInPage(const QString &key) const
    {
        // An absent widget gives a null rectangle. Mapping into the page makes rectangles of
        // widgets with different parents comparable.
        QWidget *w = find(key);
        return w ? QRect(w->mapTo(page, QPoint(0, 0)), w->size()) : QRect();
    }

    // What a paste reads: `clipboard` after `readMs` of fake time, `whileReading` run meanwhile.
    QCoro::Task<NoteClipboardContent> read(bool plain)
    {
        // Tells the test which of the two clipboard readers the page asked.
        plainRead = plain;
        // With `readMs` at 0 the read ends without suspending. Otherwise it stays pending until
        // the test advances the clock, which leaves time to change something meanwhile.
        if (readMs > 0)
            co_await delay(clock, readMs);
        // Taken after the delay, and as a copy, so the fixture's content is still there for the
        // next paste.
        co_return NoteClipboardContent(clipboard);
    }

    void settle()
    {
        // Several rounds, because an event may start work on the clock and the clock may queue
        // further events. No fake time passes, so a pending pause or a slow read stays pending.
        for (int round = 0; round < 4; ++round) {
            clock.advance(0);
            QCoreApplication::processEvents();
            // processEvents() leaves deferred deletions waiting. Without this line, widgets
            // retired with deleteLater() would still be found by name and the checks for their
            // absence would fail.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    template<class T = QWidget>
    T *find(const QString &key) const
    {
        // Searches the window's children at any depth for the name and the type; null when either
        // does not match.
        return window.findChild<T *>(key);
    }
    bool click(const QString &key)
    {
        // Presses only what a user could press. A hidden or disabled button gives false, which
        // tests also use to show that something is not offered.
        auto *button = find<QAbstractButton>(key);
        if (!button || !button->isVisibleTo(&window) || !button->isEnabled())
            return false;
        button->click();
        settle();
        return true;
    }
    /** Opens the page menu and chooses the item of `key`; false when absent or disabled. */
    bool menu(const QString &key)
    {
        const auto ready = [this](const QString &name) {
            auto *button = find<QAbstractButton>(name);
            return button && button->isVisibleTo(&window) && button->isEnabled();
        };
        // The options button may be out of use while an earlier operation finishes, so a usable
        // one is awaited. The strip shows its own button on a wide page, and the other one serves
        // the narrow layout.
        if (!waitFor([&] {
                settle();
                return ready(u"note-page-tabs-options"_s) || ready(u"note-page-options"_s);
            }))
            return false;
        // click() refuses the hidden button of the two, so the second call is reached when the
        // strip's button is not in use.
        if (!click(u"note-page-tabs-options"_s) && !click(u"note-page-options"_s))
            return false;
        auto *action = find<QAction>(key);
        const bool ok = action && action->isEnabled();
        // A disabled item is not triggered, and the false result is what tests of refused
        // operations look for.
        if (ok)
            action->trigger();
        // Neither trigger() nor a disabled item closes the menu, so it is closed here; left open,
        // it would be in the way of the next step.
        if (auto *m = find<QMenu>(u"note-page-menu"_s))
            m->close();
        settle();
        return ok;
    }
    /** Waits, with fake time running, for a button of a dialog and presses it. */
    bool press(const QString &key)
    {
        // Dialogs are opened by asynchronous work, so each turn of the wait lets 50 ms of fake
        // time pass before the button is looked for again. True means pressed, not that the dialog
        // accepted what it held.
        const bool ready = waitFor([&] {
            clock.advance(50);
            auto *button = find<QAbstractButton>(key);
            return button && button->isVisibleTo(&window) && button->isEnabled();
        });
        if (ready)
            find<QAbstractButton>(key)->click();
        settle();
        return ready;
    }
    bool noticeSays(const QString &text)
    {
        // Waits for the exact text with fake time running, so notices that stand before it can run
        // out. A notice of the same text from an earlier step would also match, which is why tests
        // hide it first.
        return waitFor([&] {
            clock.advance(50);
            TirNotice *current = notices.current();
            return current && current->message() == text;
        });
    }
    [[nodiscard]] QString noticeNow() const
    {
        TirNotice *current = notices.current();
        return current ? current->message() : QString();
    }
    // Looked up on each call, so a field made for another page or layout is the one that is found.
    QTextEdit *field() const { return find<QTextEdit>(u"note-editor"_s); }
    void pasteAtEnd()
    {
        // The caret is put at the very end first, so pasted content follows the existing text. The
        // paste itself ends later, and the caller waits for it.
        QTextEdit *f = field();
        f->setFocus();
        QTest::keyClick(f, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
    }
    /** Files dropped at the top left of the first field. */
    void dropFiles(const QStringList &paths)
    {
        // The data lives on this stack frame, so the page has to take what it needs from the drop
        // before sendEvent() returns.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls.append(QUrl::fromLocalFile(path));
        data.setUrls(urls);
        // Qt hands a drop only to the widget that took the drag's entry.
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field()->viewport(), &enter);
        QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field()->viewport(), &drop);
    }
    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        // Written in the test's own temporary directory, which also holds the image store.
        const QString path = temp.file(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }
    /** The inline image of `id` once its picture is loaded, or null. */
    NoteInlineImage *shownImage(const QString &id)
    {
        // The control is looked up again on each turn, because it may appear late and its picture
        // is loaded after it.
        NoteInlineImage *shown = nullptr;
        (void)waitFor([&] {
            settle();
            shown = find<NoteInlineImage>(u"note-image-"_s + id);
            return shown && shown->isLoaded();
        });
        return shown;
    }
    bool noticeStarts(const QString &prefix)
    {
        return waitFor([&] {
            clock.advance(50);
            TirNotice *current = notices.current();
            return current && current->message().startsWith(prefix);
        });
    }
    void typeAtEnd(const QString &text)
    {
        QTextEdit *f = field();
        f->setFocus();
        QTest::keyClick(f, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(f, text);
        settle();
    }
    NotePageRef pageOf(const QString &disciplineId, const QString &pageId) const
    {
        // Reads what the controller stored, not what the field shows. An edit puts a new page in
        // the state, so a reference taken earlier keeps the old values and can be compared with
        // the new ones.
        return controller->state()->notebooks().page(disciplineId, pageId);
    }
    QStringList titles(const QString &disciplineId) const
    {
        // The titles come in notebook order, which is what the tests of moving and adding compare.
        QStringList out;
        for (const NotePageRef &p : controller->state()->notebooks().value(disciplineId))
            out << p->title;
        return out;
    }

    // Declared before the image store, whose directory lies inside it, so the directory is removed
    // last.
    TempDir temp;
    FileNoteImageStore images{temp.file(u"note-images"_s)};
    FakeClock clock;
    MemoryRepository repository{clock};
    std::unique_ptr<StudyController> controller;
    qreal textScale = 1;
    int windowHeight = 900;
    // Owns the page. Declared after the controller, the clock and the stores, it is destroyed
    // before them, so the page goes while what it points at still exists.
    QWidget window;
    TirNoticeHost notices{&window, clock};
    NotesPage *page = nullptr;
    NoteClipboardContent clipboard;
    // Fake milliseconds that a clipboard read takes. Above 0, the read stays open until the clock
    // is advanced.
    qint64 readMs = 0;
    bool plainRead = false;
    std::optional<NoteClipboardPayload> written;
    std::optional<NoteClipboardPayload> writtenImages;
    std::optional<QString> saveTo;
    QString suggested;
    // Runs inside the save callback, after the suggested name was recorded and before the path is
    // returned.
    std::function<void()> duringSave;
    std::optional<QString> pickPath;
    std::function<void()> duringPick;
};

// The search starts at the number of titles plus one and goes up while the name is taken. With
// pages 1 and 3 the count gives 3, which is taken, so the page becomes 4; a gap below the count,
// such as 2, is not filled.
TEST(NotesPageRules, aNewPageTakesTheFirstFreeNumberFromTheCountOn)
{
    const struct {
        QStringList titles;
        QString expected;
    } cases[] = {
        {{}, u"Página 1"_s},
        {{u"Página 1"_s, u"Página 3"_s}, u"Página 4"_s},
        {{u"Página 1"_s, u"Página 2"_s}, u"Página 3"_s},
        {{u"Resumo"_s, u"Página 3"_s, u"Página 4"_s}, u"Página 5"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NotesPage::newPageTitle(c.titles), c.expected) << c.titles.join(u',').toStdString();
}

// Pages are tried in order. Blank ones are passed over, an image counts as content even where the
// text around it is blank, and the fixed text stands for a notebook in which nothing was found.
TEST(NotesPageRules, thePreviewIsTheFirstLineOfTheFirstPageWithText)
{
    const QString long200 = QString(200, u'x');
    // The letter outside the basic plane takes two UTF-16 units, at 139 and 140. A cut after 140
    // units would keep half of it, so the whole letter is dropped and 139 units remain.
    const QString pairAt140 = QString(139, u'x') + QString::fromUtf16(u"\U0001D400") + u"yy"_s;
    const NoteImageRef image = makeRef<NoteImage>(
        NoteImage{.id = u"img"_s, .name = u"f.png"_s, .width = 10, .height = 10, .displayWidth = 200});
    // Its text is blank, so the image alone decides: the page is named as one with an image, and
    // the text of the page after it is not reached.
    const NotePageRef withImage = makeRef<NotePage>(
        NotePage{.id = u"i"_s,
                 .title = u"Imagem"_s,
                 .document = NoteDocument::make({NoteRun(u"  \n"_s), NoteRun::ofImage(u"img"_s)}),
                 .images = {image}});
    const struct {
        Notebook pages;
        QString expected;
    } cases[] = {
        {{notesPageOf(u"1"_s, u"A"_s, NoteDocument::plain(u" \n "_s)),
          notesPageOf(u"2"_s, u"B"_s, NoteDocument::plain(u"  primeira\nsegunda"_s))},
         u"primeira"_s},
        {{withImage, notesPageOf(u"2"_s, u"B"_s, NoteDocument::plain(u"texto"_s))}, u"Página com imagem"_s},
        {{notesPageOf(u"1"_s, u"A"_s, NoteDocument::plain(long200))}, QString(140, u'x')},
        {{notesPageOf(u"1"_s, u"A"_s, NoteDocument::plain(pairAt140))}, QString(139, u'x')},
        {{notesPageOf(u"1"_s, u"A"_s, NoteDocument::plain(u" \n"_s)),
          notesPageOf(u"2"_s, u"B"_s, NoteDocument::plain({}))},
         u"Sem anotações gravadas"_s},
        {{}, u"Sem anotações gravadas"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NotesPage::notebookPreview(c.pages), c.expected);
}

TEST(NotesPageRules, aTabIsAsWideAsItsTitleBetween72And220)
{
    EXPECT_EQ(NotesPage::tabExtent(u"A"_s), 72);
    EXPECT_EQ(NotesPage::tabExtent(QString(80, u'M')), 220);
    const int middle = NotesPage::tabExtent(u"Resumo da aula"_s);
    // The strict bounds below matter: a title held at 72 or 220 would say nothing about the width
    // following the text.
    EXPECT_GT(middle, 72);
    EXPECT_LT(middle, 220);
    EXPECT_GT(NotesPage::tabExtent(u"Resumo da aula de hoje"_s), middle);
}

TEST(NotesPageRules, tabWidthsFollowTheTextScaleWithinTheirBounds)
{
    const QString middle = u"Resumo da aula"_s;
    // The 26 pixels around the title do not grow with the scale; the rest does. A tab of 116 has
    // 90 of text, which at 1.3 gives 26 + 117 = 143, inside the accepted range of 129 to 157.
    const int text = NotesPage::tabExtent(middle) - 26;
    ASSERT_GT(text + 26, 72);
    // A title that just fits at the usual size reaches the bound with larger text.
    QString nearBound = u"Revisão"_s;
    // Letters are added while one more would still stay below 220, so the result is the longest
    // such title. Enlarged by 1.2, its text passes the bound and the tab is held at 220.
    while (NotesPage::tabExtent(nearBound + u"a"_s) < 220)
        nearBound += u"a"_s;
    const struct {
        const char *name;
        QString title;
        qreal scale;
        int least;
        int most;
    } cases[] = {
        {"a one-letter title keeps the least width", u"A"_s, 1.3, 72, 72},
        {"a long title keeps the most width", QString(80, u'M'), 1.3, 220, 220},
        {"larger text widens a middle title", middle, 1.3, 26 + int(text * 1.15), 26 + int(text * 1.45) + 1},
        {"smaller text narrows it", middle, 0.85, 26 + int(text * 0.7), 26 + int(text * 0.95)},
        {"a title near the bound reaches it with larger text", nearBound, 1.2, 220, 220},
    };
    // Ranges are checked instead of exact widths, because glyph advances do not scale in exact
    // proportion to the font size.
    for (const auto &c : cases) {
        const int extent = NotesPage::tabExtent(c.title, c.scale);
        EXPECT_GE(extent, c.least) << c.name;
        EXPECT_LE(extent, c.most) << c.name;
    }
    // Confirms that the title was still below the bound at the usual size, so it was the scale
    // that took it there.
    EXPECT_LT(NotesPage::tabExtent(nearBound), 220);
}

TEST(NotesPageRules, tabsThatDoNotFitLeaveRoomForTheAllPagesButton)
{
    // Tabs of 100 and 120 px, 2 px apart, take 222 px; the other buttons 64.
    const struct {
        const char *name;
        QList<int> extents;
        int width;
        int listWidth;
        bool overflows;
    } cases[] = {
        {"fits exactly", {100, 120}, 222 + 64, 222, false},
        {"wider strip: the list keeps the tabs' width", {100, 120}, 800, 222, false},
        {"one pixel short: the room less the all-pages button",
         {100, 120},
         222 + 63,
         222 + 63 - 64 - 32,
         true},
        {"no pages", {}, 300, 0, false},
        {"a strip narrower than its buttons", {72}, 50, 0, true},
    };
    for (const auto &c : cases) {
        // At 285 pixels the 222 of tabs and 64 of buttons do not fit, so the all-pages button
        // takes 32 more and the list gets 285 - 64 - 32 = 189. In the strip of 50 the same sum is
        // negative, and the width is held at 0.
        const NotesPage::TabFit fit = NotesPage::fitTabs(c.extents, 2, c.width, 64);
        EXPECT_EQ(fit.listWidth, c.listWidth) << c.name;
        EXPECT_EQ(fit.overflows, c.overflows) << c.name;
    }
}

TEST(NotesPageRules, revealingATabMovesTheListTheLeast)
{
    // Four 100 px tabs 2 px apart (406 px) in a 150 px view: offsets 0 to 256.
    const QList<int> extents{100, 100, 100, 100};
    // Tab i starts at i * 102 and ends 100 further on. Tab 2 ends at 304, so a view of 150 has to
    // start at 154 to show its end; tab 1 starts at 102, left of an offset of 154, so the view
    // goes back to 102.
    const struct {
        const char *name;
        qsizetype index;
        int offset;
        int maxOffset;
        int expected;
    } cases[] = {
        {"already shown", 0, 0, 256, 0},
        {"beyond the right end: its end at the view's", 2, 0, 256, 304 - 150},
        {"before the left end: its start at the view's", 1, 154, 256, 102},
        {"the last tab", 3, 0, 256, 256},
        {"a list not yet grown: as far as it goes", 3, 0, 100, 100},
        {"no such tab: the offset kept", 9, 40, 256, 40},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NotesPage::revealTab(extents, 2, c.index, c.offset, 150, c.maxOffset), c.expected)
            << c.name;
}

// The index scrolls over the notebook's panel without a box of the window's colour behind it.
TEST_F(NotesPageTest, theIndexStandsOnThePanelWithoutABoxBehindIt)
{
    Notebooks notebooks;
    notebooks.insert(u"a"_s, {notesPageOf(u"p1"_s, u"Resumo"_s, NoteDocument::plain(u"texto"_s))});
    open(notebooks);
    auto *list = find<QScrollArea>(u"notes-index-list"_s);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->widget(), nullptr);
    // A filled background would be painted over the panel in the widget's own palette colour, so
    // both the scrolled widget and the viewport have to leave it off.
    EXPECT_FALSE(list->widget()->autoFillBackground()) << "the index's page paints a box";
    EXPECT_FALSE(list->viewport()->autoFillBackground()) << "the view paints a box";
}

// A long preview is cut with an ellipsis inside the index: the text laid out for an earlier, wider
// row must not hold the row (and the list) wider than the index.
TEST_F(NotesPageTest, aLongPreviewEndsWithAnEllipsisInsideTheIndex)
{
    Notebooks notebooks;
    notebooks.insert(u"a"_s,
                     {notesPageOf(u"p1"_s, u"Resumo"_s,
                                  NoteDocument::plain(u"Estequiometria: n = m / M. Mol e massa molar, "
                                                      u"volume molar dos gases e rendimento"_s))});
    open(notebooks);
    auto *list = find<QScrollArea>(u"notes-index-list"_s);
    auto *preview = find<QLabel>(u"notebook-preview-a"_s);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(preview, nullptr);
    // The label's right edge is mapped into the viewport, since the label sits inside the scrolled
    // content and its own coordinates say nothing about what can be seen.
    const int right = preview->mapTo(list->viewport(), QPoint(preview->width(), 0)).x();
    EXPECT_LE(right, list->viewport()->width()) << "the preview runs out of the index";
    EXPECT_TRUE(preview->text().endsWith(u"…"_s)) << preview->text().toStdString();
    // Measured in the label's own font: the shortened text has to fit the label, or the ellipsis
    // itself would be cut off.
    EXPECT_LE(QFontMetrics(preview->font()).horizontalAdvance(preview->text()), preview->width());
}

// A note that begins like markup is shown as the student wrote it: the preview keeps the tags as
// text instead of drawing "Mol" in bold and dropping the rest of what was typed.
TEST_F(NotesPageTest, aPreviewThatLooksLikeMarkupShowsAsWritten)
{
    const QString written = u"<b>Mol</b> e massa"_s;
    Notebooks notebooks;
    notebooks.insert(u"a"_s, {notesPageOf(u"p1"_s, u"Resumo"_s, NoteDocument::plain(written))});
    open(notebooks);
    auto *preview = find<QLabel>(u"notebook-preview-a"_s);
    ASSERT_NE(preview, nullptr);
    // text() returns the raw string whether or not it is drawn as markup, so this check needs the
    // width below to tell the two apart.
    ASSERT_EQ(preview->text(), written);
    // What the label lays out: the whole text with its tags, not the shorter styled words.
    EXPECT_GE(preview->sizeHint().width(), QFontMetrics(preview->font()).horizontalAdvance(written))
        << "the preview is drawn as markup";
}

TEST_F(NotesPageTest, manyPagesScrollInTheStripAndAllShowInTheAllPagesMenu)
{
    Notebook many;
    for (int i = 0; i < 30; ++i)
        many.append(notesPageOf(u"p%1"_s.arg(i), u"Capítulo %1"_s.arg(i), NoteDocument::plain(u"texto"_s)));
    Notebooks notebooks;
    notebooks.insert(u"a"_s, many);
    notebooks.insert(u"b"_s, {notesPageOf(u"q1"_s, u"Vetores"_s, NoteDocument::plain(u"módulo"_s))});
    open(notebooks);
    auto *strip = find(u"note-page-tabs"_s);
    auto *list = find<QScrollArea>(u"note-page-tabs-list"_s);
    ASSERT_NE(list, nullptr);
    QScrollBar *bar = list->horizontalScrollBar();
    // The tabs scroll inside the strip rather than widening the page.
    EXPECT_LT(page->minimumSizeHint().width(), 1100);
    EXPECT_LE(strip->width(), page->width());
    EXPECT_TRUE(find(u"note-page-tabs-all"_s)->isVisibleTo(&window));
    // Two buttons of 32 pixels and the options button stay in place at their own widths; the list
    // of tabs gets the rest.
    EXPECT_EQ(list->width(), strip->width() - 2 * 32 - find(u"note-page-tabs-options"_s)->width());
    EXPECT_GT(bar->maximum(), 0);

    // Every page in order, the shown one checked; choosing the last shows its tab.
    ASSERT_TRUE(click(u"note-page-tabs-all"_s));
    auto *menu = find<QMenu>(u"note-page-tabs-menu"_s);
    ASSERT_NE(menu, nullptr);
    const QList<QAction *> entries = menu->actions();
    ASSERT_EQ(entries.size(), 30);
    // The selection is compared for each entry, so a second checked entry or a missing check mark
    // fails as well as a wrong order.
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(entries[i]->objectName(), u"note-tab-menu-p%1"_s.arg(i));
        EXPECT_EQ(entries[i]->isChecked(), controller->selectedNotePage()->id == u"p%1"_s.arg(i));
    }
    EXPECT_GE(menu->width(), 220);
    EXPECT_LE(menu->width(), 320);
    menu->findChild<QAction *>(u"note-tab-menu-p29"_s)->trigger();
    menu->close();
    settle();
    EXPECT_EQ(controller->selectedNotePage()->id, u"p29"_s);
    // The tab's rectangle is mapped into the viewport and has to lie inside it whole, so a tab cut
    // at either edge does not count as shown.
    const auto shownWhole = [&](const QString &id) {
        auto *tab = find(u"note-tab-"_s + id);
        return tab
            && list->viewport()->rect().contains(QRect(tab->mapTo(list->viewport(), QPoint()), tab->size()));
    };
    EXPECT_TRUE(shownWhole(u"p29"_s));
    EXPECT_FALSE(shownWhole(u"p0"_s));

    // A wheel turn over the tabs moves them and is taken (nothing around them scrolls too).
    const QPointF at = list->viewport()->rect().center();
    const auto turn = [&] {
        // One notch upward, 120 in Qt's units. After sendEvent() the accepted flag tells whether
        // the strip took the turn or left it to whatever encloses it.
        QWheelEvent up(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list->viewport(), &up);
        return up.isAccepted();
    };
    // The list stands at its right end after p29 was chosen, so a turn towards the start has room
    // to move it.
    const int before = bar->value();
    EXPECT_TRUE(turn());
    EXPECT_LT(bar->value(), before);

    // A new page is revealed at the end of the list, from its start.
    menu = nullptr;
    // Back to the start, so the new tab at the far end is out of sight and has to be revealed.
    // Left near the end, the list might show it without moving much.
    bar->setValue(0);
    ASSERT_TRUE(click(u"note-add-page"_s));
    settle();
    const QString added = controller->selectedNotePage()->id;
    EXPECT_TRUE(shownWhole(added));
    EXPECT_EQ(bar->value(), bar->maximum());

    // A notebook whose tabs fit: no all-pages button, and the wheel goes to what encloses it.
    ASSERT_TRUE(click(u"notebook-b"_s));
    EXPECT_FALSE(find(u"note-page-tabs-all"_s)->isVisibleTo(&window));
    // With tabs that fit, the list is as wide as its single tab and leaves the rest of the strip
    // empty.
    EXPECT_EQ(list->width(), NotesPage::tabExtent(u"Vetores"_s));
    EXPECT_EQ(bar->maximum(), 0);
    // Left unaccepted, the turn goes on to whatever encloses the strip.
    EXPECT_FALSE(turn());
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(NotesPageTest, theAllPagesMenuScrollsInsideTheWindow)
{
    Notebook many;
    for (int i = 0; i < 30; ++i)
        many.append(notesPageOf(u"p%1"_s.arg(i), u"Capítulo %1"_s.arg(i), NoteDocument::plain(u"texto"_s)));
    Notebooks notebooks;
    notebooks.insert(u"a"_s, many);
    open(notebooks);
    const QRect inWindow(window.mapToGlobal(QPoint()), window.size());
    // Opens the menu through its button and returns the one that is on screen, or null when the
    // button cannot be used.
    const auto openMenu = [&]() -> TirMenu * {
        if (!click(u"note-page-tabs-all"_s))
            return nullptr;
        // A menu closed earlier may still be a child of the window under the same name, so the
        // visible one is picked.
        for (TirMenu *shown : window.findChildren<TirMenu *>(u"note-page-tabs-menu"_s))
            if (shown->isVisible())
                return shown;
        return nullptr;
    };

    // No taller than 420 px, inside the window; the last page is reached from the keyboard and
    // chosen with the mouse where it is shown.
    TirMenu *menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->height(), 420);
    EXPECT_TRUE(inWindow.contains(menu->geometry()));
    QAction *last = menu->findChild<QAction *>(u"note-tab-menu-p29"_s);
    ASSERT_NE(last, nullptr);
    // The last entry has to start out of sight, or reaching it with End would not show that the
    // menu scrolls.
    EXPECT_FALSE(menu->rect().contains(menu->entryRect(last)));
    QTest::keyClick(menu, Qt::Key_End);
    ASSERT_TRUE(menu->rect().contains(menu->entryRect(last)));
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->entryRect(last).center());
    settle();
    EXPECT_EQ(controller->selectedNotePage()->id, u"p29"_s);

    // A lower window leaves less room below the button: the menu takes that room.
    window.resize(1100, 520);
    page->resize(window.size());
    settle();
    menu = openMenu();
    ASSERT_NE(menu, nullptr);
    auto *button = find(u"note-page-tabs-all"_s);
    // The button's lower edge in window coordinates, taken from the window's height, leaves the
    // room for the menu. The assertion below makes sure that this room, and not the 420 limit,
    // decides the height.
    const int below = window.height() - button->mapTo(&window, QPoint(0, button->height())).y();
    ASSERT_LT(below, 420);
    EXPECT_EQ(menu->height(), below);
    EXPECT_TRUE(inWindow.contains(menu->geometry()));
    menu->close();
}

TEST_F(NotesPageTest, theLineUnderTheStripTakesTheChosenTabsColour)
{
    Notebooks notebooks;
    notebooks.insert(u"a"_s,
                     {notesPageOf(u"p1"_s, u"Resumo"_s, NoteDocument::plain(u"Ácido forte"_s)),
                      notesPageOf(u"p2"_s, u"Lista"_s, NoteDocument::plain(u"exercícios"_s))});
    // An empty list gives a notebook that exists but has no pages, so no tab is selected when it
    // is opened.
    notebooks.insert(u"b"_s, {});
    open(notebooks);
    auto *strip = find(u"note-page-tabs"_s);
    auto *line = find(u"note-page-tabs-line"_s);
    ASSERT_NE(line, nullptr);
    // Two pixels high, the strip's whole width, right under the tabs.
    EXPECT_EQ(line->height(), 2);
    EXPECT_EQ(line->width(), strip->width());
    auto *tab = find(u"note-tab-p1"_s);
    EXPECT_EQ(line->mapTo(strip, QPoint()).y(), tab->mapTo(strip, QPoint(0, tab->height())).y());
    // Grabs a single pixel, `below` pixels under the top of the line and 40 from its right end,
    // away from the two short tabs. Rows 0 and 1 are the line itself; row 6 lies beneath it.
    const auto shown = [&](int below) {
        const QPoint at = line->mapTo(&window, QPoint(line->width() - 40, below));
        return window.grab(QRect(at, QSize(1, 1))).toImage().pixelColor(0, 0);
    };
    const struct {
        const char *name;
        QString key;
        QColor color;
    } cases[] = {
        {"the first page: the first tab colour", u"note-tab-p1"_s, QColor::fromRgba(0xFF7B1FA2)},
        {"the second page: the second", u"note-tab-p2"_s, QColor::fromRgba(0xFF5E3AA0)},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(click(c.key)) << c.name;
        EXPECT_EQ(shown(0), c.color) << c.name;
        EXPECT_EQ(shown(1), c.color) << c.name;
    }
    // A notebook without pages: no tab chosen, nothing drawn over the sheet.
    ASSERT_TRUE(click(u"notebook-b"_s));
    ASSERT_FALSE(controller->selectedNotePage());
    // With no tab chosen the line's row has the colour of the area beneath it, so nothing was
    // drawn there.
    EXPECT_EQ(shown(0), shown(6));
}

TEST_F(NotesPageTest, theTabsAndTheirTitlesFollowTheTextScale)
{
    // open() passes the scale on when it builds the page, so it is set beforehand.
    textScale = 1.25;
    open();
    auto *tab = find(u"note-tab-p1"_s);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->width(), NotesPage::tabExtent(u"Resumo"_s, 1.25));
    EXPECT_GT(tab->width(), NotesPage::tabExtent(u"Resumo"_s));
    // 14 * 1.25 is 17.5, which qRound() takes up to 18 pixels.
    EXPECT_EQ(tab->font().pixelSize(), qRound(14 * 1.25));
}

TEST_F(NotesPageTest, thePageIsReachedThroughTheIndexAndTheTabsAndTypingIsStored)
{
    open();
    EXPECT_TRUE(find(u"notes-index"_s)->isVisibleTo(&window));
    EXPECT_FALSE(find(u"note-discipline"_s)->isVisibleTo(&window));
    EXPECT_EQ(find<QLabel>(u"notebook-preview-b"_s)->text(), u"módulo"_s);
    EXPECT_EQ(field()->toPlainText(), u"Ácido forte"_s);

    ASSERT_TRUE(click(u"note-tab-p2"_s));
    EXPECT_EQ(controller->selectedNotePage()->id, u"p2"_s);
    EXPECT_EQ(field()->toPlainText(), u"exercícios"_s);
    typeAtEnd(u" 1 a 5"_s);
    // Typing alone reaches the controller's state; no save is asked for.
    EXPECT_EQ(pageOf(u"a"_s, u"p2"_s)->document->plainText(), u"exercícios 1 a 5"_s);

    ASSERT_TRUE(click(u"notebook-b"_s));
    EXPECT_EQ(controller->selectedDisciplineId(), u"b"_s);
    EXPECT_EQ(field()->toPlainText(), u"módulo"_s);
    EXPECT_NE(find(u"note-tab-q1"_s), nullptr);
    // The tabs of the notebook just left have to be gone and not merely hidden, which relies on
    // settle() carrying out deferred deletions.
    EXPECT_EQ(find(u"note-tab-p2"_s), nullptr);

    // Back to the first discipline: its remembered page, with what was typed.
    ASSERT_TRUE(click(u"notebook-a"_s));
    EXPECT_EQ(field()->toPlainText(), u"exercícios 1 a 5"_s);
}

TEST_F(NotesPageTest, theNarrowLayoutChoosesThroughTheDropDowns)
{
    open({}, 700);
    EXPECT_FALSE(find(u"notes-index"_s)->isVisibleTo(&window));
    EXPECT_FALSE(find(u"note-page-tabs"_s)->isVisibleTo(&window));
    auto *disciplines = find<QComboBox>(u"note-discipline"_s);
    auto *pages = find<QComboBox>(u"note-page"_s);
    ASSERT_TRUE(disciplines->isVisibleTo(&window));
    EXPECT_EQ(pages->count(), 2);
    // The signal is emitted as Qt would after a user's choice. Setting the current index from code
    // does not emit activated(), so the page would not take it as a choice.
    pages->activated(1);
    settle();
    EXPECT_EQ(controller->selectedNotePage()->id, u"p2"_s);
    // The entry is found by the discipline's id, so the test does not depend on the order in the
    // list.
    disciplines->activated(disciplines->findData(u"b"_s));
    settle();
    EXPECT_EQ(controller->selectedDisciplineId(), u"b"_s);
    EXPECT_EQ(field()->toPlainText(), u"módulo"_s);
    EXPECT_EQ(pages->currentText(), u"Vetores"_s);

    // Across the threshold and back: the index returns, the drop-downs go.
    page->resize(1000, 900);
    settle();
    EXPECT_TRUE(find(u"notes-index"_s)->isVisibleTo(&window));
    EXPECT_FALSE(disciplines->isVisibleTo(&window));
    // The wide layout needs at least 760 pixels and a text scale of at most 1.3. One pixel less or
    // a scale of 1.31 brings the drop-downs instead.
    EXPECT_TRUE(NotesPage::isWide(760, 1.3));
    EXPECT_FALSE(NotesPage::isWide(760, 1.31));
    EXPECT_FALSE(NotesPage::isWide(759, 1));
}

TEST_F(NotesPageTest, pagesAreAddedRenamedMovedCopiedAndDeleted)
{
    open();
    ASSERT_TRUE(click(u"note-add-page"_s));
    // Two pages exist, so numbering starts at 3, although neither of them has a number in its
    // title.
    EXPECT_EQ(titles(u"a"_s), (QStringList{u"Resumo"_s, u"Lista"_s, u"Página 3"_s}));
    EXPECT_EQ(controller->selectedNotePage()->title, u"Página 3"_s);
    typeAtEnd(u"novo"_s);

    // A title of blanks keeps the dialog open and renames nothing.
    ASSERT_TRUE(menu(u"note-page-rename"_s));
    auto *title = find<QLineEdit>(u"note-page-title"_s);
    ASSERT_NE(title, nullptr);
    title->setText(u"   "_s);
    // press() reports that the button was pressed. The refusal shows in the title field still
    // being there afterwards.
    ASSERT_TRUE(press(u"note-page-title-save"_s));
    EXPECT_NE(find(u"note-page-title"_s), nullptr);
    // The blanks on both sides are removed before the title is stored, as the check below shows.
    find<QLineEdit>(u"note-page-title"_s)->setText(u"  Ácidos  "_s);
    ASSERT_TRUE(press(u"note-page-title-save"_s));
    EXPECT_EQ(controller->selectedNotePage()->title, u"Ácidos"_s);

    // The last page cannot move on; it moves before.
    EXPECT_FALSE(menu(u"note-page-after"_s));
    // "Ácidos" was third and now stands between the other two; it moves by one place.
    ASSERT_TRUE(menu(u"note-page-before"_s));
    EXPECT_EQ(titles(u"a"_s), (QStringList{u"Resumo"_s, u"Ácidos"_s, u"Lista"_s}));

    ASSERT_TRUE(menu(u"note-page-duplicate"_s));
    EXPECT_EQ(titles(u"a"_s).size(), 4);

    // Taken from the selection after the copy was made, so the page that the delete acts on is the
    // one checked afterwards.
    const QString removed = controller->selectedNotePage()->id;
    ASSERT_TRUE(menu(u"note-page-delete"_s));
    ASSERT_TRUE(press(u"confirm-ok"_s));
    EXPECT_EQ(titles(u"a"_s).size(), 3);
    EXPECT_EQ(pageOf(u"a"_s, removed), nullptr);
    // The field has to show the page that took over the selection, not the text of the deleted
    // one.
    EXPECT_EQ(field()->toPlainText(), controller->selectedNotePage()->document->plainText());
}

TEST_F(NotesPageTest, theMenuOfAOnePageNotebookOffersNoDeleteNorMove)
{
    open();
    ASSERT_TRUE(click(u"notebook-b"_s));
    // menu() is false for an absent item and for a disabled one, so either form of not offering
    // the operation passes. Duplicating stays possible with a single page.
    for (const QString &key : {u"note-page-delete"_s, u"note-page-before"_s, u"note-page-after"_s})
        EXPECT_FALSE(menu(key)) << key.toStdString();
    EXPECT_TRUE(menu(u"note-page-duplicate"_s));
}

TEST_F(NotesPageTest, aMenuChoiceAfterThePageChangedActsOnNothing)
{
    open();
    ASSERT_TRUE(click(u"note-page-tabs-options"_s));
    // A save from elsewhere replaces the page while the menu is open.
    controller->setNoteDocument(u"a"_s, u"p1"_s, NoteDocument::plain(u"outra janela"_s));
    // The action was made for the page as it stood when the menu opened. It can still be
    // triggered, but it has to notice that the document is another one now.
    find<QAction>(u"note-page-duplicate"_s)->trigger();
    settle();
    EXPECT_TRUE(noticeSays(u"A página mudou. Abra a ação novamente."_s));
    EXPECT_EQ(titles(u"a"_s).size(), 2);
    EXPECT_EQ(field()->toPlainText(), u"outra janela"_s);
}

TEST_F(NotesPageTest, aPageMovesToTheChosenDisciplineWithItsTextAndImages)
{
    Notebooks notebooks;
    notebooks.insert(u"a"_s,
                     {makeRef<NotePage>(NotePage{.id = u"p1"_s,
                                                 .title = u"Resumo"_s,
                                                 .document = NoteDocument::plain(u"Ácido forte"_s),
                                                 .images = {notesImage(u"img-1"_s)}}),
                      notesPageOf(u"p2"_s, u"Lista"_s, NoteDocument::plain(u"exercícios"_s))});
    notebooks.insert(u"b"_s, {notesPageOf(u"q1"_s, u"Vetores"_s, NoteDocument::plain(u"módulo"_s))});
    open(notebooks);
    // Holds the page as it was before the move, so its document can be compared with the one that
    // arrives.
    const NotePageRef moving = controller->selectedNotePage();

    ASSERT_TRUE(menu(u"note-page-transfer"_s));
    ASSERT_TRUE(waitFor([&] {
        settle();
        return find(u"note-transfer-b"_s) != nullptr;
    }));
    EXPECT_EQ(find(u"note-transfer-a"_s), nullptr) << "the page's own discipline is no destination";
    // No destination is chosen when the dialog opens, so there is nothing to confirm yet.
    EXPECT_FALSE(find<QAbstractButton>(u"note-transfer-confirm"_s)->isEnabled());
    ASSERT_TRUE(press(u"note-transfer-b"_s));
    ASSERT_TRUE(press(u"note-transfer-confirm"_s));

    EXPECT_EQ(controller->selectedDisciplineId(), u"b"_s);
    EXPECT_EQ(titles(u"a"_s), QStringList{u"Lista"_s});
    // The moved page goes behind the pages already there, and keeps its title.
    EXPECT_EQ(titles(u"b"_s), (QStringList{u"Vetores"_s, u"Resumo"_s}));
    const NotePageRef moved = pageOf(u"b"_s, u"p1"_s);
    ASSERT_NE(moved, nullptr);
    // The selection follows the page into the other discipline, so typing below goes on in it.
    EXPECT_EQ(controller->selectedNotePage(), moved);
    EXPECT_EQ(moved->document, moving->document);
    ASSERT_EQ(moved->images.size(), 1);
    EXPECT_EQ(moved->images.at(0)->id, u"img-1"_s);
    EXPECT_EQ(field()->toPlainText(), u"Ácido forte"_s);

    // Typing goes on in the page where it now lives.
    typeAtEnd(u" diluido"_s);
    EXPECT_EQ(pageOf(u"b"_s, u"p1"_s)->document->plainText(), u"Ácido forte diluido"_s);
    EXPECT_EQ(pageOf(u"a"_s, u"p1"_s), nullptr);
}

TEST_F(NotesPageTest, aTransferNeedsAnotherDiscipline)
{
    open();
    // Leaves "a" as the only discipline, so there is nowhere to move a page and the item has to be
    // out of use.
    controller->removeDisciplinesWithoutFolder({u"b"_s});
    settle();
    ASSERT_EQ(controller->state()->disciplines().size(), 1);
    EXPECT_FALSE(menu(u"note-page-transfer"_s));
}

TEST_F(NotesPageTest, aTransferWaitsForAPasteInProgress)
{
    open();
    clipboard.text = u"colado"_s;
    // The read lasts a second of fake time. menu() and settle() add none, so the paste is still
    // under way when the transfer is tried.
    readMs = 1'000;
    pasteAtEnd();
    EXPECT_FALSE(menu(u"note-page-transfer"_s));
    ASSERT_TRUE(waitFor([&] {
        clock.advance(100);
        QCoreApplication::processEvents();
        return field()->toPlainText().endsWith(u"colado"_s);
    }));
    // Once the paste has ended the same item works again. The dialog is then cancelled, and the
    // notebook keeps its two pages.
    ASSERT_TRUE(menu(u"note-page-transfer"_s));
    ASSERT_TRUE(press(u"note-transfer-cancel"_s));
    EXPECT_EQ(titles(u"a"_s).size(), 2);
}

// The dialog is left with "Física" chosen; `meanwhile` changes the data before "Mover".
void transferAfterAChange(NotesPageTest &t, const std::function<void(StudyController &)> &meanwhile,
                          const QString &notice)
{
    t.open();
    ASSERT_TRUE(t.menu(u"note-page-transfer"_s));
    ASSERT_TRUE(t.press(u"note-transfer-b"_s));
    // The change falls between choosing the destination and confirming it, so the dialog's state
    // is out of date when "Mover" is pressed.
    meanwhile(*t.controller);
    ASSERT_TRUE(t.press(u"note-transfer-confirm"_s));
    EXPECT_TRUE(t.noticeSays(notice));
    // Refused means untouched: the selection, the order of "a" and the contents of "b" are as
    // before.
    EXPECT_EQ(t.controller->selectedDisciplineId(), u"a"_s);
    EXPECT_EQ(t.titles(u"a"_s), (QStringList{u"Resumo"_s, u"Lista"_s}));
    EXPECT_EQ(t.pageOf(u"b"_s, u"p1"_s), nullptr);
}

TEST_F(NotesPageTest, aTransferWhosePageChangedWhileChoosingMovesNothing)
{
    transferAfterAChange(
        *this,
        [](StudyController &c) { c.setNoteDocument(u"a"_s, u"p1"_s, NoteDocument::plain(u"outra"_s)); },
        u"A página mudou. Abra a ação novamente."_s);
}

TEST_F(NotesPageTest, aTransferWhoseDestinationWentAwayWhileChoosingMovesNothing)
{
    // Removing a discipline is a new data revision: the page action is refused as stale.
    transferAfterAChange(
        *this, [](StudyController &c) { c.removeDisciplinesWithoutFolder({u"b"_s}); },
        u"A página mudou. Abra a ação novamente."_s);
}

TEST_F(NotesPageTest, aStyledCopyPastesIntoAnotherPageWithItsStyles)
{
    open();
    controller->setNoteDocument(u"a"_s, u"p1"_s,
                                NoteDocument::make({NoteRun(u"Ácido "_s), NoteRun(u"forte"_s, notesBold())}));
    settle();
    QTextEdit *f = field();
    f->setFocus();
    // Both ways of selecting the whole page reach the copy, also Ctrl+A from a caret already at
    // the end, where Qt moves no cursor and only the selection changes.
    const struct {
        const char *name;
        std::array<QKeyCombination, 2> keys;
    } selections[] = {
        {"to the end",
         {QKeyCombination(Qt::ControlModifier, Qt::Key_Home),
          QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_End)}},
        {"all from the end",
         {QKeyCombination(Qt::ControlModifier, Qt::Key_End),
          QKeyCombination(Qt::ControlModifier, Qt::Key_A)}},
    };
    for (const auto &selection : selections) {
        SCOPED_TRACE(selection.name);
        // Without the reset, the payload of the first way would satisfy the wait for the second.
        written.reset();
        // Starts both ways from a caret without a selection, so the keys of the case alone make
        // the selection that is copied.
        QTest::keyClick(f, Qt::Key_Home, Qt::ControlModifier);
        for (const QKeyCombination key : selection.keys)
            QTest::keyClick(f, key.key(), key.keyboardModifiers());
        QTest::keyClick(f, Qt::Key_C, Qt::ControlModifier);
        ASSERT_TRUE(waitFor([&] {
            settle();
            return written.has_value();
        }));
        EXPECT_EQ(written->text, u"Ácido forte"_s);
        EXPECT_FALSE(written->html.isEmpty());
    }

    // The copied fragment, read back by the paste on page p2, keeps the bold run.
    clipboard.document = syncWait(parseNoteFragment(written->fragment));
    ASSERT_TRUE(click(u"note-tab-p2"_s));
    // Fetched again after the change of tab, so the keys go to the field that shows p2.
    f = field();
    f->setFocus();
    QTest::keyClick(f, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] {
        settle();
        return pageOf(u"a"_s, u"p2"_s)->document->plainText() == u"exercíciosÁcido forte"_s;
    }));
    const NoteDocumentRef pasted = pageOf(u"a"_s, u"p2"_s)->document;
    // The last letter comes from the bold run and the first from the page's own text: the pasted
    // style is kept and does not spread to what was there.
    EXPECT_TRUE(pasted->styleAt(pasted->text().size() - 1).bold);
    EXPECT_FALSE(pasted->styleAt(0).bold);
    // Ctrl+V asked for the styled content and not through the reader for plain text.
    EXPECT_FALSE(plainRead);
}

TEST_F(NotesPageTest, plainTextIsCopiedAsTextAndCutAsOneUndoableEdit)
{
    open();
    QTextEdit *f = field();
    f->setFocus();
    QTest::keyClick(f, Qt::Key_Home, Qt::ControlModifier);
    // Five steps to the right with Shift select "Ácido" and leave the blank behind it in the page.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(f, Qt::Key_Right, Qt::ShiftModifier);
    settle();
    QTest::keyClick(f, Qt::Key_X, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] {
        settle();
        return pageOf(u"a"_s, u"p1"_s)->document->plainText() == u" forte"_s;
    }));
    // A selection without styles goes to the system clipboard as text, and the fragment writer of
    // the fixture is not called.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"Ácido"_s);
    EXPECT_FALSE(written.has_value());
    // A single undo brings the five letters back, so the cut was stored as one edit.
    QTest::keyClick(field(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(pageOf(u"a"_s, u"p1"_s)->document->plainText(), u"Ácido forte"_s);
}

TEST_F(NotesPageTest, pastesTellWhatTheyFoundOrWhyTheyStopped)
{
    open();
    // `whileReading` runs between the key press and the clipboard's answer. An empty `notice`
    // leaves the notice unchecked, and `text` is what p1 must hold afterwards. The character
    // U+FFFC stands for an embedded object, so it is dropped from pasted text.
    const struct {
        const char *name;
        NoteClipboardContent content;
        std::function<void(NotesPageTest &)> whileReading;
        QString notice;
        QString text;
    } cases[] = {
        {"nothing",
         {},
         {},
         u"Não há imagem ou texto para colar. Copie uma imagem PNG/JPEG/WEBP estático, uma captura ou texto."_s,
         u"Ácido forte"_s},
        {"text", {.text = u"X\uFFFCY"_s}, {}, QString(), u"Ácido forteXY"_s},
        {"caret moved",
         {.text = u"X"_s},
         [](NotesPageTest &t) { QTest::keyClick(t.field(), Qt::Key_Home, Qt::ControlModifier); },
         u"Não foi possível colar. A edição mudou. Cole novamente no local desejado."_s,
         u"Ácido forte"_s},
        {"page switched",
         {.text = u"X"_s},
         [](NotesPageTest &t) { t.controller->selectNotePage(u"p2"_s); },
         u"A página mudou. Cole ou insira novamente na página desejada."_s,
         u"Ácido forte"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the page and its text back, since an earlier case may have switched to p2 or pasted
        // something.
        controller->selectNotePage(u"p1"_s);
        controller->setNoteDocument(u"a"_s, u"p1"_s, NoteDocument::plain(u"Ácido forte"_s));
        settle();
        notices.hideCurrent();
        // Lets the notice that was just hidden go away, so the next case cannot be satisfied by
        // it.
        clock.advance(1'000);
        clipboard = c.content;
        // A case with a hook needs a read that stays open while the hook runs; the others may
        // answer at once.
        readMs = c.whileReading ? 100 : 0;
        QTextEdit *f = field();
        f->setFocus();
        QTest::keyClick(f, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
        // Lets the key press start its paste before the hook runs. Otherwise the caret or the page
        // would change first and the paste would begin in the new place.
        QCoreApplication::processEvents();
        if (c.whileReading)
            c.whileReading(*this);
        // Longer than the 100 ms read, so the clipboard's content has arrived and the page has had
        // to decide what to do with it.
        clock.advance(200);
        settle();
        if (!c.notice.isEmpty()) {
            EXPECT_TRUE(noticeSays(c.notice)) << noticeNow().toStdString();
        }
        // p1 is checked even where the case moved to p2: a late paste must not reach the page it
        // was started on.
        EXPECT_EQ(pageOf(u"a"_s, u"p1"_s)->document->plainText(), c.text);
    }
}

TEST_F(NotesPageTest, aPageIsExportedAsTextAndAsHtml)
{
    open();
    for (const auto &[key, extension] :
         {std::pair(u"note-export-text"_s, u"txt"_s), std::pair(u"note-export-html"_s, u"html"_s)}) {
        SCOPED_TRACE(extension.toStdString());
        // Set before the menu is used, because the save callback returns this path as soon as the
        // format has been chosen.
        saveTo = temp.file(u"resumo."_s + extension);
        ASSERT_TRUE(menu(u"note-page-export"_s));
        ASSERT_TRUE(press(key));
        ASSERT_TRUE(
            noticeSays(u"Página exportada em ."_s + extension + u". Sua anotação no app foi mantida."_s));
        QFile file(*saveTo);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(u"Ácido forte"_s));
        // The name offered in the save dialog carries the extension of the chosen format.
        EXPECT_TRUE(suggested.endsWith(u"."_s + extension)) << suggested.toStdString();
        // Cleared before the second format, so its own notice is the one that is waited for.
        notices.hideCurrent();
        clock.advance(1'000);
    }
}

TEST_F(NotesPageTest, anExportWhosePageChangedWritesNothing)
{
    open();
    saveTo = temp.file(u"resumo.txt"_s);
    // The page changes while the format dialog is open.
    ASSERT_TRUE(menu(u"note-page-export"_s));
    controller->setNoteDocument(u"a"_s, u"p1"_s, NoteDocument::plain(u"outra janela"_s));
    ASSERT_TRUE(press(u"note-export-text"_s));
    EXPECT_TRUE(noticeSays(u"A página mudou. Exporte novamente a página desejada."_s));
    // The change came before the save dialog, and no file was created at the path that would have
    // been chosen.
    EXPECT_FALSE(QFile::exists(*saveTo));
    // The second half expects the same words, so the first notice has to be gone before it starts.
    notices.hideCurrent();
    clock.advance(1'000);

    // And while the save dialog is open.
    duringSave = [this] { controller->setNoteDocument(u"a"_s, u"p1"_s, NoteDocument::plain(u"de novo"_s)); };
    ASSERT_TRUE(menu(u"note-page-export"_s));
    ASSERT_TRUE(press(u"note-export-text"_s));
    EXPECT_TRUE(noticeSays(u"A página mudou. Exporte novamente a página desejada."_s));
    EXPECT_FALSE(QFile::exists(*saveTo));
    // A refused export gives the page's menu back; it must not stay locked as if the export were
    // still running.
    EXPECT_TRUE(find<QAbstractButton>(u"note-page-tabs-options"_s)->isEnabled());
}

TEST_F(NotesPageTest, theIndexPreviewsFollowEditsOfEachNotebook)
{
    open();
    const auto preview = [this](const QString &discipline) {
        return find<QLabel>(u"notebook-preview-"_s + discipline)->text();
    };
    // The preview is read from the label in the index, so the test sees what is displayed and not
    // just what is stored.
    EXPECT_EQ(preview(u"a"_s), u"Ácido forte"_s);
    QTextEdit *f = field();
    f->setFocus();
    QTest::keyClick(f, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(f, u"Base: "_s);
    settle();
    EXPECT_EQ(preview(u"a"_s), u"Base: Ácido forte"_s);
    EXPECT_EQ(preview(u"b"_s), u"módulo"_s);

    // A page of another notebook changed elsewhere (a floating note) shows there too.
    controller->setNoteDocument(u"b"_s, u"q1"_s, NoteDocument::plain(u"\n versor"_s));
    settle();
    // The empty first line and the blank before the word are passed over, so the first line with
    // text is the preview.
    EXPECT_EQ(preview(u"b"_s), u"versor"_s);
    EXPECT_EQ(preview(u"a"_s), u"Base: Ácido forte"_s);
}

TEST_F(NotesPageTest, theSearchFindsEveryNoteWithoutAccentsAndOpensTheHit)
{
    open();
    ASSERT_TRUE(click(u"notes-search-toggle"_s));
    auto *query = find<QLineEdit>(u"notes-search"_s);
    // The pages found by "química" are the two of that discipline, whose own texts do not contain
    // it, and "quimica lis" narrows them to "Lista". A count of -1 means that the results stay
    // hidden; 0 shows them with a count of zero.
    const struct {
        QString typed;
        int count;
    } cases[] = {{u"ACIDO"_s, 1},       {u"modulo"_s, 1}, {u"química"_s, 2},
                 {u"quimica lis"_s, 1}, {u"   "_s, -1},   {u"zebra"_s, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Each query replaces the one before, so the cases run in one open search.
        query->setText(c.typed);
        auto *panel = find(u"notes-search-results"_s);
        // The results wait for the pause after the last key.
        clock.advance(179);
        settle();
        clock.advance(1);
        settle();
        // Blanks alone are no query: the panel is hidden, although the same search showed results
        // a case earlier.
        if (c.count < 0) {
            EXPECT_FALSE(panel->isVisibleTo(&window));
            continue;
        }
        ASSERT_TRUE(panel->isVisibleTo(&window));
        EXPECT_EQ(find<QLabel>(u"notes-search-count"_s)->text(),
                  QString::number(c.count) + u" página(s) encontrada(s)"_s);
    }
    query->clear();
    QTest::keyClicks(query, u"exercicios"_s);
    clock.advance(180);
    settle();
    ASSERT_TRUE(click(u"note-search-result-a-p2"_s));
    EXPECT_EQ(controller->selectedNotePage()->id, u"p2"_s);
    // Opening a result closes the search over the notebooks and hands its query to the find bar of
    // the page.
    EXPECT_FALSE(query->isVisibleTo(&window));
    auto *findQuery = window.findChild<QLineEdit *>(u"note-find-query"_s);
    ASSERT_NE(findQuery, nullptr);
    EXPECT_EQ(findQuery->text(), u"exercicios"_s);
    const NoteTextSelection hit = [&] {
        // The find bar selected the first hit of the page.
        const QTextCursor cursor = field()->textCursor();
        return NoteTextSelection::range(cursor.anchor(), cursor.position());
    }();
    // "exercicios", typed without its accent, selects "exercícios" from 0 to 10, the whole first
    // word of p2.
    EXPECT_EQ(hit.start(), 0);
    EXPECT_EQ(hit.end(), 10);
}

TEST_F(NotesPageTest, theOpenSearchTakesItsWholeWidthBesideTheTitleAndFitsANarrowPage)
{
    // The last width is too narrow for a box of 380 beside a title, so there the box is held only
    // to the page's right edge.
    const struct {
        int width;
        int boxWidth; // 0: no wider than the page
    } cases[] = {{1100, 380}, {1366, 380}, {460, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        open({}, c.width);
        // A page made after the window was shown starts hidden.
        page->show();
        settle();
        auto *box = find(u"notes-search-box"_s);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(click(u"notes-search-toggle"_s));
        settle();
        auto *query = find<QLineEdit>(u"notes-search"_s);
        ASSERT_TRUE(query->isVisibleTo(&window));
        if (c.boxWidth > 0) {
            EXPECT_EQ(box->width(), c.boxWidth);
            // Right-aligned: the box ends where the title's row ends.
            EXPECT_EQ(
                box->mapTo(page, QPoint(box->width(), 0)).x(),
                find(u"notes-heading"_s)->mapTo(page, QPoint(find(u"notes-heading"_s)->width(), 0)).x());
        } else {
            EXPECT_LE(box->mapTo(page, QPoint(box->width(), 0)).x(), page->width());
        }
        // Room for the hint "Buscar anotações…" and a query.
        EXPECT_GE(query->width(), std::min(300, page->width() - 80));
        // The next open() replaces the controller that this page points at, while the window is
        // used again.
        delete page;
        page = nullptr;
    }
}

// From 760 px the title and the search share one row, half each; narrower, the search stands
// under the title at the right. The page follows its width both ways, closed and open.
TEST_F(NotesPageTest, theSearchStandsBesideTheTitleFrom760AndUnderItBelow)
{
    open({}, 1366);
    // The list crosses 760 in both directions and by a single pixel, so a layout that switches one
    // way but does not come back is caught.
    const struct {
        int width;
        bool beside;
    } widths[] = {{1366, true}, {760, true}, {759, false}, {700, false}, {460, false},
                  {759, false}, {760, true}, {1000, true}, {700, false}, {1366, true}};
    auto *title = find(u"page-heading-title"_s);
    auto *box = find(u"notes-search-box"_s);
    ASSERT_NE(title, nullptr);
    ASSERT_NE(box, nullptr);
    // Measures the title, the search box and the workspace in page coordinates, since they have
    // different parents.
    const auto check = [&](int width, bool beside, bool searchOpen) {
        SCOPED_TRACE(testing::Message() << width << (searchOpen ? " open" : " closed"));
        const QRect titleRect(title->mapTo(page, QPoint(0, 0)), title->size());
        const QRect boxRect(box->mapTo(page, QPoint(0, 0)), box->size());
        const QRect workspace(find(u"notes-workspace"_s)->mapTo(page, QPoint(0, 0)),
                              find(u"notes-workspace"_s)->size());
        ASSERT_TRUE(box->isVisibleTo(&window));
        // Right-aligned at the end of the page's width in both arrangements.
        EXPECT_EQ(boxRect.right(), page->width() - 1);
        if (beside) {
            // The same row: the search in the right half, the title in the left one.
            EXPECT_LT(boxRect.top(), titleRect.bottom());
            // Each half belongs to one of them: the box starts no further left than the middle,
            // and the title ends no further right.
            EXPECT_GE(boxRect.left(), page->width() / 2);
            EXPECT_LE(titleRect.right(), page->width() / 2);
            if (!searchOpen) {
                EXPECT_GE(workspace.top(), 64);
            }
        } else {
            EXPECT_GE(boxRect.top(), titleRect.bottom());
            // The title keeps the whole width for itself.
            EXPECT_GT(titleRect.right(), page->width() / 2);
        }
        // In both arrangements the workspace starts beneath the search, open or closed, so the two
        // do not cover each other.
        EXPECT_GE(workspace.top(), boxRect.bottom());
        if (searchOpen) {
            EXPECT_GE(find(u"notes-search"_s)->width(), std::min(300, page->width() - 80));
        }
    };
    for (const auto &w : widths) {
        page->resize(w.width, 900);
        settle();
        check(w.width, w.beside, false);
        ASSERT_TRUE(click(u"notes-search-toggle"_s));
        check(w.width, w.beside, true);
        // Closed again before the next width, which starts by checking the closed state.
        ASSERT_TRUE(click(u"notes-search-close"_s));
    }
}

// The results stand on a panel of the theme's panel tone, the count included, with no box of the
// window's colour behind the rows; the notes' scrolling lists use the thin scroll bar.
TEST_F(NotesPageTest, theSearchResultsStandOnAPanelOfTheirOwn)
{
    Notebook many;
    for (int i = 0; i < 6; ++i)
        many.append(notesPageOf(u"p"_s + QString::number(i), u"P"_s + QString::number(i),
                                NoteDocument::plain(u"ácido"_s)));
    Notebooks notebooks;
    notebooks.insert(u"a"_s, many);
    open(notebooks);
    ASSERT_TRUE(click(u"notes-search-toggle"_s));
    QTest::keyClicks(find<QLineEdit>(u"notes-search"_s), u"acido"_s);
    clock.advance(180);
    settle();
    auto *panel = find(u"notes-search-results"_s);
    auto *list = find<QScrollArea>(u"notes-search-list"_s);
    ASSERT_TRUE(panel->isVisibleTo(&window));
    // Six results have to be more than the list can show at once, so that the scrolled area is
    // what is being looked at.
    ASSERT_GT(list->verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(list->widget()->autoFillBackground()) << "the rows' page paints a box";

    const QColor tone = surfaces(page).panel();
    // If the panel's tone equalled the window's colour, a box painted behind the rows could not be
    // seen and the pixel checks would prove nothing.
    ASSERT_NE(tone, window.palette().color(QPalette::Window));
    const QImage picture = panel->grab().toImage();
    const QPoint count = find(u"notes-search-count"_s)->mapTo(panel, QPoint(0, 0));
    const QPoint rows = list->mapTo(panel, QPoint(0, 0));
    // One point lies on the panel itself and one inside the list beside the rows' text, so a box
    // behind the rows would show at the second.
    const struct {
        const char *name;
        QPoint at;
    } points[] = {
        {"above the count", QPoint(panel->width() / 2, count.y() / 2)},
        {"right of a row's text, inside the list", rows + QPoint(list->viewport()->width() - 4, 38)},
    };
    for (const auto &point : points)
        EXPECT_EQ(picture.pixelColor(point.at).rgb(), tone.rgb()) << point.name;

    for (const QString &key : {u"notes-search-list"_s, u"notes-index-list"_s, u"note-editor-scroll"_s}) {
        QScrollBar *bar = find<QScrollArea>(key)->verticalScrollBar();
        // Asks the bar's own style for its thickness, so the check holds whether or not the bar is
        // visible at the moment.
        EXPECT_EQ(bar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar), 8)
            << key.toStdString();
    }
}

// A result's title and its detail are drawn together, with no wide blank band between them that
// would pair the detail with the next row's title.
TEST_F(NotesPageTest, aResultsTitleAndDetailStayTogether)
{
    open();
    ASSERT_TRUE(click(u"notes-search-toggle"_s));
    QTest::keyClicks(find<QLineEdit>(u"notes-search"_s), u"acido"_s);
    clock.advance(180);
    settle();
    auto *row = find(u"note-search-result-a-p1"_s);
    ASSERT_NE(row, nullptr);
    const QImage picture = row->grab().toImage();
    // The pixel near the corner is taken as the row's background; whatever differs from it counts
    // as drawn.
    const QRgb blank = picture.pixel(1, 1);
    // Collects the pixel rows that have at least one drawn pixel, from top to bottom.
    QList<int> inked;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) != blank) {
                inked.append(y);
                break;
            }
        }
    }
    // Makes sure that something was drawn; first() and last() below need a list that is not empty.
    ASSERT_GE(inked.size(), 10);
    int widestGap = 0;
    // Counts the blank pixel rows between two drawn ones: drawn rows at 20 and 29 leave 29 - 20 -
    // 1 = 8, the most that is allowed.
    for (qsizetype i = 1; i < inked.size(); ++i)
        widestGap = std::max(widestGap, inked[i] - inked[i - 1] - 1);
    EXPECT_LE(widestGap, 8);
    // Centred: as much room above the title as below the detail, give or take a few pixels.
    EXPECT_LE(std::abs(inked.first() - (picture.height() - 1 - inked.last())), 6);
}

// Every result row starts with the page's icon: the same strokes in front of each title, and the
// lines of text only after it.
TEST_F(NotesPageTest, eachResultShowsThePagesIconBeforeItsLines)
{
    open();
    ASSERT_TRUE(click(u"notes-search-toggle"_s));
    QTest::keyClicks(find<QLineEdit>(u"notes-search"_s), u"a"_s);
    clock.advance(180);
    settle();
    QList<QImage> fronts;
    for (const QString &key : {u"note-search-result-a-p1"_s, u"note-search-result-b-q1"_s}) {
        QWidget *row = find(key);
        ASSERT_NE(row, nullptr) << key.toStdString();
        // One common format without transparency, so that the pixels of the two rows compare by
        // colour alone.
        const QImage picture = row->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb blank = picture.pixel(1, 1);
        int inked = 0;
        for (int y = 0; y < picture.height(); ++y) {
            // The strip from x = 12 to 29 is where the icon stands; the 30 drawn pixels asked for
            // below rule out an empty place.
            for (int x = 12; x < 30; ++x)
                inked += picture.pixel(x, y) != blank;
        }
        EXPECT_GT(inked, 30) << key.toStdString();
        // The front 34 pixels hold the icon and none of the text. The two titles differ, so equal
        // pictures show that no text reaches into this part.
        fronts.append(picture.copy(0, 0, 34, picture.height()));
    }
    ASSERT_EQ(fronts.size(), 2);
    EXPECT_EQ(fronts[0], fronts[1]);
}

// The query field and the narrow page's drop-downs wear the tones of the theme the page stands in,
// also after the theme changed.
TEST_F(NotesPageTest, theSearchFieldTakesTheThemesTones)
{
    open();
    // Green comes twice in a row, so setting the theme that already holds has to keep the tones as
    // well.
    for (const AppTheme theme : {AppTheme::black, AppTheme::green, AppTheme::green, AppTheme::white}) {
        SCOPED_TRACE(int(theme));
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, theme));
        ASSERT_TRUE(click(u"notes-search-toggle"_s));
        auto *query = find<QLineEdit>(u"notes-search"_s);
        // The field's base colour is compared with the inset tone of the theme just set, so a
        // colour left from the theme before would fail.
        EXPECT_EQ(query->palette().color(QPalette::Base), AppSurfaces(theme).inset());
        ASSERT_TRUE(click(u"notes-search-close"_s));
    }
    // The narrow page's drop-downs too, and they follow a change of theme while shown.
    page->resize(700, 900);
    settle();
    for (const AppTheme theme : {AppTheme::white, AppTheme::black}) {
        SCOPED_TRACE(int(theme));
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, theme));
        settle();
        for (const QString &key : {u"note-discipline"_s, u"note-page"_s}) {
            auto *box = find<QComboBox>(key);
            ASSERT_TRUE(box->isVisibleTo(&window));
            EXPECT_EQ(box->palette().color(QPalette::Base), AppSurfaces(theme).inset()) << key.toStdString();
        }
    }
}

TEST_F(NotesPageTest, moreThanThirtyHitsListThirtyAndSaySo)
{
    Notebook many;
    // One page more than the list shows: p0 to p30 all contain the word.
    for (int i = 0; i < 31; ++i)
        many.append(notesPageOf(u"p"_s + QString::number(i), u"P"_s + QString::number(i),
                                NoteDocument::plain(u"ácido"_s)));
    Notebooks notebooks;
    notebooks.insert(u"a"_s, many);
    open(notebooks);
    ASSERT_TRUE(click(u"notes-search-toggle"_s));
    QTest::keyClicks(find<QLineEdit>(u"notes-search"_s), u"acido"_s);
    clock.advance(180);
    settle();
    EXPECT_EQ(find<QLabel>(u"notes-search-count"_s)->text(), u"31 página(s) encontrada(s)"_s);
    EXPECT_TRUE(find(u"notes-search-more"_s)->isVisibleTo(&window));
    // The rows run in page order up to p29, the thirtieth. The count still says 31, and the extra
    // line tells that more were found.
    EXPECT_NE(find(u"note-search-result-a-p29"_s), nullptr);
    EXPECT_EQ(find(u"note-search-result-a-p30"_s), nullptr);
    // The rows scroll inside a list no taller than 0.3 of the window (900 px here).
    EXPECT_EQ(find(u"notes-search-list"_s)->height(), 240);
    // A lower window lowers the list with it.
    window.resize(1100, 500);
    page->resize(window.size());
    settle();
    // 0.3 * 500 is 150. At 900 the same share would be 270, yet the list stood at 240, so a fixed
    // upper bound held there.
    EXPECT_EQ(find(u"notes-search-list"_s)->height(), 150);

    // Editing a page while the search is open takes it out of the hits.
    controller->setNoteDocument(u"a"_s, u"p0"_s, NoteDocument::plain(u"base"_s));
    settle();
    // p0 no longer matches, which leaves exactly thirty. They fit in the list, so the line about
    // further hits goes away.
    EXPECT_EQ(find<QLabel>(u"notes-search-count"_s)->text(), u"30 página(s) encontrada(s)"_s);
    EXPECT_FALSE(find(u"notes-search-more"_s)->isVisibleTo(&window));
}

// Tab walks from the query to the close button and on through the rows, and Escape on a row
// closes the search.
TEST_F(NotesPageTest, tabWalksFromTheQueryThroughTheResults)
{
    open();
    ASSERT_TRUE(click(u"notes-search-toggle"_s));
    auto *query = find<QLineEdit>(u"notes-search"_s);
    // The single letter matches all three pages, so there is a row for each of them.
    QTest::keyClicks(query, u"a"_s);
    clock.advance(180);
    settle();
    ASSERT_NE(find(u"note-search-result-a-p2"_s), nullptr);
    query->setFocus();
    // The close button comes first and then the rows in the order they are listed, across both
    // disciplines.
    const QString expected[] = {u"notes-search-close"_s, u"note-search-result-a-p1"_s,
                                u"note-search-result-a-p2"_s, u"note-search-result-b-q1"_s};
    for (const QString &key : expected) {
        // The key goes to whatever holds the focus, so each step depends on where the one before
        // really led.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), key);
    }
    // Escape on a result closes the search as it does in the field.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(query->isVisibleTo(&window));
    EXPECT_TRUE(find(u"notes-search-toggle"_s)->isVisibleTo(&window));
    // No list of the page stops the Tab walk on itself, where no focus would show.
    for (const QString &key : {u"notes-search-list"_s, u"notes-index-list"_s, u"note-page-tabs-list"_s,
                               u"note-editor-scroll"_s, u"note-format-scroll"_s})
        EXPECT_EQ(find(key)->focusPolicy(), Qt::NoFocus) << key.toStdString();
}

TEST_F(NotesPageTest, aSearchResultOpensFromTheKeyboard)
{
    open();
    ASSERT_TRUE(click(u"notes-search-toggle"_s));
    QTest::keyClicks(find<QLineEdit>(u"notes-search"_s), u"modulo"_s);
    clock.advance(180);
    settle();
    auto *row = find<QAbstractButton>(u"note-search-result-b-q1"_s);
    ASSERT_NE(row, nullptr);
    // The row takes the focus by itself here; the test is about the key that opens it and not
    // about how Tab gets there.
    row->setFocus();
    QTest::keyClick(row, Qt::Key_Return);
    settle();
    ASSERT_NE(controller->selectedNotePage(), nullptr);
    EXPECT_EQ(controller->selectedNotePage()->id, u"q1"_s);
    EXPECT_FALSE(find(u"notes-search"_s)->isVisibleTo(&window));
}

TEST_F(NotesPageTest, theToolbarActsOnThePageShownAfterEverySwitch)
{
    open();
    // Selects the whole text through the keyboard and presses a tool; false when the tool cannot
    // be pressed.
    const auto formatAll = [this](const QString &tool) {
        QTextEdit *f = field();
        f->setFocus();
        QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
        settle();
        return click(tool);
    };
    ASSERT_TRUE(click(u"note-tab-p2"_s));
    ASSERT_TRUE(formatAll(u"note-bold"_s));
    EXPECT_TRUE(pageOf(u"a"_s, u"p2"_s)->document->styleAt(0).bold);
    // p1 was shown before p2, so a toolbar still tied to it would have made p1 bold instead.
    EXPECT_FALSE(pageOf(u"a"_s, u"p1"_s)->document->styleAt(0).bold);

    // Narrow, the toolbar is built again; another discipline's page is chosen after that.
    page->resize(700, 900);
    settle();
    auto *disciplines = find<QComboBox>(u"note-discipline"_s);
    disciplines->activated(disciplines->findData(u"b"_s));
    settle();
    ASSERT_EQ(field()->toPlainText(), u"módulo"_s);
    ASSERT_TRUE(formatAll(u"note-italic"_s));
    EXPECT_TRUE(pageOf(u"b"_s, u"q1"_s)->document->styleAt(0).italic);
    // The page that the toolbar served before the switch keeps its style, so the new toolbar acts
    // on the new page alone.
    EXPECT_FALSE(pageOf(u"a"_s, u"p2"_s)->document->styleAt(0).italic);
}

TEST_F(NotesPageTest, ctrlFTakesTheTypingToTheFindField)
{
    open();
    QTextEdit *f = field();
    f->setFocus();
    settle();
    QTest::keyClick(f, Qt::Key_F, Qt::ControlModifier);
    settle();
    auto *query = find<QLineEdit>(u"note-find-query"_s);
    ASSERT_NE(query, nullptr);
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    // Typed into the widget that has the focus and not into the query directly: that is what shows
    // that Ctrl+F moved the keyboard there.
    QTest::keyClicks(focused, u"forte"_s);
    settle();
    EXPECT_EQ(query->text(), u"forte"_s);
    // None of the letters went into the note.
    EXPECT_EQ(pageOf(u"a"_s, u"p1"_s)->document->plainText(), u"Ácido forte"_s);
}

TEST_F(NotesPageTest, withoutDisciplinesOnlyTheHeadingAndTheEmptyStateShow)
{
    openEmpty();
    // All three parts are found in either state of the page, and the test is about which of them
    // can be seen.
    EXPECT_TRUE(find(u"notes-empty"_s)->isVisibleTo(&window));
    EXPECT_FALSE(find(u"notes-workspace"_s)->isVisibleTo(&window));
    EXPECT_FALSE(find(u"notes-search-box"_s)->isVisibleTo(&window));
}

TEST_F(NotesPageTest, imagesComeFromThePickerTheClipboardAndADropAndShowOverTheirRun)
{
    open({}, 700);
    const QString png = writeFile(u"foto.png"_s, notesPng(40, 20));
    const NoteImageRef copied = notesImage(u"0123456789abcdef0123456789abcdef"_s);
    // What a copy from another note would bring: the text with the image's place in it, the
    // image's record and its bytes under the same id.
    const NoteImageFragment fragment{.runs =
                                         NoteDocument::make({NoteRun(u"x"_s), NoteRun::ofImage(copied->id)}),
                                     .images = {copied},
                                     .files = {NoteImageFile{.id = copied->id, .bytes = notesPng(40, 20)}}};
    const struct {
        const char *name;
        std::function<void(NotesPageTest &)> act;
    } ways[] = {
        {"picker",
         [&](NotesPageTest &t) {
             t.pickPath = png;
             EXPECT_TRUE(t.click(u"note-add-image"_s));
         }},
        {"clipboard image",
         [](NotesPageTest &t) {
             t.clipboard = {
                 .image = ImportedNoteImage{
                     .bytes = notesPng(40, 20), .width = 40, .height = 20, .name = u"Imagem colada.png"_s}};
             t.pasteAtEnd();
         }},
        {"clipboard fragment",
         [&](NotesPageTest &t) {
             t.clipboard = {.imageFragment = fragment};
             t.pasteAtEnd();
         }},
        {"drop", [&](NotesPageTest &t) { t.dropFiles({png}); }},
    };
    // The ways run one after the other on the same page, so each adds one image to those already
    // there.
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        const qsizetype before = pageOf(u"a"_s, u"p1"_s)->images.size();
        way.act(*this);
        ASSERT_TRUE(waitFor([&] {
            settle();
            return pageOf(u"a"_s, u"p1"_s)->images.size() == before + 1;
        })) << noticeNow().toStdString();
        // This local name hides the fixture's `page` widget: here it is the stored page.
        const NotePageRef page = pageOf(u"a"_s, u"p1"_s);
        const NoteImageRef record = page->images.last();
        // The inserted image gets an id of its own. Reusing the copied one would tie two pages to
        // the same stored file.
        EXPECT_NE(record->id, copied->id);
        EXPECT_TRUE(page->document->imageIds().contains(record->id));
        NoteInlineImage *shown = shownImage(record->id);
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->failureText().isEmpty());
        // Placed in the field's viewport, the picture lies over the text where its character
        // stands.
        EXPECT_EQ(shown->parentWidget(), field()->viewport());
        EXPECT_TRUE(shown->isVisibleTo(&window));
    }

    // A key on the handle stores the new width; the same control shows it, and the text makes room.
    const NoteImageRef last = pageOf(u"a"_s, u"p1"_s)->images.last();
    // The last image belongs to the drop, so its stored width is whatever the insertion gave it;
    // the checks below are relative to that.
    NoteInlineImage *shown = shownImage(last->id);
    ASSERT_NE(shown, nullptr);
    const int before = shown->width();
    shown->handle()->setFocus();
    // One press on the right arrow widens the picture by 20 pixels.
    QTest::keyClick(shown->handle(), Qt::Key_Right);
    settle();
    EXPECT_EQ(pageOf(u"a"_s, u"p1"_s)->images.last()->displayWidth, last->displayWidth + 20);
    // The same object as before, so the resize neither rebuilt the control nor took the focus off
    // its handle.
    EXPECT_EQ(find<NoteInlineImage>(u"note-image-"_s + last->id), shown);
    // The control grew by as much as the stored width, so nothing held the picture narrower than
    // its record says.
    EXPECT_EQ(shown->width(), before + 20);
}

TEST_F(NotesPageTest, anImageWhosePageChangedMeanwhileStoresNothing)
{
    open({}, 700);
    const QString png = writeFile(u"foto.png"_s, notesPng(40, 20));
    const NoteImageRef copied = notesImage(u"0123456789abcdef0123456789abcdef"_s);
    // The change that each way has to survive: another page is selected before the image is ready.
    const auto switchPage = [](NotesPageTest &t) { t.controller->selectNotePage(u"p2"_s); };
    const struct {
        const char *name;
        std::function<void(NotesPageTest &)> act;
    } ways[] = {
        {"picker",
         [&](NotesPageTest &t) {
             t.pickPath = png;
             // Stored in the fixture and run later from inside the file callback, after the click
             // and before the path is known.
             t.duringPick = [&t, switchPage] { switchPage(t); };
             EXPECT_TRUE(t.click(u"note-add-image"_s));
         }},
        {"clipboard image",
         [&](NotesPageTest &t) {
             t.clipboard = {.image = ImportedNoteImage{
                                .bytes = notesPng(40, 20), .width = 40, .height = 20, .name = u"a.png"_s}};
             t.readMs = 100;
             t.pasteAtEnd();
             // Starts the paste before the page is switched, so it belongs to p1 and ends while p2
             // is shown.
             QCoreApplication::processEvents();
             switchPage(t);
         }},
        {"clipboard fragment",
         [&](NotesPageTest &t) {
             t.clipboard = {.imageFragment = NoteImageFragment{
                                .runs = NoteDocument::make({NoteRun::ofImage(copied->id)}),
                                .images = {copied},
                                .files = {NoteImageFile{.id = copied->id, .bytes = notesPng(40, 20)}}}};
             t.readMs = 100;
             t.pasteAtEnd();
             QCoreApplication::processEvents();
             switchPage(t);
         }},
        {"drop",
         [&](NotesPageTest &t) {
             // The drop is accepted for p1 and its file is worked on afterwards, so switching
             // straight away still comes before the result.
             t.dropFiles({png});
             switchPage(t);
         }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        controller->selectNotePage(u"p1"_s);
        settle();
        notices.hideCurrent();
        clock.advance(1'000);
        // Delays and hooks left by an earlier way would otherwise act on this one.
        readMs = 0;
        duringPick = {};
        way.act(*this);
        // Longer than the 100 ms that the clipboard ways take, so their read has ended by the time
        // the notice is awaited.
        clock.advance(200);
        EXPECT_TRUE(noticeSays(u"A página mudou. Cole ou insira novamente na página desejada."_s))
            << noticeNow().toStdString();
        // Both pages are checked: the late image must go neither to the page it was meant for nor
        // to the one now shown.
        for (const QString &id : {u"p1"_s, u"p2"_s}) {
            EXPECT_TRUE(pageOf(u"a"_s, id)->images.isEmpty());
            EXPECT_TRUE(pageOf(u"a"_s, id)->document->imageIds().isEmpty());
        }
    }
}

TEST_F(NotesPageTest, aPastedImageWhoseCaretMovedWhileItWasCheckedStoresNothing)
{
    open({}, 700);
    clipboard = {.image = ImportedNoteImage{
                     .bytes = notesPng(40, 20), .width = 40, .height = 20, .name = u"Imagem colada.png"_s}};
    // `readMs` is 0, so the clipboard answers at once and the time in which the caret moves is
    // that of the image check.
    pasteAtEnd();
    // The image is being checked in a worker: the caret goes back to the start meanwhile.
    QTextEdit *f = field();
    QTextCursor caret = f->textCursor();
    caret.setPosition(0);
    f->setTextCursor(caret);
    EXPECT_TRUE(noticeSays(u"Não foi possível colar. A edição mudou. Cole novamente no local desejado."_s))
        << noticeNow().toStdString();
    // Neither a record nor a place in the text is stored, so the refused paste leaves no half of
    // an image behind.
    const NotePageRef page = pageOf(u"a"_s, u"p1"_s);
    EXPECT_TRUE(page->images.isEmpty());
    EXPECT_TRUE(page->document->imageIds().isEmpty());
}

TEST_F(NotesPageTest, aBadImageIsRefusedWithItsReasonAndNothingStored)
{
    open({}, 700);
    // The name ends in .png but the content is text, so the file passes a check by name and fails
    // once it is decoded.
    const QString text = writeFile(u"nota.png"_s, "isto não é uma imagem");
    const QString png = writeFile(u"foto.png"_s, notesPng(40, 20));
    const NoteImageRef copied = notesImage(u"0123456789abcdef0123456789abcdef"_s);
    // `notice` is the beginning that is expected. An empty one stands for a cancelled pick, which
    // has to pass without a word.
    const struct {
        const char *name;
        std::function<void(NotesPageTest &)> act;
        QString notice;
    } cases[] = {
        {"picked file that is no image",
         [&](NotesPageTest &t) {
             t.pickPath = text;
             EXPECT_TRUE(t.click(u"note-add-image"_s));
         },
         u"Não foi possível inserir a imagem. "_s},
        {"two files dropped",
         [&](NotesPageTest &t) {
             t.dropFiles({png, png});
         },
         u"Não foi possível inserir a imagem. Use uma imagem PNG, JPEG ou WEBP estático por vez. PDFs vão nos Materiais de apoio."_s},
        {"copied image whose bytes are broken",
         [&](NotesPageTest &t) {
             t.clipboard = {.imageFragment = NoteImageFragment{
                                .runs = NoteDocument::make({NoteRun::ofImage(copied->id)}),
                                .images = {copied},
                                .files = {NoteImageFile{.id = copied->id, .bytes = "not a png"}}}};
             t.pasteAtEnd();
         },
         u"Não foi possível colar. "_s},
        {"cancelled picker",
         [](NotesPageTest &t) {
             t.pickPath.reset();
             EXPECT_TRUE(t.click(u"note-add-image"_s));
         },
         QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        notices.hideCurrent();
        // Waits until no notice is left, since a case that expects none would fail on one from the
        // case before.
        ASSERT_TRUE(waitFor([&] {
            settle();
            return notices.current() == nullptr;
        }));
        c.act(*this);
        if (c.notice.isEmpty()) {
            settle();
            EXPECT_EQ(notices.current(), nullptr) << noticeNow().toStdString();
        } else {
            EXPECT_TRUE(noticeStarts(c.notice)) << noticeNow().toStdString();
        }
        EXPECT_TRUE(pageOf(u"a"_s, u"p1"_s)->images.isEmpty());
        EXPECT_EQ(pageOf(u"a"_s, u"p1"_s)->document->plainText(), u"Ácido forte"_s);
        // The button may still be out of use while a refused insertion ends, so the next case
        // waits until it can be pressed again.
        EXPECT_TRUE(waitFor([&] { return find<QAbstractButton>(u"note-add-image"_s)->isEnabled(); }));
    }
}

TEST_F(NotesPageTest, deletingAndUndoingAnImageKeepsItsRecordBehindItsRun)
{
    const NoteImageRef image = notesImage(u"00112233445566778899aabbccddeeff"_s);
    // The bytes are stored before the page opens, so the image named in the text can be loaded and
    // shows no failure.
    syncWait(images.write(image->id, notesPng(40, 20)));
    Notebooks notebooks;
    notebooks.insert(
        u"a"_s,
        {makeRef<NotePage>(NotePage{.id = u"p1"_s,
                                    .title = u"Resumo"_s,
                                    .document = NoteDocument::make(
                                        {NoteRun(u"a\n"_s), NoteRun::ofImage(image->id), NoteRun(u"\nb"_s)}),
                                    .images = {image}})});
    notebooks.insert(u"b"_s, {notesPageOf(u"q1"_s, u"Vetores"_s, NoteDocument::plain(u"módulo"_s))});
    open(notebooks);
    NoteInlineImage *shown = shownImage(image->id);
    ASSERT_NE(shown, nullptr);

    // At its stored width, on its own line between the two lines of text, with no gap after it.
    auto *f = qobject_cast<NoteTextField *>(field());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(shown->shownWidth(), 200);
    // The picture's place is given in the viewport and caretRectAt() answers in the field's
    // coordinates, so the corner is mapped before the two are compared.
    const QPoint top = f->viewport()->mapTo(f, shown->geometry().topLeft());
    const int bottom = top.y() + shown->height();
    EXPECT_GE(top.y(), f->caretRectAt(0).bottom() - 1);
    // In "a", line break, image, line break, "b" the image sits at offset 2 and "b" at 4. The line
    // of "b" has to begin right below the picture, with 8 pixels to spare at most.
    const int next = f->caretRectAt(4).top();
    EXPECT_GE(next, bottom - 1);
    EXPECT_LE(next, bottom + 8);

    f->setFocus();
    QTextCursor caret = f->textCursor();
    // Offset 3 is just behind the image, so one Backspace removes the image and neither line
    // break.
    caret.setPosition(3);
    f->setTextCursor(caret);
    QTest::keyClick(f, Qt::Key_Backspace);
    settle();
    EXPECT_EQ(pageOf(u"a"_s, u"p1"_s)->document->plainText(), u"a\n\nb"_s);
    // Once its character is gone, the control over it is gone too.
    EXPECT_EQ(find<QWidget>(u"note-image-"_s + image->id), nullptr);

    QTest::keyClick(f, Qt::Key_Z, Qt::ControlModifier);
    settle();
    const NotePageRef page = pageOf(u"a"_s, u"p1"_s);
    EXPECT_EQ(page->document->imageIds(), QStringList{image->id});
    // After the undo the page holds the same record again, so the picture can be found and loaded
    // under its old id.
    EXPECT_EQ(page->images, QList<NoteImageRef>{image});
    NoteInlineImage *back = shownImage(image->id);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->failureText().isEmpty());

    // A copy across the image carries its record and bytes; the paste stores them anew.
    QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(f, Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] {
        settle();
        return writtenImages.has_value();
    })) << noticeNow().toStdString();
    EXPECT_FALSE(writtenImages->fragment.isEmpty());
    EXPECT_TRUE(writtenImages->html.contains(u"data:image/png;base64,"_s));
    // A selection with an image goes through the writer for images, and the one for styled text is
    // not called.
    EXPECT_EQ(written, std::nullopt);
}

TEST_F(NotesPageTest, aCopyOfMoreThanTenImagesIsRefused)
{
    QList<NoteRun> runs;
    QList<NoteImageRef> records;
    // Eleven images, one above the limit that the notice names.
    for (int i = 0; i < 11; ++i) {
        // The index in base 16, padded with zeros to 32 characters, gives each image an id of its
        // own: 10 ends in "a".
        records.append(notesImage(QString::number(i, 16).rightJustified(32, u'0')));
        runs.append(NoteRun::ofImage(records.last()->id));
    }
    Notebooks notebooks;
    notebooks.insert(
        u"a"_s,
        {makeRef<NotePage>(NotePage{
            .id = u"p1"_s, .title = u"Resumo"_s, .document = NoteDocument::make(runs), .images = records})});
    notebooks.insert(u"b"_s, {notesPageOf(u"q1"_s, u"Vetores"_s, NoteDocument::plain(u"módulo"_s))});
    open(notebooks);
    QTextEdit *f = field();
    f->setFocus();
    QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(f, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(noticeSays(u"Não foi possível copiar a seleção. Copie até 10 imagens de uma vez."_s))
        << noticeNow().toStdString();
    // Refused as a whole: the first ten are not copied either.
    EXPECT_EQ(writtenImages, std::nullopt);
}

TEST_F(NotesPageTest, aFractionIsWrittenInItsDialogPutInTheTextAndEditedAgain)
{
    open();
    // The offset of the first math object in the stored document, or -1 when there is none.
    const auto mathOffset = [this]() -> qsizetype {
        const NoteDocumentRef document = pageOf(u"a"_s, u"p1"_s)->document;
        for (qsizetype i = 0; i < document->length(); ++i) {
            if (document->mathAt(i))
                return i;
        }
        return -1;
    };
    // Waits for the dialog, fills both fields and presses apply. True says that the button was
    // pressed, even where the page then refuses the result.
    const auto apply = [this](const QString &top, const QString &bottom) {
        if (!waitFor([&] {
                settle();
                auto *field = find<QLineEdit>(u"math-top"_s);
                return field && field->isVisibleTo(&window);
            }))
            return false;
        find<QLineEdit>(u"math-top"_s)->setText(top);
        find<QLineEdit>(u"math-bottom"_s)->setText(bottom);
        return press(u"math-apply"_s);
    };
    typeAtEnd(u" "_s);
    ASSERT_TRUE(click(u"note-fractions"_s));
    ASSERT_TRUE(apply(u"a"_s, u"b"_s));
    settle();
    const qsizetype at = mathOffset();
    // The fraction lands at the caret behind the added blank: "Ácido forte " has 12 characters, so
    // its offset is 12.
    ASSERT_EQ(at, u"Ácido forte "_s.size());
    EXPECT_EQ(pageOf(u"a"_s, u"p1"_s)->document->mathAt(at),
              (NoteMath{NoteMathKind::fraction, u"a"_s, u"b"_s}));

    // Selected and confirmed with Enter, the dialog opens on it and replaces it.
    QTextEdit *f = field();
    f->setFocus();
    QTextCursor cursor = f->textCursor();
    cursor.setPosition(int(at));
    // A math object takes one position in the text however long its parts are, so selecting it
    // means going from `at` to `at + 1`.
    cursor.setPosition(int(at + 1), QTextCursor::KeepAnchor);
    f->setTextCursor(cursor);
    settle();
    QTest::keyClick(f, Qt::Key_Return);
    // The wait asks for the old numerator as well, so it ends once the dialog has been filled from
    // the selected object.
    ASSERT_TRUE(waitFor([&] {
        settle();
        auto *top = find<QLineEdit>(u"math-top"_s);
        return top && top->isVisibleTo(&window) && top->text() == u"a"_s;
    }));
    ASSERT_TRUE(apply(u"c"_s, u"b"_s));
    settle();
    const NoteDocumentRef edited = pageOf(u"a"_s, u"p1"_s)->document;
    EXPECT_EQ(edited->mathAt(at), (NoteMath{NoteMathKind::fraction, u"c"_s, u"b"_s}));
    // 12 characters and one object: the edited fraction took the place of the old one instead of
    // standing beside it.
    EXPECT_EQ(edited->length(), at + 1);

    // A result that arrives after the page's document was replaced inserts nothing.
    ASSERT_TRUE(click(u"note-fractions"_s));
    ASSERT_TRUE(waitFor([&] {
        settle();
        return find<QLineEdit>(u"math-top"_s) != nullptr;
    }));
    controller->setNoteDocument(u"a"_s, u"p1"_s, NoteDocument::plain(u"salvo por outra janela"_s));
    // The dialog still accepts the input; the page refuses the result, because the document it was
    // opened for has been replaced.
    ASSERT_TRUE(apply(u"x"_s, u"y"_s));
    EXPECT_TRUE(noticeSays(u"A página mudou. Abra a ferramenta novamente."_s)) << noticeNow().toStdString();
    EXPECT_EQ(pageOf(u"a"_s, u"p1"_s)->document->plainText(), u"salvo por outra janela"_s);
}

TEST_F(NotesPageTest, aFormulaFoundBySearchGoesWhereTheCaretWas)
{
    open();
    typeAtEnd(u" "_s);
    ASSERT_TRUE(click(u"note-formulas"_s));
    QLineEdit *search = nullptr;
    ASSERT_TRUE(waitFor([&] {
        settle();
        search = find<QLineEdit>(u"note-formula-search"_s);
        return search && search->isVisibleTo(&window);
    }));
    search->setText(u"bhaskara"_s);
    NoteFormulaRow *row = nullptr;
    ASSERT_TRUE(waitFor([&] {
        settle();
        // Rows that the search filtered out may still exist, so the first visible one is taken.
        for (NoteFormulaRow *each : window.findChildren<NoteFormulaRow *>()) {
            if (each->isVisibleTo(&window)) {
                row = each;
                return true;
            }
        }
        return false;
    }));
    // The expected text is made from the row's own formula and read before the click, which may
    // close the dialog and take the row with it.
    const QString expected = u"Ácido forte "_s + row->formula().document(NoteStyle{})->plainText();
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] {
        settle();
        return pageOf(u"a"_s, u"p1"_s)->document->plainText() == expected;
    })) << pageOf(u"a"_s, u"p1"_s)->document->plainText().toStdString();
}

// A menu tool records the selection when it opens: the choice lands there even when the caret
// moved meanwhile, and nowhere once the page's document was replaced (a floating window's save).
TEST_F(NotesPageTest, aToolMenuActsOnTheSelectionItOpenedForWhileThePageStands)
{
    open();
    QTextEdit *f = field();
    // Gives the field the focus and selects from `from` to `to`; equal values just place the
    // caret.
    const auto select = [&](int from, int to) {
        f->setFocus();
        QTextCursor cursor = f->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        f->setTextCursor(cursor);
        settle();
    };
    // Filters the open menu by a word and presses the sigma button; false when the menu is not
    // showing or has no such button.
    const auto chooseSigma = [this] {
        auto *symbols = find<NoteSymbolMenu>(u"note-symbol-menu"_s);
        if (!symbols || !symbols->isVisible())
            return false;
        symbols->search()->setText(u"desvio"_s);
        auto *sigma = symbols->findChild<QAbstractButton *>(u"note-symbol-σ"_s);
        if (!sigma)
            return false;
        sigma->click();
        settle();
        return true;
    };
    // "Ácido " takes offsets 0 to 5, so "forte" lies between 6 and 11.
    select(6, 11); // "forte"
    ASSERT_TRUE(click(u"note-symbols"_s));
    // Moves the caret to the start while the menu is open. The choice below must still replace
    // "forte".
    select(0, 0);
    ASSERT_TRUE(chooseSigma());
    EXPECT_EQ(pageOf(u"a"_s, u"p1"_s)->document->plainText(), u"Ácido σ"_s);
    EXPECT_TRUE(waitFor([&] {
        settle();
        return f->hasFocus();
    })); // the keyboard is back in the text

    // Opened again for the text as it is now; the document is then replaced while the menu stays
    // open.
    ASSERT_TRUE(click(u"note-symbols"_s));
    controller->setNoteDocument(u"a"_s, u"p1"_s, NoteDocument::plain(u"salvo por outra janela"_s));
    settle();
    // The symbol can still be chosen, and it is the page that refuses it with the notice checked
    // next.
    ASSERT_TRUE(chooseSigma());
    EXPECT_TRUE(noticeSays(u"A página mudou. Abra a ferramenta novamente."_s)) << noticeNow().toStdString();
    EXPECT_EQ(pageOf(u"a"_s, u"p1"_s)->document->plainText(), u"salvo por outra janela"_s);

    // While an input method composes, the formula and fraction tools open no dialog.
    f->setFocus();
    // An input method event that carries preedit text and commits nothing: the field is left in
    // the middle of a composition.
    QInputMethodEvent preedit(u"ka"_s, {});
    QApplication::sendEvent(f, &preedit);
    settle();
    // Kept to show at the end that the two refused tools stored nothing.
    const NoteDocumentRef composing = pageOf(u"a"_s, u"p1"_s)->document;
    const struct {
        QString tool, notice;
    } refusals[] = {{u"note-formulas"_s, u"Conclua a digitação antes de inserir uma fórmula."_s},
                    {u"note-fractions"_s, u"Conclua a digitação antes de inserir uma expressão."_s}};
    for (const auto &r : refusals) {
        ASSERT_TRUE(click(r.tool));
        EXPECT_TRUE(noticeSays(r.notice)) << noticeNow().toStdString();
        // The press is taken, but it ends in a notice and neither dialog is created.
        EXPECT_EQ(find(u"note-formula-dialog"_s), nullptr);
        EXPECT_EQ(find(u"math-dialog"_s), nullptr);
    }
    EXPECT_EQ(pageOf(u"a"_s, u"p1"_s)->document, composing);
}

// A double click on a math object opens its dialog on that object: saving replaces it in place,
// cancelling leaves the page's document as it was.
TEST_F(NotesPageTest, aDoubleClickOnMathOpensItsDialogToReplaceIt)
{
    const NoteMath half{NoteMathKind::fraction, u"1"_s, u"2"_s};
    const NoteMath squared{NoteMathKind::superscript, u"x"_s, u"2"_s};
    Notebooks notebooks;
    notebooks.insert(
        u"a"_s,
        {notesPageOf(u"p1"_s, u"Resumo"_s,
                     NoteDocument::make({NoteRun(u"área = "_s), NoteRun::ofMath(half), NoteRun(u" de "_s),
                                         NoteRun::ofMath(squared), NoteRun(u" fim"_s)}))});
    notebooks.insert(u"b"_s, {notesPageOf(u"q1"_s, u"Vetores"_s, NoteDocument::plain(u"módulo"_s))});
    open(notebooks);
    auto *f = find<NoteTextField>(u"note-editor"_s);
    ASSERT_NE(f, nullptr);
    // "área = " has 7 characters, so the fraction is at 7. It takes one position and " de " four,
    // which puts the second object at 12.
    const qsizetype first = u"área = "_s.size();
    const qsizetype second = first + 1 + u" de "_s.size();
    const auto doubleClick = [&](qsizetype offset) {
        // An object has no rectangle of its own to ask for, so the point to click is taken midway
        // between the caret places before and behind it.
        const QRect before = f->caretRectAt(offset);
        const QRect after = f->caretRectAt(offset + 1);
        const QPoint middle((before.left() + after.left()) / 2, before.center().y());
        QTest::mouseDClick(f->viewport(), Qt::LeftButton, {}, f->viewport()->mapFrom(f, middle));
        return waitFor([&] {
            settle();
            auto *top = find<QLineEdit>(u"math-top"_s);
            return top && top->isVisibleTo(&window);
        });
    };

    const struct {
        qsizetype offset;
        NoteMath shown, saved;
    } cases[] = {{first, half, {NoteMathKind::fraction, u"3"_s, u"2"_s}},
                 {second, squared, {NoteMathKind::superscript, u"3"_s, u"2"_s}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.offset);
        ASSERT_TRUE(doubleClick(c.offset));
        EXPECT_EQ(find<QLineEdit>(u"math-top"_s)->text(), c.shown.top);
        EXPECT_EQ(find<QLineEdit>(u"math-bottom"_s)->text(), c.shown.bottom);
        // The choice of kind is missing, because the dialog was opened on an existing object: a
        // fraction stays a fraction.
        EXPECT_EQ(find(u"math-kind-fraction"_s), nullptr); // an edited object keeps its kind
        find<QLineEdit>(u"math-top"_s)->setText(u"3"_s);
        ASSERT_TRUE(press(u"math-apply"_s));
        ASSERT_TRUE(waitFor([&] {
            settle();
            return pageOf(u"a"_s, u"p1"_s)->document->mathAt(c.offset) == c.saved;
        }));
    }
    const NoteDocumentRef saved = pageOf(u"a"_s, u"p1"_s)->document;
    EXPECT_EQ(saved->plainText(), u"área = (3)/(2) de (3)^(2) fim"_s);
    // 12 + 1 + 4 = 17: the second object and " fim" follow offset 12, so both edits replaced one
    // object by one object.
    EXPECT_EQ(saved->length(), second + 1 + 4);

    ASSERT_TRUE(doubleClick(first));
    ASSERT_TRUE(press(u"math-cancel"_s));
    ASSERT_TRUE(waitFor([&] {
        settle();
        return find<QLineEdit>(u"math-top"_s) == nullptr;
    }));
    // Cancelling leaves the very document that was saved before, and the next check shows that no
    // notice was raised.
    EXPECT_EQ(pageOf(u"a"_s, u"p1"_s)->document, saved);
    EXPECT_EQ(noticeNow(), QString());

    // A double click on plain text opens nothing.
    const QRect word = f->caretRectAt(1);
    QTest::mouseDClick(f->viewport(), Qt::LeftButton, {}, f->viewport()->mapFrom(f, word.center()));
    settle();
    EXPECT_EQ(find(u"math-dialog"_s), nullptr);
}

// The open search keeps its query, results and focus across the width switch both ways; a new
// query's rows follow the close button in the Tab walk; fields and a drop-down's open list go
// through changes of theme.
TEST_F(NotesPageTest, theOpenSearchKeepsItsFocusAcrossTheSwitchAndThroughThemes)
{
    open({}, 1366);
    ASSERT_TRUE(click(u"notes-search-toggle"_s));
    auto *query = find<QLineEdit>(u"notes-search"_s);
    QTest::keyClicks(query, u"a"_s);
    clock.advance(180);
    settle();
    ASSERT_EQ(QApplication::focusWidget(), query);
    // Crosses the threshold several times and by single pixels. Moving the search between the two
    // arrangements must not cost it the keyboard.
    for (const int width : {1366, 760, 759, 760, 759, 700, 760, 1366}) {
        SCOPED_TRACE(width);
        page->resize(width, 900);
        settle();
        EXPECT_EQ(QApplication::focusWidget(), query);
        EXPECT_TRUE(query->isVisibleTo(&window));
        EXPECT_EQ(query->text(), u"a"_s);
        EXPECT_TRUE(find(u"notes-search-results"_s)->isVisibleTo(&window));
    }
    // A narrower query: Tab from the close button reaches its one row first.
    query->selectAll();
    // The old query is selected, so typing replaces it and a single row is left.
    QTest::keyClicks(query, u"vetores"_s);
    clock.advance(180);
    settle();
    ASSERT_NE(find(u"note-search-result-b-q1"_s), nullptr);
    find(u"notes-search-close"_s)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle();
    EXPECT_EQ(QApplication::focusWidget()->objectName(), u"note-search-result-b-q1"_s);
    // Backwards from the row leads to the close button again, so the rows made for the new query
    // are linked in both directions.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    settle();
    EXPECT_EQ(QApplication::focusWidget()->objectName(), u"notes-search-close"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(query->isVisibleTo(&window));
    // Themes change with a drop-down open and again after; every field repaints.
    page->resize(700, 900);
    settle();
    auto *box = find<QComboBox>(u"note-discipline"_s);
    // The open list is a window of its own, so it has to follow the themes separately from the box
    // beneath it.
    box->showPopup();
    settle();
    for (const AppTheme theme : {AppTheme::white, AppTheme::black, AppTheme::green, AppTheme::navy}) {
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, theme));
        settle();
        (void)window.grab();
        (void)box->view()->grab();
    }
    box->hidePopup();
    ASSERT_TRUE(click(u"notes-search-toggle"_s));
    setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::white));
    settle();
    (void)window.grab();
    // The theme changed after the search was opened and the list closed; both fields show the
    // inset tone of the last theme.
    EXPECT_EQ(query->palette().color(QPalette::Base), AppSurfaces(AppTheme::white).inset());
    EXPECT_EQ(box->palette().color(QPalette::Base), AppSurfaces(AppTheme::white).inset());
}

// The results follow the notebooks while they show: a page renamed shows its new title, a page
// deleted leaves the list (and the Tab walk) instead of staying there to be opened.
TEST_F(NotesPageTest, theResultsFollowAPageRenamedOrDeletedWhileTheyShow)
{
    open();
    ASSERT_TRUE(click(u"notes-search-toggle"_s));
    QTest::keyClicks(find<QLineEdit>(u"notes-search"_s), u"a"_s);
    clock.advance(180);
    settle();
    ASSERT_NE(find(u"note-search-result-a-p1"_s), nullptr);
    // Renamed on the controller and not through the page, so the results have to follow the state
    // and not the user's action.
    controller->renameNotePage(u"p2"_s, u"Lista nova"_s);
    settle();
    ASSERT_NE(find(u"note-search-result-a-p2"_s), nullptr);
    EXPECT_EQ(find(u"note-search-result-a-p2"_s)->accessibleName(), u"Lista nova"_s);
    controller->removeNotePage(u"p1"_s);
    settle();
    EXPECT_EQ(find(u"note-search-result-a-p1"_s), nullptr);
    // The letter matched three pages; with p1 deleted, two are left. The count is corrected
    // without another query.
    EXPECT_EQ(find(u"notes-search-count"_s)->property("text").toString(), u"2 página(s) encontrada(s)"_s);
    find(u"notes-search-close"_s)->setFocus();
    // From the close button Tab leads straight to p2, so the deleted row left no stop behind.
    for (const QString &key : {u"note-search-result-a-p2"_s, u"note-search-result-b-q1"_s}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), key);
    }
}

// The heading keeps its own height at every size, with and without disciplines: the title's gap
// under it is 24 above the empty state and 16 above the search or beside it, never a band that a
// tall page stretches.
TEST_F(NotesPageTest, theHeadingKeepsItsHeightAndGapAtEverySize)
{
    // The heights vary along with the widths: a tall page must not stretch the heading. The first
    // size returns at the end, after the narrow ones.
    const struct {
        int width;
        int height;
    } sizes[] = {{1366, 768}, {1280, 720}, {1100, 900}, {820, 600}, {760, 1000},
                 {759, 1000}, {700, 720},  {460, 900},  {760, 600}, {1366, 768}};
    for (const bool disciplines : {false, true}) {
        if (disciplines)
            open({}, 1366);
        else
            openEmpty(1366);
        page->show();
        for (const auto &size : sizes) {
            SCOPED_TRACE(testing::Message() << size.width << "x" << size.height
                                            << (disciplines ? " with disciplines" : " without"));
            window.resize(size.width, size.height);
            page->resize(window.size());
            settle();
            auto *label = find<QLabel>(u"page-heading-title"_s);
            ASSERT_NE(label, nullptr);
            const QRect title = rectInPage(u"page-heading-title"_s);
            EXPECT_EQ(title.top(), 0);
            // A narrow page wraps the title over more lines, so the height is compared with what
            // the label needs at its present width.
            EXPECT_EQ(title.height(), label->heightForWidth(title.width()));
            // QRect::bottom() is the last pixel row inside the rectangle; one more gives the first
            // row beneath the title.
            const int under = title.bottom() + 1;
            if (!disciplines) {
                // Without disciplines the heading consists of the title and this gap, so its own
                // height has to come to the same 24 pixels more.
                EXPECT_EQ(rectInPage(u"notes-empty"_s).top() - under, 24);
                EXPECT_EQ(find(u"notes-heading"_s)->height(), title.height() + 24);
            } else if (size.width >= NotesPage::kWideWidth) {
                EXPECT_EQ(rectInPage(u"notes-search-box"_s).top(), 0);
                // The workspace starts 16 below the title but no higher than 64. A title of 40
                // gives 56, so 64 holds; one of 60 gives 76.
                EXPECT_EQ(rectInPage(u"notes-workspace"_s).top(), std::max(64, under + 16));
            } else {
                const QRect box = rectInPage(u"notes-search-box"_s);
                // Under the title the order is a gap of 16, the search box, then a gap of 12
                // before the workspace.
                EXPECT_EQ(box.top() - under, 16);
                EXPECT_EQ(rectInPage(u"notes-workspace"_s).top() - (box.bottom() + 1), 12);
            }
        }
        // The next turn of the loop replaces the controller that this page points at.
        delete page;
        page = nullptr;
    }
}

// Results made again while a row holds the keyboard keep it in the results: on the same page's
// row while it is listed, else on the first row, and back in the query when no row is left.
TEST_F(NotesPageTest, theFocusStaysInTheResultsWhenTheyAreMadeAgain)
{
    const auto result = [](const char *id) -> QString {
        return u"note-search-result-"_s + QLatin1StringView(id);
    };
    // `focused` is the row that holds the keyboard before `change` makes the results again. A row
    // still listed keeps the focus, even as "vetores" or a rename alters its surroundings; a lost
    // one passes it to the first row, and without rows the query takes it.
    const struct {
        const char *what;
        const char *focused;
        std::function<void(NotesPageTest &)> change;
        QString expected;
    } cases[] = {
        {"its page renamed", "a-p2",
         [](NotesPageTest &t) { t.controller->renameNotePage(u"p2"_s, u"Lista nova"_s); }, result("a-p2")},
        {"another page deleted", "b-q1", [](NotesPageTest &t) { t.controller->removeNotePage(u"p1"_s); },
         result("b-q1")},
        {"its page deleted", "a-p2", [](NotesPageTest &t) { t.controller->removeNotePage(u"p2"_s); },
         result("a-p1")},
        {"a query that keeps it", "b-q1", [](NotesPageTest &t) { t.searchFor(u"ic"_s); }, result("b-q1")},
        {"a query without it", "a-p1", [](NotesPageTest &t) { t.searchFor(u"vetores"_s); }, result("b-q1")},
        {"a query without hits", "a-p1", [](NotesPageTest &t) { t.searchFor(u"zzz"_s); }, u"notes-search"_s},
        {"a query of blanks", "b-q1", [](NotesPageTest &t) { t.searchFor(u"  "_s); }, u"notes-search"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        open();
        // A page made after the window was shown starts hidden.
        page->show();
        ASSERT_TRUE(click(u"notes-search-toggle"_s));
        // The letter lists all three pages, so each case can start from the row it names.
        searchFor(u"a"_s);
        auto *row = find(result(c.focused));
        ASSERT_NE(row, nullptr);
        // Focused directly, as if Tab or a click had led there, before the change removes or
        // rebuilds the row.
        row->setFocus();
        settle();
        c.change(*this);
        settle();
        QWidget *now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->objectName(), c.expected);
        EXPECT_TRUE(now->isVisible());
        delete page;
        page = nullptr;
    }
}

// A row given the keyboard back after the results are made again is scrolled into view, where
// its focus shows, even far down the list.
TEST_F(NotesPageTest, theRowGivenTheFocusBackIsScrolledIntoView)
{
    QList<NotePageRef> pages;
    // Eight results, more than the list shows at once, so the last one lies below its visible
    // part.
    for (int i = 1; i <= 8; ++i)
        pages.append(notesPageOf(u"p"_s + QString::number(i), u"Página "_s + QString::number(i),
                                 NoteDocument::plain(u"forte"_s)));
    Notebooks notebooks;
    notebooks.insert(u"a"_s, pages);
    open(notebooks);
    page->show();
    ASSERT_TRUE(click(u"notes-search-toggle"_s));
    searchFor(u"forte"_s);
    auto *list = find<QScrollArea>(u"notes-search-list"_s);
    ASSERT_NE(list, nullptr);
    QWidget *last = find(u"note-search-result-a-p8"_s);
    ASSERT_NE(last, nullptr);
    // Scrolled down first, so the row is on show when it takes the focus and the new results have
    // a position to lose.
    list->ensureWidgetVisible(last, 0, 0);
    last->setFocus();
    settle();
    // The test means something only if the list really is scrolled: at 0 the row would be in view
    // without any help.
    ASSERT_GT(list->verticalScrollBar()->value(), 0);
    // Renamed twice, so the row is given the focus back once more after a list that was itself
    // rebuilt.
    for (const char *title : {"Página oito", "Página final"}) {
        SCOPED_TRACE(title);
        controller->renameNotePage(u"p8"_s, QString::fromUtf8(title));
        settle();
        QWidget *now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->objectName(), u"note-search-result-a-p8"_s);
        // In viewport coordinates the whole row has to lie inside; a row that is focused but
        // partly cut off does not pass.
        const QRect shown(now->mapTo(list->viewport(), QPoint(0, 0)), now->size());
        EXPECT_TRUE(list->viewport()->rect().contains(shown))
            << "row at " << shown.y() << ", view " << list->viewport()->height() << " high";
    }
}

// The search's buttons stand over the wallpaper (the field and its results have faces of their
// own): their faces are opaque and their labels read against them at 4.5:1 or more in every
// theme, at rest, hovered and with the focus.
TEST_F(NotesPageTest, theSearchButtonsReadOverAnyWallpaper)
{
    open();
    // The face takes each theme's tone as the theme changes, as painted.
    QSet<QRgb> faces;
    // `faces` collects what the button's style states, `painted` what is seen on it; each has to
    // change with the theme.
    QSet<QRgb> painted;
    for (const AppTheme theme : {AppTheme::black, AppTheme::navy, AppTheme::green, AppTheme::white}) {
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, theme));
        settle();
        auto *toggle = find<TirButton>(u"notes-search-toggle"_s);
        ASSERT_NE(toggle, nullptr);
        faces.insert(toggle->buttonStyle().backgroundAt({}).rgba());
        // Four pixels below the top edge, at the middle of the width, the pixel shows the button's
        // face.
        painted.insert(toggle->grab().toImage().pixel(toggle->width() / 2, 4));
        // The close button is checked through its style while the search is closed; the style can
        // be read without showing it.
        for (const QString &key : {u"notes-search-toggle"_s, u"notes-search-close"_s}) {
            auto *button = find<TirButton>(key);
            ASSERT_NE(button, nullptr);
            const TirButtonStyle style = button->buttonStyle();
            for (const TirStates state :
                 {TirStates{}, TirStates{TirState::hovered}, TirStates{TirState::focused}}) {
                SCOPED_TRACE(testing::Message()
                             << key.toStdString() << " theme " << int(theme) << " state " << state.toInt());
                const QColor face = style.backgroundAt(state);
                // Any transparency would let the wallpaper shine through, and the contrast worked
                // out below would no longer hold.
                EXPECT_EQ(face.alpha(), 255);
                EXPECT_GE(test::contrast(style.foregroundAt(state), face), 4.5);
            }
        }
    }
    // Four themes give four different tones. A face that kept the tone of an earlier theme would
    // leave fewer in the set.
    EXPECT_EQ(faces.size(), 4);
    EXPECT_EQ(painted.size(), 4);
}

} // namespace
} // namespace tirven::test
