/*
 * Moves backup texts between memory and disk on two levels: plain functions that block on system
 * calls, and coroutines that hand them to a worker. Saving picks a path, settles the overwrite
 * question and validates the text before the first write; reading goes from bytes through strict
 * UTF-8 to the same validation. Failures travel as exceptions, while a cancelled dialog is an
 * ordinary result.
 */
#include "application/backup/backup_files.h"

#include "base/async.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/text.h"
#include "data/backup/note_backup.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

const QString kBackupFilePrefix = u"tirven-backup-"_s;

// Only the decoder's exceptions matter here; the decoded state is dropped. The text comes by value
// so that a worker owns its copy.
void backupFileValidateNow(QString text)
{
    (void)decodeNoteBackup(text);
}

QByteArray backupFilePath(const QString &path)
{
    return QFile::encodeName(path);
}

// Step 2 and 5 of the write: what stands at the destination.
void backupFileCheckDestination(const QString &path, bool overwrite)
{
    // lstat looks at a link itself. With stat, a link to a regular file would pass the check
    // below.
    struct stat info { };
    if (::lstat(backupFilePath(path).constData(), &info) != 0) {
        // A free name is the good case; other errors, such as a folder that may not be searched,
        // leave the destination unknown and stop the write.
        if (errno == ENOENT)
            return;
        throw FileSystemError(u"Não foi possível verificar o destino do backup."_s, path, errno);
    }
    if (S_ISLNK(info.st_mode) || !S_ISREG(info.st_mode))
        throw FormatError(u"Destino inválido: escolha um arquivo comum."_s);
    if (!overwrite)
        throw FormatError(u"O backup existente não foi substituído."_s);
}

