/*
 * Keeps the text of a floating window in step with the host, sending one save at a time. An edit
 * becomes the pending document and starts a timer; drain() then starts run(), which sends pending
 * text with the revision it builds on until none is left or a failure, a conflict or a removed
 * page stops it. Snapshots pushed by the host are applied only when there is no local work;
 * otherwise they are held as a conflict until keepMine() or useSaved() answers it. The coroutines
 * keep a weak pointer to _alive and test it after a wait, before touching members, because the
 * session may have been destroyed meanwhile.
 */
#include "application/notes/floating_note_session.h"

#include "base/errors.h"
#include "data/notes/floating_note_codec.h"

#include <QCoroSignal>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// A missing or non-text status becomes an empty string, which matches none of the known answers,
// so callers treat it as a failure.
QString statusOf(const Value &reply)
{
    const Value *status = memberOf(reply, u"status"_s);
    const QString *text = status ? status->as<QString>() : nullptr;
    return text ? *text : QString();
}

} // namespace

FloatingNoteSession::FloatingNoteSession(BinaryMessenger &messenger, Clock &clock, QObject *parent)
    : ChangeNotifier(parent)
    , _bridge(messenger)
    , _clock(clock)
{
}

FloatingNoteSession::~FloatingNoteSession()
{
    dispose();
    *_alive = false;
}

QCoro::Task<> FloatingNoteSession::start()
{
    const std::weak_ptr<bool> alive = _alive;
    _bridge.listen(
        [this, alive]() -> QCoro::Task<bool> {
            // With the session destroyed there is nothing left to save, so the host may close. The
            // inner coroutine captures nothing and so does not depend on the lambda that created
            // it.
            if (alive.expired())
                return []() -> QCoro::Task<bool> { co_return true; }();
            return prepareClose();
        },
        [this, alive](const Value &map) {
            if (!alive.expired())
                received(map);
        });
    QCoro::Task<Value> reading = _bridge.read();
    const Value first = co_await std::move(reading);
    // The order matters: _disposed is a member and may be read only once the session is known to
    // exist.
    if (alive.expired() || _disposed)
        co_return;
    if (first.isNull()) {
        markGone();
        co_return;
    }
    FloatingNoteSnapshot snapshot = floatingNoteSnapshotFromMap(first);
    // The host may push a snapshot or the gone marker while the first read is under way; that news
    // is more recent, so the read result is dropped.
    if (!_received && !_gone)
        apply(std::move(snapshot));
}

void FloatingNoteSession::edited(NoteDocumentRef document)
{
    if (!_snapshot || _gone || !document)
        return;
    // The shown snapshot takes the edit at once, while _pending holds it for the save. Each edit
    // is a whole document, so a newer one simply replaces one still waiting.
    _snapshot = _snapshot->withDocument(document);
    _pending = std::move(document);
    _saveTimer = _clock.singleShot(kSaveDelayMs, [this] { (void)drain(); });
}

QCoro::Task<> FloatingNoteSession::drain()
{
    // Only one run() exists at a time; later callers wait for the current one. The flag is set
    // before the call because run() may finish without suspending, and then the loop below must
    // not wait for a signal that has already fired.
    if (!_saving) {
        _saving = true;
        (void)run();
    }
    const std::weak_ptr<bool> alive = _alive;
    // A shared copy keeps the notifier valid for the waiters even if the session is destroyed
    // during the wait.
    const std::shared_ptr<EventNotifier> saved = _saved;
    while (_saving) {
        co_await qCoro(saved.get(), &ChangeNotifier::changed);
        if (alive.expired())
            co_return;
    }
}

