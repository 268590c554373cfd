// Everything the running app holds on to between start-up and exit: the storage session, the
// state's controllers and their stores. Opening it runs the start-up's storage and controller
// steps; its operations are what the window's lifetime does on focus changes, on return and on
// close. Widgets never see the stores, only the controllers.
#pragma once

#include "base/clock.h"
#include "base/date_time.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tirven {

class AccountController;
class BinaryMessenger;
class ChatController;
class FlashcardController;
class SiteBlockerController;
class StorageSession;
class StudyController;
class StudyState;
class UpdateController;

/** A flashcard controller over an empty library kept in memory: nothing reaches the disk. */
[[nodiscard]] std::unique_ptr<FlashcardController> memoryFlashcards(Clock &clock,
                                                                    std::function<DateTime()> now);

struct AppServicesArgs {
    /** The isolated start-up check: no site blocking, no updater, no account, no chat. */
    bool verify = false;
    /** The data folder to use; none for the student's own. */
    std::optional<QString> dataFolder;
    /** The engine's messenger (the host's channels), owned by `messengerOwner`: once that is
     *  gone, calls get the empty (not implemented) reply. */
    BinaryMessenger *messenger = nullptr;
    QObject *messengerOwner = nullptr;
    /** Asks the window to close, as the user would (the update's installer start uses it). */
    std::function<void()> quit;
    Clock *clock = &systemClock();
    /** Told of the state as soon as it is read, before the folders, the cards and the controllers:
     *  the window may start meanwhile what its first frame will need. */
    std::function<void(const StudyState &)> stateRead;
};

/** The start-up's first reading: the storage session opened (the folder locked) and the state file
 *  read and decoded. */
struct AppStorageRead {
    std::shared_ptr<StorageSession> session;
    std::shared_ptr<const StudyState> state;
};

class AppServices final {
public:
    /**
     * Opens the storage session, loads and repairs the state and builds every long-lived
     * controller in order. On any failure the session is closed before the error is passed on,
     * and nothing is written.
     */
    [[nodiscard]] static QCoro::Task<std::shared_ptr<AppServices>> open(AppServicesArgs args);
    /** The same on a reading begun earlier by `read` (with the same data folder), awaited where
     *  the session and the state are needed. */
    [[nodiscard]] static QCoro::Task<std::shared_ptr<AppServices>> open(AppServicesArgs args,
                                                                        QCoro::Task<AppStorageRead> reading);
    /**
     * Opens the storage session on `dataFolder` (none: the student's own) and reads the state, in
     * one worker from the call on, so that the window can show its preview and load its fonts
     * meanwhile; `stateRead` is told of the state as soon as it is read. A refused state closes the
     * session before the error is passed on.
     */
    [[nodiscard]] static QCoro::Task<AppStorageRead> read(std::optional<QString> dataFolder,
                                                          std::function<void(const StudyState &)> stateRead);
    /** A reading that will not be opened (a step before failed, or the window went): awaits it and
     *  closes its session. Never fails. */
    [[nodiscard]] static QCoro::Task<> abandon(QCoro::Task<AppStorageRead> reading);

    ~AppServices();
    AppServices(const AppServices &) = delete;
    AppServices &operator=(const AppServices &) = delete;

    [[nodiscard]] StudyController &study() const;
    [[nodiscard]] SiteBlockerController &siteBlocker() const;
    /** None in verify mode. */
    [[nodiscard]] UpdateController *update() const;
    [[nodiscard]] AccountController *account() const;
    [[nodiscard]] ChatController *chat() const;
    [[nodiscard]] StorageSession &storage() const;
    [[nodiscard]] bool isVerify() const;
    [[nodiscard]] bool isDisposed() const;

    /** The window lost focus or was hidden: checkpoints and starts every pending save, unawaited. */
    void flushForPause();
    /**
     * The window came back: looks for discipline folders that vanished meanwhile and drops their
     * disciplines after keeping a dated copy of the state file, while `stillMounted` holds. One
     * rescan at a time; failures are ignored. It keeps the services alive
     * and gives up once they are disposed.
     */
    [[nodiscard]] static QCoro::Task<> rescanFolders(std::shared_ptr<AppServices> services,
                                                     std::function<bool()> stillMounted);
    [[nodiscard]] bool isRescanning() const;

    /**
     * The close request: acknowledges, pauses and saves everything, stops the site blocker, saves
     * again what those steps may have changed, disposes the controllers (their last saves land)
     * and releases the data folder last. False (and everything left running) when a save failed or
     * the blocker could not be stopped.
     */
    [[nodiscard]] static QCoro::Task<bool> exit(std::shared_ptr<AppServices> services);

    /** Disposes every controller in order, once; the session stays open. Completes when the state's
     *  last save has ended. */
    [[nodiscard]] QCoro::Task<> dispose();

    struct Parts;

private:
    explicit AppServices(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> _p;
};

} // namespace tirven
