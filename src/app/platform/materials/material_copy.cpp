/*
 * Puts one material's bytes at a target path as an all-or-nothing step. writeMaterialCopy verifies
 * the bytes, checks the target, has a worker write them into a new folder beside it, repeats the
 * checks and renames the finished file into place. The checks rest on the entry type and status,
 * both read with lstat so that a link shows up as itself. The first look at the target sets the
 * state that later looks must still find. Whatever the outcome, the temporary folder is removed
 * before the result reaches the caller.
 */
#include "platform/materials/material_copy.h"

#include "base/async.h"
#include "base/files.h"
#include "base/text.h"
#include "platform/materials/material_import.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr qsizetype kCopyNameCodePoints = 100;

QByteArray copyEncoded(const QString &path)
{
    return QFile::encodeName(path);
}

/** The folder with every link in it resolved; the path as given when it does not exist. */
QString copyResolved(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

// Both paths must be clean and without a trailing slash. The added slash keeps "/data/tirven2"
// from counting as inside "/data/tirven".
bool copyInsideOrSame(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder + u'/');
}

/**
 * The bytes at a new file in `folder`, flushed; answers the length the disk reports. The file gets
 * the user's usual mode (0666 less the umask): it is renamed into place as it is, and the private
 * folder around it keeps it out of reach until then.
 */
qint64 copyWriteFile(QString file, QByteArray bytes)
{
    // O_EXCL makes the call fail when anything, even a dangling link, already has the name, so the
    // bytes never land in a file that existed before.
    const int fd =
        ::open(copyEncoded(file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        throw FileSystemError(u"Não foi possível gravar a cópia."_s, file, errno);
    qint64 done = 0;
    // write may take fewer bytes than offered: for 10 bytes it can answer 4, and the next round
    // offers the 6 from offset 4. An interrupted call is simply repeated.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Saved first because close may overwrite errno.
            const int error = errno;
            ::close(fd);
            throw FileSystemError(u"Não foi possível gravar a cópia."_s, file, error);
        }
        done += n;
    }
    struct stat st { };
    // The flush comes before the rename, so the target's name is not given to content still
    // waiting to be written. fstat runs only after a successful fsync, which leaves errno
    // describing the step that failed.
    const bool synced = ::fsync(fd) == 0 && ::fstat(fd, &st) == 0;
    const int error = errno;
    ::close(fd);
    if (!synced)
        throw FileSystemError(u"Não foi possível gravar a cópia."_s, file, error);
    return qint64(st.st_size);
}

} // namespace

StaleMaterialCopy::StaleMaterialCopy()
    : StateError(u"A seleção ou a biblioteca mudou. Salve novamente o arquivo desejado."_s)
{
}

MaterialEntryType materialEntryType(const QString &path)
{
    struct stat st { };
    if (::lstat(copyEncoded(path).constData(), &st) != 0)
        return MaterialEntryType::none;
    if (S_ISLNK(st.st_mode))
        return MaterialEntryType::link;
    if (S_ISREG(st.st_mode))
        return MaterialEntryType::file;
    if (S_ISDIR(st.st_mode))
        return MaterialEntryType::folder;
    return MaterialEntryType::other;
}

MaterialFileStatus materialFileStatus(const QString &path)
{
    struct stat st { };
    if (::lstat(copyEncoded(path).constData(), &st) != 0)
        throw FileSystemError(u"Não foi possível ler o destino."_s, path, errno);
    // Each time becomes one count of nanoseconds: 2 s and 5 ns give 2'000'000'005. The change time
    // also moves on a mode change, or when a program edits the file and then sets the old
    // modification time back.
    return {.size = qint64(st.st_size),
            .modifiedNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
            .changedNs = qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec};
}

// Works depth first, because rmdir removes only empty folders. A link to a folder has the type
// link, so it goes to unlink and its destination stays untouched. Failures are ignored, and what
// cannot be removed stays.
void removeMaterialTree(const QString &path) noexcept
{
    if (materialEntryType(path) == MaterialEntryType::folder) {
        // Hidden and System add dot files, broken links and special files to the list; one left
        // out would keep rmdir from succeeding.
        const QStringList names =
            QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &name : names)
            removeMaterialTree(path + u'/' + name);
        ::rmdir(copyEncoded(path).constData());
    } else {
        ::unlink(copyEncoded(path).constData());
    }
}

