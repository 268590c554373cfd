/*
 * Keeps a record for each floating note window and moves data both ways between the windows and
 * the study state. Requests from the host come in through the client's listener to handle, which
 * answers reads, saves, pastes and image loads. Changes of the state come in through stateChanged,
 * which compares them with what each record last saw and lets a short timer send the new
 * snapshots. The record's revision ties both paths together: an edit counts only when it was made
 * on the current revision. Work that waits holds the controller weakly and checks after the wait
 * that its window is still registered.
 */
#include "application/study/note_windows_controller.h"

#include "application/study/study_controller.h"
#include "base/errors.h"
#include "base/json.h"
#include "data/notes/floating_note_codec.h"
#include "data/notes/note_image_store.h"
#include "data/notes/note_page_codec.h"
#include "domain/settings/app_theme.h"
#include "domain/settings/brand_theme.h"
#include "platform/notes/note_window_channels.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

Value statusReply(const QString &status)
{
    return ValueMap{{u"status"_s, status}};
}

// Gives the list a text form, so that two lists can be compared by content.
QString imagesText(const QList<NoteImageRef> &images)
{
    Json list = Json::array();
    for (const NoteImageRef &image : images)
        list.push_back(toJson(*image));
    return toJsonText(list);
}

bool sameImages(const QList<NoteImageRef> &a, const QList<NoteImageRef> &b)
{
    // The size test comes first because std::equal with three iterators would read past the end of
    // a shorter b. Records that same tells apart may still hold equal data, so the JSON text
    // decides then, and such lists do not raise a revision.
    if (a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](const auto &x, const auto &y) { return same(x, y); }))
        return true;
    return imagesText(a) == imagesText(b);
}

// Fire and forget: the host's answers to these calls carry nothing the app waits for.
QCoro::Task<> noteWindowsSend(QCoro::Task<> call)
{
    // The call is taken by value, so the task lives in this coroutine's frame until it ends. An
    // exception stops here, since the callers discard the returned task.
    try {
        co_await std::move(call);
    } catch (...) {
    }
}

// A retired window: the gone marker first, then the close, once the marker was delivered.
QCoro::Task<> noteWindowsRetire(std::shared_ptr<WindowsNoteWindows> client, QString key)
{
    // The marker and the close have separate try blocks, so a marker that fails does not keep the
    // window open. The shared client stays alive across both waits even when the controller is
    // destroyed meanwhile.
    try {
        QCoro::Task<> marking = client->publish(key, floatingNoteGoneMarker());
        co_await std::move(marking);
    } catch (...) {
    }
    try {
        QCoro::Task<> closing = client->close(key);
        co_await std::move(closing);
    } catch (...) {
    }
}

} // namespace

NoteWindowsController::NoteWindowsController(StudyController &controller, BinaryMessenger &messenger,
                                             ReadClipboardImage readClipboardImage, Clock &clock)
    : _controller(&controller)
    , _client(std::make_shared<WindowsNoteWindows>(messenger))
    , _readClipboardImage(std::move(readClipboardImage))
    , _clock(clock)
{
    // The handler is stored in the client, which running coroutines can keep alive longer than
    // this object, so it must not capture a plain this.
    const QPointer<NoteWindowsController> self = this;
    _client->listen([self](QString method, QString key, Value payload) -> QCoro::Task<Value> {
        if (!self || self->_disposed)
            throw StateError(u"As janelas de notas foram encerradas."_s);
        return self->handle(std::move(method), std::move(key), std::move(payload));
    });
}

NoteWindowsController::~NoteWindowsController()
{
    dispose();
}

void NoteWindowsController::dispose()
{
    // The destructor calls this again after an explicit dispose, so a second call must do nothing.
    if (_disposed)
        return;
    _disposed = true;
    _client->listen({});
    _publishTimer.cancel();
    // Coroutines still waiting compare their window with windowOf when they resume; with the list
    // empty they find it gone and do not touch the state.
    _windows.clear();
    stopListening();
}

