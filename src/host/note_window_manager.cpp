/*
 * Relays calls between the main engine and the note windows' engines, and takes windows through
 * opening and closing. A note's call is stored under a number, forwarded to the main engine by a
 * coroutine, and answered from that store when the reply arrives. Closing is a handshake: the
 * note's engine is asked first, an approved close tears the engine down, and the manager deletes
 * the window object later from the event loop. Coroutines and queued calls outlive the code that
 * starts them, so they test a window's alive token before touching the window. setUp must come
 * before main-engine traffic, and shutdown ends both directions.
 */
#include "host/note_window_manager.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

const QString kNoteWindowsChannel = u"tirvenapp/note-windows"_s;
const QString kFloatingNoteChannel = u"tirvenapp/floating-note"_s;
const QString kArgumentsCode = u"note-window-arguments"_s;
constexpr QSize kNoteWindowSize(460, 540);
constexpr QSize kMinimumSize(340, 280);
constexpr int kRightMargin = 18;
constexpr int kTopOffset = 36;

// Translates a note engine's method name to the one the main engine answers. The empty string for
// an unlisted name is what makes relay refuse the call, so a new note method needs an entry here.
QString relayedMethod(const QString &method)
{
    if (method == u"read"_s)
        return u"noteRead"_s;
    if (method == u"save"_s)
        return u"noteSave"_s;
    if (method == u"paste"_s)
        return u"notePaste"_s;
    if (method == u"image"_s)
        return u"noteImage"_s;
    return {};
}

// A free coroutine: the window may go while the main engine answers; its alive token says so.
QCoro::Task<> relayToMain(BinaryMessenger *main, QString method, Value envelope, std::weak_ptr<bool> alive,
                          std::function<void(const MethodReply &)> answer)
{
    // The channel and the by-value parameters live in the coroutine frame, so they last across the
    // co_await after the caller has returned.
    const MethodChannel channel(*main, kNoteWindowsChannel);
    QCoro::Task<MethodReply> asking = channel.invokeMethodForReply(std::move(method), std::move(envelope));
    const MethodReply reply = co_await std::move(asking);
    // The window holds the single strong reference to its token and drops it in onWindowDestroyed,
    // so an expired token means that answer, which captures the window, must not be called.
    if (alive.expired())
        co_return;
    answer(reply);
}

QCoro::Task<> askPrepareClose(BinaryMessenger *note, std::weak_ptr<bool> alive,
                              std::function<void(const MethodReply &)> answer)
{
    const MethodChannel channel(*note, kFloatingNoteChannel);
    QCoro::Task<MethodReply> asking = channel.invokeMethodForReply(u"prepareClose"_s);
    const MethodReply reply = co_await std::move(asking);
    if (alive.expired())
        co_return;
    answer(reply);
}

QCoro::Task<> sendWithoutAnswer(BinaryMessenger *to, QString channelName, QString method, Value argument)
{
    const MethodChannel channel(*to, std::move(channelName));
    QCoro::Task<MethodReply> sending = channel.invokeMethodForReply(std::move(method), std::move(argument));
    co_await std::move(sending);
}

// Gives null both when the value is not a map and when the key is absent, so callers need one
// test. The pointer refers to data inside the map and must not outlive it.
const Value *member(const Value &map, const QString &key)
{
    const ValueMap *entries = map.as<ValueMap>();
    return entries ? entries->find(key) : nullptr;
}

} // namespace

QRect floatingNoteGeometry(QRect workArea)
{
    const int width = std::min(workArea.width(), kNoteWindowSize.width());
    const int height = std::min(workArea.height(), kNoteWindowSize.height());
    const int right = workArea.x() + workArea.width();
    const int bottom = workArea.y() + workArea.height();
    // With a work area of 1920 x 1040 at (0, 0), x is 1920 - 460 - 18 = 1442 and y is min(500, 36)
    // = 36. With one of 400 x 500 the window shrinks to 400 x 500, x would be -18 and is raised to
    // 0, and y is min(0, 36) = 0.
    const int x = std::max(workArea.x(), right - width - kRightMargin);
    const int y = std::min(bottom - height, workArea.y() + kTopOffset);
    return {x, y, width, height};
}

// --- a note window ------------------------------------------------------------------------------

