#include "data/folders/discipline_folders.h"

#include "base/errors.h"
#include "base/files.h"
#include "base/json.h"
#include "base/text.h"
#include "data/storage_files.h"
#include "domain/disciplines/discipline_folder_name.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <functional>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

const QString kMarkerName = u".tirven-disciplina"_s;
const QString kManifestName = u"pastas.json"_s;
const QString kMovingPrefix = u".tirven-movendo-"_s;
const QString kDeletingPrefix = u".tirven-excluindo-"_s;
constexpr std::string_view kMarkerFormat = "tirven-discipline-folder";
constexpr std::string_view kManifestFormat = "tirven-discipline-folders";
constexpr int kManifestVersion = 2;

struct ManifestEntry {
    QString id;
    QString base;
    QString name;
};

struct Manifest {
    QList<ManifestEntry> folders;
    QStringList removing;
};

QSet<QString> idsOf(const QList<DisciplineRef> &disciplines)
{
    QSet<QString> ids;
    for (const DisciplineRef &discipline : disciplines)
        ids.insert(discipline->id);
    return ids;
}

QString failureKey(const Discipline &discipline)
{
    return discipline.id + QChar(u'\0') + disciplineFolderBase(discipline.name);
}

// A temporary name is the prefix followed by the id. Ids come from the state file, where they
// are free text: one holding a separator would reach outside the disciplines folder.
QString temporaryName(const QString &prefix, const QString &id)
{
    if (id.contains(u'/') || id.contains(u'\\') || id.contains(QChar(u'\0')))
        throw FileSystemError(u"Identificador de disciplina inválido para nome de pasta."_s, id);
    return prefix + id;
}

QString folderAbove(const QString &path)
{
    return QFileInfo(path).path();
}

bool isInteger(const Json &value)
{
    return value.is_number_integer();
}

// Compares a JSON integer with a small bound without overflowing either way.
bool integerLess(const Json &value, qint64 bound)
{
    if (value.is_number_unsigned())
        return bound > 0 && value.get<quint64>() < quint64(bound);
    return value.get<qint64>() < bound;
}

bool isText(const Json &object, std::string_view key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string();
}

// The in-memory picture of the disciplines folder: which folder is whose, what is listed, what
// is being removed. A plain value: an operation works on a copy in a worker and the copy, with
// whatever the operation managed to do, becomes the picture again.
struct Picture {
    QString root;
    bool legacyLayout = false;
    QHash<QString, QString> folderNames;
    QHash<QString, QString> folderBases;
    QSet<QString> markedIds;
    QSet<QString> listedIds;
    QStringList removingIds;
    QSet<QString> failedMoves;
    QSet<QString> ensuredLegacyIds;
    QSet<QString> goneIds;
    // Those of `goneIds` no sync has left out yet: the syncs skip them until the drop.
    QSet<QString> unsyncedIds;
    bool opened = false;
    bool dirty = false;

    [[nodiscard]] QString path(const QString &name) const { return root + u'/' + name; }
    [[nodiscard]] QString manifestFile() const { return path(kManifestName); }
    // The library starts at the folder that holds "disciplinas"; links above it are not ours.
    void guardLinks(const QString &entity) const { refuseStorageLinks(entity, {folderAbove(root)}); }

    // --- marker and manifest ---

    void writeMarker(const QString &folder, const QString &id) const
    {
        const QString file = folder + u'/' + kMarkerName;
        guardLinks(file);
        Json marker = Json::object();
        marker["format"] = kMarkerFormat;
        marker["version"] = 1;
        marker["id"] = utf8(id);
        marker["aviso"] =
            "Este arquivo liga a pasta à disciplina no Tirven. Apagar a pasta apaga a disciplina.";
        writeFileAtomically(file, toJsonPrettyUtf8(marker));
    }

