// File helpers every store uses: the one atomic write (a file is either its old or its new
// content, never a mix), the whole-file read, the bounded read of a file the user chose, the
// link guard, the exclusive lock file and unique temporary folders.
// Failures are FileSystemError with a Portuguese message, the path and the OS error number.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace tirven {

class FileSteps;

struct AtomicWriteOptions {
    /** Read-back check: the temporary is read back from the disk and must hold exactly the bytes
     *  meant, else FileSystemError `mismatch` (with the temporary's path). */
    bool readBack = false;
    /** A further check of the read-back bytes (implies `readBack`); throws to refuse them. */
    std::function<void(const QByteArray &readBack)> verify;
    /** The message of a read-back that differs from the bytes meant. */
    QString mismatch = QStringLiteral("O arquivo gravado não confere com o conteúdo esperado.");
    /** Last step before the first rename (moving the old file to a previous generation, a final
     *  look at the target); throws to abort the write. */
    std::function<void()> beforeRename;
    /** The file is created readable and writable by its owner only (keys, secrets). */
    bool ownerOnly = false;
    /** The rename never replaces: an existing target fails the write with EEXIST and is kept. */
    bool keepExisting = false;
    /** The file-system steps; the plain ones when none are given. Tests pass faulty ones. */
    FileSteps *steps = nullptr;
};

/** One file of a write: where it goes and its whole new content. */
struct FileWrite {
    QString path;
    QByteArray bytes;
};

/** The whole content of `path`; a failure raises FileSystemError with `failure`, the path and
    errno. With `followLinks` false a symbolic link at `path` itself is refused. */
[[nodiscard]] QByteArray readWholeFile(const QString &path, const QString &failure, bool followLinks = true);

/** How readRegularFile bounds a file and what it says when it refuses one. */
struct RegularFileRead {
    /** The sizes accepted, checked on the open file before anything is read. */
    qint64 minBytes = 0;
    qint64 maxBytes = 0;
    /** FormatError: the size lies outside minBytes to maxBytes. */
    QString wrongSize;
    /** FormatError: the file grew, shrank or was modified while it was read. */
    QString changed;
    /** FileSystemError (with the path and the OS error, if any): the file cannot be opened or
     *  read, or it is no regular file (a folder, a FIFO, a device, also behind a link). */
    QString failure;
    /** Runs between the last read and the second look at the file; tests change the file here. */
    std::function<void()> afterRead;
};

/**
 * The bytes of a file the user chose (a dialog, a clipboard file list), read safely: a link at
 * `path` is followed to the file it leads to, a FIFO or a device never blocks the open, the size is
 * taken from the open file and checked before the first read, at most one byte more than that size
 * is read, and the file's size, modification and change times must be the same after the read as
 * before.
 */
[[nodiscard]] QByteArray readRegularFile(const QString &path, const RegularFileRead &read);

/**
 * The one way a file is written. Each file goes to a new temporary file of its own in the target's
 * folder (a random name, created exclusively: two writes of one file at once never share it); the
 * bytes are written, flushed and synced to disk; the optional read-back check runs on the
 * temporary; then `beforeRename`; then the temporary is renamed over the target and the folder is
 * synced. On any failure before the rename the temporary is removed, the target keeps its old
 * content and the failure is rethrown (a check's own exception keeps its kind). The parent
 * folder must exist.
 */
void writeFileAtomically(const QString &path, const QByteArray &bytes,
                         const AtomicWriteOptions &options = {});

/**
 * Several files written as one unit: every temporary is written and checked before the first
 * rename, so that a failure while writing or checking any of them replaces none. The renames
 * then run in the order given; should one of them fail, the files before it are already new.
 * The temporaries are flushed a few at a time on several threads at once (the disk commits
 * flushes that come together at once), and each folder is synced once at the end.
 */
void writeFilesAtomically(const QList<FileWrite> &files, const AtomicWriteOptions &options = {});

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
