#include "ui/shell/app_main.h"

#include "application/notes/floating_note_session.h"
#include "application/shell/app_services.h"
#include "application/study/study_controller.h"
#include "base/engine.h"
#include "base/errors.h"
#include "core/app_fonts.h"
#include "core/asset_bundle.h"
#include "core/third_party_notices.h"
#include "domain/settings/character_theme.h"
#include "domain/study/study_state.h"
#include "platform/quiet_binding.h"
#include "ui/effects/glass_pixels.h"
#include "ui/effects/smoke_noise_cache.h"
#include "ui/kit/brand_theme_shortcuts.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_fonts.h"
#include "ui/pages/planning/planning_text.h"
#include "ui/shell/app_lifetime.h"
#include "ui/shell/floating_note_app.h"
#include "ui/shell/shell_wallpaper.h"
#include "ui/shell/startup_error_screen.h"
#include "ui/shell/startup_preview.h"

#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QPointer>
#include <QTemporaryDir>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Resumes the coroutine from the event loop, after the events already queued: the engine draws
// the frame a new root view asks for in one of those. A call the engine's end drops unrun still
// resumes it, so that it sees the engine gone and ends instead of staying suspended for good.
class AfterQueuedEvents {
public:
    explicit AfterQueuedEvents(QObject *engine)
        : _engine(engine)
    {
    }
    [[nodiscard]] bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        auto pending = std::make_shared<PendingResume>(handle);
        QMetaObject::invokeMethod(
            _engine, [pending] { pending->resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept { }

private:
    struct PendingResume {
        explicit PendingResume(std::coroutine_handle<> handle)
            : handle(handle)
        {
        }
        PendingResume(const PendingResume &) = delete;
        PendingResume &operator=(const PendingResume &) = delete;
        ~PendingResume() { resume(); }
        void resume()
        {
            if (const std::coroutine_handle<> next = std::exchange(handle, {}))
                next.resume();
        }
        std::coroutine_handle<> handle;
    };
    QObject *_engine;
};

// The isolated check's own empty data folder, left in place for whoever looks at it afterwards.
QString appMainCheckFolder()
{
    QTemporaryDir folder(QDir::tempPath() + u"/tirven-startup-check-XXXXXX"_s);
    if (!folder.isValid())
        throw FileSystemError(u"Não foi possível criar a pasta temporária da verificação."_s, folder.path());
    folder.setAutoRemove(false);
    return folder.path();
}

// Every widget without a font of its own, top-level popups (menus, calendars, tooltips) and
// Qt's own dialogs included, takes the kit's text font once its files are loaded.
void useKitFont()
{
    QApplication::setFont(TirFonts::text(14));
}

// The fonts the shell and the sessions page lay their text out in first. Each size and weight
// is loaded on its first use (fontconfig's rules and a match: about a millisecond each), which
// the window's build and first layout would otherwise pay one after the other.
QList<QFont> firstPageFonts()
{
    QList<QFont> fonts;
    const std::pair<int, QList<int>> text[] = {
        {11, {400, 700}},      {12, {400, 500, 600, 700}},
        {13, {400, 600, 700}}, {14, {400, 500, 600, 700}},
        {16, {400, 700}},      {22, {700}},
        {24, {600, 700}},      {28, {600}},
    };
    for (const auto &[size, weights] : text) {
        for (const int weight : weights)
            fonts.append(TirFonts::text(size, weight));
    }
    fonts.append(planningDisplayFont(16));
    fonts.append(planningDisplayFont(28));
    return fonts;
}

// Loads fonts one per pass of the event loop, as a text layout would ask for them, while its
// owner lasts. Each pass is posted below the normal priority: the steps queued meanwhile (the
// services' opening, its workers' results) go first.
class FontsAhead final : public QObject {
public:
    FontsAhead(QObject *owner, QList<QFont> fonts)
        : QObject(owner)
        , _fonts(std::move(fonts))
    {
        next();
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != kLoadNext)
            return QObject::event(event);
        (void)QFontMetricsF(_fonts.takeFirst()).height();
        next();
        return true;
    }

private:
    static constexpr QEvent::Type kLoadNext = QEvent::User;

    void next()
    {
        if (_fonts.isEmpty())
            deleteLater();
        else
            QCoreApplication::postEvent(this, new QEvent(kLoadNext), Qt::LowEventPriority);
    }

    QList<QFont> _fonts;
};

} // namespace

