/*
 * Builds everything that lives as long as the native window, and takes it down again in a fixed
 * order. Once the frame exists, the engine is created and each channel gets a handler that
 * forwards to a member or a host routine; the frame is shown only at the engine's first frame.
 * Activation, minimising, theme and font changes are passed on to the engine. A close is held back
 * until the note windows have gone and the app has answered, and is then issued again with
 * `_exitApproved` set.
 */
#include "host/host_window.h"

#include "host/title_bar_channel.h"

#include <QCloseEvent>
#include <QPointer>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// A free coroutine: the window may close or go while the app answers.
QCoro::Task<> hostAskExit(QPointer<HostWindow> window, QPointer<EngineViewController> engine)
{
    // With no engine left to ask, nobody can object, so the close goes ahead.
    AppExitResponse answer = AppExitResponse::exit;
    if (engine) {
        QCoro::Task<AppExitResponse> asking = engine->requestExit();
        answer = co_await std::move(asking);
    }
    // The window may have been destroyed during the wait; the pointer is then null and the answer
    // is dropped.
    if (window)
        window->exitAnswered(answer);
}

} // namespace

HostWindow::HostWindow(EngineProject project)
    : _project(std::move(project))
    , _avatarPositionFile(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                          + u"/tirven/avatar-position"_s)
{
}

HostWindow::~HostWindow()
{
    // Must run here: in this body virtual calls still reach this class's overrides and its members
    // still exist, while in the base destructor neither holds.
    destroyFrame();
}

bool HostWindow::onWindowCreated()
{
    Win32Window::onWindowCreated();
    loadWordmark(_project.assetFolder + u"/assets/branding/tirven-wordmark.png"_s);

    _engine = std::make_unique<EngineViewController>(_project);
    // On failure the engine is dropped, so that a null `_engine` keeps meaning "no engine" to the
    // other methods that test it.
    if (!_engine->create(contentArea().size())) {
        _engine.reset();
        return false;
    }
    setContent(_engine->view());
    // Before the entry point runs (from the event loop): the app starts with the right text.
    _engine->raiseDisplay(_readDisplay());

    // The handlers below hold a plain `this` or copies of the clipboard calls, so
    // onWindowDestroyed has to reset the channels while the objects behind them still exist.
    BinaryMessenger &messenger = _engine->hostMessenger();
    _compactChannel = std::make_unique<MethodChannel>(messenger, u"tirvenapp/compact-window"_s);
    _compactChannel->setMethodCallHandler([this](const MethodCall &call) { return _compact.handle(call); });
    _titleBarChannel = std::make_unique<MethodChannel>(messenger, u"tirvenapp/title-bar"_s);
    _titleBarChannel->setMethodCallHandler(
        [this](const MethodCall &call) { return handleTitleBar(*this, call, &_noteWindows); });
    _protectedDataChannel = std::make_unique<MethodChannel>(messenger, u"tirvenapp/protected-data"_s);
    _protectedDataChannel->setMethodCallHandler(
        [this](const MethodCall &call) { return handleProtectedData(_protector, call); });
    _alarmChannel = std::make_unique<MethodChannel>(messenger, u"tirvenapp/session-alarm"_s);
    _alarmChannel->setMethodCallHandler(
        [this](const MethodCall &call) { return handleSessionAlarm(_alarm, call); });
    _attentionChannel = std::make_unique<MethodChannel>(messenger, u"tirvenapp/session-attention"_s);
    _attentionChannel->setMethodCallHandler(
        [this](const MethodCall &call) { return handleSessionAttention(_attention, this, call); });
    _clipboard = std::make_unique<SystemClipboard>();
    _noteFragmentChannel = std::make_unique<MethodChannel>(messenger, u"tirvenapp/note-fragment"_s);
    _noteFragmentChannel->setMethodCallHandler(
        [calls = _clipboard->calls()](const MethodCall &call) { return handleNoteFragment(calls, call); });
    _noteClipboardChannel = std::make_unique<MethodChannel>(messenger, u"tirvenapp/note-clipboard"_s);
    _noteClipboardChannel->setMethodCallHandler(
        [calls = _clipboard->calls()](const MethodCall &call) { return handleNoteClipboard(calls, call); });

    _dropHook = std::make_unique<FileDropHook>(_engine->view(), messenger);
    _siteBlocker = std::make_unique<SiteBlockerClient>();
    _siteBlockerChannel = std::make_unique<MethodChannel>(messenger, u"tirvenapp/site-blocker"_s);
    _siteBlockerChannel->setMethodCallHandler(
        [this](const MethodCall &call) { return _siteBlocker->handle(call); });

    _noteWindows.setUp(messenger, this, _project);
    _avatar = std::make_unique<CrystalAvatarWindow>(CrystalAvatarWindow::Options{
        .avatarFolder = _project.assetFolder + u"/assets/avatar"_s,
        .positionFile = _avatarPositionFile,
        .clock = nullptr,
        .animations = [this] { return _readDisplay().animations; },
        .systemScale = {},
        .workArea = {},
    });
    _avatarChannel = std::make_unique<MethodChannel>(messenger, u"tirvenapp/crystal-avatar"_s);
    _avatarChannel->setMethodCallHandler([this](const MethodCall &call) { return _avatar->handle(call); });

    // Registered before forceRedraw, so that the frame requested there finds the callback in
    // place.
    _engine->onNextFrame([this] {
        showFrame();
        if (_shownObserver)
            _shownObserver();
    });
    _engine->forceRedraw();
    return true;
}