    static std::optional<QString> readMarker(const QString &folder)
    {
        const QString file = folder + u'/' + kMarkerName;
        if (storage::entryKind(file) != storage::EntryKind::file)
            return std::nullopt;
        try {
            const std::optional<QString> text = text::fromUtf8Strict(storage::readFile(file));
            if (!text)
                return std::nullopt;
            const Json value = parseJson(*text);
            if (!value.is_object() || !isText(value, "format")
                || value.at("format").get<std::string>() != kMarkerFormat || !isText(value, "id"))
                return std::nullopt;
            const auto version = value.find("version");
            if (version == value.end() || !isInteger(*version) || !integerLess(*version, 2))
                return std::nullopt;
            const QString id = qstr(value.at("id").get<std::string>());
            if (id.isEmpty())
                return std::nullopt;
            return id;
        } catch (const FileSystemError &) {
        } catch (const FormatError &) {
        }
        return std::nullopt;
    }

    void writeManifest() const
    {
        storage::makeFolders(root);
        const QString file = manifestFile();
        guardLinks(file);
        QStringList ids;
        for (const QString &id : listedIds) {
            if (folderNames.contains(id))
                ids.append(id);
        }
        std::sort(ids.begin(), ids.end());
        Json folders = Json::object();
        for (const QString &id : std::as_const(ids)) {
            const QString name = folderNames.value(id);
            Json entry = Json::object();
            entry["name"] = utf8(name);
            entry["base"] = utf8(folderBases.value(id, name));
            folders[utf8(id)] = std::move(entry);
        }
        QStringList removingSorted = removingIds;
        std::sort(removingSorted.begin(), removingSorted.end());
        Json removing = Json::array();
        for (const QString &id : std::as_const(removingSorted))
            removing.push_back(utf8(id));
        Json manifest = Json::object();
        manifest["format"] = kManifestFormat;
        manifest["version"] = kManifestVersion;
        manifest["folders"] = std::move(folders);
        manifest["removing"] = std::move(removing);
        writeFileAtomically(file, toJsonPrettyUtf8(manifest));
    }

    std::optional<Manifest> readManifest()
    {
        const QString file = manifestFile();
        guardLinks(file);
        if (!storage::exists(file))
            return std::nullopt;
        const std::optional<QString> text = text::fromUtf8Strict(storage::readFile(file));
        if (!text)
            throw FileSystemError(u"A lista de pastas das disciplinas não está em UTF-8."_s, file);
        Json value;
        try {
            value = parseJson(*text);
        } catch (const FormatError &) {
            dirty = true;
            return std::nullopt;
        }
        if (!value.is_object() || !isText(value, "format")
            || value.at("format").get<std::string>() != kManifestFormat) {
            dirty = true;
            return std::nullopt;
        }
        const auto version = value.find("version");
        if (version != value.end() && isInteger(*version) && !integerLess(*version, kManifestVersion + 1))
            throw FileSystemError(u"A pasta de disciplinas é de uma versão mais nova do Tirven."_s,
                                  QString());

        Manifest manifest;
        const auto folders = value.find("folders");
        if (folders != value.end() && folders->is_object()) {
            for (const auto &[key, entry] : folders->items()) {
                if (!entry.is_object() || !isText(entry, "name") || !isText(entry, "base"))
                    continue;
                manifest.folders.append({qstr(key), qstr(entry.at("base").get<std::string>()),
                                         qstr(entry.at("name").get<std::string>())});
            }
        }
        const auto removing = value.find("removing");
        if (removing != value.end() && removing->is_array()) {
            for (const Json &id : *removing) {
                if (id.is_string())
                    manifest.removing.append(qstr(id.get<std::string>()));
            }
        }
        return manifest;
    }

    // --- open and removals ---

