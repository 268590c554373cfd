// What a floating note window holds: the snapshot it shows, the edit waiting to be saved, a
// newer saved version held back while the window has its own changes, and the save loop that
// sends one save at a time to the main engine. The window never writes a file itself.
#pragma once

#include "application/event_notifier.h"
#include "base/clock.h"
#include "domain/notes/floating_note.h"
#include "platform/notes/note_window_channels.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace tirven {

class FloatingNoteSession final : public ChangeNotifier {
    Q_OBJECT

public:
    static constexpr qint64 kSaveDelayMs = 100;

    /** `messenger` (the window engine's) and `clock` must outlive the session. */
    explicit FloatingNoteSession(BinaryMessenger &messenger, Clock &clock = systemClock(),
                                 QObject *parent = nullptr);
    ~FloatingNoteSession() override;

    [[nodiscard]] const std::optional<FloatingNoteSnapshot> &snapshot() const { return _snapshot; }
    [[nodiscard]] const std::optional<FloatingNoteSnapshot> &conflict() const { return _conflict; }
    [[nodiscard]] bool hasPending() const { return _pending != nullptr; }
    [[nodiscard]] qint64 baseRevision() const { return _baseRevision; }
    [[nodiscard]] bool saveFailed() const { return _saveFailed; }
    [[nodiscard]] bool isGone() const { return _gone; }
    [[nodiscard]] bool isSaving() const { return _saving; }
    [[nodiscard]] ChannelFloatingNoteBridge &bridge() { return _bridge; }

    /** Installs the handlers of the host's calls and reads the first snapshot. */
    [[nodiscard]] QCoro::Task<> start();
    /** Every edit, undo and redo of the editor: saved 100 ms after the last one. */
    void edited(NoteDocumentRef document);
    /** Sends everything that is pending. */
    [[nodiscard]] QCoro::Task<> flush();
    /** True when nothing is left unsaved (or the page is gone). */
    [[nodiscard]] QCoro::Task<bool> prepareClose();
    /** The answers to a held conflict: overwrite it with the window's text, or take it. */
    void keepMine();
    void useSaved();
    void retrySave();
    /** Inserts the clipboard's image in place of start..end through the main engine. */
    [[nodiscard]] QCoro::Task<FloatingNotePaste> pasteImage(qint64 start, qint64 end);
    void dispose();

private:
    void apply(FloatingNoteSnapshot snapshot);
    void notify();
    void markGone();
    [[nodiscard]] QCoro::Task<> drain();
    [[nodiscard]] QCoro::Task<> run();
    void received(const Value &map);
    void adoptTheme(const FloatingNoteSnapshot &snapshot);

    ChannelFloatingNoteBridge _bridge;
    Clock &_clock;
    std::optional<FloatingNoteSnapshot> _snapshot;
    std::optional<FloatingNoteSnapshot> _conflict;
    NoteDocumentRef _pending;
    Timer _saveTimer;
    bool _saving = false;
    /** Completes the waiters of the running save loop. */
    std::shared_ptr<EventNotifier> _saved = std::make_shared<EventNotifier>();
    qint64 _baseRevision = 0;
    bool _saveFailed = false;
    bool _gone = false;
    bool _disposed = false;
    /** Set by the first snapshot the host pushed, so a slower first read does not replace it. */
    bool _received = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace tirven