QCoro::Task<> FloatingNoteSession::run()
{
    const std::weak_ptr<bool> alive = _alive;
    const std::shared_ptr<EventNotifier> saved = _saved;
    while (_pending && !_conflict && !_gone && !_disposed) {
        // Taking the document out leaves _pending free for edits typed during the save. If A is
        // being sent and B arrives, B is sent on the next pass with the revision A received.
        const NoteDocumentRef document = std::exchange(_pending, {});
        const qint64 base = _baseRevision;
        Value reply;
        bool failed = false;
        try {
            QCoro::Task<Value> saving = _bridge.save(base, noteDocumentText(*document));
            reply = co_await std::move(saving);
        } catch (...) {
            failed = true;
        }
        if (alive.expired()) {
            // Wakes the waiters in drain(), which then see that the session is gone and return
            // without touching it.
            saved->fire();
            co_return;
        }
        const QString status = failed ? QString() : statusOf(reply);
        if (failed || !reply.isMap()) {
            // The unsent document goes back only if no newer edit has taken its place; otherwise
            // old text would overwrite new.
            if (!_pending)
                _pending = document;
            _saveFailed = true;
            notify();
            break;
        }
        if (status == u"ok"_s) {
            const Value *revision = memberOf(reply, u"revision"_s);
            const std::optional<qint64> next = revision ? integerValue(*revision) : std::nullopt;
            // Without a revision the next save would have no valid base, so an "ok" lacking one
            // counts as a failed save.
            if (!next) {
                if (!_pending)
                    _pending = document;
                _saveFailed = true;
                notify();
                break;
            }
            _baseRevision = *next;
            if (_saveFailed) {
                _saveFailed = false;
                notify();
            }
            continue;
        }
        if (status == u"conflict"_s) {
            std::optional<FloatingNoteSnapshot> held;
            try {
                if (const Value *map = memberOf(reply, u"snapshot"_s))
                    held = floatingNoteSnapshotFromMap(*map);
            } catch (...) {
                held.reset();
            }
            if (!_pending)
                _pending = document;
            if (!held) {
                _saveFailed = true;
                notify();
                break;
            }
            // Setting the conflict ends the loop at its condition, with the window's own text
            // still pending for keepMine().
            _conflict = std::move(held);
            notify();
            continue;
        }
        if (status != u"gone"_s) {
            // An answer the window cannot read: the edit stays, as after any failed save.
            if (!_pending)
                _pending = document;
            _saveFailed = true;
            notify();
            break;
        }
        markGone();
    }
    _saving = false;
    saved->fire();
}

QCoro::Task<> FloatingNoteSession::flush()
{
    const std::weak_ptr<bool> alive = _alive;
    // Edits can arrive while drain() waits, so it repeats until nothing is pending or something
    // blocks saving. Testing _saveFailed keeps a failing host from being called endlessly.
    for (;;) {
        _saveTimer.cancel();
        QCoro::Task<> draining = drain();
        co_await std::move(draining);
        if (alive.expired())
            co_return;
        if (!_pending || _conflict || _gone || _saveFailed || _disposed)
            co_return;
    }
}

QCoro::Task<bool> FloatingNoteSession::prepareClose()
{
    const std::weak_ptr<bool> alive = _alive;
    QCoro::Task<> flushing = flush();
    co_await std::move(flushing);
    if (alive.expired())
        co_return true;
    if (_gone)
        co_return true;
    // Unsaved text remains, so the host is told not to close; a removed page was answered above
    // because nothing can be saved to it.
    if (_conflict || _saveFailed || _pending)
        co_return false;
    co_return true;
}

void FloatingNoteSession::keepMine()
{
    if (!_conflict)
        return;
    const FloatingNoteSnapshot released = *std::exchange(_conflict, std::nullopt);
    // Basing the next save on the held revision lets it replace that version: with base 4 and a
    // conflict at 6, the window's text is sent on base 6.
    _baseRevision = released.revision;
    if (!_pending && _snapshot)
        _pending = _snapshot->document;
    notify();
    (void)flush();
}

void FloatingNoteSession::useSaved()
{
    if (!_conflict)
        return;
    FloatingNoteSnapshot released = *std::exchange(_conflict, std::nullopt);
    // Pending text and timer are cleared before the saved version is applied, so the discarded
    // text cannot be sent afterwards.
    _pending.reset();
    _saveTimer.cancel();
    apply(std::move(released));
}

void FloatingNoteSession::retrySave()
{
    _saveFailed = false;
    notify();
    (void)flush();
}