FloatingNoteWindow::FloatingNoteWindow(NoteWindowManager &manager, QString key, EngineProject project,
                                       EngineEntryPoint entry)
    : _manager(manager)
    , _key(std::move(key))
    , _project(std::move(project))
    , _entry(entry)
{
    setObjectName(u"floating-note-window"_s);
    setAccessibleName(u"Nota flutuante"_s);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setMinimumSize(kMinimumSize);
    _closeTimer.setSingleShot(true);
    _closeTimer.setInterval(kCloseTimeoutMs);
    QObject::connect(&_closeTimer, &QTimer::timeout, this, [this] { cancelClose(); });
}

// Covers a window deleted without having been closed. The teardown runs here while the members
// still exist, and does nothing if it has already run.
FloatingNoteWindow::~FloatingNoteWindow()
{
    onWindowDestroyed();
}

bool FloatingNoteWindow::onWindowCreated()
{
    // Set before the engine is made: onWindowDestroyed does nothing while this is false, so a
    // window whose engine fails to start still gets its teardown.
    _created = true;
    Win32Window::onWindowCreated();
    _project.entryPoint = u"floatingNoteMain"_s;
    _project.arguments.clear();
    _engine = std::make_unique<EngineViewController>(_project);
    const bool made =
        _entry ? _engine->create(contentArea().size(), _entry) : _engine->create(contentArea().size());
    if (!made) {
        _engine.reset();
        return false;
    }
    setContent(_engine->view());
    // The channel is built on the engine's messenger, so it can exist only after create succeeded
    // and is released before the engine.
    _channel = std::make_unique<MethodChannel>(_engine->hostMessenger(), kFloatingNoteChannel);
    _channel->setMethodCallHandler(
        [this](const MethodCall &call, MethodResult result) { relay(call, std::move(result)); });
    _engine->onNextFrame([this] { showFrame(); });
    _engine->forceRedraw();
    return true;
}

// Parks the result under a fresh number instead of moving it into the coroutine. The window thus
// keeps ownership of unanswered results and can drop them together when it goes.
void FloatingNoteWindow::relay(const MethodCall &call, MethodResult result)
{
    const QString method = relayedMethod(call.method);
    if (method.isEmpty()) {
        result.notImplemented();
        return;
    }
    const quint64 number = ++_requests;
    _pending.erase(number);
    _pending.emplace(number, std::move(result));
    const std::weak_ptr<bool> alive = _alive;
    auto answer = [this, alive, number](const MethodReply &reply) {
        if (alive.expired())
            return;
        const auto found = _pending.find(number);
        if (found == _pending.end())
            return;
        // Taken out of the map before replying, so the entry is gone by the time the reply runs
        // and a second answer for the same number finds nothing.
        MethodResult pending = std::move(found->second);
        _pending.erase(found);
        pending.reply(reply);
    };
    BinaryMessenger *main = _manager.mainMessenger();
    // The manager's messenger is null before setUp and after shutdown. The note then gets an error
    // at once through the same answer path, which also clears the pending entry.
    if (!main) {
        answer(MethodReply::error(u"note-window-closed"_s, u"A janela principal está fechando."_s));
        return;
    }
    (void)relayToMain(main, method, ValueMap{{u"key"_s, _key}, {u"payload"_s, call.arguments}}, alive,
                      std::move(answer));
}

void FloatingNoteWindow::publish(const Value &snapshot)
{
    if (_channel && _engine)
        (void)sendWithoutAnswer(&_engine->hostMessenger(), kFloatingNoteChannel, u"snapshot"_s, snapshot);
}

// A close passes through here twice: the first is ignored and turned into a question to the
// engine, and the second, made by agreedToClose, finds _closeApproved set and goes ahead.
void FloatingNoteWindow::closeEvent(QCloseEvent *event)
{
    if (_closeApproved) {
        Win32Window::closeEvent(event);
        return;
    }
    event->ignore();
    requestClose();
}

void FloatingNoteWindow::requestClose()
{
    if (_closing || _destroyed || !_created)
        return;
    // Without an engine there is nobody to ask, so the close is approved on the spot.
    if (!_channel || !_engine) {
        _closeApproved = true;
        close();
        return;
    }
    _closing = true;
    _closeTimer.start();
    // Numbers tell a late reply from a current one. If attempt 1 times out and the user tries
    // again, the reply to 1 arrives while _closing is true but _closeAttempt is 2, and is ignored.
    const quint32 attempt = ++_closeAttempt;
    const std::weak_ptr<bool> alive = _alive;
    (void)askPrepareClose(&_engine->hostMessenger(), alive, [this, alive, attempt](const MethodReply &reply) {
        if (alive.expired() || !_closing || attempt != _closeAttempt)
            return;
        // An error or an explicit false keeps the window open; a success with another value,
        // including null, counts as agreement.
        if (reply.isError() || (reply.isSuccess() && reply.value == Value(false)))
            cancelClose();
        else
            agreedToClose(attempt);
    });
}

