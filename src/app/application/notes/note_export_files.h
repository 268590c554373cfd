// Saving an exported page (or the flashcards' text) where the student chooses: the save dialog,
// the extension and replace checks, and the writer that replaces the target whole or leaves it as
// it was. The file is written in a private "tirven-note-export-" folder beside the target and
// renamed into place; the folder is always removed afterwards. Whether the export still belongs
// to what is on screen is asked before the dialog, after it, before the temporary folder is made
// and just before the rename.
#pragma once

#include "base/file_steps.h"
#include "data/notes/note_export.h"
#include "platform/file_save_picker.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace tirven {

/** The most UTF-8 bytes an exported file may have. */
inline constexpr qsizetype kNoteExportFileMaxBytes = 67'108'864;

/** Asked with the chosen path when a file is there; true lets the save replace it. */
using NoteExportConfirmReplace = std::function<QCoro::Task<bool>(QString path)>;
/** False once the export no longer belongs to what the student has on screen. */
using NoteExportIsCurrent = std::function<bool()>;

/** The one type group of the save dialog: "Página formatada" (html) or "Texto simples" (txt). */
[[nodiscard]] FileTypeGroup noteExportFileTypes(NoteExportFormat format);

class FileSelectorNoteExportFiles {
public:
    explicit FileSelectorNoteExportFiles(FileSavePicker picker,
                                         std::shared_ptr<FileSteps> steps = plainFileSteps());

    /**
     * True when the file was written; false when the dialog was cancelled or the replacement of
     * an existing file declined. StaleNoteExport whenever `isCurrent` answers false; FormatError
     * "Salve com a extensão .<ext>." for a path with another extension; then the writer's errors.
     */
    [[nodiscard]] QCoro::Task<bool> save(NoteExportFile file, NoteExportConfirmReplace confirmReplace,
                                         NoteExportIsCurrent isCurrent) const;

private:
    FileSavePicker _picker;
    std::shared_ptr<FileSteps> _steps;
};

/**
 * Writes `file` at `target`, replacing an existing regular file there only when `replaceAllowed`.
 * Nothing reaches the target before the final rename, and a target that changed kind, size or
 * modification time since the writer first looked is left untouched. Errors: FormatError
 * "Extensão de exportação incorreta." and "Arquivo maior que 64 MiB."; FileSystemError "Escolha
 * um arquivo comum, não uma pasta ou link.", "O arquivo existente não foi substituído.", "O
 * destino mudou. Escolha o arquivo novamente.", "O destino foi alterado. Nenhum arquivo foi
 * substituído.", "Diretório temporário inválido.", "Gravação incompleta. O destino foi
 * preservado." and those of the file system itself; StaleNoteExport.
 */
[[nodiscard]] QCoro::Task<> writeNoteExportFile(QString target, NoteExportFile file,
                                                NoteExportIsCurrent isCurrent, bool replaceAllowed,
                                                std::shared_ptr<FileSteps> steps = plainFileSteps());

} // namespace tirven
