#include "data/materials/material_store.h"

#include "base/async.h"
#include "base/errors.h"
#include "base/files.h"
#include "data/storage_files.h"
#include "domain/disciplines/discipline_folder_name.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

const QString kMaterialsFolder = u"materiais"_s;
const QString kMigrationMarker = u"materiais-v1"_s;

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

// Where a material belongs and where reads look for it, worked out on the folders' queue (the
// folders may give a discipline its folder name right then); only workers touch the disk.
struct Places {
    QString target;
    /** The target first, then the earlier places in order, then the root. */
    QStringList candidates;
    /** Where the library starts for the link guard: the data folder and the folders holding the
     *  discipline folders. */
    QStringList roots;
};

QStringList libraryRoots(const Layout &store)
{
    QStringList roots{QFileInfo(store.root).path(), QFileInfo(store.folders->root()).path()};
    if (store.previous)
        roots.append(QFileInfo(store.previous->root()).path());
    return roots;
}

Places placesOf(const Layout &store, const StudyMaterial &material)
{
    const QString current = fileIn(store, material, store.folders.get());
    Places places{.target = current, .candidates = {current}, .roots = libraryRoots(store)};
    if (material.scope == MaterialScope::planning)
        return places;
    const QString earlier = store.folders->root() + u'/' + legacyDisciplineFolderName(*material.disciplineId)
        + u'/' + kMaterialsFolder + u'/' + material.storageName();
    if (earlier != current)
        places.candidates.append(earlier);
    if (store.previous)
        places.candidates.append(fileIn(store, material, store.previous.get()));
    places.candidates.append(store.root + u'/' + material.storageName());
    return places;
}

// Everything below named *OnDisk runs in a worker.

// The file to read: the first place that exists, else the last one (for a planning document,
// its one place). Every place looked at is refused when a link is on its way.
QString readableOnDisk(const Places &places)
{
    for (qsizetype i = 0; i < places.candidates.size(); ++i) {
        const QString &file = places.candidates[i];
        refuseStorageLinks(file, places.roots);
        if (i + 1 == places.candidates.size() || storage::exists(file))
            return file;
    }
    return places.target;
}

// The bytes of `file`, which must be exactly the material's.
QByteArray readCheckedOnDisk(const QString &file, const StudyMaterial &material)
{
    if (storage::fileSize(file) != material.size)
        throw FormatError(u"Material incompleto."_s);
    QByteArray bytes = storage::readFile(file);
    if (bytes.size() != material.size)
        throw FormatError(u"Material incompleto."_s);
    validateMaterialBytes(material, bytes);
    return bytes;
}

// The one safe write of a material file.
void writeNewOnDisk(const QString &file, const QStringList &roots, const StudyMaterial &material,
                    const QByteArray &bytes)
{
    // Checked before the folders are made: making them would follow a link on the way.
    refuseStorageLinks(file, roots);
    storage::makeFolders(QFileInfo(file).path());
    refuseStorageLinks(file, roots);
    writeFileAtomically(file, bytes, AtomicWriteOptions{.verify = [material](const QByteArray &readBack) {
                            validateMaterialBytes(material, readBack);
                        }});
}

void writeOnDisk(const Places &places, const StudyMaterial &material, const QByteArray &bytes)
{
    const QString existing = readableOnDisk(places);
    if (storage::exists(existing)) {
        if (readCheckedOnDisk(existing, material) != bytes)
            throw FormatError(u"Material existente diverge; nada foi substituído."_s);
        if (existing == places.target)
            return;
    }
    writeNewOnDisk(places.target, places.roots, material, bytes);
}

struct PlacedMaterial {
    Places places;
    StudyMaterial material;
    QByteArray bytes;
};

// The batch of writeOnDisk: every check before the first write, then one atomic write of the new
// files. The bytes were checked against their records before they came here; the read-back must
// give exactly them again.
void writeAllOnDisk(const QList<PlacedMaterial> &materials)
{
    QList<FileWrite> writes;
    QList<const PlacedMaterial *> written;
    for (const PlacedMaterial &m : materials) {
        const QString existing = readableOnDisk(m.places);
        if (storage::exists(existing)) {
            if (readCheckedOnDisk(existing, m.material) != m.bytes)
                throw FormatError(u"Material existente diverge; nada foi substituído."_s);
            if (existing == m.places.target)
                continue;
        }
        const auto same = std::find_if(writes.cbegin(), writes.cend(),
                                       [&](const FileWrite &w) { return w.path == m.places.target; });
        if (same != writes.cend()) {
            if (same->bytes != m.bytes)
                throw FormatError(u"Material existente diverge; nada foi substituído."_s);
            continue;
        }
        writes.append(FileWrite{m.places.target, m.bytes});
        written.append(&m);
    }
    QSet<QString> made;
    for (const PlacedMaterial *m : std::as_const(written)) {
        // Checked before the folders are made: making them would follow a link on the way.
        refuseStorageLinks(m->places.target, m->places.roots);
        const QString folder = QFileInfo(m->places.target).path();
        if (!made.contains(folder)) {
            storage::makeFolders(folder);
            made.insert(folder);
        }
        refuseStorageLinks(m->places.target, m->places.roots);
    }
    if (!writes.isEmpty())
        writeFilesAtomically(writes, AtomicWriteOptions{.readBack = true});
}

