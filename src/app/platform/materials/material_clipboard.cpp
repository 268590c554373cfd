/*
 * Turns the clipboard's content into study materials: copied files come first, and an image is
 * asked for only when the source gives no file list. Each path is put into a drive-letter form,
 * which serves the name checks and shows whether a link leads to another volume, while the disk is
 * reached through the real path. A file batch is resolved as a whole before reading starts, so one
 * refused path stops it before any content is read.
 */
#include "platform/materials/material_clipboard.h"

#include "base/async.h"
#include "base/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr qsizetype kMostClipboardPathUnits = 32'767;
constexpr qsizetype kMostPastedPng = 8'388'608;
constexpr qsizetype kMostClipboardFiles = 10;

const QString kClipboardPathRefusal =
    u"Use arquivos locais copiados no Explorador, não links ou endereços."_s;

bool clipboardUnder(const QString &path, const QString &mount)
{
    // The added slash keeps /mnt/a from claiming /mnt/ab. The root needs its own case because
    // adding a slash to it would give "//".
    return mount == u"/"_s ? path.startsWith(u'/') : path == mount || path.startsWith(mount + u'/');
}

std::pair<QString, QChar> clipboardResolved(const QString &path, const MaterialDriveMap &drives)
{
    const std::optional<QString> form = drives.driveForm(path);
    if (!form)
        throw FormatError(kClipboardPathRefusal);
    validateMaterialClipboardPath(*form);
    // Validation has proved that the first character is a drive letter; lower case makes the later
    // comparison of two drives independent of case.
    return {*form, form->at(0).toLower()};
}

QList<ImportedStudyMaterial> clipboardReadFilesNow(const QStringList &paths, const MaterialDriveMap &drives)
{
    if (paths.isEmpty() || paths.size() > kMostClipboardFiles)
        throw FormatError(u"Copie de 1 a 10 arquivos PDF, PNG, JPEG ou WEBP estático."_s);
    return readMaterialSelectionNow(resolveMaterialClipboardFiles(paths, drives));
}

} // namespace

MaterialDriveMap::MaterialDriveMap(QList<std::pair<QString, QChar>> drives)
    : _drives(std::move(drives))
{
    // Longest mount point first, so the innermost volume names the drive.
    std::stable_sort(_drives.begin(), _drives.end(),
                     [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
}

MaterialDriveMap MaterialDriveMap::system()
{
    QStringList mounts;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.rootPath() != u"/"_s)
            mounts << volume.rootPath();
    }
    // Sorted and without repeats, so the letters depend on which volumes are mounted and not on
    // the order the system lists them in.
    mounts.sort();
    mounts.removeDuplicates();
    QList<std::pair<QString, QChar>> drives{{u"/"_s, u'C'}};
    char16_t letter = u'D';
    for (const QString &mount : std::as_const(mounts)) {
        // D to Z gives 23 letters. A volume beyond them gets no entry, so its paths fall to the
        // nearest enclosing mount that has one, at the latest C.
        if (letter > u'Z')
            break;
        drives.push_back({mount, QChar(letter++)});
    }
    return MaterialDriveMap(std::move(drives));
}

// Takes the first mount that holds the path, which relies on the constructor's order. With / as C
// and /mnt/usb as D, /mnt/usb/docs/a.pdf becomes D:\docs\a.pdf and /home/a.pdf becomes
// C:\home\a.pdf. A relative path lies under no absolute mount and gives none.
std::optional<QString> MaterialDriveMap::driveForm(const QString &path) const
{
    for (const auto &[mount, letter] : _drives) {
        if (!clipboardUnder(path, mount))
            continue;
        QString rest = path.sliced(mount == u"/"_s ? 1 : mount.size());
        if (rest.startsWith(u'/'))
            rest.remove(0, 1);
        return QString(letter) + u":\\"_s + rest.replace(u'/', u'\\');
    }
    return std::nullopt;
}