QCoro::Task<FloatingNotePaste> FloatingNoteSession::pasteImage(qint64 start, qint64 end)
{
    if (!_snapshot || _gone)
        co_return FloatingNotePaste::failed;
    const std::weak_ptr<bool> alive = _alive;
    QCoro::Task<> flushing = flush();
    co_await std::move(flushing);
    if (alive.expired())
        co_return FloatingNotePaste::failed;
    // The paste names a revision and a range in its text, so the host must hold exactly what the
    // window shows; any unsaved or running work rules it out.
    if (_gone || _conflict || _saveFailed || _pending || _saving)
        co_return FloatingNotePaste::failed;
    Value reply;
    try {
        QCoro::Task<Value> pasting = _bridge.paste(_baseRevision, start, end);
        reply = co_await std::move(pasting);
    } catch (...) {
        co_return FloatingNotePaste::failed;
    }
    if (alive.expired())
        co_return FloatingNotePaste::failed;
    const QString status = statusOf(reply);
    if (status == u"none"_s)
        co_return FloatingNotePaste::nothing;
    if (status == u"ok"_s || status == u"conflict"_s) {
        const Value *map = memberOf(reply, u"snapshot"_s);
        std::optional<FloatingNoteSnapshot> next;
        try {
            if (map)
                next = floatingNoteSnapshotFromMap(*map);
        } catch (...) {
            next.reset();
        }
        // The same snapshot may already have arrived as a push. With base 8 and a reply at 8
        // nothing is applied, yet an "ok" still reports the image as pasted.
        if (next && next->revision > _baseRevision) {
            // Edits made while the paste ran would be lost by applying the snapshot, so it is held
            // as a conflict instead.
            if (_pending || _saving || _conflict) {
                _conflict = std::move(next);
                notify();
            } else {
                apply(std::move(*next));
            }
        }
        co_return status == u"ok"_s && next ? FloatingNotePaste::image : FloatingNotePaste::failed;
    }
    if (status == u"gone"_s)
        markGone();
    co_return FloatingNotePaste::failed;
}

void FloatingNoteSession::dispose()
{
    if (_disposed)
        return;
    // Pending text is not sent here. A save already under way may finish, but run() starts no
    // further one.
    _disposed = true;
    _saveTimer.cancel();
}

void FloatingNoteSession::apply(FloatingNoteSnapshot snapshot)
{
    _baseRevision = snapshot.revision;
    _snapshot = std::move(snapshot);
    notify();
}

void FloatingNoteSession::notify()
{
    if (!_disposed)
        notifyListeners();
}

void FloatingNoteSession::markGone()
{
    _gone = true;
    // With neither conflict nor pending text left, run() stops and prepareClose() lets the window
    // close.
    _conflict.reset();
    _pending.reset();
    _saveTimer.cancel();
    notify();
}

void FloatingNoteSession::received(const Value &map)
{
    if (isFloatingNoteGoneMarker(map)) {
        markGone();
        return;
    }
    // A snapshot that cannot be read is refused to the host and changes nothing.
    FloatingNoteSnapshot snapshot = floatingNoteSnapshotFromMap(map);
    _received = true;
    if (_gone)
        return;
    // An equal or older revision carries no newer text, so only its theme is used: at base 5, a
    // push of 5 can change the colours but not the document.
    if (snapshot.revision <= _baseRevision) {
        adoptTheme(snapshot);
        return;
    }
    if (!_pending && !_saving && !_conflict) {
        apply(std::move(snapshot));
        return;
    }
    // The theme is taken at once even though the text has to wait for the user's choice.
    adoptTheme(snapshot);
    _conflict = std::move(snapshot);
    notify();
}

void FloatingNoteSession::adoptTheme(const FloatingNoteSnapshot &snapshot)
{
    if (!_snapshot || (snapshot.brand == _snapshot->brand && snapshot.appearance == _snapshot->appearance))
        return;
    _snapshot = _snapshot->withTheme(snapshot.brand, snapshot.appearance);
    notify();
}

} // namespace tirven
