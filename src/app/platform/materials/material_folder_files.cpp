/*
 * Copies a checked selection into a new temporary folder and opens that folder.
 * TemporaryMaterialFolderFiles::open validates the records, checks the location, then reads and
 * writes the materials one after another, so a single material's content is loaded at a time.
 * `stillValid` is asked again after each wait, and a false answer ends the run by exception. The
 * opener is called only once every copy is in place.
 */
#include "platform/materials/material_folder_files.h"

#include "base/files.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr qsizetype kMostFolderCopies = 100;
constexpr qint64 kMostFolderBytes = 134'217'728;

void refuseLinkOrProfile(const QString &folder, const QStringList &protectedDirectories)
{
    // The walk goes up to the root: a link anywhere above the folder is refused.
    for (QString path = QDir::cleanPath(folder);; path = QFileInfo(path).path()) {
        if (materialEntryType(path) == MaterialEntryType::link)
            throw FileSystemError(u"Link não permitido na pasta de cópias."_s, path);
        // The root is its own parent, which ends the walk: "/tmp/a", "/tmp", "/".
        if (QFileInfo(path).path() == path)
            break;
    }
    const QString resolved = QFileInfo(folder).canonicalFilePath();
    for (const QString &protectedFolder : protectedDirectories) {
        const QString guarded = QFileInfo(protectedFolder).canonicalFilePath();
        // A protected folder that does not exist resolves to an empty string. Without this skip
        // the prefix below would be "/" and match every absolute path.
        if (guarded.isEmpty())
            continue;
        if (resolved == guarded || resolved.startsWith(guarded + u'/'))
            throw FileSystemError(u"Pasta de cópias não pode ficar no perfil privado."_s, folder);
    }
}

} // namespace

MaterialLauncher systemMaterialLauncher()
{
    return [](const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
}

qint64 validateFolderSelection(const QList<StudyMaterialRef> &materials)
{
    if (materials.isEmpty() || materials.size() > kMostFolderCopies)
        throw FormatError(u"Abra entre 1 e 100 arquivos por vez."_s);
    QSet<QString> seen;
    qint64 total = 0;
    for (const StudyMaterialRef &material : materials) {
        // Comes first so that the id and size used below belong to a valid record.
        validateMaterial(*material);
        if (seen.contains(material->id))
            throw FormatError(u"Material repetido na seleção."_s);
        seen.insert(material->id);
        // Adds the sizes the records state; no content has been read at this point.
        total += material->size;
    }
    if (total > kMostFolderBytes)
        throw FormatError(u"A pasta de cópias aceita até 128 MiB por vez. Abra uma categoria menor ou use "
                          u"Salvar cópia… para cada arquivo."_s);
    return total;
}

TemporaryMaterialFolderFiles TemporaryMaterialFolderFiles::system()
{
    return {[] { return QDir::tempPath(); }, systemMaterialLauncher()};
}

QCoro::Task<int> TemporaryMaterialFolderFiles::open(QList<StudyMaterialRef> materials, Reader read,
                                                    StillValid stillValid,
                                                    QStringList protectedDirectories) const
{
    // This copy and the call to _temporaryFolder both happen before the first co_await, so the
    // object's members are not needed during the waits.
    const MaterialLauncher opener = _opener;
    (void)validateFolderSelection(materials);
    if (!stillValid())
        throw StaleMaterialCopy();
    const QString temporary = QFileInfo(_temporaryFolder()).absoluteFilePath();
    // The parent is checked before anything is created in it; the new folder gets the same check
    // below.
    refuseLinkOrProfile(temporary, protectedDirectories);
    if (!stillValid())
        throw StaleMaterialCopy();
    const QString prefix = QDir::cleanPath(temporary) + u"/Tirven-materiais-"_s;
    const QString folder = makeTempFolder(prefix);
    if (!folder.startsWith(prefix))
        throw FileSystemError(u"Pasta temporária inválida."_s, folder);
    refuseLinkOrProfile(folder, protectedDirectories);
    if (!stillValid())
        throw StaleMaterialCopy();
    int number = 0;
    for (const StudyMaterialRef &material : materials) {
        ++number;
        const StudyMaterial value = *material;
        auto reading = read(value);
        const QByteArray bytes = co_await std::move(reading);
        if (!stillValid())
            throw StaleMaterialCopy();
        // The number keeps the selection's order when sorted by name and keeps equal names apart:
        // the seventh copy starts with "007-". Three digits are enough for the limit of 100.
        const QString name = QString::number(number).rightJustified(3, u'0') + u'-' + materialCopyName(value);
        // Overwrite stays false, so a file already under this name makes the copy fail and is not
        // replaced.
        MaterialCopyOptions options{.protectedDirectories = protectedDirectories};
        auto writing = writeMaterialCopy(folder + u'/' + name, value, bytes, stillValid, std::move(options));
        co_await std::move(writing);
        if (!stillValid())
            throw StaleMaterialCopy();
    }
    // Repeated because the folder or its parents may have changed during the waits of the loop.
    refuseLinkOrProfile(folder, protectedDirectories);
    if (!stillValid())
        throw StaleMaterialCopy();
    if (!opener(folder))
        throw FileSystemError(u"Não foi possível abrir a pasta de cópias."_s, folder);
    co_return number;
}

} // namespace tirven
