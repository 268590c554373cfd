// Material operations of the study controller that touch only the records in the state.
#include "application/study/study_controller.h"

#include "base/errors.h"
#include "base/text.h"
#include "data/materials/material_store.h"

#include <utility>

namespace tirven {

// Passes material reads on to the store and edits material records in the state. Reading throws
// when there is no store, while the list of protected directories is then merely empty. An edit
// finds its record by id, builds and validates a changed copy, and commits a new list; the stored
// file is not touched.
QCoro::Task<QByteArray> StudyController::readMaterial(StudyMaterial material) const
{
    FileMaterialStore *store = _stores.materials;
    if (!store)
        throw StateError(QStringLiteral("Biblioteca de materiais indisponível."));
    auto read = store->read(std::move(material));
    co_return co_await std::move(read);
}

QStringList StudyController::materialProtectedDirectories() const
{
    return _stores.materials ? _stores.materials->protectedDirectories() : QStringList();
}

void StudyController::editStudyMaterial(const QString &id, std::optional<MaterialCategory> category,
                                        std::optional<QString> name, bool remove)
{
    if (_disposed || _restoring)
        return;
    // Works on a copy of the list, so a validation that throws leaves the state as it was.
    QList<StudyMaterialRef> materials = _state->materials();
    qsizetype index = -1;
    for (qsizetype i = 0; i < materials.size(); ++i) {
        if (materials[i]->id == id) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return;
    // A name of blanks only becomes an empty string, not an absent name, and goes to validation as
    // such.
    if (name)
        name = text::trim(*name);
    const StudyMaterial copy = materials[index]->copyWith(category, std::move(name));
    // Checked even for a removal: a request the rules refuse changes nothing at all.
    validateMaterial(copy);
    if (remove)
        materials.removeIf([&](const StudyMaterialRef &m) { return m->id == id; });
    else
        materials[index] = makeRef<StudyMaterial>(copy);
    commit(makeRef<StudyState>(_state->copyWith({.materials = std::move(materials)})));
}

} // namespace tirven
