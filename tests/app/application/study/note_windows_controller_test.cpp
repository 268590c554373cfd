// The main engine's side of the floating windows: revisions, conflicts, publishing, retirement
// of a window whose page is gone, and requests from another engine refused before they act.
#include "application/study/note_windows_controller.h"

#include "base/messenger_link.h"
#include "base/method_channel.h"
#include "data/notes/floating_note_codec.h"
#include "data/notes/note_image_store.h"
#include "support/builders/controller_fixture.h"
#include "support/temp_dir.h"

#include <QBuffer>
#include <QDir>
#include <QImage>

using namespace Qt::StringLiterals;

namespace tirven::test {
namespace {

// Encodes a small filled image as PNG in memory. Its 8 by 4 pixels must agree with the width and
// height the paste test writes into ImportedNoteImage by hand.
QByteArray pngBytes()
{
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(0xff336699);
    QByteArray bytes;
    // The buffer writes straight into the byte array, so the array is declared first and outlives
    // it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Two disciplines, so that a change in one can be checked against a window on the other: a holds
// p1 with the text "texto" and p2 with no document given, b holds q1.
StudyStateRef windowsState()
{
    Notebooks notebooks;
    notebooks.insert(u"a"_s,
                     {makeRef<NotePage>(NotePage{
                          .id = u"p1"_s, .title = u"Resumo"_s, .document = NoteDocument::plain(u"texto"_s)}),
                      makeRef<NotePage>(NotePage{.id = u"p2"_s, .title = u"Exercícios"_s})});
    notebooks.insert(u"b"_s, {makeRef<NotePage>(NotePage{.id = u"q1"_s, .title = u"Leis"_s})});
    return makeRef<StudyState>(
        StudyState::Fields{.disciplines = {discipline(u"a"_s, u"Química"_s), discipline(u"b"_s, u"Física"_s)},
                           .notebooks = notebooks});
}

// Builds the argument map of a window request. A null payload is left out altogether, so noteRead
// and noteClosed travel with the key alone.
Value envelope(const QString &key, Value payload = {})
{
    ValueMap map{{u"key"_s, key}};
    if (!payload.isNull())
        map.insert(u"payload"_s, std::move(payload));
    return map;
}

QString statusOf(const Value &reply)
{
    const Value *status = memberOf(reply, u"status"_s);
    return status && status->isString() ? status->toString() : u"<none>"_s;
}

// Plays the host of the floating windows against a real controller. The controller talks to the
// app side of the link; on the host side, one channel records and answers what the controller
// sends, and another sends the requests a window would make. Both controllers are made on first
// use, so a test can set up fields before anything runs.
class NoteWindowsTest : public ::testing::Test {
protected:
    NoteWindowsTest()
    {
        // The calls are recorded in arrival order before being answered, and the answer to open is
        // read from the field at that moment, so a test can change it between two opens.
        host.setMethodCallHandler([this](const MethodCall &call) {
            calls.push_back(call);
            if (call.method == u"open"_s)
                return MethodReply::success(openAnswer);
            return MethodReply::success();
        });
    }
    // The windows controller goes while the study controller, the link, the clock and the call
    // list are still alive, whatever order the members are declared in.
    ~NoteWindowsTest() override { _windows.reset(); }

    StudyController &study()
    {
        if (!_study)
            _study = std::make_unique<StudyController>(
                StudyController::Stores{.repository = repository, .images = &images}, windowsState(), clock);
        return *_study;
    }
    // Asks for the study controller first, so the reference handed over is valid. The clipboard
    // function counts its runs and reads the field when called, so a test can fill or empty the
    // clipboard later.
    NoteWindowsController &windows()
    {
        if (!_windows)
            _windows = std::make_unique<NoteWindowsController>(
                study(), link.appSide(),
                [this]() -> QCoro::Task<std::optional<ImportedNoteImage>> {
                    ++clipboardReads;
                    return readyImage(clipboard);
                },
                clock);
        return *_windows;
    }
    // The image is taken by value because a coroutine keeps its parameters in its own frame:
    // clearing the clipboard field afterwards cannot change an answer already under way.
    static QCoro::Task<std::optional<ImportedNoteImage>> readyImage(std::optional<ImportedNoteImage> image)
    {
        co_return image;
    }
    NoteWindowOpening open(const QString &page, const QString &discipline = u"a"_s)
    {
        return syncWait(windows().open(discipline, page));
    }
    // Sends a request as a window would and waits for the reply. It does not create the windows
    // controller, so a test must have called open() or windows() before.
    MethodReply ask(const QString &method, const QString &key, Value payload = {})
    {
        return syncWait(toApp.invokeMethodForReply(method, envelope(key, std::move(payload))));
    }
    // Looks the page up in the present state at each call, so it shows what a save really stored.
    // The discipline must have a notebook, as the result of find is used unchecked; an unknown
    // page gives a null reference.
    NotePageRef page(const QString &discipline, const QString &id)
    {
        for (const NotePageRef &p : *study().state()->notebooks().find(discipline)) {
            if (p->id == id)
                return p;
        }
        return {};
    }
    /** The calls of `method` the host got since the last look. */
    std::vector<MethodCall> take(const QString &method)
    {
        // Several rounds, because handling one queued event may queue the next.
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
        std::vector<MethodCall> found;
        // Removes the matching calls and keeps the rest in order, so looking for one method does
        // not lose the calls of another.
        std::erase_if(calls, [&](const MethodCall &call) {
            if (call.method != method)
                return false;
            found.push_back(call);
            return true;
        });
        return found;
    }
    // Lets queued work finish without moving time forward, so an edit waiting for the publish
    // delay stays waiting. Tests that want it published advance the clock themselves.
    void settle()
    {
        for (int round = 0; round < 3; ++round) {
            clock.advance(0);
            QCoreApplication::processEvents();
        }
    }

    const QString key = floatingNoteKey(u"a"_s, u"p1"_s);
    TempDir temp;
    // Takes its folder from the temporary directory, which therefore has to be declared before it.
    FileNoteImageStore images{temp.file(u"note-images"_s)};
    FakeClock clock;
    MemoryRepository repository{clock};
    MessengerLink link;
    MethodChannel host{link.hostSide(), u"tirvenapp/note-windows"_s};
    // Same side and channel name as the recording channel, but used for sending; the handler is
    // set on the other one.
    MethodChannel toApp{link.hostSide(), u"tirvenapp/note-windows"_s};
    std::vector<MethodCall> calls;
    bool openAnswer = true;
    std::optional<ImportedNoteImage> clipboard;
    int clipboardReads = 0;

private:
    std::unique_ptr<StudyController> _study;
    std::unique_ptr<NoteWindowsController> _windows;
};

// Follows one revision count: the window opens at 1, a save based on 1 makes it 2, and a second
// save still based on 1 is answered with a conflict and the snapshot of revision 2.
TEST_F(NoteWindowsTest, savesCountRevisionsAndAnOldBaseGetsTheConflictSnapshot)
{
    ASSERT_EQ(open(u"p1"_s), NoteWindowOpening::opened);
    const auto opened = take(u"open"_s);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].arguments, Value(ValueMap{{u"key"_s, key}, {u"title"_s, u"Resumo"_s}}));

