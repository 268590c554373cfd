/*
 * Builds the app's storage session, stores and controllers in dependency order, hands them out and
 * takes them down again. `open` waits for a reading of the data folder, fills Parts through
 * appServicesBuild and, if a step throws, drops the parts and closes the session before passing
 * the error on. While the app runs, rescanFolders drops disciplines whose folders are gone, and
 * `exit` saves twice, disposes and closes the session. Both look at the shared disposed flag again
 * after waiting, because dispose can run in between.
 */
#include "application/shell/app_services.h"

#include "application/flashcards/flashcard_controller.h"
#include "application/notes/note_symbol_recents.h"
#include "application/online/account_controller.h"
#include "application/online/chat_controller.h"
#include "application/sites/site_blocker_controller.h"
#include "application/study/study_controller.h"
#include "application/update/update_controller.h"
#include "core/update/update_feed.h"
#include "data/flashcards/flashcard_store.h"
#include "data/insights/chart_compare_store.h"
#include "data/online/chat_file.h"
#include "data/protected_text_store.h"
#include "data/settings/wallpaper_store.h"
#include "data/sidebar_layout_store.h"
#include "data/sites/file_site_blocker_store.h"
#include "data/study/discipline_folder_startup.h"
#include "data/study/storage_session.h"
#include "platform/online/http_online_service.h"
#include "platform/protected_data.h"
#include "platform/sites/unsupported_site_blocker.h"
#include "platform/sites/windows_site_blocker.h"
#include "platform/update/app_updater.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// The engine's messenger as long as the engine lives: start-up steps and controllers may still
// call the host after the window went away, and then get no answer instead of a dangling one.
class AppServicesMessenger final : public BinaryMessenger {
public:
    AppServicesMessenger(BinaryMessenger *inner, QObject *owner)
        : _inner(inner)
        , _owner(owner)
    {
    }
    QCoro::Task<QByteArray> send(QString channel, QByteArray message) override
    {
        // With an owner given, its QPointer tells whether the raw messenger may still be used;
        // without one, only a null messenger is refused.
        if (!_inner || (_ownerGiven && !_owner))
            return appServicesNoReply();
        return _inner->send(std::move(channel), std::move(message));
    }
    void setMessageHandler(const QString &channel, BinaryMessageHandler handler) override
    {
        if (_inner && (!_ownerGiven || _owner))
            _inner->setMessageHandler(channel, std::move(handler));
    }

private:
    static QCoro::Task<QByteArray> appServicesNoReply() { co_return QByteArray(); }

    BinaryMessenger *_inner;
    QPointer<QObject> _owner;
    // Tells an owner that has died from one never given, as `_owner` is null in both cases. It
    // must stay declared after `_owner`, since members are initialised in that order.
    bool _ownerGiven = _owner != nullptr;
};

} // namespace

struct AppServices::Parts {
    std::unique_ptr<AppServicesMessenger> messenger;
    // Set for a run that uses neither the host's site blocker nor updates, account or chat; the
    // pointers of those last three stay null then.
    bool verify = false;
    Clock *clock = nullptr;
    std::shared_ptr<StorageSession> session;
    std::shared_ptr<FileNoteImageStore> images;
    std::shared_ptr<FileMaterialStore> materials;
    std::shared_ptr<FileWallpaperStore> wallpapers;
    std::unique_ptr<StudyController> study;
    std::unique_ptr<FlashcardController> flashcards;
    std::unique_ptr<SiteBlocker> blocker;
    std::unique_ptr<FileSiteBlockerStore> siteStore;
    std::unique_ptr<SiteBlockerController> siteBlocker;
    std::unique_ptr<WindowsAppUpdater> updater;
    std::unique_ptr<UpdateController> update;
    std::unique_ptr<AccountController> account;
    std::unique_ptr<ChatController> chat;
    std::optional<ListenerId> chatListener;
    bool rescanning = false;
    bool disposed = false;

