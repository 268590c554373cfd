// Adding study materials: the whole selection is checked, file by file, before anything is
// written; then the files go to the material store and the records into the state.
#include "application/study/study_controller.h"

#include "base/errors.h"
#include "base/random.h"
#include "data/materials/material_store.h"
#include "domain/materials/material_selection.h"
#include "platform/materials/material_import.h"

#include <QPointer>
#include <QSet>

#include <utility>

namespace tirven {

// Takes a batch of files into the library in three passes: the count and total size are validated,
// each file gets an unused random id and is verified, and then the files are written one after
// another. The records reach the state in a single commit at the end, so no record appears before
// all the files of its batch are written. The work is suspended at each store call and each
// verification, so `current` is asked again along the way; the result is false when it fails or
// the batch is empty.
QCoro::Task<bool> StudyController::addLibraryMaterials(QList<ImportedStudyMaterial> files,
                                                       MaterialCategory category,
                                                       std::optional<QString> disciplineId, qint64 revision,
                                                       std::function<bool()> stillCurrent,
                                                       MaterialScope scope)
{
    const QPointer<StudyController> alive(this);
    const qint64 remembered = _dataRevision;
    // Must hold from the start up to the writes: the data revision the caller saw, no restore
    // running, and for discipline scope a discipline that still exists. `alive` comes first
    // because the members read after it belong to the controller.
    const auto current = [&] {
        return alive && !_disposed && !_restoring && _dataRevision == remembered && remembered == revision
            && stillCurrent()
            && (scope != MaterialScope::discipline || (disciplineId && _state->discipline(*disciplineId)));
    };
    if (!current() || files.isEmpty())
        co_return false;
    qint64 total = 0;
    for (const ImportedStudyMaterial &file : files)
        total += file.bytes.size();
    validateMaterialSelection(files.size(), total);
    // Own copies: the caller's buffers may change while this waits.
    for (ImportedStudyMaterial &file : files)
        file.bytes = QByteArray(file.bytes.constData(), file.bytes.size());
    // Planning material belongs to no discipline and is filed as general, whatever the caller
    // passed.
    if (scope == MaterialScope::planning) {
        disciplineId.reset();
        category = MaterialCategory::general;
    }

    QList<StudyMaterialRef> added;
    // Ids given out in this batch. The files are written only after the loop, so the store cannot
    // yet report these as taken.
    QSet<QString> drawn;
    for (const ImportedStudyMaterial &file : files) {
        StudyMaterial material;
        for (;;) {
            material = StudyMaterial{.id = randomHexId(16),
                                     .name = file.name,
                                     .extension = file.extension,
                                     .disciplineId = disciplineId,
                                     .scope = scope,
                                     .size = file.bytes.size(),
                                     .category = category,
                                     .addedAt = now()};
            if (drawn.contains(material.id))
                continue;
            const bool taken = co_await _stores.materials->exists(material);
            if (!alive)
                co_return false;
            if (!taken)
                break;
        }
        drawn.insert(material.id);
        try {
            co_await verifyStudyMaterial(material, file.bytes);
        } catch (const std::exception &error) {
            // Rethrown with the file's name, so the message tells which file of the batch was
            // refused.
            throw FormatError(materialRefusalMessage(file.name, failureText(error)));
        }
        if (!current())
            co_return false;
        added.append(makeRef<StudyMaterial>(std::move(material)));
    }
    for (qsizetype i = 0; i < added.size(); ++i) {
        if (!current())
            co_return false;
        co_await _stores.materials->write(*added[i], files[i].bytes);
        if (!current())
            co_return false;
    }
    // Read after the last wait, so the batch is appended to the list as it stands now.
    QList<StudyMaterialRef> materials = _state->materials();
    materials.append(added);
    commit(makeRef<StudyState>(_state->copyWith({.materials = std::move(materials)})));
    co_return true;
}

} // namespace tirven
