#include "data/study/storage_session.h"

#include "base/async.h"
#include "base/errors.h"
#include "base/file_steps.h"
#include "data/storage_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <utility>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

const QString kDataFolderName = u"tirven-daxo-development"_s;
const QString kLockName = u"session.lock"_s;
const QString kBusy = u"Tirven já está aberto ou a pasta de dados está indisponível."_s;

QString absolute(const QString &path)
{
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::currentPath() + u'/' + path);
}

// Through the atomic write like every other file: the copy is on the disk, not only in the
// cache, before the staging folder takes its final name.
void copyFile(const QString &from, const QString &to, FileSteps *steps)
{
    try {
        writeFileAtomically(to,
                            readWholeFile(from, u"Não foi possível copiar os dados da versão anterior."_s),
                            AtomicWriteOptions{.steps = steps});
    } catch (const FileSystemError &) {
        throw FileSystemError(u"Não foi possível copiar os dados da versão anterior."_s, from);
    }
}

// Copies the content of `from` into `to`, entry by entry, never through a link. Each folder is
// synced once its entries are in it, so that the rename of the whole tree finds them on the disk.
void copyTree(const QString &from, const QString &to, const QString &relative, FileSteps &steps)
{
    for (const QString &name : storage::listNames(from)) {
        const QString source = from + u'/' + name;
        const QString target = to + u'/' + name;
        const QString path = relative.isEmpty() ? name : relative + u'/' + name;
        switch (storage::entryKind(source)) {
        case storage::EntryKind::folder:
            storage::makeFolders(target);
            copyTree(source, target, path, steps);
            break;
        case storage::EntryKind::file:
            // The former instance's lock is its own; this session makes a fresh one.
            if (path == kLockName)
                break;
            storage::makeFolders(to);
            copyFile(source, target, &steps);
            break;
        default:
            break;
        }
    }
    steps.syncFolder(to);
}

// In a worker: the data folder, made when missing, and its lock; none while another holds it.
// The adoption of a previous profile runs under a lock of its own beside the data folder, held
// until the session lock is taken: two first starts at once never build one staging folder
// together, nor does one rename a tree the other is still copying.
std::optional<LockFile> lockFolderOnDisk(const QString &directory, const std::optional<QString> &previous)
{
    LockFile adopting;
    if (previous) {
        storage::makeFolders(QFileInfo(directory).path());
        if (!adopting.tryLock(adoptionLockOf(directory)))
            return std::nullopt;
        adoptPreviousProfile(directory, *previous);
    }
    storage::makeFolders(directory);
    LockFile lock;
    if (!lock.tryLock(directory + u'/' + kLockName))
        return std::nullopt;
    return lock;
}

} // namespace

StorageLocations StorageLocations::system()
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return StorageLocations{
        .supportFolder = dataHome.isEmpty() ? QString() : dataHome + u"/Tirven"_s,
        .executable = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString(),
    };
}

std::optional<QString> previousProfile(const QString &supportFolder)
{
    QString path = supportFolder;
    if (path.endsWith(u'/'))
        path.chop(1);
    if (!path.endsWith(u"/Tirven"))
        return std::nullopt;
    return path + u".Daxo/"_s + kDataFolderName;
}

QString adoptionLockOf(const QString &directory)
{
    return directory + u".adopting.lock"_s;
}

void adoptPreviousProfile(const QString &target, const QString &previous, FileSteps *steps)
{
    if (storage::exists(target) || !QFileInfo(previous).isDir())
        return;
    const std::shared_ptr<FileSteps> plain = steps ? nullptr : plainFileSteps();
    FileSteps &use = steps ? *steps : *plain;
    const QString staging = target + u".migrating"_s;
    if (storage::exists(staging))
        storage::deleteTree(staging);
    storage::makeFolders(staging);
    copyTree(previous, staging, QString(), use);
    // Every file and folder of the copy is on the disk; now the tree takes its name, and the
    // name itself is made durable: a power cut leaves either no data folder or the whole one.
    use.renameNoReplace(staging, target);
    use.syncFolder(QFileInfo(target).path());
}

