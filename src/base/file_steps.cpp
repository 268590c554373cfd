/*
 * Carries out the single steps of an atomic file write with direct POSIX calls: a temporary is
 * created beside its target, written, flushed and closed, perhaps read back, then renamed into
 * place, after which the folder is synced. The TempFile handed from step to step holds the state,
 * and its fd is -1 once the file is closed. A failing step throws FileSystemError with errno,
 * except syncFolder and discard, which ignore failures.
 */
#include "base/file_steps.h"

#include "base/errors.h"
#include "base/files.h"
#include "base/random.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Random names collide only by bad luck; a few tries settle it.
constexpr int kCreateTries = 16;

[[noreturn]] void failStep(const QString &message, const QString &path, int osError)
{
    throw FileSystemError(message, path, osError);
}

// ".name.<random>.tmp" beside the target: hidden, so that a file left by a crash stays out of the
// student's way in the folders the program shares with them.
QString temporaryBeside(const QString &target)
{
    // For a target /a/b.json this gives /a/.b.json.<random>.tmp; sharing the target's folder keeps
    // both names on one file system, as rename needs.
    const QFileInfo info(target);
    return info.path() + u"/."_s + info.fileName() + u'.' + randomHexId(6) + u".tmp"_s;
}

} // namespace

FileSteps::~FileSteps() = default;

TempFile FileSteps::create(const QString &target, bool ownerOnly)
{
    for (int attempt = 1;; ++attempt) {
        TempFile file{.fd = -1, .path = temporaryBeside(target), .target = target};
        file.fd = ::open(QFile::encodeName(file.path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                         ownerOnly ? 0600 : 0666);
        if (file.fd >= 0)
            return file;
        // Only a name already taken is worth another try with a fresh random part; any other
        // error, or a sixteenth collision, is raised.
        if (errno != EEXIST || attempt == kCreateTries)
            failStep(u"Não foi possível criar o arquivo temporário."_s, file.path, errno);
    }
}

void FileSteps::write(TempFile &file, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // One call may take fewer bytes than asked, so the loop advances by n; with the cap of 1
        // GiB, 2.5 GiB need at least three calls.
        const ssize_t n = ::write(file.fd, data, static_cast<size_t>(std::min<qsizetype>(left, 1 << 30)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failStep(u"Não foi possível gravar o arquivo."_s, file.path, errno);
        }
        data += n;
        left -= n;
    }
}

void FileSteps::flush(TempFile &file)
{
    // When fsync fails the descriptor stays open, and discard() closes it.
    if (::fsync(file.fd) != 0)
        failStep(u"Não foi possível gravar o arquivo."_s, file.path, errno);
    const int closed = ::close(file.fd);
    // Cleared before the result is checked, so that discard() cannot close the same number again
    // after another thread has reused it.
    file.fd = -1;
    // After EINTR the descriptor is closed all the same, and fsync has already succeeded.
    if (closed != 0 && errno != EINTR)
        failStep(u"Não foi possível gravar o arquivo."_s, file.path, errno);
}

QByteArray FileSteps::readBack(const TempFile &file)
{
    return readWholeFile(file.path, u"Não foi possível ler o arquivo gravado."_s);
}

void FileSteps::rename(const QString &from, const QString &to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        failStep(u"Não foi possível substituir o arquivo."_s, to, errno);
}

void FileSteps::renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return;
    // EINVAL and ENOSYS lead to the fallback below; other errors, such as EEXIST for a taken name,
    // are final.
    if (errno != EINVAL && errno != ENOSYS)
        failStep(u"Não foi possível substituir o arquivo."_s, to, errno);
    // A file system without the flag: a hard link never replaces either, and is one step too.
    if (::link(source.constData(), target.constData()) != 0)
        failStep(u"Não foi possível substituir o arquivo."_s, to, errno);
    ::unlink(source.constData());
}

void FileSteps::syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void FileSteps::discard(TempFile &file) noexcept
{
    if (file.fd >= 0) {
        ::close(file.fd);
        file.fd = -1;
    }
    ::unlink(QFile::encodeName(file.path).constData());
}

QByteArray FileSteps::read(const QString &path, const QString &failure)
{
    return readWholeFile(path, failure);
}

std::shared_ptr<FileSteps> plainFileSteps()
{
    // A local static is constructed once, even when several threads arrive here first together.
    static const std::shared_ptr<FileSteps> steps = std::make_shared<FileSteps>();
    return steps;
}

} // namespace tirven
