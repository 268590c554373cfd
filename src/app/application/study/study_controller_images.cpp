// Images of note pages and flashcards: checked, given a fresh random id, written to the image
// store, and only then recorded on the page, when nothing moved while the operation waited.
#include "application/study/study_controller.h"

#include "base/random.h"
#include "data/notes/note_image_store.h"
#include "platform/notes/note_image_import.h"

#include <QPointer>

#include <nlohmann/json.hpp>

#include <utility>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

NotePageRef findPage(const StudyState &state, const QString &disciplineId, const QString &pageId)
{
    const Notebook *pages = state.notebooks().find(disciplineId);
    if (!pages)
        return {};
    for (const NotePageRef &page : *pages) {
        if (page->id == pageId)
            return page;
    }
    return {};
}

// Through the JSON form, so that the record meets the same rules as one read from the state file.
NoteImageRef newImageRecord(const QString &id, const ImportedNoteImage &image)
{
    const NoteImage record{.id = id, .name = image.name, .width = image.width, .height = image.height,
                           .caption = QString(), .displayWidth = 480};
    return makeRef<NoteImage>(NoteImage::fromJson(record.toJson()));
}

} // namespace

QCoro::Task<QString> StudyController::freeImageId()
{
    for (;;) {
        QString id = randomHexId(16);
        if (!co_await _imageStore->exists(id))
            co_return id;
    }
}

QCoro::Task<bool> StudyController::addNoteImage(QString disciplineId, QString pageId, ImportedNoteImage image,
                                                NoteDocumentRef document, ImageInserted insert,
                                                std::function<bool()> stillCurrent)
{
    const QPointer<StudyController> alive(this);
    const qint64 revision = _dataRevision;
    if (_disposed || _restoring || !findPage(*_state, disciplineId, pageId))
        co_return false;
    co_await verifyNoteImage(image.bytes, image.width, image.height);
    if (!alive)
        co_return false;
    const QString id = co_await freeImageId();
    if (!alive)
        co_return false;
    const NoteImageRef record = newImageRecord(id, image);
    co_await _imageStore->write(id, image.bytes);
    if (!alive || _disposed || _restoring || _dataRevision != revision || !stillCurrent())
        co_return false;
    // The editor replaces the document on every keystroke: another object means the user typed.
    const NotePageRef page = findPage(*_state, disciplineId, pageId);
    if (!page || !same(page->document, document))
        co_return false;

    NotePage changed = *page;
    changed.images.append(record);
    Notebook pages = _state->notebooks().value(disciplineId);
    pages[pages.indexOf(page)] = makeRef<NotePage>(std::move(changed));
    replaceNotebook(disciplineId, std::move(pages));
    insert(record);
    save();
    notifyListeners();
    co_return true;
}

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
    const NoteImageRef record = newImageRecord(id, image);
    co_await _imageStore->write(id, image.bytes);
    if (!alive || _disposed || _restoring)
        co_return NoteImageRef{};
    co_return record;
}

} // namespace tirven