    QSet<QString> openNow(const QSet<QString> &ids)
    {
        if (legacyLayout)
            return {};
        // Read into a fresh picture that takes this one's place only when the whole read
        // succeeded: until then the folders known so far keep receiving their discipline's files.
        Picture read = *this;
        read.opened = true;
        read.folderNames.clear();
        read.folderBases.clear();
        read.markedIds.clear();
        read.listedIds.clear();
        read.removingIds.clear();
        try {
            QSet<QString> vanished = read.readDisk(ids);
            *this = std::move(read);
            return vanished;
        } catch (...) {
            // A failed open leaves the folders unopened: the next sync opens again instead of
            // writing over a disk it could not read (a newer manifest above all).
            opened = false;
            throw;
        }
    }

    QSet<QString> readDisk(const QSet<QString> &ids)
    {
        guardLinks(root);
        if (!storage::exists(root)) {
            goneIds.clear();
            unsyncedIds.clear();
            return {};
        }

        const std::optional<Manifest> manifest = readManifest();
        QHash<QString, QString> manifestBases;
        if (manifest) {
            for (const ManifestEntry &entry : manifest->folders) {
                listedIds.insert(entry.id);
                manifestBases.insert(entry.id, entry.base);
            }
            for (const QString &id : manifest->removing) {
                if (!removingIds.contains(id))
                    removingIds.append(id);
            }
        }

        // Unmarked folders by their lower-case name, keeping the name as it is on disk.
        QHash<QString, QString> unmarked;
        for (const QString &name : storage::listNames(root)) {
            if (storage::entryKind(path(name)) != storage::EntryKind::folder)
                continue;
            const std::optional<QString> id = readMarker(path(name));
            if (!id) {
                unmarked.insert(name.toLower(), name);
                continue;
            }
            if (folderNames.contains(*id))
                continue;
            folderNames.insert(*id, name);
            markedIds.insert(*id);
            folderBases.insert(
                *id, manifestBases.contains(*id) ? manifestBases.value(*id) : disciplineFolderBase(name));
        }

        // A folder that lost its marker (or is half-way through a deletion) is still known
        // by the name the manifest gives it.
        if (manifest) {
            for (const ManifestEntry &entry : manifest->folders) {
                const auto found = unmarked.constFind(entry.name.toLower());
                if (folderNames.contains(entry.id) || found == unmarked.cend())
                    continue;
                folderNames.insert(entry.id, found.value());
                folderBases.insert(entry.id, entry.base);
                unmarked.erase(found);
                dirty = true;
            }
        }

        // A removal finished here must also leave the manifest, or a later discipline that
        // happened to get the same id would lose its folder at some later start.
        if (finishRemovals() > 0)
            dirty = true;

        QSet<QString> vanished;
        QStringList unlisted;
        for (const QString &id : std::as_const(listedIds)) {
            if (folderNames.contains(id))
                continue;
            unlisted.append(id);
            if (ids.contains(id))
                vanished.insert(id);
        }
        for (const QString &id : std::as_const(unlisted))
            listedIds.remove(id);
        if (!unlisted.isEmpty())
            dirty = true;
        goneIds = vanished;
        unsyncedIds = vanished;
        return vanished;
    }

    // Gives how many removals were finished.
    int finishRemovals()
    {
        int finished = 0;
        const QStringList snapshot = removingIds;
        for (const QString &id : snapshot) {
            try {
                const auto named = folderNames.constFind(id);
                if (named != folderNames.cend() && storage::exists(path(named.value()))) {
                    QString name = named.value();
                    guardLinks(path(name));
                    if (!name.startsWith(kDeletingPrefix)) {
                        const QString target = temporaryName(kDeletingPrefix, id);
                        storage::renameNoReplace(path(name), path(target));
                        folderNames.insert(id, target);
                        name = target;
                    }
                    // Without its marker a half-deleted folder can no longer claim the discipline.
                    storage::removeFile(path(name) + u'/' + kMarkerName);
                    storage::deleteTree(path(name));
                }
                const QString legacy = path(legacyDisciplineFolderName(id));
                if (storage::exists(legacy)) {
                    guardLinks(legacy);
                    storage::deleteTree(legacy);
                }
            } catch (const FileSystemError &) {
                // Stays pending under "removing"; the next open or deletion tries again.
                continue;
            }
            removingIds.removeAll(id);
            folderNames.remove(id);
            folderBases.remove(id);
            markedIds.remove(id);
            listedIds.remove(id);
            ++finished;
        }
        return finished;
    }

