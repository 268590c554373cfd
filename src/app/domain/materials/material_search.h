// Which materials the materials panel shows, and so which ones its folder of copies receives:
// the scope (a discipline and its category, or the planning documents) and a name search that
// ignores case, the accent table and combining marks.
#pragma once

#include "domain/materials/study_material.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace tirven {

/** The search key of a text: folded for search (case, accents, combining marks), then trimmed.
 *  Inner white space stays as it is. */
[[nodiscard]] QString normalizeMaterialSearch(QStringView text);

/** Whether `query` is a search at all (its key is not empty). */
[[nodiscard]] bool isMaterialSearch(QStringView query);

/**
 * The materials to show, in the order of `materials`. With `planning` the planning documents
 * (discipline and category not looked at); otherwise the materials of discipline `disciplineId`
 * (none without one) of `category` when one is given. A non-empty query keeps the names whose
 * key contains the query's key.
 */
[[nodiscard]] QList<StudyMaterialRef>
selectVisibleMaterials(const QList<StudyMaterialRef> &materials, const std::optional<QString> &disciplineId,
                       bool planning, std::optional<MaterialCategory> category = std::nullopt,
                       QStringView query = {});

} // namespace tirven
