/*
 * Counts what a study state holds, whether it is open in memory or decoded from a backup text;
 * both go through the same counting, so the two summaries can be compared field by field.
 */
#include "application/backup/backup_inventory.h"

#include "base/async.h"
#include "data/backup/note_backup.h"

namespace tirven {

namespace {

DecodedBackup inventoryDecode(QString text)
{
    return decodeNoteBackup(text);
}

} // namespace

BackupInventory BackupInventory::of(const StudyState &state)
{
    BackupInventory inventory;
    inventory.profileName = state.profile().name;
    inventory.goal = state.goal();
    inventory.hasPhoto = state.profile().photo.has_value();
    inventory.disciplines = state.disciplines().size();
    for (const auto &[disciplineId, pages] : state.notebooks())
        inventory.notePages += pages.size();
    inventory.noteImages = referencedNoteImages(state).size();
    for (const StudyMaterialRef &material : state.materials()) {
        // Any scope other than planning counts as discipline material, so a new scope would land
        // there too.
        if (material->scope == MaterialScope::planning)
            ++inventory.planningDocuments;
        else
            ++inventory.disciplineMaterials;
    }
    inventory.blocks = state.blocks().size();
    inventory.entries = state.entries().size();
    return inventory;
}

QCoro::Task<BackupInventory> inspectBackup(QString text)
{
    // The decoded temporary lives until the end of the full expression, so the state stays valid
    // while it is counted.
    if (text.size() < kBackupWorkerChars)
        co_return BackupInventory::of(*decodeNoteBackup(text).state);
    // Only the decoding goes to the worker; the named result keeps the state alive for the count.
    const DecodedBackup decoded = co_await runInWorker(&inventoryDecode, std::move(text));
    co_return BackupInventory::of(*decoded.state);
}

} // namespace tirven