    void deleteNow(const QString &id)
    {
        if (legacyLayout || !opened)
            return;
        if (!removingIds.contains(id))
            removingIds.append(id);
        writeManifest();
        finishRemovals();
        writeManifest();
    }

    // --- sync ---

    [[nodiscard]] bool settled(const Discipline &discipline) const
    {
        const QString &id = discipline.id;
        const auto named = folderNames.constFind(id);
        if (named == folderNames.cend() || !markedIds.contains(id) || !listedIds.contains(id))
            return false;
        // A folder left under its temporary name by an interrupted rename is never settled,
        // or the shortcut would keep it there for good.
        if (named.value().startsWith(kMovingPrefix))
            return false;
        const auto base = folderBases.constFind(id);
        return (base != folderBases.cend() && base.value() == disciplineFolderBase(discipline.name))
            || failedMoves.contains(failureKey(discipline));
    }

    [[nodiscard]] bool pending(const Discipline &discipline) const
    {
        const auto named = folderNames.constFind(discipline.id);
        if (named == folderNames.cend() || named.value().startsWith(kMovingPrefix))
            return true;
        const auto base = folderBases.constFind(discipline.id);
        const bool sameBase =
            base != folderBases.cend() && base.value() == disciplineFolderBase(discipline.name);
        return !sameBase && !failedMoves.contains(failureKey(discipline));
    }

    // The folder a pending discipline has now, by name inside root; empty when it has none.
    [[nodiscard]] QString currentFolderName(const QString &id) const
    {
        const auto named = folderNames.constFind(id);
        if (named != folderNames.cend() && storage::exists(path(named.value())))
            return named.value();
        const QString legacy = legacyDisciplineFolderName(id);
        guardLinks(path(legacy));
        if (storage::exists(path(legacy)))
            return legacy;
        return {};
    }

    // An empty folder of the earlier layout is a leftover; one that holds files is the student's.
    void dropEmptyLegacy(const QString &id) const
    {
        const QString legacy = legacyDisciplineFolderName(id);
        if (folderNames.value(id).toLower() == legacy.toLower())
            return;
        try {
            if (storage::entryKind(path(legacy)) == storage::EntryKind::folder
                && storage::listNames(path(legacy)).isEmpty())
                storage::removeEmptyFolder(path(legacy));
        } catch (const FileSystemError &) {
        }
    }

    void syncLegacy(const QList<DisciplineRef> &disciplines)
    {
        for (const DisciplineRef &discipline : disciplines) {
            if (ensuredLegacyIds.contains(discipline->id))
                continue;
            const QString folder = path(legacyDisciplineFolderName(discipline->id));
            guardLinks(folder);
            storage::makeFolders(folder);
            ensuredLegacyIds.insert(discipline->id);
        }
    }

    // A discipline whose folder the last open found deleted is on its way out of the state: a
    // save that runs before the drop must not make its folder again (nothing would remove it).
    // The next open, which no longer reports it, gives it back to the syncs if it stays.
    [[nodiscard]] QList<DisciplineRef> withoutGone(const QList<DisciplineRef> &disciplines) const
    {
        if (unsyncedIds.isEmpty())
            return disciplines;
        QList<DisciplineRef> kept;
        for (const DisciplineRef &discipline : disciplines) {
            if (!unsyncedIds.contains(discipline->id))
                kept.append(discipline);
        }
        return kept;
    }

    // A save without a deleted discipline is the drop itself: one that lists it again later (a
    // restored copy) brings it back, and it gets a folder like any other.
    void forgetDropped(const QList<DisciplineRef> &disciplines)
    {
        if (unsyncedIds.isEmpty())
            return;
        QSet<QString> listed;
        for (const DisciplineRef &discipline : disciplines)
            listed.insert(discipline->id);
        unsyncedIds.intersect(listed);
    }

