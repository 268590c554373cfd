// One engine: the content the app mounts its screens into, the messenger that carries its
// channels and the folder of its assets. The host makes one per window and starts the app's
// entry point on it; host and app meet only here.
#pragma once

#include "base/binary_messenger.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

class QWidget;

namespace tirven {

/** Where the window stands: shown and focused, shown without focus, hidden (minimised). */
enum class AppLifecycleState { resumed, inactive, paused };

/** The app's answer to a close request: the window closes, or stays open. */
enum class AppExitResponse { exit, cancel };

/** What the system asks of the app's text and motion: the factor its text is scaled by (the
 *  scaled size of a font size of 1) and whether animations run (off: the app shows still
 *  pictures). */
struct PlatformDisplay {
    qreal textScale = 1;
    bool animations = true;

    friend bool operator==(const PlatformDisplay &, const PlatformDisplay &) = default;
};

/** Told about the window's app events; registered with `Engine::addAppObserver`. */
class AppEventObserver {
public:
    virtual ~AppEventObserver() = default;
    virtual void appLifecycleChanged(AppLifecycleState state) = 0;
    /** Asked when the user closes the window; the close goes on only on `exit`. */
    [[nodiscard]] virtual QCoro::Task<AppExitResponse> appExitRequested() = 0;
    /** The system's text scale or animation setting changed. */
    virtual void appDisplayChanged(const PlatformDisplay &display) { (void)display; }
};

class Engine : public QObject {
public:
    using QObject::QObject;

    /** The app's messenger: it sends to the host's channels and receives the host's calls. */
    [[nodiscard]] virtual BinaryMessenger &messenger() = 0;
    /** Makes `view` the root of the content area, owned by the engine; the previous root is
     *  deleted. A new root asks for a frame. */
    virtual void setRootView(QWidget *view) = 0;
    [[nodiscard]] virtual QWidget *rootView() const = 0;
    /** The engine's asset folder: app assets live under "<folder>/assets/...". */
    [[nodiscard]] virtual QString assetFolder() const = 0;

    /** The channel of the engine's own platform services (JSON method codec). */
    [[nodiscard]] static QString platformChannel();

    // App events: the host raises them, the app observes them. An observer must be removed
    // before it is destroyed.
    void addAppObserver(AppEventObserver *observer);
    void removeAppObserver(AppEventObserver *observer);
    /** The last state raised; resumed at first. */
    [[nodiscard]] AppLifecycleState lifecycleState() const { return _lifecycle; }
    /** Tells every observer when `state` differs from the last one raised. */
    void raiseLifecycleState(AppLifecycleState state);
    /** The last display settings raised; scale 1 with animations at first. */
    [[nodiscard]] PlatformDisplay display() const { return _display; }
    /** Tells every observer when `display` differs from the last one raised. */
    void raiseDisplay(PlatformDisplay display);
    /**
     * Asks the observers in turn, each one only while it is still registered; the first `cancel`
     * ends the request. `exit` when there is none, or when the engine went away meanwhile.
     */
    [[nodiscard]] QCoro::Task<AppExitResponse> requestExit();

private:
    QList<AppEventObserver *> _appObservers;
    AppLifecycleState _lifecycle = AppLifecycleState::resumed;
    PlatformDisplay _display;
};

/** An exported entry point of the app library: the engine to run on, and the entry-point
 *  arguments as `count` NUL-terminated UTF-8 strings (copied before the call returns). */
using EngineEntryPoint = void (*)(Engine *engine, const char *const *arguments, int count);

/** The symbol of an entry point in the app library: "main" and "floatingNoteMain". */
[[nodiscard]] QByteArray entryPointSymbol(const QString &entryPoint);

} // namespace tirven