void HostWindow::changeEvent(QEvent *event)
{
    Win32Window::changeEvent(event);
    if (event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowStateChange)
        raiseLifecycle();
}

bool HostWindow::event(QEvent *event)
{
    const bool handled = Win32Window::event(event);
    if (event->type() == QEvent::ThemeChange || event->type() == QEvent::ApplicationFontChange)
        displaySettingsChanged();
    return handled;
}

// Either part may be missing, since desktop events can arrive before creation has finished or
// after teardown.
void HostWindow::displaySettingsChanged()
{
    if (_engine)
        _engine->raiseDisplay(_readDisplay());
    if (_avatar)
        _avatar->settingsChanged();
}

void HostWindow::raiseLifecycle()
{
    if (!_engine)
        return;
    // Minimised is tested first, so it wins over active: a minimised window is paused, an active
    // one resumed, and one that is visible but not active stays inactive.
    AppLifecycleState state = AppLifecycleState::inactive;
    if (isMinimized())
        state = AppLifecycleState::paused;
    else if (isActiveWindow())
        state = AppLifecycleState::resumed;
    _engine->raiseLifecycleState(state);
}

void HostWindow::closeEvent(QCloseEvent *event)
{
    // The second pass of an approved close ends here, as does a close without an engine to ask.
    if (_exitApproved || !_engine) {
        Win32Window::closeEvent(event);
        return;
    }
    event->ignore();
    // The note windows close first, each once its engine has saved; then this close comes again.
    const QPointer<HostWindow> self = this;
    if (_noteWindows.closeNoteWindowsFirst([self] {
            if (self)
                self->close();
        }))
        return;
    // Closing again while the question is open must not ask the app twice.
    if (_exitAsking)
        return;
    // Set before the call, because the coroutine runs at once up to its first wait: an immediate
    // answer clears the flag inside exitAnswered, and setting it afterwards would block later
    // closes.
    _exitAsking = true;
    (void)hostAskExit(this, _engine.get());
}

void HostWindow::exitAnswered(AppExitResponse answer)
{
    _exitAsking = false;
    // Any other answer keeps the window open; the next close asks afresh.
    if (answer != AppExitResponse::exit)
        return;
    _exitApproved = true;
    // The answer may come within the close event that asked (Qt ignores a close from there).
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}

// Each channel goes before the object its handler uses, so no call can reach a destroyed one. The
// alarm and the attention signal are stopped only if an engine existed. The engine goes last,
// because the channels were made on its messenger and the drop hook on its view.
void HostWindow::onWindowDestroyed()
{
    if (_avatar)
        _avatar->close();
    _avatarChannel.reset();
    _avatar.reset();
    if (_alarm.stop && _engine)
        _alarm.stop();
    if (_engine)
        (void)_attention.stop(this);
    _noteWindows.shutdown();
    _siteBlockerChannel.reset();
    if (_siteBlocker)
        _siteBlocker->shutdown();
    _siteBlocker.reset();
    _dropHook.reset();
    _noteClipboardChannel.reset();
    _noteFragmentChannel.reset();
    _clipboard.reset();
    _attentionChannel.reset();
    _alarmChannel.reset();
    _compactChannel.reset();
    _titleBarChannel.reset();
    _protectedDataChannel.reset();
    _engine.reset();
}

} // namespace tirven
