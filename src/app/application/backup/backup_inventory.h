// A summary of one study state for the restore dialog: who it belongs to and how much it holds,
// so that the student compares the open library with the backup before replacing it.
#pragma once

#include "domain/study/study_state.h"

#include <QCoroTask>
#include <QString>

namespace tirven {

struct BackupInventory {
    QString profileName;
    QString goal;
    bool hasPhoto = false;
    qsizetype disciplines = 0;
    /** Pages of all notebooks. */
    qsizetype notePages = 0;
    /** Distinct image ids that the pages refer to. */
    qsizetype noteImages = 0;
    qsizetype disciplineMaterials = 0;
    qsizetype planningDocuments = 0;
    qsizetype blocks = 0;
    qsizetype entries = 0;

    /** FormatError "Referências de imagem inconsistentes." when one image id has two sizes. */
    [[nodiscard]] static BackupInventory of(const StudyState &state);

    friend bool operator==(const BackupInventory &, const BackupInventory &) = default;
};

/**
 * The inventory of a backup's state, after the whole backup was decoded and every file of it
 * checked (in a worker from 32,768 characters on); the decoder's errors pass through.
 */
[[nodiscard]] QCoro::Task<BackupInventory> inspectBackup(QString text);

} // namespace tirven