std::optional<QString> localWindowsProject(const QString &executable)
{
    if (executable.isEmpty())
        return std::nullopt;
    const QString a = QFileInfo(absolute(executable)).path();
    const QString b = QFileInfo(a).path();
    const QString p = QFileInfo(b).path();
    if (!b.endsWith(u"/dist"))
        return std::nullopt;
    if (!a.startsWith(b + u"/Tirven-"_s) && !a.startsWith(b + u"/Tirven.Daxo-"_s))
        return std::nullopt;
    // The checkout: the build's manifest at its top and the developer's shortcut script.
    if (!QFileInfo::exists(p + u"/CMakeLists.txt"_s)
        || !QFileInfo::exists(p + u"/scripts/update_dev_shortcut.ps1"_s))
        return std::nullopt;
    return p;
}

namespace {

// Where `open` looks: the data folder, a previous profile to adopt and the executable whose
// checkout may hold the discipline folders.
struct StoragePlace {
    QString directory;
    std::optional<QString> previous;
    std::optional<QString> executable;
};

StoragePlace storagePlace(const std::optional<QString> &folder, const StorageLocations &locations)
{
    if (folder)
        return {.directory = absolute(*folder), .previous = std::nullopt, .executable = std::nullopt};
    if (locations.supportFolder.isEmpty())
        throw FileSystemError(u"A pasta de dados do usuário não foi encontrada."_s, QString());
    return {.directory = absolute(locations.supportFolder + u'/' + kDataFolderName),
            .previous = previousProfile(locations.supportFolder),
            .executable = locations.executable};
}

} // namespace

// In one worker: each return to the interface thread in between would wait for whatever that
// thread is doing at start-up.
StorageSession::WithState StorageSession::openOnDisk(const QString &directory,
                                                     const std::optional<QString> &previous,
                                                     const std::optional<QString> &executable, bool withState)
{
    const std::optional<QString> project = executable ? localWindowsProject(*executable) : std::nullopt;
    // The previous profile is adopted there, under the lock.
    std::optional<LockFile> lock = lockFolderOnDisk(directory, previous);
    if (!lock)
        throw FileSystemError(kBusy, QString());
    std::shared_ptr<StorageSession> session(new StorageSession());
    session->_lock = std::move(*lock);
    session->_directory = directory;
    session->_folders = std::make_shared<DisciplineFolders>(project.value_or(directory));
    session->_repository = std::make_shared<FileStudyRepository>(directory, session->_folders);
    if (project)
        session->_previousFolders = DisciplineFolders::legacy(directory);
    // The state names the disciplines the folders are opened with, and the folders the card files:
    // the files are read while the state decodes, by the folders their markers name, and checked
    // against the opened folders when the cards load.
    if (withState) {
        try {
            session->_cardsAhead = readCardFilesAhead(session->_folders->root());
        } catch (...) {
            // Not started (out of memory): the load reads every file itself.
        }
    }
    WithState opened{.session = std::move(session), .state = nullptr};
    // A refused state lets the lock go with the session.
    if (withState)
        opened.state = opened.session->_repository->loadHere();
    return opened;
}

QCoro::Task<std::shared_ptr<StorageSession>> StorageSession::open(std::optional<QString> folder,
                                                                  StorageLocations locations)
{
    const StoragePlace place = storagePlace(folder, locations);
    WithState opened = co_await runInWorker(&StorageSession::openOnDisk, place.directory, place.previous,
                                            place.executable, false);
    co_return std::move(opened.session);
}

QCoro::Task<StorageSession::WithState> StorageSession::openWithState(std::optional<QString> folder,
                                                                     StorageLocations locations)
{
    const StoragePlace place = storagePlace(folder, locations);
    co_return co_await runInWorker(&StorageSession::openOnDisk, place.directory, place.previous,
                                   place.executable, true);
}

StorageSession::~StorageSession() = default;

QCoro::Task<> StorageSession::close()
{
    _lock.unlock();
    co_return;
}

std::shared_ptr<FileMaterialStore> StorageSession::materialStore() const
{
    return std::make_shared<FileMaterialStore>(file(u"study-materials"_s), _folders, _previousFolders);
}

std::shared_ptr<FileNoteImageStore> StorageSession::imageStore() const
{
    return std::make_shared<FileNoteImageStore>(file(u"note-images"_s));
}

std::shared_ptr<DisciplineFlashcardStore> StorageSession::flashcardStore()
{
    auto store = std::make_shared<DisciplineFlashcardStore>(_directory, _folders, _previousFolders);
    if (_cardsAhead)
        store->useFilesReadAhead(std::exchange(_cardsAhead, nullptr));
    return store;
}

} // namespace tirven