    void syncNow(const QList<DisciplineRef> &all)
    {
        const QList<DisciplineRef> disciplines = withoutGone(all);
        if (!dirty && std::all_of(disciplines.cbegin(), disciplines.cend(), [this](const DisciplineRef &d) {
                return settled(*d);
            }))
            return;

        guardLinks(root);
        storage::makeFolders(root);
        QSet<QString> taken;
        for (const QString &name : storage::listNames(root))
            taken.insert(name.toLower());

        QList<DisciplineRef> pendingList;
        QSet<QString> pendingIds;
        for (const DisciplineRef &discipline : disciplines) {
            if (pending(*discipline)) {
                pendingList.append(discipline);
                pendingIds.insert(discipline->id);
            }
        }
        for (auto it = folderNames.cbegin(); it != folderNames.cend(); ++it) {
            if (!pendingIds.contains(it.key()))
                taken.insert(it.value().toLower());
        }
        for (const DisciplineRef &discipline : std::as_const(pendingList)) {
            const auto named = folderNames.constFind(discipline->id);
            if (named != folderNames.cend())
                taken.remove(named.value().toLower());
        }

        // First pass: every changed folder moves aside, so that a name one discipline gives up
        // is free for another in this same sync.
        QHash<QString, QString> moved;
        for (const DisciplineRef &discipline : std::as_const(pendingList)) {
            const QString &id = discipline->id;
            const QString current = currentFolderName(id);
            if (current.isEmpty())
                continue;
            try {
                writeMarker(path(current), id);
                const QString temporary = temporaryName(kMovingPrefix, id);
                if (current == temporary) {
                    moved.insert(id, temporary);
                } else {
                    guardLinks(path(temporary));
                    if (storage::exists(path(temporary)))
                        throw FileSystemError(u"O nome temporário da pasta já está em uso."_s,
                                              path(temporary), EEXIST);
                    storage::renameNoReplace(path(current), path(temporary));
                    moved.insert(id, temporary);
                    folderNames.insert(id, temporary);
                }
            } catch (const FileSystemError &) {
                failedMoves.insert(failureKey(*discipline));
                folderNames.insert(id, current);
                taken.insert(current.toLower());
            }
        }

        // Second pass: final names.
        for (const DisciplineRef &discipline : std::as_const(pendingList)) {
            const QString &id = discipline->id;
            if (failedMoves.contains(failureKey(*discipline)))
                continue;
            const QString base = disciplineFolderBase(discipline->name);
            const QString name = uniqueFolderName(base, taken);
            guardLinks(path(name));
            const auto from = moved.constFind(id);
            try {
                if (from != moved.cend())
                    storage::renameNoReplace(path(from.value()), path(name));
                else
                    storage::makeFolder(path(name));
            } catch (const FileSystemError &) {
                failedMoves.insert(failureKey(*discipline));
                if (from == moved.cend())
                    throw;
                taken.insert(from.value().toLower());
                continue;
            }
            folderNames.insert(id, name);
            folderBases.insert(id, base);
            markedIds.remove(id);
            taken.insert(name.toLower());
        }

        // Third pass: markers, bases and the listing.
        for (const DisciplineRef &discipline : disciplines) {
            const QString &id = discipline->id;
            const auto named = folderNames.constFind(id);
            if (named == folderNames.cend())
                continue;
            if (!markedIds.contains(id)) {
                const QString folder = path(named.value());
                storage::makeFolders(folder);
                writeMarker(folder, id);
                markedIds.insert(id);
            }
            if (!folderBases.contains(id))
                folderBases.insert(id, disciplineFolderBase(discipline->name));
            listedIds.insert(id);
            dropEmptyLegacy(id);
        }

        writeManifest();
        dirty = false;
    }

