/*
 * Collects the flashcards page's arguments from the study controller: its cards, readers for
 * disciplines and imports, and the overlay builders. The readers run when the page calls them, so
 * they return the state of that moment and not a copy made here.
 */
#include "ui/shell/flashcards_page_args.h"

#include "application/study/flashcard_transfer_args.h"
#include "application/study/study_controller.h"
#include "domain/disciplines/discipline_order.h"
#include "ui/shell/card_manager_overlay.h"
#include "ui/shell/flashcard_editor_overlay.h"
#include "ui/shell/flashcard_review_overlay.h"

#include <QPointer>

namespace tirven {

FlashcardsPageStudy flashcardsPageStudy(const StudyController &study)
{
    const StudyState &state = *study.state();
    FlashcardsPageStudy out;
    for (const DisciplineRef &d : state.disciplines())
        out.disciplines.append(FlashcardsPageDiscipline{d->id, d->name, d->color});
    out.sessionIds = sessionDisciplineIds(state);
    // Only ids are kept for this order; names and colors come from the first list.
    for (const DisciplineRef &d : groupDisciplines(state.disciplines(), {}, true).all())
        out.sortedIds.append(d->id);
    return out;
}

FlashcardsPageArgs flashcardsPageArgs(StudyController &study, Clock *clock, BinaryMessenger *messenger,
                                      qreal textScale)
{
    // The lambdas below outlive this call, so they test this guarded pointer and return empty
    // values once the controller is destroyed.
    const QPointer<StudyController> owner(&study);
    FlashcardsPageArgs args{
        .cards = study.flashcards(),
        .study = &study,
        .readStudy = [owner] { return owner ? flashcardsPageStudy(*owner) : FlashcardsPageStudy{}; },
        .importArgs =
            [owner](std::optional<CardScope> destination) {
                return owner ? flashcardImportArgs(*owner, std::move(destination)) : FlashcardImportArgs{};
            },
        .chooseExportFile = {},
        .overlays = {},
        .clock = clock,
    };
    args.overlays.manager = cardManagerOverlay(study, messenger, textScale);
    args.overlays.editor = flashcardEditorOverlay(study, messenger, textScale);
    // Belongs with the editor builder above: it closes only widgets which that builder made.
    args.overlays.closeEditor = closeFlashcardEditor;
    args.overlays.closeManager = closeCardManager;
    args.overlays.review = flashcardReviewOverlay(study, clock, textScale);
    return args;
}

} // namespace tirven
