// The platform's file-save dialog, as a seam: the program passes the system's dialog, tests a
// fake that answers at once.
#pragma once

#include "platform/file_open_picker.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace tirven {

/** Shows the save dialog for one file of `types`, suggesting `suggestedName`; the chosen path,
 *  or none when it was cancelled. The dialog asks nothing about an existing file: the caller
 *  asks in its own dialog. */
using FileSavePicker =
    std::function<QCoro::Task<std::optional<QString>>(QString suggestedName, FileTypeGroup types)>;

} // namespace tirven
