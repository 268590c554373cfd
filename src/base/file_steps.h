// The file-system steps of the atomic write (base/files.h) and of a store's reads, one virtual
// call each, so that a test can make any single step fail the way a full disk, a flaky drive or
// a dying process would. Stores call them from worker threads, and a write of several files
// flushes its temporaries on several threads at once: implementations keep no state.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace tirven {

/** A temporary file of one atomic write: its descriptor while open, its path, the file it replaces. */
struct TempFile {
    int fd = -1;
    QString path;
    QString target;
};

class FileSteps {
public:
    FileSteps() = default;
    FileSteps(const FileSteps &) = delete;
    FileSteps &operator=(const FileSteps &) = delete;
    virtual ~FileSteps();

    /**
     * Creates a new, empty temporary file beside `target`, with a random part in its name and
     * O_EXCL, so that no two writes ever share one. Mode 0600 with `ownerOnly`, else 0666 less
     * the umask.
     */
    [[nodiscard]] virtual TempFile create(const QString &target, bool ownerOnly);
    /** Writes all of `bytes` to the open file. */
    virtual void write(TempFile &file, const QByteArray &bytes);
    /** Pushes what was written to the disk itself (fsync), then closes the file. */
    virtual void flush(TempFile &file);
    /** The bytes of the closed temporary, read back from the disk. */
    [[nodiscard]] virtual QByteArray readBack(const TempFile &file);
    /** Puts `from` in place of `to` in one step, replacing what `to` was. */
    virtual void rename(const QString &from, const QString &to);
    /** Puts `from` in place of `to` in one step; fails with EEXIST, changing nothing, when `to` exists. */
    virtual void renameNoReplace(const QString &from, const QString &to);
    /** Makes the renames in `folder` durable. A failure is not reported: the new names are already
     *  in place, and nothing the caller could do would change that. */
    virtual void syncFolder(const QString &folder);
    /** Closes and deletes a temporary that will not be used; never fails. */
    virtual void discard(TempFile &file) noexcept;
    /** The whole content of a file a store loads; fails with FileSystemError(`failure`, path, errno). */
    [[nodiscard]] virtual QByteArray read(const QString &path, const QString &failure);
};

/** The real steps, shared by every store that is not given others. */
[[nodiscard]] std::shared_ptr<FileSteps> plainFileSteps();

} // namespace tirven
