#include "ui/shell/app_main.h"

#include "base/engine.h"
#include "base/errors.h"
#include "core/app_fonts.h"
#include "core/asset_bundle.h"
#include "core/third_party_notices.h"
#include "platform/quiet_binding.h"
#include "ui/shell/startup_error_screen.h"
#include "ui/shell/startup_preview.h"

#include <QCoreApplication>
#include <QPointer>

#include <coroutine>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Resumes the coroutine from the event loop, after the events already queued: the engine draws
// the frame a new root view asks for in one of those.
struct AfterQueuedEvents {
    [[nodiscard]] bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept { }
};

} // namespace

StartupSteps StartupSteps::real()
{
    return {
        .prepareFonts = [] { return AppFonts::prepare(); },
        .registerNotices = [] { ThirdPartyNotices::registerNotices(); },
    };
}

bool verifyStartupIsolated(const QStringList &arguments)
{
    return arguments.contains(u"--verify-startup-isolated"_s, Qt::CaseSensitive);
}

QCoro::Task<> main(Engine &engine, QStringList arguments)
{
    return main(engine, std::move(arguments), StartupSteps::real());
}

QCoro::Task<> main(Engine &engine, QStringList arguments, StartupSteps steps)
{
    Q_UNUSED(arguments); // read by the storage steps of the start-up
    QuietBinding::ensureInitialized(engine);
    AssetBundle::setRoot(engine.assetFolder());
    engine.setRootView(new StartupPreview);

    QPointer<Engine> alive = &engine;
    // The preview draws no text: its frame goes out before the font files are read.
    const AfterQueuedEvents firstFrame;
    co_await firstFrame;
    if (!alive)
        co_return;
    std::exception_ptr failure;
    try {
        co_await steps.prepareFonts();
        steps.registerNotices();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && alive)
        engine.setRootView(new StartupErrorScreen(failureText(failure)));
}

QCoro::Task<> floatingNoteMain(Engine &engine)
{
    QuietBinding::ensureInitialized(engine);
    AssetBundle::setRoot(engine.assetFolder());
    co_await AppFonts::prepare();
}

} // namespace tirven
