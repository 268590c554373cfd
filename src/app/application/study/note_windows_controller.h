// The main engine's side of the floating note windows: one record per open window, the answers
// to the windows' relayed requests, each window's revision, the publishing of every change of a
// shown page or of the theme, and the retirement of a window whose page is gone. A window's
// edits enter the study state here only, and only through the study controller.
#pragma once

#include "base/clock.h"
#include "base/value.h"
#include "domain/notes/floating_note.h"
#include "domain/notes/note_page.h"
#include "platform/notes/note_image_import.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tirven {

class BinaryMessenger;
class StudyController;
class WindowsNoteWindows;

class NoteWindowsController final : public QObject {
public:
    static constexpr int kMaxWindows = 5;
    static constexpr qint64 kPublishDelayMs = 100;

    /** The image on the clipboard, if it holds one; may throw (counted as none). */
    using ReadClipboardImage = std::function<QCoro::Task<std::optional<ImportedNoteImage>>()>;

    /** Answers the host's calls on `messenger` from now on. */
    NoteWindowsController(StudyController &controller, BinaryMessenger &messenger,
                          ReadClipboardImage readClipboardImage, Clock &clock = systemClock());
    ~NoteWindowsController() override;

    /** Registers a window for the page and asks the host to show it. */
    [[nodiscard]] QCoro::Task<NoteWindowOpening> open(QString disciplineId, QString pageId);
    /** Stops answering and forgets every window without telling the host. */
    void dispose();

    [[nodiscard]] int windowCount() const { return int(_windows.size()); }
    /** The revision of the window with `key`, while it is registered. */
    [[nodiscard]] std::optional<qint64> revisionOf(const QString &key) const;
    /** True while a window is registered for the page `pageId` of the discipline `disciplineId`. */
    [[nodiscard]] bool showsPage(const QString &disciplineId, const QString &pageId) const;

private:
    struct Window {
        QString disciplineId;
        QString pageId;
        QString title;
        qint64 revision = 1;
        NotePageRef page;
        NoteDocumentRef document;
        QString brand;
        QString appearance;
        bool dirty = false;
    };
    using WindowRef = std::shared_ptr<Window>;

    [[nodiscard]] QCoro::Task<Value> handle(QString method, QString key, Value payload);
    [[nodiscard]] QCoro::Task<Value> paste(QString key, WindowRef window, Value payload);
    [[nodiscard]] Value save(const WindowRef &window, const NotePageRef &page, const Value &payload);
    [[nodiscard]] QCoro::Task<Value> image(NotePageRef page, Value payload);

    [[nodiscard]] WindowRef windowOf(const QString &key) const;
    [[nodiscard]] NotePageRef pageOf(const QString &disciplineId, const QString &pageId) const;
    [[nodiscard]] std::optional<QString> titleOf(const QString &disciplineId, const NotePageRef &page) const;
    [[nodiscard]] std::pair<QString, QString> themeNames() const;
    void see(Window &window, const NotePageRef &page) const;
    [[nodiscard]] Value snapshot(const Window &window, const NotePageRef &page) const;
    [[nodiscard]] Value conflict(const Window &window, const NotePageRef &page) const;
    void forget(const QString &key);
    void listen();
    void stopListening();
    void sendAccent();
    void stateChanged();
    void publish();

    QPointer<StudyController> _controller;
    std::shared_ptr<WindowsNoteWindows> _client;
    ReadClipboardImage _readClipboardImage;
    Clock &_clock;
    std::vector<std::pair<QString, WindowRef>> _windows;
    Timer _publishTimer;
    bool _listening = false;
    quint64 _stateListener = 0;
    quint64 _noteListener = 0;
    std::optional<qint32> _lastAccent;
    bool _disposed = false;
};

} // namespace tirven
