// The main window's root view once start-up is done: it ties the app's data to the window's life.
// It saves everything when the window loses focus or is minimised, looks for vanished discipline
// folders when it comes back, answers the close request (the data folder is released only on a
// permitted exit) and disposes every long-lived controller when the engine tears it down.
#pragma once

#include "base/clock.h"
#include "base/engine.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace tirven {

class AppServices;
class CrystalAvatarController;
class NoteWindowsController;
class TirvenApp;

class AppLifetime final : public QWidget, public AppEventObserver {
public:
    /** Observes `engine`'s app events and takes its share of `services`. */
    AppLifetime(Engine &engine, std::shared_ptr<AppServices> services, Clock &clock = systemClock(),
                QWidget *parent = nullptr);
    ~AppLifetime() override;

    void appLifecycleChanged(AppLifecycleState state) override;
    [[nodiscard]] QCoro::Task<AppExitResponse> appExitRequested() override;
    /** The text scale reaches the shell; the animation setting the kit's motion switch. */
    void appDisplayChanged(const PlatformDisplay &display) override;

    [[nodiscard]] TirvenApp *app() const { return _app; }
    [[nodiscard]] const std::shared_ptr<AppServices> &services() const { return _services; }
    [[nodiscard]] NoteWindowsController *noteWindows() const { return _noteWindows.get(); }
    /** True while an exit request is being answered: the window takes no input then. */
    [[nodiscard]] bool isExiting() const { return _exiting; }
    void setExiting(bool exiting);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] bool isMounted() const;

    QPointer<Engine> _engine;
    std::shared_ptr<AppServices> _services;
    std::unique_ptr<NoteWindowsController> _noteWindows;
    std::unique_ptr<CrystalAvatarController> _avatar;
    TirvenApp *_app = nullptr;
    bool _exiting = false;
};

} // namespace tirven
