/*
 * Saves an exported note to a file the user picks, without leaving a half-written target. save()
 * runs the dialog and the replace question, then passes the answer to writeNoteExportFile(), which
 * writes the page into a temporary folder beside the target and renames it into place. The target
 * and the page's freshness are checked before the folder is made and again just before the rename,
 * since both can change during the waits. A dismissed dialog or a declined replacement gives
 * false; other obstacles are thrown.
 */
#include "application/notes/note_export_files.h"

#include "application/notes/note_export.h"
#include "base/async.h"
#include "base/errors.h"
#include "base/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

/** What a path names, links not followed. */
enum class ExportEntry { none, file, folder, link, other };

// Two equal stamps are taken to mean that the file was not changed between two looks.
struct ExportFileStamp {
    qint64 size = 0;
    qint64 modifiedNs = 0;
    friend bool operator==(const ExportFileStamp &, const ExportFileStamp &) = default;
};

// Uses lstat, so a link is reported as a link whatever it points to. Any lstat error, not only a
// missing entry, gives none.
ExportEntry exportEntryAt(const QString &path)
{
    struct stat st { };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return ExportEntry::none;
    if (S_ISLNK(st.st_mode))
        return ExportEntry::link;
    if (S_ISREG(st.st_mode))
        return ExportEntry::file;
    if (S_ISDIR(st.st_mode))
        return ExportEntry::folder;
    return ExportEntry::other;
}

/** Size and modification time of the entry itself; none when it cannot be read (it went away). */
std::optional<ExportFileStamp> exportStampOf(const QString &path)
{
    struct stat st { };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    // Both time parts are joined into one number of nanoseconds: 2 s and 5 ns become
    // 2,000,000,005. Changes within the same second therefore still show.
    return ExportFileStamp{.size = qint64(st.st_size),
                           .modifiedNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

/** Deletes `path` and everything below it; links are removed, never followed. */
void removeExportTree(const QString &path) noexcept
{
    // A link to a folder is not a folder here and is just unlinked. Children go first because
    // rmdir removes only empty folders; errors are ignored, as this is cleanup that must not hide
    // the real result.
    if (exportEntryAt(path) == ExportEntry::folder) {
        const QStringList names =
            QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &name : names)
            removeExportTree(path + u'/' + name);
        ::rmdir(QFile::encodeName(path).constData());
    } else {
        ::unlink(QFile::encodeName(path).constData());
    }
}

/** Writes `bytes` to the new file `path`, flushed to the disk; answers the length the disk reports. */
qint64 writeExportPage(QString path, QByteArray bytes, std::shared_ptr<FileSteps> steps)
{
    // O_EXCL makes the open fail if the name already exists, so nothing is overwritten. Mode 0666
    // is narrowed by the umask, giving the export ordinary permissions. Target and path are equal
    // because the rename happens later, in the caller.
    TempFile file{.fd = ::open(QFile::encodeName(path).constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666),
                  .path = path,
                  .target = path};
    if (file.fd < 0)
        throw FileSystemError(u"Não foi possível gravar o arquivo."_s, path, errno);
    try {
        steps->write(file, bytes);
        // Flushed before the caller renames the file, so the final name does not point to data
        // that is not yet on the disk.
        steps->flush(file);
    } catch (...) {
        steps->discard(file);
        throw;
    }
    struct stat st { };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        throw FileSystemError(u"Não foi possível gravar o arquivo."_s, path, errno);
    return qint64(st.st_size);
}

} // namespace

// Offers the same extension that save() and the writer later demand, so a name completed by the
// dialog is accepted.
FileTypeGroup noteExportFileTypes(NoteExportFormat format)
{
    const QString extension = extensionOf(format);
    const QString label = format == NoteExportFormat::html ? u"Página formatada"_s : u"Texto simples"_s;
    return {.label = label, .mediaTypes = {}, .extensions = {extension}, .uniformTypeIdentifiers = {}};
}

FileSelectorNoteExportFiles::FileSelectorNoteExportFiles(FileSavePicker picker,
                                                         std::shared_ptr<FileSteps> steps)
    : _picker(std::move(picker))
    , _steps(std::move(steps))
{
}

QCoro::Task<bool> FileSelectorNoteExportFiles::save(NoteExportFile file,
                                                    NoteExportConfirmReplace confirmReplace,
                                                    NoteExportIsCurrent isCurrent) const
{
    // Copies: the service object may be gone by the time a wait ends.
    const FileSavePicker picker = _picker;
    const std::shared_ptr<FileSteps> steps = _steps;
    if (!isCurrent())
        throw StaleNoteExport();
    const QString extension = extensionOf(file.format);
    auto picking = picker(file.name, noteExportFileTypes(file.format));
    const std::optional<QString> chosen = co_await std::move(picking);
    if (!chosen)
        co_return false;
    // The dialog can stay open for a long time, so the page is checked again before anything else
    // is asked.
    if (!isCurrent())
        throw StaleNoteExport();
    if (!chosen->toLower().endsWith(u'.' + extension))
        throw FormatError(u"Salve com a extensão ."_s + extension + u'.');
    const QString path = QFileInfo(*chosen).absoluteFilePath();
    // Only a regular file is offered for replacing; a folder or a link is refused by the writer.
    const bool existed = exportEntryAt(path) == ExportEntry::file;
    if (existed) {
        auto asking = confirmReplace(path);
        const bool replace = co_await std::move(asking);
        if (!replace)
            co_return false;
    }
    auto writing = writeNoteExportFile(path, std::move(file), std::move(isCurrent), existed, steps);
    co_await std::move(writing);
    co_return true;
}

