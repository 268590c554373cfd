// The text export of the flashcards: built in a worker, confirmed, saved where the user chooses
// through the one atomic write, and reported with short notices. Nothing is written after the
// page is gone or when the user declines.
#pragma once

#include "domain/flashcards/flashcard_library.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tirven {

struct FlashcardExportArgs {
    FlashcardLibraryRef library;
    /** Id to name of every discipline of the study state. */
    QHash<QString, QString> disciplineNames;
    /** The path chosen for the suggested name, none when cancelled; the system's save dialog
     *  when empty. */
    std::function<QCoro::Task<std::optional<QString>>(QString suggestedName)> chooseFile;
};

/** The file name the save dialog suggests. */
inline constexpr QStringView kFlashcardExportName = u"Tirven-flashcards.txt";

/** Runs the whole export from `context` (the page); every outcome is a notice of its window. */
QCoro::Task<> exportFlashcards(QWidget *context, FlashcardExportArgs args);

/** The system's save dialog for "Texto simples" (.txt); the path, none when cancelled. */
[[nodiscard]] QCoro::Task<std::optional<QString>> chooseFlashcardExportFile(QString suggestedName);

} // namespace tirven
