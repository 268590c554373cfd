/*
 * Builds, from the study controller's current state, the discipline list and callbacks the
 * flashcard import works with, and the id-to-name table for the export.
 */
#include "application/study/flashcard_transfer_args.h"

#include "application/flashcards/flashcard_controller.h"
#include "application/study/study_controller.h"
#include "base/errors.h"
#include "domain/disciplines/discipline_palette.h"

#include <QPointer>

namespace tirven {

FlashcardImportArgs flashcardImportArgs(StudyController &study, std::optional<CardScope> destination)
{
    QList<FlashcardImportDiscipline> disciplines;
    for (const DisciplineRef &discipline : study.state()->disciplines())
        disciplines.append({discipline->id, discipline->name});
    // The callback below is kept in the returned arguments and can run much later, so it holds a
    // QPointer, which turns null when the controller is destroyed.
    const QPointer<StudyController> owner(&study);
    return FlashcardImportArgs{
        .flashcards = study.flashcards(),
        .disciplines = std::move(disciplines),
        .disciplineKey = [](QStringView name) { return normalizeDisciplineName(name); },
        .createDiscipline = [owner](const QString &name) -> QString {
            // With the controller gone there is no discipline id to return, so the import gets an
            // error instead of an empty id.
            if (!owner)
                throw StateError(QStringLiteral("Não foi possível importar os cards."));
            return owner->flashcardDiscipline(name);
        },
        .destination = std::move(destination),
        .pickFile = {},
        .clock = nullptr,
    };
}

QHash<QString, QString> flashcardExportNames(const StudyController &study)
{
    QHash<QString, QString> names;
    for (const DisciplineRef &discipline : study.state()->disciplines())
        names.insert(discipline->id, discipline->name);
    return names;
}

} // namespace tirven