    const MethodReply read = ask(u"noteRead"_s, key);
    ASSERT_TRUE(read.isSuccess());
    const FloatingNoteSnapshot first = floatingNoteSnapshotFromMap(read.value);
    EXPECT_EQ(first.revision, 1);
    EXPECT_EQ(first.document->text(), u"texto"_s);

    // noteSave takes the document in its serialized form, not as the plain text that text()
    // returns.
    const QString typed = noteDocumentText(*NoteDocument::plain(u"texto novo"_s));
    const MethodReply saved = ask(u"noteSave"_s, key, ValueMap{{u"base"_s, 1}, {u"document"_s, typed}});
    ASSERT_TRUE(saved.isSuccess());
    EXPECT_EQ(saved.value, Value(ValueMap{{u"status"_s, u"ok"_s}, {u"revision"_s, qint64(2)}}));
    EXPECT_EQ(page(u"a"_s, u"p1"_s)->document->text(), u"texto novo"_s);

    // The same base again: the page moved on, so nothing is stored and the current one comes back.
    const QString other = noteDocumentText(*NoteDocument::plain(u"outra"_s));
    const MethodReply late = ask(u"noteSave"_s, key, ValueMap{{u"base"_s, 1}, {u"document"_s, other}});
    ASSERT_TRUE(late.isSuccess());
    EXPECT_EQ(statusOf(late.value), u"conflict"_s);
    const FloatingNoteSnapshot current = floatingNoteSnapshotFromMap(*memberOf(late.value, u"snapshot"_s));
    EXPECT_EQ(current.revision, 2);
    EXPECT_EQ(current.document->text(), u"texto novo"_s);
    EXPECT_EQ(page(u"a"_s, u"p1"_s)->document->text(), u"texto novo"_s);

