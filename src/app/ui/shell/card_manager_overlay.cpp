/*
 * Builds the factory that opens a card panel over a study controller's cards, and closes such a
 * panel again. The factory holds the controller weakly and reads it anew for each panel.
 */
#include "ui/shell/card_manager_overlay.h"

#include "application/study/study_controller.h"
#include "ui/pages/flashcards/card_panel.h"
#include "ui/shell/flashcard_editor_overlay.h"

#include <QPointer>

namespace tirven {

std::function<QWidget *(FlashcardsOverlayArgs)>
cardManagerOverlay(StudyController &study, BinaryMessenger *messenger, qreal textScale)
{
    // Made once and copied into each panel's arguments, so all panels from this factory use the
    // same messenger and text scale for their side editor.
    auto side = cardPanelSideEditor(study, messenger, textScale);
    const QPointer<StudyController> owner(&study);
    return [owner, side](FlashcardsOverlayArgs overlay) -> QWidget * {
        CardPanelArgs args{
            .cards = owner ? owner->flashcards() : nullptr,
            .study = owner.data(),
            .readDisciplines =
                [owner] {
                    // Builds a fresh list on each call, so renamed or added disciplines show up;
                    // it is empty once the controller is gone.
                    QList<CardPanelDiscipline> out;
                    if (owner) {
                        for (const DisciplineRef &d : owner->state()->disciplines())
                            out.append(CardPanelDiscipline{d->id, d->name});
                    }
                    return out;
                },
            .place = overlay.place,
            .onClose = overlay.onClose,
            .onEdit = overlay.onEdit,
            .sideEditor = side,
            .glass = owner ? owner->state()->preferences().cardsGlass : false,
        };
        return new CardPanel(std::move(args));
    };
}

void closeCardManager(QWidget *manager)
{
    // A null pointer or a widget of another type fails the cast and is left alone.
    if (auto *panel = dynamic_cast<CardPanel *>(manager))
        panel->close();
}

} // namespace tirven
