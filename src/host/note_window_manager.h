// The floating note windows of the host: each a small top-level window running its own engine
// with the app's floating-note entry, owned by one manager that answers the main engine's
// window commands on tirvenapp/note-windows and relays every request of a note's engine
// (tirvenapp/floating-note) to the main engine and its answer back. The main engine alone owns
// the note's data; a note window closes only once its engine says nothing is left unsaved.
#pragma once

#include "base/engine.h"
#include "base/method_channel.h"
#include "host/engine_project.h"
#include "host/engine_view_controller.h"
#include "host/win32_window.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tirven {

class NoteWindowManager;

/** A window's frame in `workArea` (logical units): 460 x 540 at most, 18 from the right edge
 *  and 36 below the top, never outside the area. */
[[nodiscard]] QRect floatingNoteGeometry(QRect workArea);

class FloatingNoteWindow final : public Win32Window {
public:
    static constexpr int kCloseTimeoutMs = 10'000;

    FloatingNoteWindow(NoteWindowManager &manager, QString key, EngineProject project,
                       EngineEntryPoint entry);
    ~FloatingNoteWindow() override;

    [[nodiscard]] const QString &key() const { return _key; }
    [[nodiscard]] EngineViewController *engine() const { return _engine.get(); }
    [[nodiscard]] bool isClosing() const { return _closing; }
    [[nodiscard]] bool isTopmost() const { return _topmost; }
    [[nodiscard]] bool isDestroyed() const { return _destroyed; }

    /** Asks the note's engine first; the window goes only when it agrees. */
    void requestClose();
    /** Hands a published value to the note's engine as "snapshot". */
    void publish(const Value &snapshot);

protected:
    bool onWindowCreated() override;
    void onWindowDestroyed() override;
    void onPinClicked() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void relay(const MethodCall &call, MethodResult result);
    void cancelClose();
    void agreedToClose(quint32 attempt);

    NoteWindowManager &_manager;
    QString _key;
    EngineProject _project;
    EngineEntryPoint _entry;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    std::unique_ptr<EngineViewController> _engine;
    std::unique_ptr<MethodChannel> _channel;
    std::map<quint64, MethodResult> _pending;
    quint64 _requests = 0;
    bool _created = false;
    bool _closing = false;
    quint32 _closeAttempt = 0;
    bool _destroyed = false;
    bool _topmost = true;
    bool _closeApproved = false;
    QTimer _closeTimer;
};

class NoteWindowManager final : public QObject {
public:
    NoteWindowManager();
    ~NoteWindowManager() override;

    /** Answers tirvenapp/note-windows on the main engine's `messenger`; `mainWindow` places the
     *  note windows and is closed again once they are gone after a close that waited. */
    void setUp(BinaryMessenger &messenger, QWidget *mainWindow, EngineProject project);
    /** The entry point of the note engines (tests); the app library's "floatingNoteMain" when
     *  none is given. */
    void setEntryPoint(EngineEntryPoint entry) { _entry = entry; }

    [[nodiscard]] MethodReply handle(const MethodCall &call);
    bool openNoteWindow(const QString &key, const QString &title);
    void setNoteCaptionColor(QColor color);
    /** The caption colour of the note windows, once the main window has given one. */
    [[nodiscard]] std::optional<QColor> noteCaptionColor() const { return _captionColor; }
    void setNotePinAccent(QColor color);
    void setNoteTitle(const QString &key, const QString &title);
    /** The main window's close: true (and the close waits) while note windows exist; each is
     *  asked to close, and `action` runs once the last one is gone. */
    bool closeNoteWindowsFirst(std::function<void()> action);
    /** Deletes every window without telling the main engine. */
    void shutdown();

    [[nodiscard]] FloatingNoteWindow *window(const QString &key) const;
    [[nodiscard]] int windowCount() const { return int(_windows.size()); }
    /** The main engine's messenger, while set up. */
    [[nodiscard]] BinaryMessenger *mainMessenger() const { return _messenger; }

private:
    friend class FloatingNoteWindow;
    void noteWindowGone(FloatingNoteWindow *window);
    void deleteClosed();
    void cancelPendingClose() { _pendingMainClose = nullptr; }

    BinaryMessenger *_messenger = nullptr;
    std::unique_ptr<MethodChannel> _channel;
    QPointer<QWidget> _mainWindow;
    EngineProject _project;
    EngineEntryPoint _entry = nullptr;
    std::optional<QColor> _captionColor;
    std::optional<QColor> _pinAccent;
    bool _shuttingDown = false;
    std::function<void()> _pendingMainClose;
    std::map<QString, std::unique_ptr<FloatingNoteWindow>> _windows;
    std::vector<std::unique_ptr<FloatingNoteWindow>> _closed;
};

} // namespace tirven
