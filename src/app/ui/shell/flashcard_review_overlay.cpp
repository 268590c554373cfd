/*
 * Returns a factory that builds one flashcard review per call, moving the page's callbacks out of
 * the arguments into it. The study controller is held through a guarded pointer, so a factory
 * called after the controller is gone still returns a review, with a null controller, an empty
 * image reader and glass on.
 */
#include "ui/shell/flashcard_review_overlay.h"

#include "application/study/card_image_reader.h"
#include "application/study/study_controller.h"
#include "ui/pages/flashcards/flashcard_review.h"

#include <QPointer>

namespace tirven {

std::function<QWidget *(FlashcardsOverlayArgs)> flashcardReviewOverlay(StudyController &study, Clock *clock,
                                                                       qreal textScale)
{
    const QPointer<StudyController> owner(&study);
    return [owner, clock, textScale](FlashcardsOverlayArgs args) -> QWidget * {
        return new FlashcardReview(FlashcardReviewArgs{
            .controller = owner ? owner->flashcards() : nullptr,
            .scope = args.place,
            .title = args.title,
            .readImage = owner ? cardImageReader(*owner) : CardImageReader{},
            .glass = owner ? owner->state()->preferences().cardsGlass : true,
            .onGlass =
                [owner](bool glass) {
                    // Checked again on each toggle, since the controller may have gone after the
                    // review was built.
                    if (owner)
                        owner->setCardsGlass(glass);
                },
            .onClose = std::move(args.onClose),
            .onManage = std::move(args.onManage),
            .onAdd = std::move(args.onAdd),
            .onEdit = std::move(args.onEdit),
            .clock = clock,
            .textScale = textScale,
        });
    };
}

} // namespace tirven