    // Controllers go before the stores and the session they use.
    ~Parts()
    {
        // The listener captures the raw chat pointer, so it goes before the chat does. The null
        // checks and empty resets let this run on a half-built Parts too.
        if (chatListener)
            study->removeListener(*chatListener);
        chat.reset();
        account.reset();
        update.reset();
        updater.reset();
        siteBlocker.reset();
        // The study controller was given a plain pointer to the cards, which is cleared before
        // they are destroyed.
        if (study)
            study->setFlashcards(nullptr);
        flashcards.reset();
        // The members left go in reverse order of declaration after this: the site store and
        // blocker, the other stores, the session, and the messenger last.
        study.reset();
    }
};

namespace {

// The session and what start-up built on it, closed and dropped without a write when a later
// step fails.
QCoro::Task<> appServicesBuild(AppServices::Parts &p, QCoro::Task<AppStorageRead> &reading,
                               AppServicesArgs &args)
{
    AppStorageRead read = co_await std::move(reading);
    // Handed to the parts at once, so that `open` finds the session to close when a later step
    // throws.
    p.session = std::move(read.session);
    const std::shared_ptr<StorageSession> session = p.session;
    const std::shared_ptr<FileStudyRepository> repository = session->repository();
    const std::shared_ptr<DisciplineFolders> folders = session->folders();

    const StudyStateRef loaded = std::move(read.state);
    const DisciplineFolderStart start =
        co_await openDisciplineFolders(*repository, *folders, loaded, p.clock->now());

    p.materials = session->materialStore();
    // Finished before the study controller exists, so nothing can use the materials through it
    // while they are migrated.
    co_await p.materials->migrate(start.state->materials());
    p.images = session->imageStore();
    p.wallpapers = std::make_shared<FileWallpaperStore>(session->file(u"wallpaper"_s));
    p.study = std::make_unique<StudyController>(
        StudyController::Stores{
            .repository = *repository,
            .images = p.images.get(),
            .materials = p.materials.get(),
            .wallpapers = p.wallpapers.get(),
        },
        start.state, *p.clock);
    StudyController *study = p.study.get();

    // The time callback uses the raw study pointer, which is why Parts destroys the cards before
    // the study controller.
    p.flashcards = std::make_unique<FlashcardController>(session->flashcardStore(), *p.clock,
                                                         [study] { return study->now(); });
    co_await p.flashcards->load();
    p.flashcards->removeDisciplines(folders->gone());
    study->setFlashcards(p.flashcards.get());

    folders->setNameLookup(disciplineNamesOf([study] { return study->state(); }));
    study->setDeleteDisciplineFolder(
        [folders](const QString &id) -> QCoro::Task<> { return folders->deleteFolder(id); });
    study->removedDisciplines().setValue(start.removedNames);

    if (p.verify)
        p.blocker = std::make_unique<UnsupportedSiteBlocker>();
    else
        p.blocker = std::make_unique<WindowsSiteBlocker>(*p.messenger);
    p.siteStore = std::make_unique<FileSiteBlockerStore>(session->file(u"site-blocker.json"_s));
    p.siteBlocker = std::make_unique<SiteBlockerController>(*p.blocker, *p.siteStore, *study, *p.clock);
    co_await p.siteBlocker->load();

    if (!p.verify) {
        p.updater = std::make_unique<WindowsAppUpdater>(updateFeedUri(onlineSiteAddress()),
                                                        WindowsAppUpdater::defaultFolder(),
                                                        WindowsAppUpdater::detachedLauncher(), *p.clock);
        p.update = std::make_unique<UpdateController>(*p.updater, args.quit, *p.clock);
        p.update->watch();
    }

    co_await noteSymbolRecents().attach(FileSidebarLayoutStore(session->file(u"note-symbol-recents.json"_s)));

    if (!p.verify) {
        const std::shared_ptr<const DataProtector> protector =
            std::make_shared<WindowsDataProtector>(*p.messenger);
        auto service = std::make_shared<HttpOnlineService>(onlineSiteAddress(), openInBrowser, *p.clock);
        p.account = std::make_unique<AccountController>(
            ChartCompareStore(session->file(QString::fromLatin1(ChartCompareStore::kFileName))),
            std::move(service), ProtectedTextStore(session->file(u"online-account.json"_s), protector),
            [study] { return *study->state(); }, *p.clock);
        co_await p.account->load();
        const QString directory = session->directory();
        // The factory captures the folder path and the protector by value, so it needs neither the
        // session nor these locals later.
        p.chat = std::make_unique<ChatController>(
            *p.account,
            [directory, protector](const QString &ownCode) {
                return ProtectedTextStore(directory + u'/' + chatFileName(ownCode), protector);
            },
            *p.clock);
        ChatController *chat = p.chat.get();
        // The listener only brings later changes, so the present value is set by hand, and before
        // `start`, so the chat begins with it.
        chat->setStudying(study->activeBlockId().has_value());
        p.chatListener =
            study->addListener([study, chat] { chat->setStudying(study->activeBlockId().has_value()); });
        chat->start();
    }
}

} // namespace