void backupFileWriteTemporary(const QString &path, const QByteArray &bytes)
{
    // O_EXCL makes the open fail if the name is taken, even by a link, and 0600 keeps the file to
    // its owner.
    const int fd = ::open(backupFilePath(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw FileSystemError(u"Não foi possível gravar o backup."_s, path, errno);
    qsizetype written = 0;
    int error = 0;
    // write may accept only part of the data: if it takes 4,096 of 10,000 bytes, the next turn
    // offers the other 5,904. An interrupted call is repeated.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        // No error is set here, so the size check at the end reports the short write.
        if (n == 0)
            break;
        written += n;
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file. errno is kept now because close may change it.
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    struct stat info { };
    // Measured while the descriptor is open; the throws wait until it is closed so that it does
    // not leak.
    const bool measured = ::fstat(fd, &info) == 0;
    ::close(fd);
    if (error != 0)
        throw FileSystemError(u"Não foi possível gravar o backup."_s, path, error);
    if (written != bytes.size() || !measured || info.st_size != bytes.size())
        throw FormatError(u"Gravação incompleta. O destino foi preservado."_s);
}

void backupFileWriteNow(QString file, QByteArray bytes, bool overwrite)
{
    const QString destination = QFileInfo(file).absoluteFilePath();
    backupFileCheckDestination(destination, overwrite);
    const QString folder = QFileInfo(destination).absolutePath();
    // The folder stands beside the destination because rename cannot cross file systems.
    const QString temporary = makeTempFolder(folder + u'/' + kBackupFilePrefix);
    const QString expected = QDir::cleanPath(folder) + u'/' + kBackupFilePrefix;
    if (!QDir::cleanPath(temporary).startsWith(expected))
        throw FormatError(u"Diretório temporário inválido."_s);
    const QString staged = temporary + u"/backup.json"_s;
    // The failure is held until the temporary folder is removed, then thrown again.
    std::exception_ptr failure;
    try {
        backupFileWriteTemporary(staged, bytes);
        // Writing and syncing take time, and the destination may have appeared or turned into a
        // link since the first check.
        backupFileCheckDestination(destination, overwrite);
        const QByteArray from = backupFilePath(staged);
        const QByteArray to = backupFilePath(destination);
        // Without the overwrite, a file that appears at the very last moment is kept as well.
        const int renamed = overwrite
            ? ::rename(from.constData(), to.constData())
            : ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (renamed != 0) {
            // Comes from RENAME_NOREPLACE and gets the same message as the earlier check, since
            // the cause is the same.
            if (errno == EEXIST)
                throw FormatError(u"O backup existente não foi substituído."_s);
            throw FileSystemError(u"Não foi possível gravar o backup."_s, destination, errno);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    QDir(temporary).removeRecursively();
    if (failure)
        std::rethrow_exception(failure);
}

QByteArray backupFileReadNow(QString file)
{
    // Measured on the open file and read no further than that: a FIFO, a device or a file that
    // keeps growing never makes the read unbounded.
    return readRegularFile(file,
                           {.minBytes = 0,
                            .maxBytes = kMaxBackupFileBytes,
                            .wrongSize = u"Arquivo de backup muito grande."_s,
                            .changed = u"O arquivo de backup mudou durante a leitura."_s,
                            .failure = u"Não foi possível ler o arquivo de backup."_s,
                            .afterRead = {}});
}

} // namespace

QCoro::Task<> validateBackupText(QString text)
{
    // Tested first so that an oversized text is never decoded. The size counts UTF-16 units, so an
    // emoji outside the basic plane counts as two.
    if (text.size() > kMaxBackupChars)
        throw FormatError(u"Backup maior que o limite de 64 Mi caracteres."_s);
    if (text.size() < kBackupWorkerChars)
        backupFileValidateNow(std::move(text));
    else
        co_await runInWorker(&backupFileValidateNow, std::move(text));
}

QCoro::Task<> writeBackupFile(QString file, QString text, bool overwrite)
{
    // Runs before the worker starts, so a text that fails validation leaves nothing on disk. It
    // gets a copy because the text is encoded afterwards.
    co_await validateBackupText(text);
    co_await runInWorker(&backupFileWriteNow, std::move(file), text.toUtf8(), overwrite);
}

QCoro::Task<QString> readBackupFile(QString file)
{
    const QByteArray bytes = co_await runInWorker(&backupFileReadNow, std::move(file));
    // A lenient decoder would put replacement characters in place of bad bytes and hide the
    // damage.
    std::optional<QString> text = text::fromUtf8Strict(bytes);
    if (!text)
        throw FormatError(u"Texto UTF-8 inválido."_s);
    co_await validateBackupText(*text);
    co_return std::move(*text);
}

// Zero padding makes names sort by time: 7 March 2025, 09:05:02 gives
// "Tirven-backup-2025-03-07T09-05-02.json".
QString suggestedBackupFileName(const DateTime &localTime)
{
    const DateTime::Fields f = localTime.toLocal().fields();
    return u"Tirven-backup-%1-%2-%3T%4-%5-%6.json"_s.arg(f.year, 4, 10, QLatin1Char('0'))
        .arg(f.month, 2, 10, QLatin1Char('0'))
        .arg(f.day, 2, 10, QLatin1Char('0'))
        .arg(f.hour, 2, 10, QLatin1Char('0'))
        .arg(f.minute, 2, 10, QLatin1Char('0'))
        .arg(f.second, 2, 10, QLatin1Char('0'));
}

FileSelectorBackupFiles::FileSelectorBackupFiles(SaveChooser save, OpenChooser open,
                                                 std::function<DateTime()> now)
    : _save(std::move(save))
    , _open(std::move(open))
    , _now(std::move(now))
{
}

QCoro::Task<bool> FileSelectorBackupFiles::save(QString text, OverwriteQuestion overwrite) const
{
    // Copies: the selector may go while the dialogs are open.
    const SaveChooser chooser = _save;
    // `_now` is called before the coroutine suspends; after this await no member may be used.
    const std::optional<QString> chosen = co_await chooser(suggestedBackupFileName(_now()));
    if (!chosen || chosen->isEmpty())
        co_return false;
    const QString path = *chosen;
    if (!path.toLower().endsWith(u".json"_s))
        throw FormatError(u"Salve o backup com a extensão .json."_s);
    struct stat info { };
    // Whatever holds the name counts, even a folder or a link, which writeBackupFile then refuses.
    // The answer also becomes the overwrite flag: if the name was free, a file that appears later
    // is kept, because nobody agreed to replace it.
    const bool existed = ::lstat(backupFilePath(path).constData(), &info) == 0;
    if (existed) {
        // Without a question to ask, an existing file is left alone.
        if (!overwrite || !co_await overwrite(path))
            co_return false;
    }
    co_await writeBackupFile(path, std::move(text), existed);
    co_return true;
}

QCoro::Task<std::optional<QString>> FileSelectorBackupFiles::read() const
{
    // Copied for the same reason as in save.
    const OpenChooser chooser = _open;
    const std::optional<QString> chosen = co_await chooser();
    if (!chosen || chosen->isEmpty())
        co_return std::nullopt;
    co_return co_await readBackupFile(*chosen);
}

} // namespace tirven
