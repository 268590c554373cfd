// A page popped out into a floating window, end to end: the host's note windows and relay with
// a second engine running the app's floating-note entry, and the main engine's windows
// controller on a study controller. Both engines share the fake clock; nothing sleeps.
#include "application/notes/floating_note_session.h"
#include "application/study/note_windows_controller.h"
#include "data/notes/floating_note_codec.h"
#include "data/notes/note_image_store.h"
#include "host/note_window_manager.h"
#include "support/builders/controller_fixture.h"
#include "support/fakes/fake_engine.h"
#include "support/render.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "ui/editor/note_text_field.h"
#include "ui/kit/surfaces.h"
#include "ui/shell/app_main.h"
#include "ui/shell/floating_note_app.h"

#include <QBuffer>
#include <QLabel>
#include <QTest>

using namespace Qt::StringLiterals;

namespace tirven::test {
namespace {

FakeClock *noteClock = nullptr;

void floatingEntry(Engine *engine, const char *const *, int)
{
    (void)floatingNoteMain(*engine, *noteClock);
}

NoteImageRef figure(const QString &id, int displayWidth)
{
    return makeRef<NoteImage>(NoteImage{
        .id = id, .name = u"foto.png"_s, .width = 400, .height = 200, .displayWidth = displayWidth});
}

StudyStateRef twoDisciplines()
{
    Notebooks notebooks;
    notebooks.insert(
        u"a"_s,
        {makeRef<NotePage>(
             NotePage{.id = u"p1"_s, .title = u"Resumo"_s, .document = NoteDocument::plain(u"texto"_s)}),
         makeRef<NotePage>(NotePage{.id = u"p2"_s, .title = u"Exercícios"_s}),
         makeRef<NotePage>(NotePage{.id = u"p3"_s,
                                    .title = u"Figuras"_s,
                                    .document = NoteDocument::plain(u"a b c"_s)
                                                    ->insertImage(4, 4, u"img-x"_s)
                                                    ->insertImage(2, 2, u"img-2"_s)
                                                    ->insertImage(0, 0, u"img-1"_s),
                                    .images = {figure(u"img-1"_s, 120), figure(u"img-2"_s, 1000)}})});
    return makeRef<StudyState>(
        StudyState::Fields{.disciplines = {discipline(u"a"_s, u"Química"_s), discipline(u"b"_s, u"Física"_s)},
                           .notebooks = notebooks});
}

QCoro::Task<std::optional<ImportedNoteImage>> noClipboardImage()
{
    co_return std::nullopt;
}

class FloatingNoteWindowsTest : public ::testing::Test {
protected:
    FloatingNoteWindowsTest()
    {
        noteClock = &clock;
        manager.setEntryPoint(&floatingEntry);
        EngineProject project;
        project.assetFolder = builtAssetFolder();
        manager.setUp(link.hostSide(), nullptr, project);
    }
    ~FloatingNoteWindowsTest() override
    {
        manager.shutdown();
        windows.dispose();
        noteClock = nullptr;
    }

