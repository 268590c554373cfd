// The file-system steps of the study library's stores, each looking at entries without
// following links: the kind of an entry, listing, creating, renaming without replacing,
// deleting a tree without ever entering a link, and reading. Failures are FileSystemError.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tirven::storage {

enum class EntryKind { missing, file, folder, link, other };

/** The kind of `path` itself; a link is a link, whatever it points at. */
[[nodiscard]] EntryKind entryKind(const QString &path);
[[nodiscard]] inline bool exists(const QString &path)
{
    return entryKind(path) != EntryKind::missing;
}

/** The names in `folder`, in the order the file system gives them, without "." and "..". */
[[nodiscard]] QStringList listNames(const QString &folder);

/** Creates `folder` with any missing parents; an existing folder is fine. */
void makeFolders(const QString &folder);

/** Creates the one folder `folder`; fails when anything of that name exists. */
void makeFolder(const QString &folder);

/** Renames `from` to `to`; fails when `to` exists, instead of replacing it. */
void renameNoReplace(const QString &from, const QString &to);

/** Removes the file (or link) `path`; a missing one is fine. */
void removeFile(const QString &path);

/** Removes the folder `path` when it is empty; fails otherwise. */
void removeEmptyFolder(const QString &path);

/**
 * Deletes `path` with everything in it. A link met anywhere, `path` included, is removed as the
 * link it is: nothing it points at is entered or deleted.
 */
void deleteTree(const QString &path);

/** The size in bytes of the entry itself, not following links. */
[[nodiscard]] qint64 fileSize(const QString &path);

/** The whole content of the file. */
[[nodiscard]] QByteArray readFile(const QString &path);

} // namespace tirven::storage