QString materialCopyName(const StudyMaterial &material)
{
    validateMaterial(material);
    // Only one ending is removed, whatever its case. "Aula 1: notas.PDF" with the extension "pdf"
    // becomes "Aula 1: notas", then "Aula 1- notas", and is offered as "Tirven-Aula 1- notas.pdf".
    static const QRegularExpression ending(u"\\.(pdf|png|jpe?g|webp)$"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression unsafe(u"[<>:\"/\\\\|?*\\x{0}-\\x{1f}\\x{7f}]"_s);
    static const QRegularExpression trailing(u"[. ]+$"_s);
    QString name = material.name;
    name.remove(ending);
    // Runs before the white space is collapsed, so a tab or line break turns into a dash and not a
    // space.
    name.replace(unsafe, u"-"_s);
    name = text::trim(text::collapseWhiteSpace(name));
    name = text::cutAtCodePoints(name, kCopyNameCodePoints);
    // Must follow the cut, which can leave a space or dot at the end. A name of dots alone ends up
    // empty here and becomes "material".
    name.remove(trailing);
    return u"Tirven-"_s + (name.isEmpty() ? u"material"_s : name) + u'.' + material.extension;
}

void checkMaterialCopyTarget(const QString &target, const QString &extension,
                             const QStringList &protectedDirectories)
{
    // Only the target is lowered, so `extension` must already be in lower case: "Foto.PNG" passes
    // for "png", while "foto.jpg" fails for "jpeg".
    if (!target.toLower().endsWith(u'.' + extension))
        throw FormatError(u"Salve com a extensão ."_s + extension + u'.');
    const MaterialEntryType type = materialEntryType(target);
    if (type != MaterialEntryType::none && type != MaterialEntryType::file)
        throw FileSystemError(u"Escolha um arquivo comum, não uma pasta ou link."_s, target);
    const QFileInfo info(target);
    // Only the parent folder is resolved, since the file itself may not exist yet and a link in
    // its place was refused above. Resolving both sides finds a protected folder even when it is
    // reached through a link.
    const QString key = copyResolved(info.absolutePath()) + u'/' + info.fileName();
    for (const QString &folder : protectedDirectories) {
        if (copyInsideOrSame(key, copyResolved(folder)))
            throw FileSystemError(u"Escolha uma pasta fora da biblioteca privada do Tirven."_s, target);
    }
}

QCoro::Task<> writeMaterialCopy(QString target, StudyMaterial material, QByteArray bytes,
                                StillValid stillValid, MaterialCopyOptions options)
{
    auto verifying = verifyStudyMaterial(material, bytes);
    co_await std::move(verifying);
    target = QFileInfo(target).absoluteFilePath();
    const QString extension = material.extension;
    checkMaterialCopyTarget(target, extension, options.protectedDirectories);
    const MaterialEntryType firstType = materialEntryType(target);
    if (firstType == MaterialEntryType::file && !options.overwrite)
        throw FileSystemError(u"O arquivo existente não foi substituído."_s, target);
    if (options.expectedExisting && firstType != MaterialEntryType::file)
        throw FileSystemError(u"O destino mudou. Escolha o arquivo novamente."_s, target);
    // A caller that allows overwriting without giving a status gets the present one as its
    // baseline, so changes from here on are still noticed. With no file there, this stays empty
    // and the guard relies on the type alone.
    std::optional<MaterialFileStatus> expected = options.expectedExisting;
    if (!expected && firstType == MaterialEntryType::file)
        expected = materialFileStatus(target);
    // Runs before the temporary folder is made and again after the write. If the target was free
    // at first, anything that has appeared there since is refused.
    const auto guard = [&] {
        checkMaterialCopyTarget(target, extension, options.protectedDirectories);
        if (materialEntryType(target) != firstType)
            throw FileSystemError(u"O destino mudou. Nenhum arquivo foi substituído."_s, target);
        if (expected && materialFileStatus(target) != *expected)
            throw FileSystemError(u"O destino foi alterado. Nenhum arquivo foi substituído."_s, target);
        if (!stillValid())
            throw StaleMaterialCopy();
    };
    guard();

    const QString folder = QFileInfo(target).absolutePath();
    // The folder sits beside the target because a rename cannot cross file systems.
    const QString prefix = folder + u"/tirven-material-copy-"_s;
    const QString temporary = makeTempFolder(prefix);
    if (!temporary.startsWith(prefix)) {
        removeMaterialTree(temporary);
        throw FileSystemError(u"Diretório temporário inválido."_s, temporary);
    }
    const QString file = temporary + u"/copy."_s + extension;
    // A failure is held here so that one cleanup below serves success and error alike, and is
    // thrown again afterwards.
    std::exception_ptr failure;
    try {
        auto writing = runInWorker(copyWriteFile, file, bytes);
        const qint64 written = co_await std::move(writing);
        if (written != bytes.size())
            throw FileSystemError(u"Gravação incompleta. O destino foi preservado."_s, target);
        // The write was a wait in which the target or the selection could change. Nothing is
        // awaited between this check and the rename.
        guard();
        const QByteArray from = copyEncoded(file);
        const QByteArray to = copyEncoded(target);
        // Without an agreed replacement the rename itself refuses a file that appeared meanwhile.
        const int renamed = options.overwrite
            ? ::rename(from.constData(), to.constData())
            : ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (renamed != 0) {
            if (errno == EEXIST)
                throw FileSystemError(u"O destino mudou. Nenhum arquivo foi substituído."_s, target);
            throw FileSystemError(u"Não foi possível gravar a cópia."_s, target, errno);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // After a successful rename the file has already left, so only its empty folder is removed.
    removeMaterialTree(temporary);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace tirven