    // --- folder lookup ---

    QString folderOf(const QString &id, const DisciplineFolders::NameLookup &nameLookup)
    {
        if (legacyLayout)
            return path(legacyDisciplineFolderName(id));
        const auto named = folderNames.constFind(id);
        if (named != folderNames.cend())
            return path(named.value());
        if (opened && nameLookup) {
            if (const std::optional<QString> name = nameLookup(id)) {
                const QString base = disciplineFolderBase(*name);
                QSet<QString> taken;
                for (const QString &other : std::as_const(folderNames))
                    taken.insert(other.toLower());
                const QString folderName = uniqueFolderName(base, taken);
                folderNames.insert(id, folderName);
                folderBases.insert(id, base);
                dirty = true;
                return path(folderName);
            }
        }
        return path(legacyDisciplineFolderName(id));
    }

    // Whether a sync has anything to do; false lets it skip the disk altogether.
    [[nodiscard]] bool needsSync(const QList<DisciplineRef> &disciplines) const
    {
        if (legacyLayout) {
            return std::any_of(disciplines.cbegin(), disciplines.cend(),
                               [this](const DisciplineRef &d) { return !ensuredLegacyIds.contains(d->id); });
        }
        return !opened || dirty
            || !std::all_of(disciplines.cbegin(), disciplines.cend(), [this](const DisciplineRef &d) {
                   return unsyncedIds.contains(d->id) || settled(*d);
               });
    }
};

// What an operation on the disk gives back: the picture as the operation left it, its result
// and its failure, if any. A failed operation still hands its picture back: what it renamed or
// removed before failing is done on the disk.
struct Worked {
    Picture picture;
    QSet<QString> ids;
    std::exception_ptr error;
};

using PictureStep = std::function<QSet<QString>(Picture &)>;

Worked workOnDisk(Picture picture, const PictureStep &step)
{
    Worked worked;
    try {
        worked.ids = step(picture);
    } catch (...) {
        worked.error = std::current_exception();
    }
    worked.picture = std::move(picture);
    return worked;
}

} // namespace

struct DisciplineFolders::Data {
    Picture picture;
    NameLookup nameLookup;
};

namespace {

// Runs `step` on the picture in a worker, and puts the picture it leaves in place. Called on the
// queue, so no other operation changes the picture meanwhile.
QCoro::Task<QSet<QString>> onDisk(std::shared_ptr<DisciplineFolders::Data> d, PictureStep step)
{
    Worked worked = co_await runInWorker(&workOnDisk, d->picture, std::move(step));
    d->picture = std::move(worked.picture);
    if (worked.error)
        std::rethrow_exception(worked.error);
    co_return std::move(worked.ids);
}

} // namespace

DisciplineFolders::DisciplineFolders(const QString &base, Layout layout)
    : _d(std::make_shared<Data>())
{
    const QString absolute = QDir::isAbsolutePath(base) ? base : QDir::currentPath() + u'/' + base;
    _d->picture.root = QDir::cleanPath(absolute + u"/disciplinas"_s);
    _d->picture.legacyLayout = layout == Layout::legacy;
}

DisciplineFolders::~DisciplineFolders() = default;

std::shared_ptr<DisciplineFolders> DisciplineFolders::legacy(const QString &base)
{
    return std::make_shared<DisciplineFolders>(base, Layout::legacy);
}

const QString &DisciplineFolders::root() const
{
    return _d->picture.root;
}

bool DisciplineFolders::isLegacy() const
{
    return _d->picture.legacyLayout;
}

void DisciplineFolders::setNameLookup(NameLookup lookup)
{
    _d->nameLookup = std::move(lookup);
}

QCoro::Task<QSet<QString>> DisciplineFolders::open(QList<DisciplineRef> disciplines)
{
    return guard([d = _d, ids = idsOf(disciplines)] {
        return onDisk(d, [ids](Picture &picture) { return picture.openNow(ids); });
    });
}