QByteArray readOnDisk(const Places &places, const StudyMaterial &material)
{
    return readCheckedOnDisk(readableOnDisk(places), material);
}

bool existsOnDisk(const Places &places)
{
    return storage::exists(readableOnDisk(places));
}

bool isMarkedOnDisk(const QString &marker, const QStringList &roots)
{
    refuseStorageLinks(marker, roots);
    return storage::exists(marker);
}

struct Move {
    Places places;
    StudyMaterial material;
};

// Copies what is missing into place; writes the marker only when every material is in place.
void migrateOnDisk(const QString &folders, const QList<Move> &moves, bool complete)
{
    for (const Move &move : moves) {
        try {
            refuseStorageLinks(move.places.target, move.places.roots);
            if (storage::exists(move.places.target))
                continue;
            const QString source = readableOnDisk(move.places);
            if (!storage::exists(source)) {
                complete = false;
                continue;
            }
            writeNewOnDisk(move.places.target, move.places.roots, move.material,
                           readCheckedOnDisk(source, move.material));
        } catch (const FileSystemError &) {
            complete = false;
        } catch (const FormatError &) {
            complete = false;
        } catch (const TypeError &) {
            complete = false;
        }
    }
    if (complete) {
        storage::makeFolders(folders);
        writeFileAtomically(folders + u'/' + kMigrationMarker, QByteArrayLiteral("1"));
    }
}

QCoro::Task<> writeQueued(Layout store, StudyMaterial material, QByteArray bytes)
{
    const Places places = placesOf(store, material);
    co_await runInWorker(&writeOnDisk, places, std::move(material), std::move(bytes));
}

QCoro::Task<> writeAllQueued(Layout store, QList<MaterialBytes> materials)
{
    QList<PlacedMaterial> placed;
    placed.reserve(materials.size());
    for (MaterialBytes &m : materials)
        placed.append(PlacedMaterial{placesOf(store, m.material), std::move(m.material), std::move(m.bytes)});
    co_await runInWorker(&writeAllOnDisk, std::move(placed));
}

QCoro::Task<QByteArray> readQueued(Layout store, StudyMaterial material)
{
    const Places places = placesOf(store, material);
    co_return co_await runInWorker(&readOnDisk, places, std::move(material));
}

QCoro::Task<bool> existsQueued(Layout store, StudyMaterial material)
{
    const Places places = placesOf(store, material);
    co_return co_await runInWorker(&existsOnDisk, places);
}

QCoro::Task<> migrateQueued(Layout store, QList<StudyMaterialRef> materials)
{
    // Marked: nothing is looked at, and no folder is named for it.
    const QString folders = store.folders->root();
    const QString marker = folders + u'/' + kMigrationMarker;
    auto marked = runInWorker(&isMarkedOnDisk, marker, libraryRoots(store));
    if (co_await std::move(marked))
        co_return;
    bool complete = true;
    QList<Move> moves;
    for (const StudyMaterialRef &material : std::as_const(materials)) {
        if (!material->disciplineId)
            continue;
        try {
            moves.append({placesOf(store, *material), *material});
        } catch (const FileSystemError &) {
            complete = false;
        } catch (const FormatError &) {
            complete = false;
        } catch (const TypeError &) {
            complete = false;
        }
    }
    co_await runInWorker(&migrateOnDisk, folders, std::move(moves), complete);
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

QCoro::Task<> FileMaterialStore::writeAll(QList<MaterialBytes> materials) const
{
    // Refused before anything is queued.
    for (const MaterialBytes &m : std::as_const(materials))
        validateMaterialBytes(m.material, m.bytes);
    if (materials.isEmpty())
        co_return;
    auto queued = _folders->guard([store = Layout{_root, _folders, _previousFolders}, materials] {
        return writeAllQueued(store, materials);
    });
    co_await std::move(queued);
}

QCoro::Task<QByteArray> FileMaterialStore::read(StudyMaterial material) const
{
    return _folders->guard([store = Layout{_root, _folders, _previousFolders},
                            material = std::move(material)] { return readQueued(store, material); });
}

QCoro::Task<bool> FileMaterialStore::exists(StudyMaterial material) const
{
    return _folders->guard([store = Layout{_root, _folders, _previousFolders},
                            material = std::move(material)] { return existsQueued(store, material); });
}

QCoro::Task<> FileMaterialStore::migrate(QList<StudyMaterialRef> materials) const
{
    return _folders->guard([store = Layout{_root, _folders, _previousFolders},
                            materials = std::move(materials)] { return migrateQueued(store, materials); });
}

QCoro::Task<> FileMaterialStore::prepareFolders(QList<DisciplineRef> disciplines) const
{
    return _folders->sync(std::move(disciplines));
}

QStringList FileMaterialStore::protectedDirectories() const
{
    return {QFileInfo(_root).path(), _folders->root()};
}

} // namespace tirven
