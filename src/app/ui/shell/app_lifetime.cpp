#include "ui/shell/app_lifetime.h"

#include "application/notes/note_clipboard.h"
#include "application/shell/app_services.h"
#include "application/study/crystal_avatar_controller.h"
#include "application/study/note_windows_controller.h"
#include "application/study/study_controller.h"
#include "platform/quiet_binding.h"
#include "platform/sessions/compact_window.h"
#include "platform/sessions/session_alarm_sound.h"
#include "platform/sessions/session_attention.h"
#include "platform/settings/crystal_avatar.h"
#include "platform/settings/title_bar_color.h"
#include "ui/kit/motion.h"
#include "ui/kit/overlay_host.h"
#include "ui/shell/tirven_app.h"

#include <QApplication>
#include <QEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// A free coroutine: the lifetime may be torn down while the exit steps wait.
QCoro::Task<AppExitResponse> appLifetimeExit(QPointer<AppLifetime> lifetime,
                                             std::shared_ptr<AppServices> services)
{
    if (lifetime)
        lifetime->setExiting(true);
    QCoro::Task<bool> exiting = AppServices::exit(services);
    const bool done = co_await std::move(exiting);
    if (lifetime && !done)
        lifetime->setExiting(false);
    co_return done ? AppExitResponse::exit : AppExitResponse::cancel;
}

// Holds the services until their last saves have ended: the session (the repository those saves
// write through, and the folder's lock) goes only after them.
QCoro::Task<> appLifetimeDispose(std::shared_ptr<AppServices> services)
{
    co_await services->dispose();
}

bool appLifetimeIsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
    case QEvent::Drop:
    case QEvent::DragEnter:
    case QEvent::DragMove:
        return true;
    default:
        return false;
    }
}

// The image a floating window pastes: only the clipboard's image counts there.
QCoro::Task<std::optional<ImportedNoteImage>> appLifetimeClipboardImage(BinaryMessenger *messenger)
{
    QCoro::Task<NoteClipboardContent> reading =
        readNoteClipboard(NoteClipboardAccess{.messenger = messenger});
    const NoteClipboardContent content = co_await std::move(reading);
    co_return content.image;
}

} // namespace

AppLifetime::AppLifetime(Engine &engine, std::shared_ptr<AppServices> services, Clock &clock, QWidget *parent)
    : QWidget(parent)
    , _engine(&engine)
    , _services(std::move(services))
{
    setObjectName(u"app-lifetime"_s);
    // The app's content view: dialogs and notices lie over it, never over the window's title bar.
    setOverlayHost(this);
    engine.addAppObserver(this);
    // The motion switch starts from the same environment rule as the host's setting; a system
    // that asks for stillness from the start is heard before anything animates.
    const PlatformDisplay display = engine.display();
    if (!display.animations)
        setReducedMotion(true);
    BinaryMessenger &messenger = QuietBinding::ensureInitialized(engine).messenger();
    _noteWindows = std::make_unique<NoteWindowsController>(
        _services->study(), messenger,
        [messenger = &messenger] { return appLifetimeClipboardImage(messenger); }, clock);
    _app = new TirvenApp(TirvenAppArgs{
        .study = &_services->study(),
        .siteBlocker = &_services->siteBlocker(),
        .update = _services->update(),
        .alarm = std::make_shared<WindowsSessionAlarmSound>(messenger),
        .compactWindow = std::make_shared<WindowsCompactWindow>(messenger),
        .attention = std::make_shared<WindowsSessionAttention>(messenger),
        .titleBar = std::make_shared<WindowsTitleBarColor>(messenger),
        .clock = &clock,
        .messenger = &messenger,
        .account = _services->account(),
        .chat = _services->chat(),
        .noteWindows = _noteWindows.get(),
        .textScale = display.textScale,
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_app);
    _avatar = std::make_unique<CrystalAvatarController>(_services->study(), WindowsCrystalAvatar(messenger));
}

AppLifetime::~AppLifetime()
{
    setExiting(false);
    if (_engine)
        _engine->removeAppObserver(this);
    // The screens go first: they still listen to the controllers that are disposed below.
    delete _app;
    _app = nullptr;
    _noteWindows.reset();
    // Before the study controller goes: its last word hides the avatar of a running block.
    if (_avatar)
        _avatar->dispose();
    _avatar.reset();
    (void)appLifetimeDispose(_services);
}

void AppLifetime::appLifecycleChanged(AppLifecycleState state)
{
    switch (state) {
    case AppLifecycleState::paused:
    case AppLifecycleState::inactive:
        _services->flushForPause();
        break;
    case AppLifecycleState::resumed: {
        const QPointer<AppLifetime> self = this;
        (void)AppServices::rescanFolders(_services, [self] { return self && self->isMounted(); });
        break;
    }
    }
}

void AppLifetime::appDisplayChanged(const PlatformDisplay &display)
{
    setReducedMotion(!display.animations);
    if (_app)
        _app->setTextScale(display.textScale);
}

QCoro::Task<AppExitResponse> AppLifetime::appExitRequested()
{
    return appLifetimeExit(this, _services);
}

void AppLifetime::setExiting(bool exiting)
{
    if (exiting == _exiting)
        return;
    _exiting = exiting;
    if (exiting)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool AppLifetime::eventFilter(QObject *watched, QEvent *event)
{
    // While the exit runs, nothing of the window takes input: an edit made now would come after
    // the saves that the exit awaits.
    if (_exiting && watched->isWidgetType() && appLifetimeIsInput(event->type())) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->window() == window()) {
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool AppLifetime::isMounted() const
{
    return _engine && _engine->rootView() == this && !_services->isDisposed();
}

} // namespace tirven
