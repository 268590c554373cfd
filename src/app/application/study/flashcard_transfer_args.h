// The arguments of the flashcard import and export, taken from the study controller and its
// flashcard controller: the disciplines in the state's order, their name key, the discipline
// found or made for a written name, and the names the export writes.
#pragma once

#include "application/flashcards/flashcard_import_args.h"

#include <QHash>
#include <QString>

#include <optional>

namespace tirven {

class StudyController;

/**
 * The import started from `destination` (none: from no place). The study controller and its
 * flashcards must outlive the dialog; a discipline is made only through `flashcardDiscipline`.
 */
[[nodiscard]] FlashcardImportArgs flashcardImportArgs(StudyController &study,
                                                      std::optional<CardScope> destination);

/** Id to name of every discipline of the study state: the names the text export writes. */
[[nodiscard]] QHash<QString, QString> flashcardExportNames(const StudyController &study);

} // namespace tirven
