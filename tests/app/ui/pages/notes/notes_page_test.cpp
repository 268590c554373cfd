// The notes page on a study controller: reaching pages through the index, the tabs and the
// drop-downs, the page operations and their menu, the notes clipboard, the export, the search
// across every note, and the late results that must change nothing once the page moved on.
#include "ui/pages/notes/notes_page.h"

#include "application/study/study_controller.h"
#include "base/async.h"
#include "data/notes/note_fragment.h"
#include "data/notes/note_image_store.h"
#include "ui/editor/note_blocks_editor.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/kit/tir_theme.h"

#include "support/builders/controller_fixture.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <array>

using namespace Qt::StringLiterals;

namespace tirven::test {
namespace {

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

class NotesPageTest : public ::testing::Test {
public:
    // "a" Química with pages p1 "Resumo" ("Ácido forte") and p2 "Lista"; "b" Física with one page.
    void open(Notebooks notebooks = {}, int width = 1100)
    {
        if (notebooks.isEmpty()) {
            notebooks.insert(u"a"_s,
                             {notesPageOf(u"p1"_s, u"Resumo"_s, NoteDocument::plain(u"Ácido forte"_s)),
                              notesPageOf(u"p2"_s, u"Lista"_s, NoteDocument::plain(u"exercícios"_s))});
            notebooks.insert(u"b"_s, {notesPageOf(u"q1"_s, u"Vetores"_s, NoteDocument::plain(u"módulo"_s))});
        }
        controller = std::make_unique<StudyController>(
            StudyController::Stores{.repository = repository, .images = &images},
            makeRef<StudyState>(StudyState::Fields{
                .disciplines = {discipline(u"a"_s, u"Química"_s), discipline(u"b"_s, u"Física"_s)},
                .blocks = {block(u"A"_s, u"a"_s, 60'000), block(u"B"_s, u"b"_s, 60'000)},
                .notebooks = notebooks}),
            clock);
        controller->selectDiscipline(u"a"_s);
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        page = new NotesPage(
            NotesPageArgs{
                .study = controller.get(),
                .clock = &clock,
                .saveFile = [this](QString name, FileTypeGroup) -> QCoro::Task<std::optional<QString>> {
                    suggested = name;
                    if (duringSave)
                        duringSave();
                    // A copy: QCoro moves from an lvalue handed to co_return.
                    co_return std::optional<QString>(saveTo);
                },
                .readClipboard = [this] { return read(false); },
                .readPlainClipboard = [this] { return read(true); },
                .writeFragment = [this](NoteClipboardPayload payload) -> QCoro::Task<> {
                    written = payload;
                    co_return;
                }},
            &window);
        window.resize(width, 900);
        page->resize(window.size());
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        settle();
    }

    // What a paste reads: `clipboard` after `readMs` of fake time, `whileReading` run meanwhile.
    QCoro::Task<NoteClipboardContent> read(bool plain)
    {
        plainRead = plain;
        if (readMs > 0)
            co_await delay(clock, readMs);
        co_return NoteClipboardContent(clipboard);
    }

