// The platform's file-open dialog, for one file or several, as a seam: the program passes the
// system's dialog (ui/kit/dialogs/system_file_open_picker.h), tests a fake that answers at once.
#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tirven {

/** The one group of file types a dialog offers: its label, media types and extensions (without
 *  the dot), and the uniform type identifiers of platforms that filter by them. */
struct FileTypeGroup {
    QString label;
    QStringList mediaTypes;
    QStringList extensions;
    QStringList uniformTypeIdentifiers;

    bool operator==(const FileTypeGroup &) const = default;
};

/** Shows the dialog for one file of `types`; the chosen path, or none when it was cancelled. */
using FileOpenPicker = std::function<QCoro::Task<std::optional<QString>>(FileTypeGroup types)>;

/** Shows the dialog for several files of `types`; the chosen paths in order, none when cancelled. */
using FilesOpenPicker = std::function<QCoro::Task<QStringList>(FileTypeGroup types)>;

} // namespace tirven
