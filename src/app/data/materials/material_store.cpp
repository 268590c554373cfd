#include "data/materials/material_store.h"

#include "base/async.h"
#include "base/errors.h"
#include "base/files.h"
#include "data/storage_files.h"
#include "domain/disciplines/discipline_folder_name.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

const QString kMaterialsFolder = u"materiais"_s;
const QString kMigrationMarker = u"materiais-v1"_s;
const QString kNext = u".next"_s;

// What a queued operation needs; it may run after the store object is gone.
struct Layout {
    QString root;
    std::shared_ptr<DisciplineFolders> folders;
    std::shared_ptr<DisciplineFolders> previous;
};

// The file of `material` in the layout of `layout`, or directly in the root for a planning
// document or without a layout. An invalid record never gives a path.
QString fileIn(const Layout &store, const StudyMaterial &material, DisciplineFolders *layout)
{
    validateMaterial(material);
    if (!layout || material.scope == MaterialScope::planning)
        return store.root + u'/' + material.storageName();
    return layout->folder(*material.disciplineId) + u'/' + kMaterialsFolder + u'/' + material.storageName();
}

// The file to read: the current place, else the earlier places in order, else the root.
QString readable(const Layout &store, const StudyMaterial &material)
{
    const QString current = fileIn(store, material, store.folders.get());
    refuseStorageLinks(current);
    if (material.scope == MaterialScope::planning || storage::exists(current))
        return current;
    const QString earlier = store.folders->root() + u'/' + legacyDisciplineFolderName(*material.disciplineId)
        + u'/' + kMaterialsFolder + u'/' + material.storageName();
    if (earlier != current) {
        refuseStorageLinks(earlier);
        if (storage::exists(earlier))
            return earlier;
    }
    if (store.previous) {
        const QString previous = fileIn(store, material, store.previous.get());
        refuseStorageLinks(previous);
        if (storage::exists(previous))
            return previous;
    }
    const QString inRoot = store.root + u'/' + material.storageName();
    refuseStorageLinks(inRoot);
    return inRoot;
}

// Worker side: the bytes of `file`, which must be exactly the material's.
QByteArray readChecked(const QString &file, const StudyMaterial &material)
{
    if (storage::fileSize(file) != material.size)
        throw FormatError(u"Material incompleto."_s);
    QByteArray bytes = storage::readFile(file);
    if (bytes.size() != material.size)
        throw FormatError(u"Material incompleto."_s);
    validateMaterialBytes(material, bytes);
    return bytes;
}

// Worker side: the one safe write of a material file.
void writeNew(const QString &file, const StudyMaterial &material, const QByteArray &bytes)
{
    storage::makeFolders(QFileInfo(file).path());
    refuseStorageLinks(file + kNext);
    writeFileAtomically(file, bytes,
        AtomicWriteOptions{.tempSuffix = kNext, .verify = [material](const QByteArray &readBack) {
            validateMaterialBytes(material, readBack);
        }});
}

QCoro::Task<> writeQueued(Layout store, StudyMaterial material, QByteArray bytes)
{
    const QString target = fileIn(store, material, store.folders.get());
    const QString existing = readable(store, material);
    if (storage::exists(existing)) {
        const QByteArray stored = co_await runInWorker(&readChecked, existing, material);
        if (stored != bytes)
            throw FormatError(u"Material existente diverge; nada foi substituído."_s);
        if (existing == target)
            co_return;
    }
    co_await runInWorker(&writeNew, target, material, bytes);
}

QCoro::Task<QByteArray> readQueued(Layout store, StudyMaterial material)
{
    const QString file = readable(store, material);
    co_return co_await runInWorker(&readChecked, file, material);
}

QCoro::Task<bool> existsQueued(Layout store, StudyMaterial material)
{
    co_return storage::exists(readable(store, material));
}

QCoro::Task<> migrateQueued(Layout store, QList<StudyMaterialRef> materials)
{
    const QString marker = store.folders->root() + u'/' + kMigrationMarker;
    refuseStorageLinks(marker);
    if (storage::exists(marker))
        co_return;
    bool complete = true;
    for (const StudyMaterialRef &material : std::as_const(materials)) {
        if (!material->disciplineId)
            continue;
        try {
            const QString target = fileIn(store, *material, store.folders.get());
            refuseStorageLinks(target);
            if (storage::exists(target))
                continue;
            const QString source = readable(store, *material);
            if (!storage::exists(source)) {
                complete = false;
                continue;
            }
            const QByteArray bytes = co_await runInWorker(&readChecked, source, *material);
            co_await runInWorker(&writeNew, target, *material, bytes);
        } catch (const FileSystemError &) {
            complete = false;
        } catch (const FormatError &) {
            complete = false;
        } catch (const TypeError &) {
            complete = false;
        }
    }
    if (complete) {
        storage::makeFolders(store.folders->root());
        writeFileAtomically(marker, QByteArrayLiteral("1"), AtomicWriteOptions{.tempSuffix = kNext});
    }
}

} // namespace

FileMaterialStore::FileMaterialStore(QString root, std::shared_ptr<DisciplineFolders> folders,
                                     std::shared_ptr<DisciplineFolders> previousFolders)
    : _root(QDir::cleanPath(QDir::isAbsolutePath(root) ? root : QDir::currentPath() + u'/' + root))
    , _folders(std::move(folders))
    , _previousFolders(std::move(previousFolders))
{
}

QCoro::Task<> FileMaterialStore::write(StudyMaterial material, QByteArray bytes) const
{
    // Refused before anything is queued.
    validateMaterialBytes(material, bytes);
    auto queued = _folders->guard([store = Layout{_root, _folders, _previousFolders}, material, bytes] {
        return writeQueued(store, material, bytes);
    });
    co_await std::move(queued);
}

QCoro::Task<QByteArray> FileMaterialStore::read(StudyMaterial material) const
{
    return _folders->guard([store = Layout{_root, _folders, _previousFolders}, material = std::move(material)] {
        return readQueued(store, material);
    });
}

QCoro::Task<bool> FileMaterialStore::exists(StudyMaterial material) const
{
    return _folders->guard([store = Layout{_root, _folders, _previousFolders}, material = std::move(material)] {
        return existsQueued(store, material);
    });
}

QCoro::Task<> FileMaterialStore::migrate(QList<StudyMaterialRef> materials) const
{
    return _folders->guard([store = Layout{_root, _folders, _previousFolders}, materials = std::move(materials)] {
        return migrateQueued(store, materials);
    });
}

QStringList FileMaterialStore::protectedDirectories() const
{
    return {QFileInfo(_root).path(), _folders->root()};
}

} // namespace tirven