void FloatingNoteWindow::agreedToClose(quint32 attempt)
{
    // Outside the reply's own call stack: the window and its engine go with the close.
    const std::weak_ptr<bool> alive = _alive;
    QMetaObject::invokeMethod(
        this,
        [this, alive, attempt] {
            // Checked again because the timeout may have cancelled this attempt between the
            // queuing and this run.
            if (alive.expired() || !_closing || attempt != _closeAttempt)
                return;
            _closeTimer.stop();
            _closeApproved = true;
            close();
        },
        Qt::QueuedConnection);
}

// Reached by a refusal or by the timeout. It brings the note forward so the user sees what is
// holding the close, and drops the main window's waiting close too: one refusing note cancels the
// whole exit, though other notes already asked may still close.
void FloatingNoteWindow::cancelClose()
{
    _closeTimer.stop();
    _closing = false;
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    _manager.cancelPendingClose();
}

void FloatingNoteWindow::onPinClicked()
{
    _topmost = !_topmost;
    setPinned(_topmost);
    // Qt hides a window when its flags change, so visibility is read beforehand and the window
    // shown again only if it was visible.
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, _topmost);
    if (visible)
        show();
}

// The token goes first, so replies arriving from here on are ignored. The manager is told last,
// because it moves this object to its list for deletion and the window must have finished its own
// cleanup by then.
void FloatingNoteWindow::onWindowDestroyed()
{
    if (_destroyed || !_created)
        return;
    _destroyed = true;
    _closeTimer.stop();
    *_alive = false;
    _alive.reset();
    // The note's engine goes with its requests: they are dropped unanswered, as the engine is.
    _pending.clear();
    _channel.reset();
    _engine.reset();
    hide();
    _manager.noteWindowGone(this);
}

// --- the manager ----------------------------------------------------------------------------------

NoteWindowManager::NoteWindowManager() = default;

NoteWindowManager::~NoteWindowManager()
{
    shutdown();
}

void NoteWindowManager::setUp(BinaryMessenger &messenger, QWidget *mainWindow, EngineProject project)
{
    // Clears what an earlier shutdown left, so that noteWindowGone works again.
    _shuttingDown = false;
    _messenger = &messenger;
    _mainWindow = mainWindow;
    _project = std::move(project);
    _channel = std::make_unique<MethodChannel>(messenger, kNoteWindowsChannel);
    _channel->setMethodCallHandler([this](const MethodCall &call) { return handle(call); });
}

MethodReply NoteWindowManager::handle(const MethodCall &call)
{
    // Handled before the key check because its argument is a bare integer, not a map. For example
    // 0x3366FF becomes the opaque colour (51, 102, 255).
    if (call.method == u"setAccent"_s) {
        const qint32 *rgb = call.arguments.as<qint32>();
        if (!rgb || *rgb < 0 || *rgb > 0xFFFFFF)
            return MethodReply::error(kArgumentsCode, u"Cor inválida."_s);
        setNotePinAccent(QColor::fromRgb(QRgb(*rgb)));
        return MethodReply::success();
    }
    // The remaining methods need a non-empty key, so an unknown method without one gets an
    // argument error rather than notImplemented.
    const Value *key = member(call.arguments, u"key"_s);
    if (!key || !key->isString() || key->toString().isEmpty())
        return MethodReply::error(kArgumentsCode, u"Nota inválida."_s);
    const QString &name = key->toString();
    const Value *title = member(call.arguments, u"title"_s);
    if (call.method == u"open"_s) {
        if (!title || !title->isString())
            return MethodReply::error(kArgumentsCode, u"Título inválido."_s);
        return MethodReply::success(openNoteWindow(name, title->toString()));
    }
    if (call.method == u"close"_s) {
        // Success means only that the request was accepted: an unknown key also succeeds, and the
        // actual closing is reported later by noteClosed.
        if (FloatingNoteWindow *found = window(name))
            found->requestClose();
        return MethodReply::success();
    }
    if (call.method == u"publish"_s) {
        const Value *snapshot = member(call.arguments, u"snapshot"_s);
        if (FloatingNoteWindow *found = window(name); found && snapshot)
            found->publish(*snapshot);
        return MethodReply::success();
    }
    if (call.method == u"setTitle"_s) {
        if (title && title->isString())
            setNoteTitle(name, title->toString());
        return MethodReply::success();
    }
    return MethodReply::notImplemented();
}

