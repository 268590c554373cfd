// The built-in catalogue of subject names. A discipline whose name key is a built-in key is a
// built-in discipline: it keeps the catalogue's spelling and is never renamed or removed.
#pragma once

#include <QStringList>
#include <QStringView>

#include <optional>

namespace tirven {

/** The 52 built-in names, in catalogue order. */
[[nodiscard]] const QStringList &masterDisciplines();

/** The built-in spelling of the name with the same name key as `name`, or none. */
[[nodiscard]] std::optional<QString> masterDisciplineName(QStringView name);

[[nodiscard]] bool isMasterDiscipline(QStringView name);

/** The name a discipline is stored under: the built-in spelling of a built-in name, else `name`
 *  trimmed. */
[[nodiscard]] QString officialDisciplineName(QStringView name);

} // namespace tirven