    // The window's own save is not published back to it.
    clock.advance(NoteWindowsController::kPublishDelayMs);
    EXPECT_TRUE(take(u"publish"_s).empty());
}

// Two edits inside one delay give a single publish with the last text, yet each counts: the
// revision goes from 1 to 2 to 3.
TEST_F(NoteWindowsTest, anEditInTheMainWindowIsPublishedWithANewRevision)
{
    ASSERT_EQ(open(u"p1"_s), NoteWindowOpening::opened);
    study().setNoteDocument(u"a"_s, u"p1"_s, NoteDocument::plain(u"da janela principal"_s));
    study().setNoteDocument(u"a"_s, u"p1"_s, NoteDocument::plain(u"da janela principal!"_s));
    // One millisecond short of the delay nothing may be sent; the next millisecond releases it.
    clock.advance(NoteWindowsController::kPublishDelayMs - 1);
    EXPECT_TRUE(take(u"publish"_s).empty());
    clock.advance(1);
    const auto published = take(u"publish"_s);
    ASSERT_EQ(published.size(), 1u);
    const Value *snapshot = memberOf(published[0].arguments, u"snapshot"_s);
    ASSERT_NE(snapshot, nullptr);
    const FloatingNoteSnapshot s = floatingNoteSnapshotFromMap(*snapshot);
    EXPECT_EQ(s.revision, 3);
    EXPECT_EQ(s.document->text(), u"da janela principal!"_s);
}

TEST_F(NoteWindowsTest, aRemovedPageRetiresItsWindowWithTheGoneMarkerThenTheClose)
{
    ASSERT_EQ(open(u"p1"_s), NoteWindowOpening::opened);
    // removeNotePage takes no discipline and works on the selected one, so the selection must come
    // first.
    study().selectDiscipline(u"a"_s);
    study().removeNotePage(u"p1"_s);
    settle();
    // The order is read from the raw list before take() is used, since take() removes calls and
    // would lose how publish and close stood to each other.
    std::vector<QString> order;
    for (const MethodCall &call : calls)
        order.push_back(call.method);
    const auto publishAt = std::find(order.begin(), order.end(), u"publish"_s);
    const auto closeAt = std::find(order.begin(), order.end(), u"close"_s);
    // A missing publish fails here, because its position would be the end of the list. A missing
    // close would pass, which is why the number of close calls is checked below.
    EXPECT_LT(publishAt, closeAt);
    const auto published = take(u"publish"_s);
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].arguments,
              Value(ValueMap{{u"key"_s, key}, {u"snapshot"_s, floatingNoteGoneMarker()}}));
    EXPECT_EQ(take(u"close"_s).size(), 1u);
    EXPECT_EQ(windows().windowCount(), 0);
    // Once the window is retired, a late save is told "gone" in its status, and a read gets a null
    // value.
    EXPECT_EQ(statusOf(ask(u"noteSave"_s, key, ValueMap{{u"base"_s, 1}, {u"document"_s, u"[]"_s}}).value),
              u"gone"_s);
    EXPECT_EQ(ask(u"noteRead"_s, key).value, Value());
}

// Clearing another discipline's materials moves the data revision only: the window's page is
// still there, so the window keeps working and loses nothing.
TEST_F(NoteWindowsTest, clearingAnotherDisciplinesMaterialsLeavesTheWindowWorking)
{
    ASSERT_EQ(open(u"p1"_s), NoteWindowOpening::opened);
    const qint64 before = study().dataRevision();
    ASSERT_TRUE(study().clearDisciplineMaterials(u"b"_s, before));
    ASSERT_NE(study().dataRevision(), before);
    settle();
    clock.advance(NoteWindowsController::kPublishDelayMs);
    EXPECT_TRUE(take(u"publish"_s).empty());
    EXPECT_TRUE(take(u"close"_s).empty());
    const QString typed = noteDocumentText(*NoteDocument::plain(u"ainda aqui"_s));
    // Base 1 is still accepted: the data revision moved, but the revision of this window's page
    // did not.
    const MethodReply saved = ask(u"noteSave"_s, key, ValueMap{{u"base"_s, 1}, {u"document"_s, typed}});
    EXPECT_EQ(statusOf(saved.value), u"ok"_s);
    EXPECT_EQ(page(u"a"_s, u"p1"_s)->document->text(), u"ainda aqui"_s);
}

