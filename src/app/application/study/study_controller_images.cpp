// Images of note pages and flashcards: checked, given a fresh random id, written to the image
// store, and only then recorded on the page, when nothing moved while the operation waited.
#include "application/study/note_image_reading.h"
#include "application/study/study_controller.h"

#include "base/async.h"
#include "base/errors.h"
#include "base/random.h"
#include "data/notes/note_image_fragment_codec.h"
#include "data/notes/note_image_store.h"
#include "platform/notes/note_image_import.h"

#include <QPointer>

#include <nlohmann/json.hpp>

#include <utility>

using namespace Qt::StringLiterals;

namespace tirven {

// Draws random ids until the store has no image under one. Nothing is reserved: the id counts as
// taken only once the caller has written its image.
QCoro::Task<QString> StudyController::freeImageId()
{
    for (;;) {
        QString id = randomHexId(16);
        if (!co_await _stores.images->exists(id))
            co_return id;
    }
}

// The store pointer is fetched before the wait and the controller is not used afterwards. A
// controller without a store gives a FileSystemError carrying the id.
QCoro::Task<QByteArray> readStoredNoteImage(const StudyController &controller, QString id)
{
    FileNoteImageStore *store = controller.imageStore();
    if (!store)
        throw FileSystemError(u"Imagem indisponível."_s, id);
    co_return co_await store->read(std::move(id));
}

// The arguments are taken by value because the coroutine outlives the call that started it. False
// means the operation no longer fits the controller, page or document it began with; whatever the
// check or the store throws passes to the awaiting caller.
QCoro::Task<bool> StudyController::addNoteImage(QString disciplineId, QString pageId, ImportedNoteImage image,
                                                NoteDocumentRef document, ImageInserted insert,
                                                std::function<bool()> stillCurrent)
{
    const QPointer<StudyController> alive(this);
    // Taken before the first wait and compared after the last, so a data change during any of them
    // stops the insertion.
    const qint64 revision = _dataRevision;
    if (_disposed || _restoring || !_state->notebooks().page(disciplineId, pageId))
        co_return false;
    co_await verifyNoteImage(image.bytes, image.width, image.height);
    if (!alive)
        co_return false;
    const QString id = co_await freeImageId();
    if (!alive)
        co_return false;
    const NoteImageRef record =
        makeRef<NoteImage>(NoteImage::placed(id, image.name, image.width, image.height));
    // The file is written before the page lists it; the other way round, a saved page could name
    // an image that is not in the store yet.
    co_await _stores.images->write(id, image.bytes);
    // The alive test must come first: the operands after it read members, and the short circuit
    // skips them once the controller is gone.
    if (!alive || _disposed || _restoring || _dataRevision != revision || !stillCurrent())
        co_return false;
    // The editor replaces the document on every keystroke: another object means the user typed.
    const NotePageRef page = _state->notebooks().page(disciplineId, pageId);
    if (!page || !same(page->document, document))
        co_return false;

    Notebook pages = _state->notebooks().value(disciplineId);
    QList<NoteImageRef> images = page->images;
    images.append(record);
    // The page and the notebook both come from the current state with no wait in between, so
    // indexOf finds the page.
    pages[pages.indexOf(page)] = makeRef<NotePage>(page->copyWith({.images = std::move(images)}));
    // The caller puts the image into its document as soon as the page lists it; that document
    // goes out with this save and notification.
    const auto placeInDocument = [&insert, &record] { insert(record); };
    // The callback refers to locals of this frame, so commit has to run it before returning.
    commit(withNotebook(disciplineId, std::move(pages)), {}, {.afterReplace = placeInDocument});
    co_return true;
}

// Copies every image of the fragment under a new id, points the image runs at those ids and adds
// all records to the page in a single commit. If the paste stops halfway, the page has gained none
// of them.
QCoro::Task<bool> StudyController::pasteNoteImageFragment(QString disciplineId, QString pageId,
                                                          NoteImageFragment fragment,
                                                          NoteDocumentRef document, FragmentInserted insert,
                                                          std::function<bool()> stillCurrent)
{
    const QPointer<StudyController> alive(this);
    const qint64 revision = _dataRevision;
    const NotePageRef page = _state->notebooks().page(disciplineId, pageId);
    // Every wait may let the user type, switch pages or restore a backup: the paste goes on only
    // into the very page and document it started from.
    const auto current = [&] {
        // The alive test leads again, for the members read after it. A page missing at the start
        // also fails here, which is why the code below can use page without testing it.
        if (!alive || _disposed || _restoring || _dataRevision != revision || !page)
            return false;
        const NotePageRef now = _state->notebooks().page(disciplineId, pageId);
        return same(now, page) && same(now->document, document) && stillCurrent();
    };
    if (!current())
        co_return false;
    // Validation runs in a worker to keep this work off the calling thread.
    co_await runInWorker([](const NoteImageFragment &checked) { validateNoteImageFragment(checked); },
                         fragment);
    if (!current())
        co_return false;
    // All images are verified before the first one is written, so a bad image stops the paste
    // before it has stored anything.
    for (const NoteImageRef &record : fragment.images) {
        co_await verifyNoteImage(*fragment.bytesOf(record->id), record->width, record->height);
        if (!current())
            co_return false;
    }

    // Maps each image id of the fragment to its id in the store; the runs are translated with it
    // below.
    QHash<QString, QString> newIds;
    QList<NoteImageRef> records;
    for (const NoteImageRef &record : fragment.images) {
        QString id;
        // Draws again if the id was already given to an earlier image of this paste. The alive
        // test ends the loop when the controller is gone, since freeImageId is a member.
        do
            id = co_await freeImageId();
        while (alive && newIds.values().contains(id));
        if (!current())
            co_return false;
        // Caption and display width are carried over, whereas a newly added image is placed from
        // its name and size alone.
        const NoteImageRef stored =
            makeRef<NoteImage>(NoteImage::make({.id = id,
                                                .name = record->name,
                                                .width = record->width,
                                                .height = record->height,
                                                .caption = record->caption,
                                                .displayWidth = record->displayWidth}));
        co_await _stores.images->write(id, *fragment.bytesOf(record->id));
        if (!current())
            co_return false;
        newIds.insert(record->id, id);
        records.append(stored);
    }

    QList<NoteRun> runs;
    runs.reserve(fragment.runs->runs().size());
    // Text runs pass unchanged; image runs are rebuilt with the new id and keep only their
    // alignment. If \"a\" was stored as \"b\", two runs showing \"a\" both show \"b\". An image
    // run must therefore name an image listed in the fragment.
    for (const NoteRun &run : fragment.runs->runs())
        runs.append(run.isImage() ? NoteRun::ofImage(newIds.value(*run.imageId()), run.style().align) : run);
    const NoteDocumentRef pasted = NoteDocument::make(std::move(runs));
    // Nothing waits between this check and the commit, so page is still the object in the state
    // and its image list is up to date.
    if (!current())
        co_return false;

    Notebook pages = _state->notebooks().value(disciplineId);
    QList<NoteImageRef> images = page->images;
    images.append(records);
    pages[pages.indexOf(page)] = makeRef<NotePage>(page->copyWith({.images = std::move(images)}));
    const auto placeInDocument = [&insert, &pasted, &records] { insert(pasted, records); };
    commit(withNotebook(disciplineId, std::move(pages)), {}, {.afterReplace = placeInDocument});
    co_return true;
}

// Only stores the image and returns its record; the state is not touched, so no revision is
// compared and the caller must keep the record. A null ref means the controller was destroyed,
// disposed or restoring.
QCoro::Task<NoteImageRef> StudyController::storeCardImage(ImportedNoteImage image)
{
    const QPointer<StudyController> alive(this);
    if (_disposed || _restoring)
        co_return NoteImageRef{};
    co_await verifyNoteImage(image.bytes, image.width, image.height);
    if (!alive)
        co_return NoteImageRef{};
    const QString id = co_await freeImageId();
    if (!alive)
        co_return NoteImageRef{};
    const NoteImageRef record =
        makeRef<NoteImage>(NoteImage::placed(id, image.name, image.width, image.height));
    co_await _stores.images->write(id, image.bytes);
    if (!alive || _disposed || _restoring)
        co_return NoteImageRef{};
    co_return record;
}

} // namespace tirven