void validateMaterialClipboardPath(const QString &path)
{
    // Matches a device name alone or before a dot: "con" and "con.txt" are refused, "console.pdf"
    // is not.
    static const QRegularExpression reserved(u"^(con|prn|aux|nul|com[1-9¹²³]|lpt[1-9¹²³])(?:\\.|$)"_s,
                                             QRegularExpression::CaseInsensitiveOption);
    const auto refuse = [] { throw FormatError(kClipboardPathRefusal); };
    // The lower bound also protects the reads of the first three characters below.
    if (path.size() > kMostClipboardPathUnits || path.size() < 3)
        refuse();
    const char16_t drive = path.at(0).unicode();
    const bool letter = (drive >= u'A' && drive <= u'Z') || (drive >= u'a' && drive <= u'z');
    if (!letter || path.at(1) != u':' || (path.at(2) != u'\\' && path.at(2) != u'/'))
        refuse();
    // Starts after the drive's own colon, so any further colon is refused.
    for (qsizetype i = 2; i < path.size(); ++i) {
        const char16_t c = path.at(i).unicode();
        if (c <= 0x1f || QStringView(u":<>\"|?*").contains(QChar(c)))
            refuse();
    }
    const QString rest = path.sliced(3);
    static const QRegularExpression separators(u"[\\\\/]"_s);
    // Splitting keeps empty parts, so doubled or trailing separators are refused, and so is a bare
    // "D:\", whose rest is a single empty part.
    for (const QString &part : rest.split(separators)) {
        if (part.isEmpty() || part == u"."_s || part == u".."_s || part.endsWith(u' ') || part.endsWith(u'.')
            || reserved.match(part).hasMatch())
            refuse();
    }
}

ImportedStudyMaterial materialFromClipboardPng(const QByteArray &bytes)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (bytes.size() < 8 || bytes.size() > kMostPastedPng || !bytes.startsWith(signature))
        throw FormatError(u"Copie uma imagem PNG de até 8 MB ou use Adicionar material."_s);
    // Built from pointer and size, the array is a deep copy that shares no buffer with the input.
    return {QByteArray(bytes.constData(), bytes.size()), u"Imagem colada.png"_s, u"png"_s};
}

QList<MaterialFileChoice> resolveMaterialClipboardFiles(const QStringList &paths,
                                                        const MaterialDriveMap &drives)
{
    // Checks every name before the first disk lookup, so a bad last path is refused ahead of a
    // missing first file.
    for (const QString &path : paths)
        (void)clipboardResolved(path, drives);
    QList<MaterialFileChoice> sources;
    for (const QString &path : paths) {
        const QChar drive = clipboardResolved(path, drives).second;
        // Follows every link and comes back empty when the file does not exist.
        const QString target = QFileInfo(path).canonicalFilePath();
        if (target.isEmpty())
            throw FileSystemError(u"Arquivo copiado não encontrado."_s, path);
        // A link within one drive is accepted; one from D to C is refused. The target's own name
        // goes through the same checks here.
        if (clipboardResolved(target, drives).second != drive)
            throw FormatError(u"Copie o arquivo original, não um link para outra unidade."_s);
        const QFileInfo info(target);
        if (info.isSymLink() || !info.isFile())
            throw FormatError(u"Copie arquivos, não pastas. Nenhum material foi adicionado."_s);
        // The name is taken from the path that was copied, the content from the target it leads
        // to.
        sources.push_back({materialImportName(path), target});
    }
    return sources;
}

QCoro::Task<QList<ImportedStudyMaterial>> readMaterialClipboardFiles(QStringList paths,
                                                                     MaterialDriveMap drives)
{
    auto reading = runInWorker(clipboardReadFilesNow, std::move(paths), std::move(drives));
    co_return co_await std::move(reading);
}

QCoro::Task<QList<ImportedStudyMaterial>> readMaterialClipboardBatch(MaterialClipboardSource source,
                                                                     MaterialDriveMap drives)
{
    auto listed = source.readFiles();
    const std::optional<QStringList> files = co_await std::move(listed);
    // A list that is present but empty still enters here and fails with the 1 to 10 files message;
    // it does not fall through to the image.
    if (files) {
        auto read = readMaterialClipboardFiles(*files, std::move(drives));
        co_return co_await std::move(read);
    }
    auto pictured = source.readImage();
    const std::optional<QByteArray> image = co_await std::move(pictured);
    // Neither files nor an image is no error: the result is an empty list.
    if (!image)
        co_return {};
    co_return QList<ImportedStudyMaterial>{materialFromClipboardPng(*image)};
}

} // namespace tirven
