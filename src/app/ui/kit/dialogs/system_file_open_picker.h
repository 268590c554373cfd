// The system's file dialogs behind the FileOpenPicker and FileSavePicker seams: one or several
// existing files, or a file to save, of one type group, shown window-modal over `parent` and
// awaited without a nested event loop.
#pragma once

#include "platform/file_open_picker.h"
#include "platform/file_save_picker.h"

class QFileDialog;
class QWidget;

namespace tirven {

/**
 * A picker that opens the file dialog over `parent` (a top-level dialog when null). The answer
 * is the chosen path, or none when the dialog was cancelled or went away with its parent; the
 * waiting coroutine resumes from the event loop, never inside the dialog's own signal.
 */
[[nodiscard]] FileOpenPicker systemFileOpenPicker(QWidget *parent);
/** The same dialog for several existing files; the chosen paths in order, empty when cancelled. */
[[nodiscard]] FilesOpenPicker systemFilesOpenPicker(QWidget *parent);

/**
 * Opens `dialog` window-modal and waits for its answer without a nested event loop: the selected
 * files when it was accepted, none when it was cancelled or went away with its parent. The dialog
 * deletes itself once answered; the waiting coroutine resumes from the event loop.
 */
[[nodiscard]] QCoro::Task<QStringList> awaitFileDialog(QFileDialog *dialog);

/**
 * As `systemFileOpenPicker`, for a file to save: the dialog starts in the documents folder with
 * the suggested name and asks nothing about an existing file (the caller asks in its own dialog).
 */
[[nodiscard]] FileSavePicker systemFileSavePicker(QWidget *parent);

/** The dialog's name filter for `types`: "label (*.ext …)". */
[[nodiscard]] QString fileOpenNameFilter(const FileTypeGroup &types);

} // namespace tirven