std::optional<qint64> NoteWindowsController::revisionOf(const QString &key) const
{
    const WindowRef window = windowOf(key);
    return window ? std::optional(window->revision) : std::nullopt;
}

bool NoteWindowsController::showsPage(const QString &disciplineId, const QString &pageId) const
{
    return std::any_of(_windows.begin(), _windows.end(), [&](const auto &entry) {
        return entry.second->disciplineId == disciplineId && entry.second->pageId == pageId;
    });
}

// Registers the window before asking the host, so that a request the new window sends while it
// opens already finds its record. A failed opening takes the new record out again.
QCoro::Task<NoteWindowOpening> NoteWindowsController::open(QString disciplineId, QString pageId)
{
    if (_disposed || !_controller)
        co_return NoteWindowOpening::failed;
    const QString key = floatingNoteKey(disciplineId, pageId);
    const WindowRef existing = windowOf(key);
    // The limit counts new windows only: with five registered, opening one of those five again
    // goes through, and a sixth page gets limitReached.
    if (!existing && int(_windows.size()) >= kMaxWindows)
        co_return NoteWindowOpening::limitReached;
    const NotePageRef page = pageOf(disciplineId, pageId);
    const std::optional<QString> title = titleOf(disciplineId, page);
    if (!page || !title)
        co_return NoteWindowOpening::failed;
    WindowRef registered;
    if (!existing) {
        registered =
            std::make_shared<Window>(Window{.disciplineId = disciplineId, .pageId = pageId, .title = *title});
        // Records the current page and theme as already seen; otherwise the next stateChanged
        // would take them for a change and raise the revision.
        see(*registered, page);
        _windows.emplace_back(key, registered);
        listen();
    }
    sendAccent();

    // The wait for the host may outlast this object, so only the weak pointer and the shared
    // client are used from here on.
    const QPointer<NoteWindowsController> self = this;
    const std::shared_ptr<WindowsNoteWindows> client = _client;
    bool shown = false;
    try {
        QCoro::Task<bool> opening = client->open(key, *title);
        shown = co_await std::move(opening);
    } catch (...) {
        shown = false;
    }
    if (shown)
        co_return NoteWindowOpening::opened;
    // Only the registration made here goes; an earlier window of the key stays.
    if (self && registered && self->windowOf(key) == registered)
        self->forget(key);
    co_return NoteWindowOpening::failed;
}

// Looks up the window and its page afresh for each request, since either may have gone since the
// window last asked. A read without them gets an empty value, a save or a paste the status gone.
QCoro::Task<Value> NoteWindowsController::handle(QString method, QString key, Value payload)
{
    if (method == u"noteClosed"_s) {
        forget(key);
        co_return Value();
    }
    const WindowRef window = windowOf(key);
    const NotePageRef page = window ? pageOf(window->disciplineId, window->pageId) : NotePageRef();
    if (method == u"noteRead"_s)
        co_return window &&page ? snapshot(*window, page) : Value();
    if (method == u"noteSave"_s) {
        if (!window || !page)
            co_return statusReply(u"gone"_s);
        co_return save(window, page, payload);
    }
    if (method == u"notePaste"_s) {
        if (!window || !page)
            co_return statusReply(u"gone"_s);
        QCoro::Task<Value> pasting = paste(key, window, payload);
        co_return co_await std::move(pasting);
    }
    if (method == u"noteImage"_s) {
        QCoro::Task<Value> reading = image(window ? page : NotePageRef(), payload);
        co_return co_await std::move(reading);
    }
    throw UnsupportedError(u"Operação não suportada: "_s + method);
}

