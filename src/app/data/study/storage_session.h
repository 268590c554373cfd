// The app's hold on its data folder for the whole run: finds the folder of the current user,
// carries over the former product name's folder once, takes the exclusive lock "session.lock"
// so that one instance only works on the folder, and hands out the file stores kept there.
#pragma once

#include "base/files.h"
#include "data/flashcards/discipline_flashcard_store.h"
#include "data/folders/discipline_folders.h"
#include "data/materials/material_store.h"
#include "data/notes/note_image_store.h"
#include "data/study/file_study_repository.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace tirven {

/** Where the session looks when it is not given a folder. */
struct StorageLocations {
    /** The per-user application-support folder, named after the product ("…/Tirven"). */
    QString supportFolder;
    /** The full path of the running executable. */
    QString executable;

    /** The support folder from QStandardPaths (XDG data home) and this process's executable. */
    [[nodiscard]] static StorageLocations system();
};

class StorageSession final {
public:
    /**
     * Opens the data folder: `folder` when given (nothing else is looked at), else
     * "tirven-daxo-development" in the support folder, after adopting a previous profile and
     * with the discipline folders in a development checkout when the app runs from one.
     * Fails with FileSystemError "Tirven já está aberto ou a pasta de dados está indisponível."
     * (empty path) when another holder has the lock; nothing is changed then.
     */
    [[nodiscard]] static QCoro::Task<std::shared_ptr<StorageSession>>
    open(std::optional<QString> folder = std::nullopt,
         StorageLocations locations = StorageLocations::system());

    /** The session and the state its repository loads. */
    struct WithState {
        std::shared_ptr<StorageSession> session;
        StudyStateRef state;
    };
    /**
     * `open`, then the repository's `load`, in one worker: nothing waits for the calling thread
     * between the lock and the read. Fails as either does; a refused state lets the lock go
     * before its error is passed on. The card files start being read, in other workers, as soon
     * as the lock is held; the flashcard store takes them.
     */
    [[nodiscard]] static QCoro::Task<WithState>
    openWithState(std::optional<QString> folder = std::nullopt,
                  StorageLocations locations = StorageLocations::system());

    StorageSession(const StorageSession &) = delete;
    StorageSession &operator=(const StorageSession &) = delete;
    ~StorageSession();

    /** Releases the lock on "session.lock" and closes it. */
    [[nodiscard]] QCoro::Task<> close();

    /** The data folder; every store path starts here. */
    [[nodiscard]] const QString &directory() const { return _directory; }
    [[nodiscard]] bool isLocked() const { return _lock.isLocked(); }

    [[nodiscard]] const std::shared_ptr<FileStudyRepository> &repository() const { return _repository; }
    [[nodiscard]] const std::shared_ptr<DisciplineFolders> &folders() const { return _folders; }
    /** The earlier layout in the data folder; only when the discipline folders live elsewhere. */
    [[nodiscard]] const std::shared_ptr<DisciplineFolders> &previousFolders() const
    {
        return _previousFolders;
    }

    // Each getter makes a new store over the same files: call it once and hand the store on.
    [[nodiscard]] std::shared_ptr<FileMaterialStore> materialStore() const;
    [[nodiscard]] std::shared_ptr<FileNoteImageStore> imageStore() const;
    /** The first store made takes the card files read ahead when the session opened with its state. */
    [[nodiscard]] std::shared_ptr<DisciplineFlashcardStore> flashcardStore();

    /** A path in the data folder. */
    [[nodiscard]] QString file(const QString &name) const { return _directory + u'/' + name; }

private:
    StorageSession() = default;
    static WithState openOnDisk(const QString &directory, const std::optional<QString> &previous,
                                const std::optional<QString> &executable, bool withState);

    QString _directory;
    std::shared_ptr<FileStudyRepository> _repository;
    std::shared_ptr<DisciplineFolders> _folders;
    std::shared_ptr<DisciplineFolders> _previousFolders;
    LockFile _lock;
    std::shared_ptr<CardFilesAhead> _cardsAhead;
};

/** The former product name's data folder for this support folder, or none. */
[[nodiscard]] std::optional<QString> previousProfile(const QString &supportFolder);

/**
 * Copies `previous` into `target` once: only when `target` is missing and `previous` exists, through
 * `target` + ".migrating" (rebuilt from scratch when left over), skipping links and the top-level
 * "session.lock". Every copied file and folder is synced before the rename, and the parent folder
 * after it. `previous` is only read. On failure `target` stays missing. The caller holds the lock
 * on `adoptionLockOf(target)`; `steps` (the plain ones when null) are the seam for tests.
 */
void adoptPreviousProfile(const QString &target, const QString &previous, FileSteps *steps = nullptr);

/** The lock file beside the data folder `directory` that a first start holds while it adopts. */
[[nodiscard]] QString adoptionLockOf(const QString &directory);

/** The checkout folder when the executable runs from a build in its "dist" folder, or none. */
[[nodiscard]] std::optional<QString> localWindowsProject(const QString &executable);

} // namespace tirven