// One window per key: a second open brings the existing one forward and leaves its title as it is.
bool NoteWindowManager::openNoteWindow(const QString &key, const QString &title)
{
    if (FloatingNoteWindow *found = window(key)) {
        if (found->isMinimized())
            found->showNormal();
        found->raise();
        found->activateWindow();
        return true;
    }
    auto made = std::make_unique<FloatingNoteWindow>(*this, key, _project, _entry);
    FloatingNoteWindow *created = made.get();
    if (_captionColor)
        created->setCaptionColor(*_captionColor);
    if (_pinAccent)
        created->setPinAccent(*_pinAccent);
    // Stored before open, because noteWindowGone looks the window up here if it is torn down
    // during a failed open.
    _windows.emplace(key, std::move(made));
    if (!created->open(title, QPoint(0, 0), kNoteWindowSize)) {
        created->destroyFrame();
        // destroyFrame may have moved the window to _closed already, or it may still be in
        // _windows; clearing both places covers either case.
        _closed.clear();
        _windows.erase(key);
        return false;
    }
    created->enablePinButton();
    created->setPinned(true);
    QScreen *screen = _mainWindow ? _mainWindow->screen() : QGuiApplication::primaryScreen();
    if (screen)
        created->setGeometry(floatingNoteGeometry(screen->availableGeometry()));
    return true;
}

// Remembered as well as applied, so windows opened later start with the same colour.
void NoteWindowManager::setNoteCaptionColor(QColor color)
{
    _captionColor = color;
    for (const auto &[key, window] : _windows)
        window->setCaptionColor(color);
}

void NoteWindowManager::setNotePinAccent(QColor color)
{
    _pinAccent = color;
    for (const auto &[key, window] : _windows)
        window->setPinAccent(color);
}

void NoteWindowManager::setNoteTitle(const QString &key, const QString &title)
{
    if (FloatingNoteWindow *found = window(key)) {
        found->setWindowTitle(title);
        found->invalidateCaption();
    }
}

bool NoteWindowManager::closeNoteWindowsFirst(std::function<void()> action)
{
    if (_windows.empty()) {
        _pendingMainClose = nullptr;
        return false;
    }
    _pendingMainClose = std::move(action);
    // A copy is walked because requestClose can close a window immediately, which erases it from
    // _windows; the QPointers turn null if a window is deleted meanwhile.
    std::vector<QPointer<FloatingNoteWindow>> windows;
    for (const auto &[key, window] : _windows)
        windows.emplace_back(window.get());
    for (const QPointer<FloatingNoteWindow> &window : windows) {
        if (window)
            window->requestClose();
    }
    return true;
}

void NoteWindowManager::noteWindowGone(FloatingNoteWindow *window)
{
    if (_shuttingDown)
        return;
    const auto found = _windows.find(window->key());
    // The pointer is compared as well as the key, so a departing window can't remove another one
    // registered under its key.
    if (found == _windows.end() || found->second.get() != window)
        return;
    // This call comes from inside the window's own teardown, so deleting it now would destroy an
    // object whose method is still running. Deletion waits for the queued deleteClosed.
    _closed.push_back(std::move(found->second));
    _windows.erase(found);
    if (_messenger)
        (void)sendWithoutAnswer(_messenger, kNoteWindowsChannel, u"noteClosed"_s,
                                ValueMap{{u"key"_s, window->key()}});
    QMetaObject::invokeMethod(
        this, [this] { deleteClosed(); }, Qt::QueuedConnection);
}

void NoteWindowManager::deleteClosed()
{
    _closed.clear();
    if (_windows.empty() && _pendingMainClose) {
        // Emptied before the call, so the action runs once even if it closes the main window and
        // comes back into closeNoteWindowsFirst.
        const std::function<void()> action = std::exchange(_pendingMainClose, nullptr);
        action();
    }
}

void NoteWindowManager::shutdown()
{
    // Set before the windows are deleted: their destructors call noteWindowGone, which would
    // otherwise change _windows while it is being cleared and message the main engine.
    _shuttingDown = true;
    _pendingMainClose = nullptr;
    _windows.clear();
    _closed.clear();
    _channel.reset();
    _messenger = nullptr;
    _mainWindow = nullptr;
}

FloatingNoteWindow *NoteWindowManager::window(const QString &key) const
{
    const auto found = _windows.find(key);
    return found == _windows.end() ? nullptr : found->second.get();
}

} // namespace tirven
