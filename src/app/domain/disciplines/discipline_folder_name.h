// Folder names of discipline folders: readable, legal on Windows, clear of the disciplines
// folder's own file names and of the ".tirven" temporary names, and unique without regard to
// case. Also the id-derived names of the earlier layout. Pure functions; no file is touched.
#pragma once

#include <QSet>
#include <QString>
#include <QStringView>

namespace tirven {

/** The readable base name of a discipline name; never empty. */
[[nodiscard]] QString disciplineFolderBase(QStringView name);

/** `base`, or `base` + " (n)" with the first n ≥ 2 free; `taken` holds lower-case names. */
[[nodiscard]] QString uniqueFolderName(const QString &base, const QSet<QString> &taken);

/** "d-" + id for ids of [a-z0-9-]{1,80}; otherwise "u-" + every UTF-16 unit as 4 hex digits. */
[[nodiscard]] QString legacyDisciplineFolderName(QStringView id);

} // namespace tirven