    void settle()
    {
        for (int round = 0; round < 4; ++round) {
            clock.advance(0);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    template<class T = QWidget>
    T *find(const QString &key) const
    {
        return window.findChild<T *>(key);
    }
    bool click(const QString &key)
    {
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
        if (!waitFor([&] {
                settle();
                return ready(u"note-page-tabs-options"_s) || ready(u"note-page-options"_s);
            }))
            return false;
        if (!click(u"note-page-tabs-options"_s) && !click(u"note-page-options"_s))
            return false;
        auto *action = find<QAction>(key);
        const bool ok = action && action->isEnabled();
        if (ok)
            action->trigger();
        if (auto *m = find<QMenu>(u"note-page-menu"_s))
            m->close();
        settle();
        return ok;
    }
    /** Waits, with fake time running, for a button of a dialog and presses it. */
    bool press(const QString &key)
    {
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
    QTextEdit *field() const { return find<QTextEdit>(u"note-editor"_s); }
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
        return controller->state()->notebooks().page(disciplineId, pageId);
    }
    QStringList titles(const QString &disciplineId) const
    {
        QStringList out;
        for (const NotePageRef &p : controller->state()->notebooks().value(disciplineId))
            out << p->title;
        return out;
    }

    TempDir temp;
    FileNoteImageStore images{temp.file(u"note-images"_s)};
    FakeClock clock;
    MemoryRepository repository{clock};
    std::unique_ptr<StudyController> controller;
    QWidget window;
    TirNoticeHost notices{&window, clock};
    NotesPage *page = nullptr;
    NoteClipboardContent clipboard;
    qint64 readMs = 0;
    bool plainRead = false;
    std::optional<NoteClipboardPayload> written;
    std::optional<QString> saveTo;
    QString suggested;
    std::function<void()> duringSave;
};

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

TEST(NotesPageRules, thePreviewIsTheFirstLineOfTheFirstPageWithText)
{
    const QString long200 = QString(200, u'x');
    const QString pairAt140 = QString(139, u'x') + QString::fromUtf16(u"\U0001D400") + u"yy"_s;
    const NoteImageRef image = makeRef<NoteImage>(
        NoteImage{.id = u"img"_s, .name = u"f.png"_s, .width = 10, .height = 10, .displayWidth = 200});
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
    EXPECT_EQ(pageOf(u"a"_s, u"p2"_s)->document->plainText(), u"exercícios 1 a 5"_s);

    ASSERT_TRUE(click(u"notebook-b"_s));
    EXPECT_EQ(controller->selectedDisciplineId(), u"b"_s);
    EXPECT_EQ(field()->toPlainText(), u"módulo"_s);
    EXPECT_NE(find(u"note-tab-q1"_s), nullptr);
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
    pages->activated(1);
    settle();
    EXPECT_EQ(controller->selectedNotePage()->id, u"p2"_s);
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
    EXPECT_TRUE(NotesPage::isWide(760, 1.3));
    EXPECT_FALSE(NotesPage::isWide(760, 1.31));
    EXPECT_FALSE(NotesPage::isWide(759, 1));
}

TEST_F(NotesPageTest, pagesAreAddedRenamedMovedCopiedAndDeleted)
{
    open();
    ASSERT_TRUE(click(u"note-add-page"_s));
    EXPECT_EQ(titles(u"a"_s), (QStringList{u"Resumo"_s, u"Lista"_s, u"Página 3"_s}));
    EXPECT_EQ(controller->selectedNotePage()->title, u"Página 3"_s);
    typeAtEnd(u"novo"_s);

    // A title of blanks keeps the dialog open and renames nothing.
    ASSERT_TRUE(menu(u"note-page-rename"_s));
    auto *title = find<QLineEdit>(u"note-page-title"_s);
    ASSERT_NE(title, nullptr);
    title->setText(u"   "_s);
    ASSERT_TRUE(press(u"note-page-title-save"_s));
    EXPECT_NE(find(u"note-page-title"_s), nullptr);
    find<QLineEdit>(u"note-page-title"_s)->setText(u"  Ácidos  "_s);
    ASSERT_TRUE(press(u"note-page-title-save"_s));
    EXPECT_EQ(controller->selectedNotePage()->title, u"Ácidos"_s);

    // The last page cannot move on; it moves before.
    EXPECT_FALSE(menu(u"note-page-after"_s));
    ASSERT_TRUE(menu(u"note-page-before"_s));
    EXPECT_EQ(titles(u"a"_s), (QStringList{u"Resumo"_s, u"Ácidos"_s, u"Lista"_s}));

    ASSERT_TRUE(menu(u"note-page-duplicate"_s));
    EXPECT_EQ(titles(u"a"_s).size(), 4);

    const QString removed = controller->selectedNotePage()->id;
    ASSERT_TRUE(menu(u"note-page-delete"_s));
    ASSERT_TRUE(press(u"confirm-ok"_s));
    EXPECT_EQ(titles(u"a"_s).size(), 3);
    EXPECT_EQ(pageOf(u"a"_s, removed), nullptr);
    EXPECT_EQ(field()->toPlainText(), controller->selectedNotePage()->document->plainText());
}

TEST_F(NotesPageTest, theMenuOfAOnePageNotebookOffersNoDeleteNorMove)
{
    open();
    ASSERT_TRUE(click(u"notebook-b"_s));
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
    find<QAction>(u"note-page-duplicate"_s)->trigger();
    settle();
    EXPECT_TRUE(noticeSays(u"A página mudou. Abra a ação novamente."_s));
    EXPECT_EQ(titles(u"a"_s).size(), 2);
    EXPECT_EQ(field()->toPlainText(), u"outra janela"_s);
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
        written.reset();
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
    f = field();
    f->setFocus();
    QTest::keyClick(f, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] {
        settle();
        return pageOf(u"a"_s, u"p2"_s)->document->plainText() == u"exercíciosÁcido forte"_s;
    }));
    const NoteDocumentRef pasted = pageOf(u"a"_s, u"p2"_s)->document;
    EXPECT_TRUE(pasted->styleAt(pasted->text().size() - 1).bold);
    EXPECT_FALSE(pasted->styleAt(0).bold);
    EXPECT_FALSE(plainRead);
}

TEST_F(NotesPageTest, plainTextIsCopiedAsTextAndCutAsOneUndoableEdit)
{
    open();
    QTextEdit *f = field();
    f->setFocus();
    QTest::keyClick(f, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(f, Qt::Key_Right, Qt::ShiftModifier);
    settle();
    QTest::keyClick(f, Qt::Key_X, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] {
        settle();
        return pageOf(u"a"_s, u"p1"_s)->document->plainText() == u" forte"_s;
    }));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"Ácido"_s);
    EXPECT_FALSE(written.has_value());
    QTest::keyClick(field(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(pageOf(u"a"_s, u"p1"_s)->document->plainText(), u"Ácido forte"_s);
}

TEST_F(NotesPageTest, pastesTellWhatTheyFoundOrWhyTheyStopped)
{
    open();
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
        controller->selectNotePage(u"p1"_s);
        controller->setNoteDocument(u"a"_s, u"p1"_s, NoteDocument::plain(u"Ácido forte"_s));
        settle();
        notices.hideCurrent();
        clock.advance(1'000);
        clipboard = c.content;
        readMs = c.whileReading ? 100 : 0;
        QTextEdit *f = field();
        f->setFocus();
        QTest::keyClick(f, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::processEvents();
        if (c.whileReading)
            c.whileReading(*this);
        clock.advance(200);
        settle();
        if (!c.notice.isEmpty()) {
            EXPECT_TRUE(noticeSays(c.notice)) << noticeNow().toStdString();
        }
        EXPECT_EQ(pageOf(u"a"_s, u"p1"_s)->document->plainText(), c.text);
    }
}

TEST_F(NotesPageTest, aPageIsExportedAsTextAndAsHtml)
{
    open();
    for (const auto &[key, extension] :
         {std::pair(u"note-export-text"_s, u"txt"_s), std::pair(u"note-export-html"_s, u"html"_s)}) {
        SCOPED_TRACE(extension.toStdString());
        saveTo = temp.file(u"resumo."_s + extension);
        ASSERT_TRUE(menu(u"note-page-export"_s));
        ASSERT_TRUE(press(key));
        ASSERT_TRUE(
            noticeSays(u"Página exportada em ."_s + extension + u". Sua anotação no app foi mantida."_s));
        QFile file(*saveTo);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(u"Ácido forte"_s));
        EXPECT_TRUE(suggested.endsWith(u"."_s + extension)) << suggested.toStdString();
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
    EXPECT_FALSE(QFile::exists(*saveTo));
    notices.hideCurrent();
    clock.advance(1'000);

    // And while the save dialog is open.
    duringSave = [this] { controller->setNoteDocument(u"a"_s, u"p1"_s, NoteDocument::plain(u"de novo"_s)); };
    ASSERT_TRUE(menu(u"note-page-export"_s));
    ASSERT_TRUE(press(u"note-export-text"_s));
    EXPECT_TRUE(noticeSays(u"A página mudou. Exporte novamente a página desejada."_s));
    EXPECT_FALSE(QFile::exists(*saveTo));
    EXPECT_TRUE(find<QAbstractButton>(u"note-page-tabs-options"_s)->isEnabled());
}

TEST_F(NotesPageTest, theIndexPreviewsFollowEditsOfEachNotebook)
{
    open();
    const auto preview = [this](const QString &discipline) {
        return find<QLabel>(u"notebook-preview-"_s + discipline)->text();
    };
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
    EXPECT_EQ(preview(u"b"_s), u"versor"_s);
    EXPECT_EQ(preview(u"a"_s), u"Base: Ácido forte"_s);
}

TEST_F(NotesPageTest, theSearchFindsEveryNoteWithoutAccentsAndOpensTheHit)
{
    open();
    ASSERT_TRUE(click(u"notes-search-toggle"_s));
    auto *query = find<QLineEdit>(u"notes-search"_s);
    const struct {
        QString typed;
        int count;
    } cases[] = {{u"ACIDO"_s, 1},       {u"modulo"_s, 1}, {u"química"_s, 2},
                 {u"quimica lis"_s, 1}, {u"   "_s, -1},   {u"zebra"_s, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        query->setText(c.typed);
        auto *panel = find(u"notes-search-results"_s);
        // The results wait for the pause after the last key.
        clock.advance(179);
        settle();
        clock.advance(1);
        settle();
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
    EXPECT_FALSE(query->isVisibleTo(&window));
    auto *findQuery = window.findChild<QLineEdit *>(u"note-find-query"_s);
    ASSERT_NE(findQuery, nullptr);
    EXPECT_EQ(findQuery->text(), u"exercicios"_s);
    const NoteTextSelection hit = [&] {
        // The find bar selected the first hit of the page.
        const QTextCursor cursor = field()->textCursor();
        return NoteTextSelection::range(cursor.anchor(), cursor.position());
    }();
    EXPECT_EQ(hit.start(), 0);
    EXPECT_EQ(hit.end(), 10);
}

TEST_F(NotesPageTest, moreThanThirtyHitsListThirtyAndSaySo)
{
    Notebook many;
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
    EXPECT_NE(find(u"note-search-result-a-p29"_s), nullptr);
    EXPECT_EQ(find(u"note-search-result-a-p30"_s), nullptr);
    // The rows scroll inside a list no taller than 0.3 of the window (900 px here).
    EXPECT_EQ(find(u"notes-search-list"_s)->height(), 240);
    // A lower window lowers the list with it.
    window.resize(1100, 500);
    page->resize(window.size());
    settle();
    EXPECT_EQ(find(u"notes-search-list"_s)->height(), 150);

    // Editing a page while the search is open takes it out of the hits.
    controller->setNoteDocument(u"a"_s, u"p0"_s, NoteDocument::plain(u"base"_s));
    settle();
    EXPECT_EQ(find<QLabel>(u"notes-search-count"_s)->text(), u"30 página(s) encontrada(s)"_s);
    EXPECT_FALSE(find(u"notes-search-more"_s)->isVisibleTo(&window));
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
    row->setFocus();
    QTest::keyClick(row, Qt::Key_Return);
    settle();
    ASSERT_NE(controller->selectedNotePage(), nullptr);
    EXPECT_EQ(controller->selectedNotePage()->id, u"q1"_s);
    EXPECT_FALSE(find(u"notes-search"_s)->isVisibleTo(&window));
}

TEST_F(NotesPageTest, withoutDisciplinesOnlyTheHeadingAndTheEmptyStateShow)
{
    controller = std::make_unique<StudyController>(StudyController::Stores{.repository = repository},
                                                   makeRef<StudyState>(), clock);
    setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
    page = new NotesPage(NotesPageArgs{.study = controller.get(), .clock = &clock}, &window);
    window.resize(1100, 900);
    page->resize(window.size());
    window.show();
    settle();
    EXPECT_TRUE(find(u"notes-empty"_s)->isVisibleTo(&window));
    EXPECT_FALSE(find(u"notes-workspace"_s)->isVisibleTo(&window));
    EXPECT_FALSE(find(u"notes-search-box"_s)->isVisibleTo(&window));
}

} // namespace
} // namespace tirven::test
