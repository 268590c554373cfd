// Copies of study materials outside the library: the name a copy is offered under, and the one
// guarded writer every copy goes through. The writer never writes into the library's private
// folders, never follows a link, replaces only a file the student confirmed and that did not
// change since, and puts the bytes into place by a rename from a private folder beside the target.
#pragma once

#include "base/errors.h"
#include "domain/materials/study_material.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tirven {

/** The selection or the library changed while a copy waited. */
class StaleMaterialCopy final : public StateError {
public:
    StaleMaterialCopy();
};

/** An entry as the file system reports it, compared as a whole. */
struct MaterialFileStatus {
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    friend bool operator==(const MaterialFileStatus &, const MaterialFileStatus &) = default;
};

/** What a path names, links not followed. */
enum class MaterialEntryType { none, file, folder, link, other };

[[nodiscard]] MaterialEntryType materialEntryType(const QString &path);
/** The status of the entry itself (links not followed); FileSystemError when it cannot be read. */
[[nodiscard]] MaterialFileStatus materialFileStatus(const QString &path);
/** Deletes `path` and everything below it; links are removed, never followed. */
void removeMaterialTree(const QString &path) noexcept;

/** "Tirven-" + the cleaned name without its picture or PDF ending + "." + the extension. */
[[nodiscard]] QString materialCopyName(const StudyMaterial &material);

using StillValid = std::function<bool()>;

struct MaterialCopyOptions {
    /** The status of the file the student agreed to replace. */
    std::optional<MaterialFileStatus> expectedExisting;
    bool overwrite = false;
    /** Folders no copy may land in (the data folder and the disciplines folder). */
    QStringList protectedDirectories;
};

/** Writes one copy at `target`; completes or fails (FormatError, FileSystemError, StaleMaterialCopy
 *  and the verification's errors). No "tirven-material-copy-" folder is left behind either way. */
[[nodiscard]] QCoro::Task<> writeMaterialCopy(QString target, StudyMaterial material, QByteArray bytes,
                                              StillValid stillValid, MaterialCopyOptions options = {});

/** Checks a target: the extension, no folder or link there, not inside a protected folder. */
void checkMaterialCopyTarget(const QString &target, const QString &extension,
                             const QStringList &protectedDirectories);

} // namespace tirven