// A paste whose range is not made of integers is refused before the clipboard is read or any
// image is stored.
TEST_F(NoteWindowsTest, aPasteWithABadRangeStoresNothing)
{
    ASSERT_EQ(open(u"p1"_s), NoteWindowOpening::opened);
    clipboard = ImportedNoteImage{.bytes = pngBytes(), .width = 8, .height = 4, .name = u"foto.png"_s};
    // The start is the text "0" rather than a number, which is enough to refuse the whole request.
    const MethodReply refused =
        ask(u"notePaste"_s, key, ValueMap{{u"base"_s, 1}, {u"start"_s, u"0"_s}, {u"end"_s, 2}});
    EXPECT_TRUE(refused.isError());
    EXPECT_EQ(refused.message, kFloatingNoteMessageText);
    EXPECT_EQ(clipboardReads, 0);
    EXPECT_TRUE(page(u"a"_s, u"p1"_s)->images.isEmpty());
    EXPECT_TRUE(QDir(temp.file(u"note-images"_s)).entryList(QDir::Files).isEmpty());

    // The same base works after the refusal, which shows that the refused paste left the revision
    // at 1.
    const MethodReply pasted =
        ask(u"notePaste"_s, key, ValueMap{{u"base"_s, 1}, {u"start"_s, 0}, {u"end"_s, 2}});
    ASSERT_TRUE(pasted.isSuccess()) << qPrintable(pasted.message);
    EXPECT_EQ(statusOf(pasted.value), u"ok"_s);
    const FloatingNoteSnapshot s = floatingNoteSnapshotFromMap(*memberOf(pasted.value, u"snapshot"_s));
    // One paste takes the revision from 1 to 3, so the next request has to name 3 as its base.
    EXPECT_EQ(s.revision, 3);
    ASSERT_EQ(page(u"a"_s, u"p1"_s)->images.size(), 1);
    // The range 0 to 2 covers "te" of "texto". The image takes its place as the single object
    // replacement character U+FFFC, and "xto" remains.
    EXPECT_EQ(s.document->text(), QString(QChar(0xFFFC)) + u"xto"_s);

    // Only images the page lists are read for a window.
    const QString id = page(u"a"_s, u"p1"_s)->images[0]->id;
    EXPECT_TRUE(ask(u"noteImage"_s, key, ValueMap{{u"id"_s, id}}).value.isBytes());
    EXPECT_EQ(ask(u"noteImage"_s, key, ValueMap{{u"id"_s, u"outra"_s}}).value, Value());

    // With a current base and a valid range, an empty clipboard is no error: the reply succeeds
    // with the status "none".
    clipboard.reset();
    EXPECT_EQ(
        statusOf(ask(u"notePaste"_s, key, ValueMap{{u"base"_s, 3}, {u"start"_s, 0}, {u"end"_s, 0}}).value),
        u"none"_s);
}

// A document from a window may show only the images its page lists: anything else would be a
// page that the state file refuses to load.
TEST_F(NoteWindowsTest, aSavedDocumentShowingAnUnlistedImageIsRefused)
{
    ASSERT_EQ(open(u"p1"_s), NoteWindowOpening::opened);
    // Puts an image at position 0 whose id is not among the page's images. The document itself is
    // well formed, so the refusal comes from the id.
    const QString withImage =
        noteDocumentText(*NoteDocument::plain(u"x"_s)->insertImage(0, 0, u"nao-listada"_s));
    const MethodReply refused = ask(u"noteSave"_s, key, ValueMap{{u"base"_s, 1}, {u"document"_s, withImage}});
    EXPECT_TRUE(refused.isError());
    EXPECT_EQ(page(u"a"_s, u"p1"_s)->document->text(), u"texto"_s);
    // A refused save uses up no revision. The unreadable document below can therefore name base 1
    // again and is refused for its content, not as a conflict.
    EXPECT_EQ(windows().revisionOf(key), 1);
    const MethodReply garbled = ask(u"noteSave"_s, key, ValueMap{{u"base"_s, 1}, {u"document"_s, u"[{"_s}});
    EXPECT_TRUE(garbled.isError());
    EXPECT_EQ(page(u"a"_s, u"p1"_s)->document->text(), u"texto"_s);
}

