#include "base/files.h"

#include "base/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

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

void writeAll(int fd, const QByteArray &bytes, const QString &path)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(std::min<qsizetype>(left, 1 << 30)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(u"Não foi possível gravar o arquivo."_s, path, errno);
        }
        data += n;
        left -= n;
    }
}

// Makes the rename itself durable. The new content is already in place when this runs,
// so a failure here changes nothing the caller could act on.
void syncFolderOf(const QString &path)
{
    const int fd = ::open(
        QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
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

void writeFileAtomically(const QString &path, const QByteArray &bytes, const AtomicWriteOptions &options)
{
    const QString temp = options.tempPath.isEmpty() ? path + options.tempSuffix : options.tempPath;
    if (temp == path)
        throw ArgumentError(u"O arquivo temporário precisa ter outro nome."_s);
    const QByteArray tempName = QFile::encodeName(temp);

    if (::unlink(tempName.constData()) != 0 && errno != ENOENT)
        fail(u"Não foi possível substituir o arquivo temporário."_s, temp, errno);
    int fd = ::open(
        tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, options.ownerOnly ? 0600 : 0666);
    if (fd < 0)
        fail(u"Não foi possível criar o arquivo temporário."_s, temp, errno);

    try {
        writeAll(fd, bytes, temp);
        if (::fsync(fd) != 0)
            fail(u"Não foi possível gravar o arquivo."_s, temp, errno);
        const int closed = ::close(fd);
        fd = -1;
        if (closed != 0 && errno != EINTR)
            fail(u"Não foi possível gravar o arquivo."_s, temp, errno);

        if (options.verify) {
            const QByteArray readBack = readWholeFile(temp, u"Não foi possível ler o arquivo gravado."_s);
            if (readBack != bytes)
                throw FileSystemError(u"O arquivo gravado não confere com o conteúdo esperado."_s, temp);
            options.verify(readBack);
        }
        if (options.beforeRename)
            options.beforeRename();

        if (::rename(tempName.constData(), QFile::encodeName(path).constData()) != 0)
            fail(u"Não foi possível substituir o arquivo."_s, path, errno);
    } catch (...) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(tempName.constData());
        throw;
    }
    syncFolderOf(path);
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
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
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