QCoro::Task<> DisciplineFolders::sync(QList<DisciplineRef> disciplines)
{
    return guard([d = _d, disciplines = std::move(disciplines)]() -> QCoro::Task<> {
        d->picture.forgetDropped(disciplines);
        // Most saves change no discipline: then the disk is not even looked at.
        if (!d->picture.needsSync(disciplines))
            co_return;
        PictureStep step = [disciplines](Picture &picture) {
            if (picture.legacyLayout) {
                picture.syncLegacy(disciplines);
                return QSet<QString>();
            }
            if (!picture.opened)
                picture.openNow(idsOf(disciplines));
            picture.syncNow(disciplines);
            return QSet<QString>();
        };
        co_await onDisk(d, std::move(step));
    });
}

QCoro::Task<QSet<QString>> DisciplineFolders::rescan(QList<DisciplineRef> disciplines)
{
    return guard([d = _d, disciplines = std::move(disciplines)]() -> QCoro::Task<QSet<QString>> {
        if (d->picture.legacyLayout || !d->picture.opened)
            co_return QSet<QString>();
        PictureStep step = [disciplines](Picture &picture) {
            picture.syncNow(disciplines);
            return picture.openNow(idsOf(disciplines));
        };
        co_return co_await onDisk(d, std::move(step));
    });
}

QCoro::Task<> DisciplineFolders::deleteFolder(QString id)
{
    return guard([d = _d, id = std::move(id)]() -> QCoro::Task<> {
        if (d->picture.legacyLayout || !d->picture.opened)
            co_return;
        PictureStep step = [id](Picture &picture) {
            picture.deleteNow(id);
            return QSet<QString>();
        };
        co_await onDisk(d, std::move(step));
    });
}

QString DisciplineFolders::folder(const QString &id)
{
    return _d->picture.folderOf(id, _d->nameLookup);
}

QSet<QString> DisciplineFolders::gone() const
{
    return _d->picture.goneIds;
}

QHash<QString, QString> markedDisciplineFoldersOnDisk(const QString &root)
{
    QHash<QString, QString> folders;
    refuseStorageLinks(root, {folderAbove(root)});
    if (!storage::exists(root))
        return folders;
    for (const QString &name : storage::listNames(root)) {
        const QString folder = root + u'/' + name;
        if (storage::entryKind(folder) != storage::EntryKind::folder)
            continue;
        if (const std::optional<QString> id = Picture::readMarker(folder); id && !folders.contains(*id))
            folders.insert(*id, folder);
    }
    return folders;
}

DisciplineFolders::NameLookup disciplineNamesOf(std::function<StudyStateRef()> current)
{
    return [current = std::move(current)](const QString &id) -> std::optional<QString> {
        const StudyStateRef state = current();
        if (!state)
            return std::nullopt;
        if (const DisciplineRef discipline = state->discipline(id))
            return discipline->name;
        return std::nullopt;
    };
}

void refuseStorageLinks(const QString &entity, const QStringList &roots)
{
    const QStringList parts = entity.split(u'/', Qt::SkipEmptyParts);
    QString from;
    qsizetype fromParts = 0;
    for (const QString &root : roots) {
        const QStringList rootParts = root.split(u'/', Qt::SkipEmptyParts);
        const bool holds = !root.isEmpty() && rootParts.size() <= parts.size()
            && std::equal(rootParts.cbegin(), rootParts.cend(), parts.cbegin())
            && !parts.sliced(rootParts.size()).contains(u".."_s);
        if (holds && (from.isEmpty() || rootParts.size() < fromParts)) {
            from = root;
            fromParts = rootParts.size();
        }
    }
    refuseLinks(entity, from, u"Links não são permitidos na biblioteca de estudo."_s);
}

QCoro::Task<> rejectStorageLinks(QString entity, QStringList roots)
{
    refuseStorageLinks(entity, roots);
    co_return;
}

} // namespace tirven
