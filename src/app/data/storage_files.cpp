/*
 * Wraps the POSIX calls for single entries and whole trees, and turns their error numbers into
 * FileSystemError. Paths are encoded to the file system's bytes just before each call. Tree
 * deletion works downwards through open folder descriptors, so a folder renamed or swapped on the
 * way cannot lead it to another place. Removing a file or a tree accepts that the entry is already
 * gone.
 */
#include "data/storage_files.h"

#include "base/errors.h"
#include "base/files.h"
#include "base/text.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tirven::storage {

namespace {

// The error number is a parameter so that callers can save errno before a clean-up call overwrites
// it.
[[noreturn]] void fail(const QString &message, const QString &path, int error)
{
    throw FileSystemError(message, path, error);
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// Cleaning works on the text alone: with "/home/x" as the current folder, "a/../b" gives
// "/home/x/b". It also drops a trailing slash.
QString absolute(const QString &path)
{
    return QDir::isAbsolutePath(path) ? QDir::cleanPath(path)
                                      : QDir::cleanPath(QDir::currentPath() + u'/' + path);
}

// Reads every name of an open directory stream, then closes it.
QStringList namesOf(DIR *dir, const QString &path)
{
    QStringList names;
    for (;;) {
        // readdir returns null both at the end and on an error, and leaves errno alone at the end.
        // Clearing it before each call tells the two apart.
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            const int error = errno;
            ::closedir(dir);
            if (error != 0)
                fail(u"Não foi possível listar a pasta."_s, path, error);
            return names;
        }
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(text::fromUtf8(name)); // a leading BOM is part of the name
    }
}

// Deletes the entry `name` of the open folder `parentFd`; `path` serves only the error messages.
// For a folder holding a file and a link, both are unlinked first and the emptied folder is
// removed last.
void deleteTreeAt(int parentFd, const QByteArray &name, const QString &path)
{
    struct stat st { };
    if (::fstatat(parentFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return;
        fail(u"Não foi possível apagar a pasta."_s, path, errno);
    }
    if (!S_ISDIR(st.st_mode)) {
        if (::unlinkat(parentFd, name.constData(), 0) != 0 && errno != ENOENT)
            fail(u"Não foi possível apagar o arquivo."_s, path, errno);
        return;
    }
    // O_NOFOLLOW: should the folder have been swapped for a link since the look above, this
    // fails instead of entering it.
    const int fd = ::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        fail(u"Não foi possível apagar a pasta."_s, path, errno);
    // The stream takes over the descriptor it is given and closedir closes it. The duplicate goes
    // to the stream, so that `fd` stays open for deleting the children.
    const int listFd = ::dup(fd);
    DIR *dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        const int error = errno;
        if (listFd >= 0)
            ::close(listFd);
        ::close(fd);
        fail(u"Não foi possível listar a pasta."_s, path, error);
    }
    try {
        // All names are collected and the stream is closed before the first deletion, so the
        // listing is not read while the folder changes.
        for (const QString &child : namesOf(dir, path))
            deleteTreeAt(fd, encoded(child), path + u'/' + child);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    // This removes only an empty folder: an entry added since the listing makes it fail instead of
    // being lost.
    if (::unlinkat(parentFd, name.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT)
        fail(u"Não foi possível apagar a pasta."_s, path, errno);
}

} // namespace

EntryKind entryKind(const QString &path)
{
    struct stat st { };
    if (::lstat(encoded(path).constData(), &st) != 0)
        return EntryKind::missing;
    if (S_ISLNK(st.st_mode))
        return EntryKind::link;
    if (S_ISDIR(st.st_mode))
        return EntryKind::folder;
    if (S_ISREG(st.st_mode))
        return EntryKind::file;
    return EntryKind::other;
}

QStringList listNames(const QString &folder)
{
    DIR *dir = ::opendir(encoded(folder).constData());
    if (!dir)
        fail(u"Não foi possível listar a pasta."_s, folder, errno);
    return namesOf(dir, folder);
}

void makeFolders(const QString &folder)
{
    // The walk below starts at the root, so the path must be absolute: "/a/b" tries "/a", then
    // "/a/b".
    const QString path = absolute(folder);
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    QString current;
    for (const QString &part : parts) {
        current += u'/' + part;
        if (::mkdir(encoded(current).constData(), 0777) == 0)
            continue;
        const int error = errno;
        struct stat st { };
        // stat follows links here, so a link to a folder serves as a parent. Any other entry of
        // that name is reported as ENOTDIR, which says more than EEXIST.
        if (error == EEXIST && ::stat(encoded(current).constData(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        fail(u"Não foi possível criar a pasta."_s, current, error == EEXIST ? ENOTDIR : error);
    }
}

void makeFolder(const QString &folder)
{
    if (::mkdir(encoded(folder).constData(), 0777) != 0)
        fail(u"Não foi possível criar a pasta."_s, folder, errno);
}

void renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = encoded(from);
    const QByteArray target = encoded(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return;
    // Only these two errors mean that the flag is not supported. Others, such as EEXIST for a
    // taken name, are final.
    if (errno != EINVAL && errno != ENOSYS)
        fail(u"Não foi possível renomear a pasta."_s, from, errno);
    // A file system without the no-replace flag: the check and the rename are two steps there.
    if (exists(to))
        fail(u"Não foi possível renomear a pasta."_s, from, EEXIST);
    // Plain rename can replace an existing file or empty folder, hence the check above.
    if (::rename(source.constData(), target.constData()) != 0)
        fail(u"Não foi possível renomear a pasta."_s, from, errno);
}

void removeFile(const QString &path)
{
    if (::unlink(encoded(path).constData()) != 0 && errno != ENOENT)
        fail(u"Não foi possível apagar o arquivo."_s, path, errno);
}

void removeEmptyFolder(const QString &path)
{
    if (::rmdir(encoded(path).constData()) != 0)
        fail(u"Não foi possível apagar a pasta."_s, path, errno);
}

void deleteTree(const QString &path)
{
    // The trailing slash has to be gone by now: with it, a link to a folder would be resolved to
    // its target instead of being looked at itself.
    deleteTreeAt(AT_FDCWD, encoded(absolute(path)), path);
}

qint64 fileSize(const QString &path)
{
    struct stat st { };
    if (::lstat(encoded(path).constData(), &st) != 0)
        fail(u"Não foi possível ler o arquivo."_s, path, errno);
    return st.st_size;
}

QByteArray readFile(const QString &path)
{
    return readWholeFile(path, u"Não foi possível ler o arquivo."_s, false);
}

} // namespace tirven::storage
