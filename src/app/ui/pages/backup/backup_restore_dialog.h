// The restore dialog: a backup text is checked (decoded with every file it carries) and its
// inventory shown beside the open library's; only the text that was checked is restored, on a
// second press. Opened with a text from a file, it checks by itself and offers only the restore.
#pragma once

#include "application/backup/backup_inventory.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tirven {

/** What the dialog compares and where its restore goes; the page wires it to the controller. */
struct BackupRestoreDialogArgs {
    /** The open library's inventory, taken when the dialog opens. */
    BackupInventory current;
    /** True while the page that opened the dialog still shows the same library (same controller,
     *  same data revision). */
    std::function<bool()> isCurrent;
    /** Restores the checked text; a failure's message is shown in the dialog. */
    std::function<QCoro::Task<>(QString text)> restore;
    /** A text read from a file: the dialog shows no text field and checks it by itself. */
    std::optional<QString> text;
};

/**
 * Opens the dialog over `context`; true once a restore has finished, false when cancelled. A tap
 * outside does not close it; Escape cancels unless a check or a restore runs.
 *
 * Keys: "backup-restore-prompt", "backup-restore-text", "backup-restore-status",
 * "backup-restore-intro", "backup-restore-inventory" (cells "backup-restore-<row>-label",
 * "-current" and "-backup", rows "header", "profile", "photo", "goal", "disciplines", "pages",
 * "images", "materials", "planning", "blocks", "entries"), "backup-restore-warning",
 * "backup-restore-note", "backup-restore-error", "backup-restore-cancel", "backup-restore-edit",
 * "backup-restore-check", "backup-restore-confirm".
 */
[[nodiscard]] QCoro::Task<bool> showBackupRestoreDialog(QWidget *context, BackupRestoreDialogArgs args);

} // namespace tirven