    QString textOf(const QString &pageId)
    {
        for (const NotePageRef &p : *study.state()->notebooks().find(u"a"_s)) {
            if (p->id == pageId)
                return p->document->text();
        }
        return u"<gone>"_s;
    }
    /** Opens the page's window and waits until its engine shows the page. */
    FloatingNoteApp *openShown(const QString &pageId)
    {
        EXPECT_EQ(syncWait(windows.open(u"a"_s, pageId)), NoteWindowOpening::opened);
        FloatingNoteWindow *window = manager.window(floatingNoteKey(u"a"_s, pageId));
        if (!window)
            return nullptr;
        FloatingNoteApp *app = nullptr;
        const bool shown = waitFor(
            [&] {
                app = window->engine() ? qobject_cast<FloatingNoteApp *>(window->engine()->rootView())
                                       : nullptr;
                return app && app->session().snapshot();
            },
            20'000);
        return shown ? app : nullptr;
    }
    static NoteTextField *field(FloatingNoteApp *app)
    {
        return app->findChild<NoteTextField *>(u"floating-note-editor"_s);
    }
    /** Lets the window's save go out and the relay carry it both ways. */
    void saveRoundTrip(FloatingNoteApp *app)
    {
        clock.advance(FloatingNoteSession::kSaveDelayMs);
        EXPECT_TRUE(waitFor([&] { return !app->session().hasPending() && !app->session().isSaving(); }));
    }

    TempDir temp;
    FileNoteImageStore images{temp.file(u"note-images"_s)};
    FakeClock clock;
    MemoryRepository repository{clock};
    StudyController study{StudyController::Stores{.repository = repository, .images = &images},
                          twoDisciplines(), clock};
    MessengerLink link;
    NoteWindowManager manager;
    NoteWindowsController windows{study, link.appSide(), [] { return noClipboardImage(); }, clock};
};

TEST_F(FloatingNoteWindowsTest, aFloatingWindowEditsThePageInStepWithTheMainWindow)
{
    FloatingNoteApp *app = openShown(u"p1"_s);
    ASSERT_NE(app, nullptr);
    const QString key = floatingNoteKey(u"a"_s, u"p1"_s);
    NoteTextField *editor = field(app);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(app->page()->text().document()->text(), u"texto"_s);

    // Typed in the floating window, read in the main engine's state.
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, u" novo"_s);
    saveRoundTrip(app);
    EXPECT_EQ(textOf(u"p1"_s), u"texto novo"_s);
    EXPECT_EQ(app->session().baseRevision(), 2);

    // Edited in the main window, shown in the floating one.
    study.setNoteDocument(u"a"_s, u"p1"_s, NoteDocument::plain(u"da janela principal"_s));
    clock.advance(NoteWindowsController::kPublishDelayMs);
    ASSERT_TRUE(waitFor([&] { return app->page()->text().document()->text() == u"da janela principal"_s; }));
    EXPECT_EQ(app->session().baseRevision(), 3);

    // A save with an old revision gets the current page back and stores nothing.
    MethodChannel note(manager.window(key)->engine()->messenger(), u"tirvenapp/floating-note"_s);
    const MethodReply late = syncWait(note.invokeMethodForReply(
        u"save"_s,
        ValueMap{{u"base"_s, 1}, {u"document"_s, noteDocumentText(*NoteDocument::plain(u"velho"_s))}}));
    ASSERT_TRUE(late.isSuccess());
    EXPECT_EQ(*memberOf(late.value, u"status"_s), Value(u"conflict"_s));
    EXPECT_EQ(floatingNoteSnapshotFromMap(*memberOf(late.value, u"snapshot"_s)).revision, 3);
    EXPECT_EQ(textOf(u"p1"_s), u"da janela principal"_s);

    // Another discipline's materials cleared: the window goes on working.
    ASSERT_TRUE(study.clearDisciplineMaterials(u"b"_s, study.dataRevision()));
    clock.advance(NoteWindowsController::kPublishDelayMs);
    editor = field(app);
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, u"!"_s);
    saveRoundTrip(app);
    EXPECT_FALSE(app->session().isGone());
    EXPECT_TRUE(textOf(u"p1"_s).endsWith(u'!'));