StartupSteps StartupSteps::real()
{
    return {
        .prepareFonts = [] { return AppFonts::prepare(); },
        .registerNotices = [] { ThirdPartyNotices::registerNotices(); },
        .dataFolder = [](bool verify) -> std::optional<QString> {
            if (!verify)
                return std::nullopt;
            return appMainCheckFolder();
        },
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
    QuietBinding::ensureInitialized(engine);
    AssetBundle::setRoot(engine.assetFolder());
    // Read while the preview's frame goes out; registered by the fonts' step.
    AppFonts::prefetch();
    engine.setRootView(new StartupPreview);

    QPointer<Engine> alive = &engine;
    const bool verify = verifyStartupIsolated(arguments);
    std::exception_ptr failure;
    // The session is opened and the state file read and decoded in workers while the preview's
    // frame goes out and the fonts load; the start-up awaits them where it first needs them.
    std::optional<QString> dataFolder;
    std::optional<QCoro::Task<AppStorageRead>> reading;
    // A check folder that cannot be made is reported after the fonts, notices and smoke, as the
    // steps come: a font failure goes first.
    std::exception_ptr folderFailure;
    try {
        dataFolder = steps.dataFolder(verify);
        // The wallpaper then decodes in a worker while the cards are read and the controllers
        // built, instead of on this thread while the shell is; so do the pictures of the book
        // at the top of the sidebar, shown for the book character.
        reading = AppServices::read(dataFolder, [](const StudyState &state) {
            prefetchShellWallpaper(state.preferences().wallpaper);
            if (state.preferences().character == CharacterTheme::book)
                BrandThemeShortcuts::prefetchPictures();
        });
    } catch (...) {
        folderFailure = std::current_exception();
    }
    // The preview draws no text: its frame goes out before the fonts are registered.
    const AfterQueuedEvents firstFrame(&engine);
    co_await firstFrame;
    std::shared_ptr<AppServices> services;
    if (alive) {
        try {
            co_await steps.prepareFonts();
            // The window may have gone while the fonts loaded, and its engine with it.
            if (alive) {
                useKitFont();
                steps.registerNotices();
                SmokeNoiseCache::precache();
                if (folderFailure)
                    std::rethrow_exception(folderFailure);
                AppServicesArgs args{
                    .verify = verify,
                    .dataFolder = dataFolder,
                    .messenger = &QuietBinding::ensureInitialized(engine).messenger(),
                    .messengerOwner = &engine,
                    .quit =
                        [alive] {
                            if (alive && alive->rootView())
                                alive->rootView()->window()->close();
                        },
                    .clock = steps.clock,
                };
                // On failure the services close the storage session before the error comes back.
                QCoro::Task<AppStorageRead> read = std::move(*reading);
                reading.reset();
                QCoro::Task<std::shared_ptr<AppServices>> opening =
                    AppServices::open(std::move(args), std::move(read));
                // The services wait on their workers most of the time: the fonts load meanwhile,
                // until the preview gives way to the window.
                if (QWidget *preview = engine.rootView())
                    new FontsAhead(preview, firstPageFonts());
                services = co_await std::move(opening);
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // A reading not handed to the services (a step before failed, or the window went) gives the
    // data folder back before the start-up ends.
    if (reading) {
        QCoro::Task<> abandoning = AppServices::abandon(std::move(*reading));
        reading.reset();
        co_await std::move(abandoning);
    }
    if (!alive)
        co_return;
    if (failure) {
        forgetPrefetchedShellWallpaper();
        engine.setRootView(new StartupErrorScreen(failureText(failure)));
        co_return;
    }
    // While the window is built and laid out, workers make what its first frame starts from.
    if (const QWidget *preview = engine.rootView()) {
        // The glass's pictures of the window, one for the panels' tint and one for the session
        // rows' veil; queued first, since the cover's worker may wait for the wallpaper's decode.
        glass::prepareBlankImages(preview->window()->size(), preview->devicePixelRatioF(), 2);
        // The wallpaper scaled to the window: the shell's background takes the view's place, at
        // its size, in the state's theme.
        prefetchShellCover(
            {.size = preview->size(),
             .ratio = preview->devicePixelRatioF(),
             .canvas = AppSurfaces(services->study().state()->preferences().appTheme).canvas()});
    }
    // From here on the lifetime owns the session: only a permitted exit closes it.
    engine.setRootView(new AppLifetime(engine, std::move(services), *steps.clock));
}

QCoro::Task<> floatingNoteMain(Engine &engine, Clock &clock)
{
    QuietBinding::ensureInitialized(engine);
    AssetBundle::setRoot(engine.assetFolder());
    const QPointer<Engine> alive = &engine;
    co_await AppFonts::prepare();
    if (!alive)
        co_return;
    useKitFont();
    auto owned =
        std::make_unique<FloatingNoteSession>(QuietBinding::ensureInitialized(engine).messenger(), clock);
    FloatingNoteSession *session = owned.get();
    auto *app = new FloatingNoteApp(std::move(owned), clock);
    engine.setRootView(app);
    try {
        QCoro::Task<> starting = session->start();
        co_await std::move(starting);
    } catch (...) {
        // No first snapshot: the window stays empty; closing it is always allowed.
    }
}

} // namespace tirven