// Stores the window's text if it was written on the current revision. With the window at revision
// 4, a save based on 3 gets a conflict with the current snapshot, while one based on 4 is stored
// and answered with revision 5.
Value NoteWindowsController::save(const WindowRef &window, const NotePageRef &page, const Value &payload)
{
    const FloatingNoteSaveRequest request = floatingNoteSaveRequest(payload);
    if (request.base != window->revision)
        return conflict(*window, page);
    const NoteDocumentRef document = noteDocumentFromText(request.documentText);
    // The page's own rule: a window may not show an image the page does not list, nor one twice.
    (void)NotePage::make(page->id, page->title, document, page->images);

    // The record moves before the state does: when stateChanged then compares the page with it,
    // the document already matches, so the window's own edit neither raises the revision a second
    // time nor is published back to it.
    window->document = document;
    window->revision += 1;
    _controller->setNoteDocument(window->disciplineId, window->pageId, document);
    // Reading the page back shows whether the document was really stored, since a refused change
    // leaves the old one in place.
    const NotePageRef stored = pageOf(window->disciplineId, window->pageId);
    if (!stored || !same(stored->document, document)) {
        // Refused (a backup restore is running, or the controller is gone): nothing was stored.
        window->revision -= 1;
        // The page was looked up before the change, so it still holds the earlier document.
        window->document = page->document;
        throw StateError(u"A nota não foi salva. Tente de novo."_s);
    }
    return ValueMap{{u"status"_s, u"ok"_s}, {u"revision"_s, window->revision}};
}

// Inserts the clipboard image in place of the window's selected range. Both the clipboard read and
// the storing of the image wait, and during each wait the window can close or the page change, so
// the checks are repeated after each.
QCoro::Task<Value> NoteWindowsController::paste(QString key, WindowRef window, Value payload)
{
    // Every member is checked before anything is read or stored.
    const FloatingNotePasteRequest request = floatingNotePasteRequest(payload);
    {
        const NotePageRef page = pageOf(window->disciplineId, window->pageId);
        if (request.base != window->revision)
            co_return conflict(*window, page);
    }

    const QPointer<NoteWindowsController> self = this;
    std::optional<ImportedNoteImage> image;
    try {
        QCoro::Task<std::optional<ImportedNoteImage>> reading = _readClipboardImage();
        image = co_await std::move(reading);
    } catch (...) {
        image.reset();
    }
    if (!image)
        co_return statusReply(u"none"_s);
    // Comparing the records, not just the key, also catches a window that was closed and opened
    // again for the same page meanwhile: it has the same key but a new record.
    if (!self || self->_disposed || !self->_controller || self->windowOf(key) != window)
        co_return statusReply(u"gone"_s);
    NotePageRef page = self->pageOf(window->disciplineId, window->pageId);
    if (!page)
        co_return statusReply(u"gone"_s);
    // The range was the window's at its base: text that changed meanwhile makes it meaningless.
    if (window->revision != request.base)
        co_return self->conflict(*window, page);

    const NoteDocumentRef document = page->document;
    StudyController *controller = self->_controller;
    NoteImageRef inserted;
    bool added = false;
    try {
        // The first callback writes to a local variable of this coroutine, which stays valid
        // because the coroutine waits for the call to finish. The second tells whether the window
        // that asked is still registered.
        QCoro::Task<bool> adding = controller->addNoteImage(
            window->disciplineId, window->pageId, *image, document,
            [&inserted](const NoteImageRef &record) { inserted = record; },
            [self, key, window] { return self && self->windowOf(key) == window; });
        added = co_await std::move(adding);
    } catch (...) {
        co_return statusReply(u"failed"_s);
    }
    if (!self || self->windowOf(key) != window || !self->_controller)
        co_return statusReply(u"gone"_s);
    page = self->pageOf(window->disciplineId, window->pageId);
    if (!page)
        co_return statusReply(u"gone"_s);
    // Without a stored record there is no id to insert, so the window gets the current snapshot to
    // continue from.
    if (!added || !inserted)
        co_return self->conflict(*window, page);

    const qsizetype length = document->length();
    // Start is limited first and then serves as the lower bound for end, so the range is never
    // reversed. In a document of length 10, a range of 8 to 15 becomes 8 to 10, and 12 to 3
    // becomes 10 to 10, an insertion at the end.
    const qsizetype start = qsizetype(std::clamp<qint64>(request.start, 0, length));
    const qsizetype end = qsizetype(std::clamp<qint64>(request.end, start, length));
    // Unlike save, this leaves the record alone: the window does not have the new text yet, so
    // stateChanged should see a difference and raise the revision.
    self->_controller->setNoteDocument(window->disciplineId, window->pageId,
                                       document->insertImage(start, end, inserted->id));
    page = self->pageOf(window->disciplineId, window->pageId);
    // The change notice can run stateChanged, which forgets windows, so the registration is
    // checked once more before replying.
    if (self->windowOf(key) != window || !page)
        co_return statusReply(u"gone"_s);
    co_return ValueMap{{u"status"_s, u"ok"_s}, {u"snapshot"_s, self->snapshot(*window, page)}};
}