QCoro::Task<> writeNoteExportFile(QString target, NoteExportFile file, NoteExportIsCurrent isCurrent,
                                  bool replaceAllowed, std::shared_ptr<FileSteps> steps)
{
    const QString extension = extensionOf(file.format);
    if (!target.toLower().endsWith(u'.' + extension))
        throw FormatError(u"Extensão de exportação incorreta."_s);
    // The limit applies to the encoded bytes, not to the characters: "é" is one character but two
    // bytes in UTF-8.
    const QByteArray bytes = file.contents.toUtf8();
    if (bytes.size() > kNoteExportFileMaxBytes)
        throw FormatError(u"Arquivo maior que 64 MiB."_s);

    // Everything up to the temporary folder runs without a wait, so the target is looked at in
    // the same turn in which the student's answer to the replace question arrived.
    target = QFileInfo(target).absoluteFilePath();
    const ExportEntry seen = exportEntryAt(target);
    if (seen != ExportEntry::none && seen != ExportEntry::file)
        throw FileSystemError(u"Escolha um arquivo comum, não uma pasta ou link."_s, target);
    if (seen == ExportEntry::file && !replaceAllowed)
        throw FileSystemError(u"O arquivo existente não foi substituído."_s, target);
    // Only an existing file has a stamp to compare; for a new target it is enough that the name
    // stays free.
    const std::optional<ExportFileStamp> stamp =
        seen == ExportEntry::file ? exportStampOf(target) : std::nullopt;
    // Fails if the entry changed its kind, if the file was modified, or if the page is stale. A
    // target of 120 bytes that has grown to 130 at the second look is left alone.
    const auto checkTarget = [&] {
        if (exportEntryAt(target) != seen)
            throw FileSystemError(u"O destino mudou. Escolha o arquivo novamente."_s, target);
        if (stamp && exportStampOf(target) != stamp)
            throw FileSystemError(u"O destino foi alterado. Nenhum arquivo foi substituído."_s, target);
        if (!isCurrent())
            throw StaleNoteExport();
    };
    checkTarget();

    const QString folder = QFileInfo(target).absolutePath();
    // The temporary folder sits beside the target because a rename works only within one file
    // system.
    const QString prefix = QDir(folder).filePath(u"tirven-note-export-"_s);
    // The result must be the prefix plus a non-empty suffix without a slash: a suffix "ab12"
    // passes, "ab/12" or nothing is refused, since this path is later deleted with all its
    // content.
    const QString temporary = makeTempFolder(prefix);
    // A folder elsewhere is none of ours to delete.
    if (!temporary.startsWith(prefix) || temporary.size() == prefix.size()
        || temporary.indexOf(u'/', prefix.size()) >= 0)
        throw FileSystemError(u"Diretório temporário inválido."_s, temporary);

    const QString page = temporary + u"/page."_s + extension;
    // The error is kept rather than thrown at once, so that the temporary folder is removed on
    // success and on failure alike.
    std::exception_ptr failure;
    try {
        auto writing = runInWorker(&writeExportPage, page, bytes, steps);
        const qint64 written = co_await std::move(writing);
        // A short file is caught here, while the target is still untouched.
        if (written != bytes.size())
            throw FileSystemError(u"Gravação incompleta. O destino foi preservado."_s, target);
        // Repeated because the worker's write was a wait. No wait lies between this look and the
        // rename, which keeps the gap short.
        checkTarget();
        if (seen == ExportEntry::file) {
            steps->rename(page, target);
        } else {
            // A file that appears between the last look and the rename is never replaced.
            try {
                steps->renameNoReplace(page, target);
            } catch (const FileSystemError &e) {
                // Reported with the same message as a target that changed earlier, since for the
                // user it is the same event.
                if (e.osError() == EEXIST)
                    throw FileSystemError(u"O destino mudou. Escolha o arquivo novamente."_s, target, EEXIST);
                throw;
            }
        }
        // Comes after the rename because it is the folder's entry, not the file's data, that has
        // to reach the disk now.
        steps->syncFolder(folder);
    } catch (...) {
        failure = std::current_exception();
    }
    // After a successful rename only the empty folder is left; after a failure the unused page
    // goes with it.
    removeExportTree(temporary);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace tirven