    // The page removed: the window hears that it is gone and closes.
    study.selectDiscipline(u"a"_s);
    study.selectNotePage(u"p1"_s);
    study.removeNotePage(u"p1"_s);
    ASSERT_TRUE(waitFor([&] { return manager.window(key) == nullptr; }));
    EXPECT_EQ(windows.windowCount(), 0);
}

TEST_F(FloatingNoteWindowsTest, killingTheWindowsEngineLosesNothingAcknowledged)
{
    FloatingNoteApp *app = openShown(u"p2"_s);
    ASSERT_NE(app, nullptr);
    NoteTextField *editor = field(app);
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    QTest::keyClicks(editor, u"guardado"_s);
    saveRoundTrip(app);

    // The window goes without being asked: its engine, and all it held, with it.
    const QString key = floatingNoteKey(u"a"_s, u"p2"_s);
    manager.window(key)->destroyFrame();
    ASSERT_TRUE(waitFor([&] { return manager.window(key) == nullptr && windows.windowCount() == 0; }));

    // The state writer's typing pause passes on the fake clock.
    clock.advance(2'000);
    syncWait(study.flush());
    ASSERT_NE(repository.lastSaved(), nullptr);
    const Notebook *saved = repository.lastSaved()->notebooks().find(u"a"_s);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->at(1)->document->text(), u"guardado"_s);
}

// The window follows the app theme of the main window; one picture per theme is saved for a
// person to look at.
TEST_F(FloatingNoteWindowsTest, theWindowTakesTheThemeOfTheMainWindow)
{
    FloatingNoteApp *app = openShown(u"p1"_s);
    ASSERT_NE(app, nullptr);
    FloatingNoteWindow *window = manager.window(floatingNoteKey(u"a"_s, u"p1"_s));
    ASSERT_NE(window, nullptr);
    for (const AppTheme theme : {AppTheme::black, AppTheme::navy, AppTheme::green, AppTheme::white}) {
        SCOPED_TRACE(qPrintable(nameOf(theme)));
        study.setAppTheme(theme);
        clock.advance(NoteWindowsController::kPublishDelayMs);
        ASSERT_TRUE(waitFor([&] { return app->session().snapshot()->appearance == nameOf(theme); }));
        const QImage picture = renderWidget(*window);
        saveImagePng(picture, u"floating-note-"_s + nameOf(theme));
        // The page's own background, below the editor's left edge.
        const QPoint corner = app->mapTo(window, QPoint(4, app->height() - 4));
        EXPECT_EQ(picture.pixelColor(corner * picture.devicePixelRatio()).rgb(),
                  AppSurfaces(theme).panel().rgb());
    }
}

TEST_F(FloatingNoteWindowsTest, imagesTakeTheirRecordsSizeAndShowTheirPicture)
{
    QImage source(400, 200, QImage::Format_ARGB32);
    source.fill(QColor(40, 120, 200));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    source.save(&buffer, "PNG");
    syncWait(images.write(u"img-1"_s, png));
    // p3: a record 120 px wide, a wide one cut to the window's room, and a run without a record.
    FloatingNoteApp *app = openShown(u"p3"_s);
    ASSERT_NE(app, nullptr);
    QWidget *small = nullptr;
    QWidget *wide = nullptr;
    QLabel *missing = nullptr;
    ASSERT_TRUE(waitFor([&] {
        small = app->findChild<QWidget *>(u"floating-image-img-1"_s);
        wide = app->findChild<QWidget *>(u"floating-image-img-2"_s);
        missing = app->findChild<QLabel *>(u"floating-image-img-x"_s);
        return small && wide && missing;
    }));
    EXPECT_EQ(small->size(), QSize(120, 60));
    EXPECT_LT(wide->width(), app->width());
    EXPECT_EQ(wide->height(), (wide->width() + 1) / 2);
    EXPECT_EQ(missing->text(), u"[Imagem indisponível]"_s);
    // The picture replaces the inset box once its bytes are read through the main engine.
    ASSERT_TRUE(
        waitFor([&] { return renderWidget(*small).pixelColor(60, 30).rgb() == QColor(40, 120, 200).rgb(); }));
}

TEST_F(FloatingNoteWindowsTest, theCaptionTakesTheMainWindowsCaptionColour)
{
    ASSERT_NE(openShown(u"p1"_s), nullptr);
    FloatingNoteWindow *first = manager.window(floatingNoteKey(u"a"_s, u"p1"_s));
    ASSERT_NE(first, nullptr);
    manager.setNoteCaptionColor(QColor(0x1E, 0x2A, 0x3B));
    EXPECT_EQ(first->captionColor(), QColor(0x1E, 0x2A, 0x3B));
    // A window opened later starts in the colour already given.
    ASSERT_NE(openShown(u"p2"_s), nullptr);
    FloatingNoteWindow *second = manager.window(floatingNoteKey(u"a"_s, u"p2"_s));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->captionColor(), QColor(0x1E, 0x2A, 0x3B));
}

} // namespace
} // namespace tirven::test
