/*
 * Captures the library when the undo is offered and compares it with the current one at the press,
 * to choose between the caller's undo and a refusal.
 */
#include "ui/pages/flashcards/flashcard_undo.h"

#include "application/flashcards/flashcard_controller.h"
#include "ui/kit/tir_notice.h"
#include "ui/kit/tir_notice_host.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace tirven {

const QString kFlashcardUndoRefused =
    u"Os cards mudaram depois disso. Nada foi desfeito, para manter suas alterações."_s;

void offerFlashcardUndo(QWidget *context, const QString &message, FlashcardController *controller,
                        std::function<void()> undo)
{
    const QPointer<FlashcardController> cards(controller);
    const QPointer<QWidget> self(context);
    // The caller's change must already be applied here: a snapshot from before it would differ at
    // the press and refuse the undo.
    const FlashcardLibraryRef after = controller->library();
    showUndoNotice(context, message, [self, cards, after, undo = std::move(undo)] {
        if (!cards)
            return;
        if (cards->library() != after) {
            // With the page or its host gone, the refusal is silent.
            if (TirNoticeHost *host = self ? TirNoticeHost::of(self) : nullptr)
                host->showNotice(kFlashcardUndoRefused);
            return;
        }
        undo();
    });
}

} // namespace tirven
