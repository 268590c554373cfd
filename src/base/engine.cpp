#include "base/engine.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace tirven {

QString Engine::platformChannel()
{
    return u"engine/platform"_s;
}

void Engine::addAppObserver(AppEventObserver *observer)
{
    if (observer && !_appObservers.contains(observer))
        _appObservers.append(observer);
}

void Engine::removeAppObserver(AppEventObserver *observer)
{
    _appObservers.removeAll(observer);
}

namespace {

// Tells every observer registered when the call starts. An observer may remove another one, or
// the engine, while it is told: one removed is skipped, and a deleted engine ends the round.
template<typename Tell>
void tellObservers(Engine *engine, const QList<AppEventObserver *> &registered, Tell tell)
{
    const QPointer<Engine> alive = engine;
    const QList<AppEventObserver *> observers = registered;
    for (AppEventObserver *observer : observers) {
        if (!alive)
            return;
        if (registered.contains(observer))
            tell(observer);
    }
}

} // namespace

void Engine::raiseLifecycleState(AppLifecycleState state)
{
    if (state == _lifecycle)
        return;
    _lifecycle = state;
    tellObservers(this, _appObservers, [state](AppEventObserver *o) { o->appLifecycleChanged(state); });
}

void Engine::raiseDisplay(PlatformDisplay display)
{
    if (display == _display)
        return;
    _display = display;
    tellObservers(this, _appObservers, [display](AppEventObserver *o) { o->appDisplayChanged(display); });
}

QCoro::Task<AppExitResponse> Engine::requestExit()
{
    const QPointer<Engine> alive = this;
    const QList<AppEventObserver *> observers = _appObservers;
    for (AppEventObserver *observer : observers) {
        if (!alive)
            co_return AppExitResponse::exit;
        if (!alive->_appObservers.contains(observer))
            continue;
        QCoro::Task<AppExitResponse> asking = observer->appExitRequested();
        const AppExitResponse answer = co_await std::move(asking);
        if (answer == AppExitResponse::cancel)
            co_return AppExitResponse::cancel;
    }
    co_return AppExitResponse::exit;
}

QByteArray entryPointSymbol(const QString &entryPoint)
{
    // A C symbol named after the entry point; "main" itself cannot be exported.
    return "tirven_entry_" + (entryPoint.isEmpty() ? QByteArray("main") : entryPoint.toLatin1());
}

} // namespace tirven
