#include "base/files.h"

#include "base/errors.h"
#include "base/file_steps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

[[noreturn]] void fail(const QString &message, const QString &path, int osError)
{
    throw FileSystemError(message, path, osError);
}

// The components of an absolute form of `path`, without empty and "." parts. ".." stays:
// folding it away would hide a link that the OS follows before climbing back up.
QStringList pathComponents(const QString &path)
{
    const QString absolute = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + u'/' + path;
    QStringList parts;
    for (const QString &part : absolute.split(u'/', Qt::SkipEmptyParts)) {
        if (part != u".")
            parts.append(part);
    }
    return parts;
}

bool isLink(const QString &path)
{
    struct stat st { };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

QByteArray readWholeFile(const QString &path, const QString &failure, bool followLinks)
{
    const int flags = O_RDONLY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0)
        fail(failure, path, errno);
    QByteArray out;
    struct stat st { };
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        out.reserve(qsizetype(st.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            fail(failure, path, error);
        }
        out.append(buffer, n);
    }
    ::close(fd);
    return out;
}

namespace {

// Closes the descriptor on every way out of readRegularFile.
struct RegularFileDescriptor {
    int fd = -1;
    ~RegularFileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool sameRegularFileState(const struct stat &a, const struct stat &b)
{
    // The change time too: a writer can set the modification time back, never the change time.
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec
        && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec
        && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

} // namespace

QByteArray readRegularFile(const QString &path, const RegularFileRead &read)
{
    // O_NONBLOCK: opening a FIFO without a writer would wait for one; it is cleared once the
    // open file is known to be a regular one. A link is followed: a dialog hands back the path
    // of the link the user chose, and what counts is the file it leads to.
    RegularFileDescriptor file;
    file.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (file.fd < 0)
        fail(read.failure, path, errno);
    struct stat before { };
    if (::fstat(file.fd, &before) != 0)
        fail(read.failure, path, errno);
    if (!S_ISREG(before.st_mode))
        throw FileSystemError(read.failure, path);
    if (before.st_size < read.minBytes || before.st_size > read.maxBytes)
        throw FormatError(read.wrongSize);
    const int flags = ::fcntl(file.fd, F_GETFL);
    if (flags < 0 || ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        fail(read.failure, path, errno);

    // One byte beyond the size taken tells a file that grew from one that ends where it should.
    const qint64 bound = qint64(before.st_size) + 1;
    QByteArray bytes(qsizetype(bound), Qt::Uninitialized);
    qint64 total = 0;
    while (total < bound) {
        const ssize_t n = ::read(file.fd, bytes.data() + total, std::size_t(bound - total));
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(read.failure, path, errno);
        }
        total += n;
    }
    if (total != before.st_size)
        throw FormatError(read.changed);
    if (read.afterRead)
        read.afterRead();
    struct stat after { };
    if (::fstat(file.fd, &after) != 0)
        fail(read.failure, path, errno);
    if (!sameRegularFileState(before, after))
        throw FormatError(read.changed);
    bytes.truncate(qsizetype(total));
    return bytes;
}

namespace {

// Temporaries open at once in a write of many files, and the threads that flush them.
constexpr qsizetype kFlushBatch = 32;
constexpr std::size_t kFlushThreads = 4;

// Each flush waits for the disk; flushes issued together are committed together by the file
// system, so the temporaries of a batch are flushed on a few threads at once. The first failure,
// in file order, is raised once every flush has ended.
void flushSideBySide(FileSteps &steps, std::span<TempFile> temps)
{
    if (temps.size() == 1) {
        steps.flush(temps.front());
        return;
    }
    std::vector<std::exception_ptr> failures(temps.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < temps.size(); i = next++) {
            try {
                steps.flush(temps[i]);
            } catch (...) {
                failures[i] = std::current_exception();
            }
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (std::size_t t = 1; t < std::min(kFlushThreads, temps.size()); ++t)
            helpers.emplace_back(work);
        work();
    }
    for (const std::exception_ptr &failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

} // namespace

void writeFileAtomically(const QString &path, const QByteArray &bytes, const AtomicWriteOptions &options)
{
    writeFilesAtomically({FileWrite{path, bytes}}, options);
}

void writeFilesAtomically(const QList<FileWrite> &files, const AtomicWriteOptions &options)
{
    const std::shared_ptr<FileSteps> plain = options.steps ? nullptr : plainFileSteps();
    FileSteps &steps = options.steps ? *options.steps : *plain;
    std::vector<TempFile> temps;
    temps.reserve(std::size_t(files.size()));
    qsizetype renamed = 0;
    try {
        // A few temporaries at a time are written, flushed side by side, then checked in order.
        for (qsizetype start = 0; start < files.size(); start += kFlushBatch) {
            const qsizetype end = std::min(files.size(), start + kFlushBatch);
            for (qsizetype i = start; i < end; ++i) {
                temps.push_back(steps.create(files[i].path, options.ownerOnly));
                steps.write(temps.back(), files[i].bytes);
            }
            flushSideBySide(steps, std::span(temps).subspan(std::size_t(start)));
            if (!options.readBack && !options.verify)
                continue;
            for (qsizetype i = start; i < end; ++i) {
                const TempFile &temp = temps[std::size_t(i)];
                const QByteArray back = steps.readBack(temp);
                if (back != files[i].bytes)
                    throw FileSystemError(options.mismatch, temp.path);
                if (options.verify)
                    options.verify(back);
            }
        }
        if (options.beforeRename)
            options.beforeRename();
        for (; renamed < files.size(); ++renamed) {
            const TempFile &temp = temps[std::size_t(renamed)];
            if (options.keepExisting)
                steps.renameNoReplace(temp.path, files[renamed].path);
            else
                steps.rename(temp.path, files[renamed].path);
        }
    } catch (...) {
        for (std::size_t i = std::size_t(renamed); i < temps.size(); ++i)
            steps.discard(temps[i]);
        throw;
    }
    QStringList folders;
    for (const FileWrite &file : files) {
        const QString folder = QFileInfo(file.path).absolutePath();
        if (!folders.contains(folder))
            folders.append(folder);
    }
    for (const QString &folder : std::as_const(folders))
        steps.syncFolder(folder);
}

bool pathHasLink(const QString &path, const QString &root)
{
    const QStringList parts = pathComponents(path);
    qsizetype stop = 1;
    if (!root.isEmpty()) {
        const QStringList rootParts = pathComponents(root);
        const bool inside = rootParts.size() <= parts.size()
            && std::equal(rootParts.begin(), rootParts.end(), parts.begin())
            && !parts.sliced(rootParts.size()).contains(u".."_s);
        if (inside)
            stop = std::max<qsizetype>(rootParts.size(), 1);
    }
    for (qsizetype n = parts.size(); n >= stop; --n) {
        if (isLink(u'/' + parts.first(n).join(u'/')))
            return true;
    }
    return false;
}

void refuseLinks(const QString &path, const QString &root, const QString &message)
{
    if (pathHasLink(path, root))
        throw FileSystemError(message, QString());
}

LockFile::~LockFile()
{
    unlock();
}

LockFile::LockFile(LockFile &&other) noexcept
    : _fd(std::exchange(other._fd, -1))
    , _path(std::move(other._path))
{
}

LockFile &LockFile::operator=(LockFile &&other) noexcept
{
    if (this != &other) {
        unlock();
        _fd = std::exchange(other._fd, -1);
        _path = std::move(other._path);
    }
    return *this;
}

bool LockFile::tryLock(const QString &path)
{
    unlock();
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        fail(u"Não foi possível abrir o arquivo de trava."_s, path, errno);
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        ::close(fd);
        return false;
    }
    _fd = fd;
    _path = path;
    return true;
}

void LockFile::unlock() noexcept
{
    if (_fd < 0)
        return;
    ::flock(_fd, LOCK_UN);
    ::close(_fd);
    _fd = -1;
    _path.clear();
}

QString makeTempFolder(const QString &prefix)
{
    const QString full = prefix.contains(u'/') ? prefix : QDir::tempPath() + u'/' + prefix;
    QByteArray pattern = QFile::encodeName(full + u"XXXXXX"_s);
    if (!::mkdtemp(pattern.data()))
        fail(u"Não foi possível criar a pasta temporária."_s, full, errno);
    return QFileInfo(QFile::decodeName(pattern)).absoluteFilePath();
}

} // namespace tirven