// The limit counts windows over all disciplines: p1 and p2 of a plus q1 and two added pages of b
// make five, and the sixth is turned away.
TEST_F(NoteWindowsTest, atMostFiveWindowsAndARefusedOpenLeavesNoWindow)
{
    const QString pages[] = {u"p1"_s, u"p2"_s};
    ASSERT_EQ(open(pages[0]), NoteWindowOpening::opened);
    ASSERT_EQ(open(pages[1]), NoteWindowOpening::opened);
    ASSERT_EQ(open(u"q1"_s, u"b"_s), NoteWindowOpening::opened);
    // Two more pages to reach the limit.
    study().selectDiscipline(u"b"_s);
    study().addNotePage(u"Extra 1"_s);
    study().addNotePage(u"Extra 2"_s);
    // The third added page is the one that goes over the limit.
    study().addNotePage(u"Extra 3"_s);
    // Index 0 is q1, which is already open, so the added pages are 1 to 3.
    const Notebook b = *study().state()->notebooks().find(u"b"_s);
    ASSERT_EQ(open(b[1]->id, u"b"_s), NoteWindowOpening::opened);
    ASSERT_EQ(open(b[2]->id, u"b"_s), NoteWindowOpening::opened);
    // Drops the five earlier open calls, so the check after the refused one sees nothing but new
    // calls. It finds none: the limit is applied before the host is asked.
    take(u"open"_s);
    EXPECT_EQ(open(b[3]->id, u"b"_s), NoteWindowOpening::limitReached);
    EXPECT_TRUE(take(u"open"_s).empty());
    // An open one may be asked for again: the host brings it to the front.
    EXPECT_EQ(open(u"p1"_s), NoteWindowOpening::opened);
    EXPECT_EQ(take(u"open"_s).size(), 1u);

    // The window reports its own closing, which frees a place: five become four.
    EXPECT_EQ(ask(u"noteClosed"_s, key).value, Value());
    openAnswer = false;
    EXPECT_EQ(open(b[3]->id, u"b"_s), NoteWindowOpening::failed);
    // Still four, as the window the host declined was not kept. Had it been, it would hold a place
    // without being on screen.
    EXPECT_EQ(windows().windowCount(), 4);
    EXPECT_EQ(open(u"nenhuma"_s), NoteWindowOpening::failed);
}

TEST_F(NoteWindowsTest, aNewBrandSendsTheAccentOnceAndPublishesWithTheSameRevision)
{
    ASSERT_EQ(open(u"p1"_s), NoteWindowOpening::opened);
    // Opening a window sends the accent once. Taking that call here leaves the later count to the
    // brand change alone.
    ASSERT_EQ(take(u"setAccent"_s).size(), 1u);
    study().setBrandTheme(BrandTheme::crimson);
    clock.advance(NoteWindowsController::kPublishDelayMs);
    const auto accents = take(u"setAccent"_s);
    ASSERT_EQ(accents.size(), 1u);
    // The mask drops the top eight bits and keeps the 24 bits of colour: 0xFF336699 would be sent
    // as 0x336699, which fits a qint32 without turning negative.
    EXPECT_EQ(accents[0].arguments, Value(qint32(accentOf(BrandTheme::crimson) & 0xFFFFFF)));
    const auto published = take(u"publish"_s);
    ASSERT_EQ(published.size(), 1u);
    const FloatingNoteSnapshot s =
        floatingNoteSnapshotFromMap(*memberOf(published[0].arguments, u"snapshot"_s));
    // The brand travels in the snapshot but is not part of the page, so the revision stays 1 and a
    // window with unsaved text can still save on its base.
    EXPECT_EQ(s.revision, 1);
    EXPECT_EQ(s.brand, u"crimson"_s);

    study().selectDiscipline(u"a"_s);
    study().renameNotePage(u"p1"_s, u"Resumo novo"_s);
    settle();
    const auto titles = take(u"setTitle"_s);
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0].arguments, Value(ValueMap{{u"key"_s, key}, {u"title"_s, u"Resumo novo"_s}}));
}

TEST_F(NoteWindowsTest, anUnknownMethodIsAnErrorReply)
{
    (void)windows();
    // The controller has to exist for its handler to answer, and ask() alone would not create it.
    EXPECT_TRUE(ask(u"noteFoo"_s, key).isError());
    // Sent without envelope(), which can only make text keys, to check that a key of another type
    // is refused too.
    const MethodReply noKey = syncWait(toApp.invokeMethodForReply(u"noteRead"_s, ValueMap{{u"key"_s, 3}}));
    EXPECT_TRUE(noKey.isError());
}

} // namespace
} // namespace tirven::test