std::unique_ptr<FlashcardController> memoryFlashcards(Clock &clock, std::function<DateTime()> now)
{
    return std::make_unique<FlashcardController>(std::make_shared<MemoryFlashcardStore>(), clock,
                                                 std::move(now));
}

AppServices::AppServices(std::unique_ptr<Parts> parts)
    : _p(std::move(parts))
{
}

// Defined here because destroying the parts needs their full type. It calls neither dispose nor
// the session's close; `exit` does that.
AppServices::~AppServices() = default;

QCoro::Task<AppStorageRead> AppServices::read(std::optional<QString> dataFolder,
                                              std::function<void(const StudyState &)> stateRead)
{
    // Locked and read in one worker; a refused state has let the lock go already.
    StorageSession::WithState opened = co_await StorageSession::openWithState(std::move(dataFolder));
    AppStorageRead read{.session = std::move(opened.session), .state = std::move(opened.state)};
    // Runs before any service exists and before the folders are compared, so the callback sees the
    // state just as it was read.
    if (stateRead)
        stateRead(*read.state);
    co_return read;
}

QCoro::Task<> AppServices::abandon(QCoro::Task<AppStorageRead> reading)
{
    std::shared_ptr<StorageSession> session;
    try {
        AppStorageRead read = co_await std::move(reading);
        session = std::move(read.session);
    } catch (...) {
        // A refused reading closed its session itself.
    }
    // Outside the try, so a failure to close reaches the caller, whereas a failed reading is
    // swallowed.
    if (session)
        co_await session->close();
}

QCoro::Task<std::shared_ptr<AppServices>> AppServices::open(AppServicesArgs args)
{
    // Started in its own statement, since `args` is moved from in the next.
    QCoro::Task<AppStorageRead> reading = read(args.dataFolder, args.stateRead);
    return open(std::move(args), std::move(reading));
}

QCoro::Task<std::shared_ptr<AppServices>> AppServices::open(AppServicesArgs args,
                                                            QCoro::Task<AppStorageRead> reading)
{
    auto parts = std::make_unique<Parts>();
    parts->verify = args.verify;
    parts->clock = args.clock;
    parts->messenger = std::make_unique<AppServicesMessenger>(args.messenger, args.messengerOwner);
    // Carried out of the handler because co_await is not allowed inside a catch block, and the
    // close below needs one.
    std::exception_ptr failure;
    try {
        co_await appServicesBuild(*parts, reading, args);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // This copy keeps the session for the close after the parts have gone. It is null when the
        // reading itself failed.
        const std::shared_ptr<StorageSession> session = parts->session;
        parts.reset();
        if (session)
            co_await session->close();
        std::rethrow_exception(failure);
    }
    co_return std::shared_ptr<AppServices>(new AppServices(std::move(parts)));
}

StudyController &AppServices::study() const
{
    return *_p->study;
}
SiteBlockerController &AppServices::siteBlocker() const
{
    return *_p->siteBlocker;
}
// Null in a verify run; the same holds for the account and the chat.
UpdateController *AppServices::update() const
{
    return _p->update.get();
}
AccountController *AppServices::account() const
{
    return _p->account.get();
}
ChatController *AppServices::chat() const
{
    return _p->chat.get();
}
StorageSession &AppServices::storage() const
{
    return *_p->session;
}
bool AppServices::isVerify() const
{
    return _p->verify;
}
bool AppServices::isDisposed() const
{
    return _p->disposed;
}
bool AppServices::isRescanning() const
{
    return _p->rescanning;
}