QCoro::Task<Value> NoteWindowsController::image(NotePageRef page, Value payload)
{
    const QString id = floatingNoteImageId(payload);
    if (!page || !_controller)
        co_return Value();
    // Only images listed by the window's own page are read; another id gets an empty value, as
    // does a missing store.
    const bool listed = std::any_of(page->images.begin(), page->images.end(),
                                    [&id](const NoteImageRef &record) { return record->id == id; });
    FileNoteImageStore *store = _controller->imageStore();
    if (!listed || !store)
        co_return Value();
    QCoro::Task<QByteArray> reading = store->read(id);
    co_return Value(co_await std::move(reading));
}

// Returns a shared record, so a caller that holds it across a wait can still use it after forget.
// A key that is not registered gives null.
NoteWindowsController::WindowRef NoteWindowsController::windowOf(const QString &key) const
{
    for (const auto &[k, window] : _windows) {
        if (k == key)
            return window;
    }
    return {};
}

NotePageRef NoteWindowsController::pageOf(const QString &disciplineId, const QString &pageId) const
{
    if (!_controller)
        return {};
    const Notebook *pages = _controller->state()->notebooks().find(disciplineId);
    if (!pages)
        return {};
    for (const NotePageRef &page : *pages) {
        if (page->id == pageId)
            return page;
    }
    return {};
}

// Gives no title when the discipline is not in the state, even if its notebook still holds the
// page; open then fails and stateChanged retires the window.
std::optional<QString> NoteWindowsController::titleOf(const QString &disciplineId,
                                                      const NotePageRef &page) const
{
    if (!page || !_controller)
        return std::nullopt;
    const auto &disciplines = _controller->state()->disciplines();
    const bool known =
        std::any_of(disciplines.begin(), disciplines.end(),
                    [&disciplineId](const auto &discipline) { return discipline->id == disciplineId; });
    return known ? std::optional(page->title) : std::nullopt;
}

// Reads through the controller without a check, so callers must have made sure that it is alive.
std::pair<QString, QString> NoteWindowsController::themeNames() const
{
    const StudyPreferences &preferences = _controller->state()->preferences();
    return {nameOf(preferences.brandTheme), nameOf(preferences.appTheme)};
}

void NoteWindowsController::see(Window &window, const NotePageRef &page) const
{
    window.page = page;
    window.document = page ? page->document : NoteDocumentRef();
    std::tie(window.brand, window.appearance) = themeNames();
}

// The content comes from the page passed in, but the revision and theme from the record, so the
// record must be up to date with that page before this is called.
Value NoteWindowsController::snapshot(const Window &window, const NotePageRef &page) const
{
    return floatingNoteSnapshotMap(FloatingNoteSnapshot{.revision = window.revision,
                                                        .document = page->document,
                                                        .images = page->images,
                                                        .brand = window.brand,
                                                        .appearance = window.appearance});
}

Value NoteWindowsController::conflict(const Window &window, const NotePageRef &page) const
{
    if (!page)
        return statusReply(u"gone"_s);
    return ValueMap{{u"status"_s, u"conflict"_s}, {u"snapshot"_s, snapshot(window, page)}};
}

