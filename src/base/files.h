// File helpers every store uses: the one atomic write (a file is either its old or its new
// content, never a mix), the link guard, the exclusive lock file and unique temporary folders.
// Failures are FileSystemError with a Portuguese message, the path and the OS error number.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace tirven {

struct AtomicWriteOptions {
    /** Appended to the target's path to name the temporary file (".tmp", ".next", ".pending"). */
    QString tempSuffix = QStringLiteral(".tmp");
    /** A temporary file of another shape ("index.next.json"); used instead of `tempSuffix` when
     *  set. It must lie on the target's file system, normally in the same folder. */
    QString tempPath;
    /** Read-back check: when set, the written bytes are read back from the temporary file, must
     *  equal what was meant, and are handed to this function, which throws to refuse them. */
    std::function<void(const QByteArray &readBack)> verify;
    /** Last step before the rename (a final check, moving the old file to a previous generation);
     *  throws to abort the write. */
    std::function<void()> beforeRename;
    /** The file is created readable and writable by its owner only (keys, secrets). */
    bool ownerOnly = false;
};

/** The whole content of `path`; a failure raises FileSystemError with `failure`, the path and
    errno. With `followLinks` false a symbolic link at `path` itself is refused. */
[[nodiscard]] QByteArray readWholeFile(const QString &path, const QString &failure, bool followLinks = true);

/**
 * Writes `bytes` to `path` through a temporary file: any earlier temporary is replaced; the bytes
 * are written, flushed and synced to disk; then the optional read-back check and `beforeRename`
 * run; then the temporary is renamed over `path`. On any failure the temporary is removed, `path`
 * keeps its old content and the failure is rethrown (the check's own exception keeps its kind).
 * The parent folder must exist.
 */
void writeFileAtomically(
    const QString &path, const QByteArray &bytes, const AtomicWriteOptions &options = {});

/**
 * True when `path` or a folder above it is a symbolic link (our stand-in for a junction).
 * The walk goes up to `root` inclusive when `path` lies inside it, else up to "/". Entries are
 * looked at without following links; a path that does not exist is no link. ".." components are
 * not folded away first, so a link before them is still seen.
 */
[[nodiscard]] bool pathHasLink(const QString &path, const QString &root = {});
/** Throws FileSystemError(`message`, empty path) when `pathHasLink(path, root)`. */
void refuseLinks(const QString &path, const QString &root, const QString &message);

/**
 * An exclusive advisory lock on a file (flock), held while the object lives. Locks belong to the
 * open file, so two LockFile objects of one process also exclude each other.
 */
class LockFile final {
public:
    LockFile() = default;
    ~LockFile();
    LockFile(LockFile &&other) noexcept;
    LockFile &operator=(LockFile &&other) noexcept;
    LockFile(const LockFile &) = delete;
    LockFile &operator=(const LockFile &) = delete;

    /**
     * Opens `path` for appending (created when missing, never emptied) and tries to lock it
     * without waiting. False when the lock is held elsewhere or cannot be taken (the file is
     * closed again); throws FileSystemError when the file cannot be opened. A lock this object
     * held before is released first.
     */
    bool tryLock(const QString &path);
    /** Releases the lock and closes the file; nothing happens when nothing is held. */
    void unlock() noexcept;

    [[nodiscard]] bool isLocked() const noexcept { return _fd >= 0; }
    [[nodiscard]] const QString &path() const noexcept { return _path; }

private:
    int _fd = -1;
    QString _path;
};

/**
 * Creates a new folder (mode 0700) whose path is `prefix` followed by a unique part and returns
 * its absolute path. A prefix without a folder part ("tirven-x-") lands in the system's temporary
 * folder; otherwise the folder part says where ("/dest/tirven-material-copy-").
 */
[[nodiscard]] QString makeTempFolder(const QString &prefix);

} // namespace tirven