// Both saves are started and not waited for, so their outcome is not known on return.
void AppServices::flushForPause()
{
    if (_p->disposed)
        return;
    (void)_p->study->checkpointAndFlush();
    if (FlashcardController *cards = _p->study->flashcards())
        (void)cards->flush();
}

QCoro::Task<> AppServices::rescanFolders(std::shared_ptr<AppServices> services,
                                         std::function<bool()> stillMounted)
{
    // The `services` copy keeps the parts alive over the waits below. A call during a running
    // rescan is dropped, not queued.
    Parts &p = *services->_p;
    if (p.rescanning || p.disposed)
        co_return;
    p.rescanning = true;
    try {
        const std::shared_ptr<DisciplineFolders> folders = p.session->folders();
        const QSet<QString> gone = co_await folders->rescan(p.study->state()->disciplines());
        if (!gone.isEmpty() && !p.disposed && stillMounted()) {
            // The same copy start-up keeps before it drops disciplines: the file on disk must
            // first hold what the student sees.
            co_await p.study->flush();
            if (!p.disposed && !p.study->saveError()) {
                const std::shared_ptr<FileStudyRepository> repository = p.session->repository();
                co_await repository->keepCopy(p.study->now());
                // Asked again because the copy took time in which the app could be disposed or the
                // caller unmounted.
                if (!p.disposed && stillMounted())
                    p.study->removeDisciplinesWithoutFolder(gone);
            }
        }
    } catch (...) {
        // A rescan that fails changes nothing; the next return tries again.
    }
    // Reached after success and failure alike, as the handler catches everything; left set, it
    // would block every later rescan.
    p.rescanning = false;
}

// True means the app may go, also when it was disposed already. False means that the blocker did
// not stop or a save failed; nothing is disposed then, and a later call starts again from the
// first round.
QCoro::Task<bool> AppServices::exit(std::shared_ptr<AppServices> services)
{
    Parts &p = *services->_p;
    if (p.disposed)
        co_return true;
    StudyController &study = *p.study;
    study.acknowledgeSession();
    // Two rounds of saving: before the blocker stops, and after it for what changed meanwhile.
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            const bool stopped = co_await p.siteBlocker->shutdown();
            if (p.disposed)
                co_return true;
            if (!stopped)
                co_return false;
            // The steps above took time in which the state and the cards could still change: save
            // them again, then dispose (the controllers' last saves) while the folder is still
            // locked.
        }
        // Paused before the flush, so that what pausing changes is part of this round's save. If
        // the state changes while the blocker shuts down, round 0 has missed it and round 1 writes
        // it.
        study.pause();
        co_await study.flush();
        if (p.disposed)
            co_return true;
        if (study.saveError())
            co_return false;
        if (FlashcardController *cards = study.flashcards()) {
            co_await cards->flush();
            if (p.disposed)
                co_return true;
            if (cards->saveError())
                co_return false;
        }
    }
    // Dispose still writes, so the session, which holds the folder's lock, is closed only after
    // it.
    co_await services->dispose();
    co_await p.session->close();
    co_return true;
}

QCoro::Task<> AppServices::dispose()
{
    if (_p->disposed)
        co_return;
    // Set before the first wait: a second call returns at once, without waiting for the first to
    // finish, and the running coroutines above see the flag when they resume.
    _p->disposed = true;
    Parts &p = *_p;
    p.siteBlocker->dispose();
    if (p.update)
        p.update->dispose();
    if (FlashcardController *cards = p.study->flashcards())
        cards->dispose();
    if (p.chat)
        p.chat->dispose();
    if (p.account)
        p.account->dispose();
    // This dispose is awaited itself; the chat and the site blocker were stopped above and have
    // their writes awaited through `settled` below.
    co_await p.study->dispose();
    // Every other write started before now ends before the session (and the folder's lock) can
    // go: the conversation, the site list, the wallpaper's glass copy and the symbol recents,
    // whose later uses no longer reach the folder.
    if (p.chat)
        co_await p.chat->settled();
    co_await p.siteBlocker->settled();
    if (p.wallpapers)
        co_await p.wallpapers->settled();
    co_await noteSymbolRecents().detach();
}

} // namespace tirven
