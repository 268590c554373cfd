// Backup texts on disk: the safe write of a backup file (a temporary folder beside the
// destination, the destination checked twice, a rename into place), the read of one, and the
// save and open flows around the system's file dialogs. A text is written or given back only
// when it would restore.
#pragma once

#include "base/date_time.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace tirven {

/** The largest backup file that is read, 256 MiB. */
inline constexpr qint64 kMaxBackupFileBytes = 256 * 1024 * 1024;

/**
 * Completes when the text is a complete, valid backup: FormatError "Backup maior que o limite de
 * 64 Mi caracteres." above 64 Mi characters, else the backup decoder's errors. Texts of 32,768
 * characters or more are decoded in a worker.
 */
[[nodiscard]] QCoro::Task<> validateBackupText(QString text);

/**
 * Writes the checked text to `file` as UTF-8. FormatError "Destino inválido: escolha um arquivo
 * comum." for a folder or a link, "O backup existente não foi substituído." for an existing file
 * when `overwrite` is false (also one that appears meanwhile), "Diretório temporário inválido.",
 * "Gravação incompleta. O destino foi preservado."; FileSystemError for the disk's refusals. On
 * failure the destination is as it was and the temporary folder is gone.
 */
[[nodiscard]] QCoro::Task<> writeBackupFile(QString file, QString text, bool overwrite);

/** The checked text of a backup file: FormatError "Arquivo de backup muito grande." above
 *  256 MiB (before reading), "Texto UTF-8 inválido." for bytes that are not UTF-8, the checks'. */
[[nodiscard]] QCoro::Task<QString> readBackupFile(QString file);

/** "Tirven-backup-" + the local time up to the seconds with "-" for ":" + ".json". */
[[nodiscard]] QString suggestedBackupFileName(const DateTime &localTime);

/** The save and open flows; the dialogs themselves are given by the screen that offers them. */
class FileSelectorBackupFiles {
public:
    /** Shows a save dialog (file type "Backup Tirven", "application/json", "json") suggesting
     *  the name; none when the user cancelled. */
    using SaveChooser = std::function<QCoro::Task<std::optional<QString>>(QString suggestedName)>;
    /** Shows an open dialog for the same file type; none when the user cancelled. */
    using OpenChooser = std::function<QCoro::Task<std::optional<QString>>()>;
    /** Asks the user whether the existing file at the path may be replaced. */
    using OverwriteQuestion = std::function<QCoro::Task<bool>(QString path)>;

    FileSelectorBackupFiles(SaveChooser save, OpenChooser open, std::function<DateTime()> now);

    /**
     * True when the text was written; false when the user cancelled or declined to replace the
     * chosen file. FormatError "Salve o backup com a extensão .json." and writeBackupFile's.
     */
    [[nodiscard]] QCoro::Task<bool> save(QString text, OverwriteQuestion overwrite) const;
    /** The checked text of the chosen file, or none when the user cancelled. */
    [[nodiscard]] QCoro::Task<std::optional<QString>> read() const;

private:
    SaveChooser _save;
    OpenChooser _open;
    std::function<DateTime()> _now;
};

} // namespace tirven
