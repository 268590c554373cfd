/*
 * Filters a list of materials in one pass: the cheap scope test comes first, and only materials
 * that pass it have their name folded and searched. Query and names go through the same
 * normalisation, so the match is a plain substring test.
 */
#include "domain/materials/material_search.h"

#include "base/text.h"

namespace tirven {

QString normalizeMaterialSearch(QStringView text)
{
    return text::trim(text::foldForSearch(text));
}

bool isMaterialSearch(QStringView query)
{
    return !normalizeMaterialSearch(query).isEmpty();
}

QList<StudyMaterialRef> selectVisibleMaterials(const QList<StudyMaterialRef> &materials,
                                               const std::optional<QString> &disciplineId, bool planning,
                                               std::optional<MaterialCategory> category, QStringView query)
{
    QList<StudyMaterialRef> shown;
    // Two empty optionals compare equal, so without this return a discipline-scoped record lacking
    // an id would match.
    if (!planning && !disciplineId)
        return shown;
    const QString key = normalizeMaterialSearch(query);
    for (const StudyMaterialRef &material : materials) {
        const bool inScope = planning ? material->scope == MaterialScope::planning
                                      : material->scope == MaterialScope::discipline
                && material->disciplineId == disciplineId && (!category || *category == material->category);
        if (!inScope)
            continue;
        // A query of white space alone has an empty key and filters nothing.
        if (!key.isEmpty() && !normalizeMaterialSearch(material->name).contains(key))
            continue;
        shown.push_back(material);
    }
    return shown;
}

} // namespace tirven