// Drops the record without telling the host. When the last one goes, the pending publish and the
// state listeners go too, and open adds the listeners again for the next window.
void NoteWindowsController::forget(const QString &key)
{
    std::erase_if(_windows, [&key](const auto &entry) { return entry.first == key; });
    if (_windows.empty()) {
        _publishTimer.cancel();
        stopListening();
    }
}

void NoteWindowsController::listen()
{
    // The listeners are shared by all windows, so opening a second window must not add them again.
    if (_listening || !_controller)
        return;
    _listening = true;
    _stateListener = _controller->addListener([this] { stateChanged(); });
    _noteListener = _controller->noteChanges().addListener([this] { stateChanged(); });
}

void NoteWindowsController::stopListening()
{
    if (!_listening)
        return;
    _listening = false;
    if (_controller) {
        _controller->removeListener(_stateListener);
        _controller->noteChanges().removeListener(_noteListener);
    }
}

void NoteWindowsController::sendAccent()
{
    if (!_controller)
        return;
    // Keeps the low 24 bits, so 0xFF336699 becomes 0x336699, which fits a qint32 without turning
    // negative.
    const auto accent = qint32(accentOf(_controller->state()->preferences().brandTheme) & 0xFFFFFFu);
    if (_lastAccent == accent)
        return;
    // Remembered when sent, not when answered: a failed call is not repeated until the accent
    // changes.
    _lastAccent = accent;
    (void)noteWindowsSend(_client->setAccent(accent));
}

void NoteWindowsController::stateChanged()
{
    if (_disposed || !_controller)
        return;
    sendAccent();
    const auto [brand, appearance] = themeNames();
    // Works on a copy because forget erases from the list inside the loop, which would invalidate
    // the iteration.
    const auto windows = _windows;
    for (const auto &[key, window] : windows) {
        const NotePageRef page = pageOf(window->disciplineId, window->pageId);
        const std::optional<QString> title = titleOf(window->disciplineId, page);
        // Only a page that is gone retires its window: a change elsewhere in the data (another
        // discipline's materials cleared, a restore that keeps the page) leaves it working, and
        // a changed page reaches it as a new revision.
        if (!page || !title) {
            forget(key);
            (void)noteWindowsRetire(_client, key);
            continue;
        }
        // The title travels by its own call and is not part of the snapshot, so a rename alone
        // raises no revision.
        if (*title != window->title) {
            window->title = *title;
            (void)noteWindowsSend(_client->setTitle(key, *title));
        }
        if (same(page, window->page) && brand == window->brand && appearance == window->appearance)
            continue;
        // Compares with the record's document rather than its page's, because save has already put
        // the window's own edit there.
        const bool documentChanged = !window->page || !same(page->document, window->document)
            || !sameImages(page->images, window->page->images);
        const bool themeChanged = brand != window->brand || appearance != window->appearance;
        window->page = page;
        window->document = page->document;
        window->brand = brand;
        window->appearance = appearance;
        // A change of theme alone is published under the same revision, so an edit the window is
        // making at that moment can still be saved.
        if (documentChanged)
            window->revision += 1;
        if (documentChanged || themeChanged) {
            window->dirty = true;
            // A running timer is not restarted. Changes at 0, 40 and 90 ms therefore go out
            // together at 100 ms, and steady typing cannot hold the publish back.
            if (!_publishTimer.isActive())
                _publishTimer = _clock.singleShot(kPublishDelayMs, [this] { publish(); });
        }
    }
}

void NoteWindowsController::publish()
{
    _publishTimer.cancel();
    for (const auto &[key, window] : _windows) {
        if (!window->dirty)
            continue;
        // The flag is cleared before sending, and the snapshot is built now, so it carries all
        // changes gathered during the delay.
        window->dirty = false;
        if (window->page)
            (void)noteWindowsSend(_client->publish(key, snapshot(*window, window->page)));
    }
}

} // namespace tirven
