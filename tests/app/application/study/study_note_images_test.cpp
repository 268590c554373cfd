// Images added to a note page and to flashcards: stored under fresh ids, recorded only when the
// page did not move while the operation waited.
#include "support/builders/controller_fixture.h"

#include "data/notes/note_image_store.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tirven::test {
namespace {

// Puts images into a note page, by adding or pasting, and into flashcards, using a real image
// store in a temporary directory. The caller passes the page's document as it last saw it and a
// callback that tells whether it still wants the result. The controller checks and stores the
// bytes away from the main thread, then looks at the page again before it records the image and
// hands the record back. If the page moved meanwhile, the call returns false; content that
// contradicts its own description raises a FormatError.
QByteArray noteImagePng(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(0xff336699);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// One discipline with one page, p1, that has text but no image, so any image found later came from
// the call under test.
StudyStateRef pageState()
{
    Notebooks notebooks;
    notebooks.insert(u"a"_s,
                     {makeRef<NotePage>(NotePage{
                         .id = u"p1"_s, .title = u"Resumo"_s, .document = NoteDocument::plain(u"texto"_s)})});
    return makeRef<StudyState>(
        StudyState::Fields{.disciplines = {discipline(u"a"_s, u"Química"_s)}, .notebooks = notebooks});
}

// Turns the real event loop until the task is done, as the image work returns through it. The fake
// clock is not moved, so a task waiting on a timer of that clock would not end here.
template<class T>
T waitFor(Started<T> &started)
{
    while (!started.done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    return started.value();
}

class NoteImagesTest : public ::testing::Test {
protected:
    // Built on first use and then kept, so all calls within a test see the same controller.
    StudyController &controller()
    {
        if (!_controller)
            _controller = std::make_unique<StudyController>(
                StudyController::Stores{.repository = repository, .images = &images}, pageState(), clock);
        return *_controller;
    }
    // Reads the page from the current state each time: an edit puts a new page object in its
    // place, and a reference kept from before would show the old one.
    NotePageRef page() { return controller().state()->notebooks().value(u"a"_s).at(0); }

    TempDir temp;
    FileNoteImageStore images{temp.file(u"note-images"_s)};
    FakeClock clock;
    MemoryRepository repository{clock};

private:
    // Declared last and so destroyed first, while the store, the clock and the repository it
    // refers to still exist.
    std::unique_ptr<StudyController> _controller;
};

TEST_F(NoteImagesTest, anAddedImageIsStoredThenRecorded)
{
    StudyController &c = controller();
    const ImportedNoteImage image{
        .bytes = noteImagePng(20, 10), .width = 20, .height = 10, .name = u"foto.png"_s};
    NoteImageRef inserted;
    ASSERT_TRUE(syncWait(c.addNoteImage(
        u"a"_s, u"p1"_s, image, page()->document, [&](const NoteImageRef &r) { inserted = r; },
        [] { return true; })));
    ASSERT_NE(inserted, nullptr);
    EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{32}$"_s).match(inserted->id).hasMatch());
    // The display width does not follow the picture, which is only 20 wide: a new image starts at
    // 480.
    EXPECT_EQ(inserted->displayWidth, 480);
    EXPECT_EQ(inserted->caption, QString());
    ASSERT_EQ(page()->images.size(), 1);
    // The callback receives the very record that the page now holds.
    EXPECT_TRUE(same(page()->images[0], inserted));
    // The file is named after the new id, not after foto.png, and holds the bytes unchanged.
    EXPECT_EQ(temp.read(u"note-images/"_s + inserted->id + u".png"_s), image.bytes);
}

TEST_F(NoteImagesTest, typingWhileTheImageIsStoredDropsTheImage)
{
    StudyController &c = controller();
    const ImportedNoteImage image{
        .bytes = noteImagePng(20, 10), .width = 20, .height = 10, .name = u"foto.png"_s};
    bool inserted = false;
    Started<bool> adding(c.addNoteImage(
        u"a"_s, u"p1"_s, image, page()->document, [&](const NoteImageRef &) { inserted = true; },
        [] { return true; }));
    // The image is still being worked on, which leaves room for the edit below.
    ASSERT_FALSE(adding.done());
    const NoteDocumentRef typed = NoteDocument::plain(u"textos"_s);
    // The page now holds another document than the one passed to addNoteImage, and this is what
    // makes the call give up.
    c.setNoteDocument(u"a"_s, u"p1"_s, typed);
    EXPECT_FALSE(waitFor(adding));
    // The callback must stay silent too, or the editor would show an image that the page has no
    // record of.
    EXPECT_FALSE(inserted);
    EXPECT_TRUE(page()->images.isEmpty());
    EXPECT_TRUE(same(page()->document, typed));
}

TEST_F(NoteImagesTest, staleCallersAndBadImagesChangeNothing)
{
    StudyController &c = controller();
    const ImportedNoteImage image{
        .bytes = noteImagePng(20, 10), .width = 20, .height = 10, .name = u"foto.png"_s};
    // Fails the test if it is ever called: no refused image may reach the editor.
    const auto never = [](const NoteImageRef &) { FAIL(); };
    // Everything but the last answer is good, so the caller's "no longer wanted" is enough; the
    // call after it fails on the unknown page alone.
    EXPECT_FALSE(
        syncWait(c.addNoteImage(u"a"_s, u"p1"_s, image, page()->document, never, [] { return false; })));
    EXPECT_FALSE(
        syncWait(c.addNoteImage(u"a"_s, u"nope"_s, image, page()->document, never, [] { return true; })));

    ImportedNoteImage lying = image;
    // The PNG itself is 20 × 10. The claimed height is compared with the decoded picture, not
    // taken as given.
    lying.height = 11;
    try {
        syncWait(c.addNoteImage(u"a"_s, u"p1"_s, lying, page()->document, never, [] { return true; }));
        // Reached only when no exception was thrown.
        ADD_FAILURE() << "accepted";
    } catch (const FormatError &e) {
        EXPECT_EQ(e.message(), u"Dimensões da imagem não correspondem ao backup."_s);
    }
    EXPECT_TRUE(page()->images.isEmpty());
}

// A line "a", then the copied image clip-0 (20 × 10) centred on a line of its own.
NoteImageFragment copiedFragment()
{
    // The id clip-0 ties the three parts together: the run that places the image, the record that
    // describes it and the file with its bytes. A paste has to give all of them the same new id.
    NoteImageFragment fragment;
    fragment.runs = NoteDocument::make({NoteRun(u"a\n"_s), NoteRun::ofImage(u"clip-0"_s, NoteAlign::center)});
    fragment.images.append(makeRef<NoteImage>(NoteImage{.id = u"clip-0"_s,
                                                        .name = u"foto.png"_s,
                                                        .width = 20,
                                                        .height = 10,
                                                        .caption = u"Legenda"_s,
                                                        .displayWidth = 300}));
    fragment.files.append({u"clip-0"_s, noteImagePng(20, 10)});
    return fragment;
}

TEST_F(NoteImagesTest, aPastedFragmentGetsFreshIdsInItsRunsAndRecords)
{
    StudyController &c = controller();
    NoteDocumentRef runs;
    QList<NoteImageRef> records;
    ASSERT_TRUE(syncWait(c.pasteNoteImageFragment(
        u"a"_s, u"p1"_s, copiedFragment(), page()->document,
        [&](const NoteDocumentRef &d, const QList<NoteImageRef> &r) {
            runs = d;
            records = r;
        },
        [] { return true; })));
    ASSERT_EQ(records.size(), 1);
    const QString id = records[0]->id;
    // The id from the clipboard is replaced, so pasting the same fragment twice cannot make two
    // images share a file.
    EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{32}$"_s).match(id).hasMatch());
    EXPECT_EQ(records[0]->caption, u"Legenda"_s);
    EXPECT_EQ(records[0]->displayWidth, 300);
    ASSERT_NE(runs, nullptr);
    // The run must point to the new id as well, or the pasted text would name an image the page
    // does not have.
    EXPECT_EQ(runs->imageIds(), QStringList{id});
    // In plain text the image is the single character U+FFFC, the object replacement character.
    EXPECT_EQ(runs->text(), u"a\n\uFFFC"_s);
    EXPECT_EQ(runs->runs()[1].style().align, NoteAlign::center);
    ASSERT_EQ(page()->images.size(), 1);
    EXPECT_TRUE(same(page()->images[0], records[0]));
    // Encoding the same picture again gives the same bytes, so a fresh one can serve as the
    // expected content.
    EXPECT_EQ(temp.read(u"note-images/"_s + id + u".png"_s), noteImagePng(20, 10));
}

TEST_F(NoteImagesTest, aPasteGivesUpWhenThePageMovesOrTheFragmentIsBad)
{
    StudyController &c = controller();
    const auto never = [](const NoteDocumentRef &, const QList<NoteImageRef> &) { FAIL(); };
    EXPECT_FALSE(syncWait(c.pasteNoteImageFragment(u"a"_s, u"p1"_s, copiedFragment(), page()->document, never,
                                                   [] { return false; })));
    // The text is the same as the page's, but it is another document object. The comparison goes
    // by identity, so equal words are not enough.
    EXPECT_FALSE(syncWait(c.pasteNoteImageFragment(
        u"a"_s, u"p1"_s, copiedFragment(), NoteDocument::plain(u"texto"_s), never, [] { return true; })));

    // Typing while the fragment is checked in the worker.
    Started<bool> pasting(c.pasteNoteImageFragment(u"a"_s, u"p1"_s, copiedFragment(), page()->document, never,
                                                   [] { return true; }));
    ASSERT_FALSE(pasting.done());
    c.setNoteDocument(u"a"_s, u"p1"_s, NoteDocument::plain(u"textos"_s));
    EXPECT_FALSE(waitFor(pasting));

    // The record says 20 wide while the file is 21. The document passed is read anew after the
    // edit above, so only the sizes are left to refuse.
    NoteImageFragment lying = copiedFragment();
    lying.files[0].bytes = noteImagePng(21, 10);
    try {
        syncWait(
            c.pasteNoteImageFragment(u"a"_s, u"p1"_s, lying, page()->document, never, [] { return true; }));
        ADD_FAILURE() << "accepted";
    } catch (const FormatError &e) {
        EXPECT_EQ(e.message(), u"Dimensões da imagem copiada inconsistentes."_s);
    }
    // Holds for all four attempts: none of them left a record on the page.
    EXPECT_TRUE(page()->images.isEmpty());
}

TEST_F(NoteImagesTest, cardImagesAreStoredWithoutTouchingTheState)
{
    StudyController &c = controller();
    const StudyStateRef before = c.state();
    // The two calls pass the same bytes and the same name, yet each gets its own id and its own
    // file.
    const NoteImageRef first = syncWait(
        c.storeCardImage({.bytes = noteImagePng(4, 4), .width = 4, .height = 4, .name = u"a.png"_s}));
    const NoteImageRef second = syncWait(
        c.storeCardImage({.bytes = noteImagePng(4, 4), .width = 4, .height = 4, .name = u"a.png"_s}));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->id, second->id);
    // The record is only returned and the state stays the same object, so keeping the image with a
    // card is left to the caller.
    EXPECT_TRUE(same(c.state(), before));
    EXPECT_EQ(QDir(temp.file(u"note-images"_s)).entryList(QDir::Files).size(), 2);

    c.dispose();
    // After disposal the result is a null record, not an exception, so callers have to test for
    // it.
    EXPECT_EQ(syncWait(c.storeCardImage(
                  {.bytes = noteImagePng(4, 4), .width = 4, .height = 4, .name = u"a.png"_s})),
              nullptr);
}

} // namespace
} // namespace tirven::test
