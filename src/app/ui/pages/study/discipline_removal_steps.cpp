/*
 * Asks for confirmation in a coroutine, then removes the discipline through the controller and
 * reports the outcome through the callbacks in `steps`. The dialog or the controller can vanish
 * during a wait, so both are held weakly and checked again before their next use.
 */
#include "ui/pages/study/discipline_removal_steps.h"

#include "application/study/study_controller.h"
#include "base/errors.h"
#include "ui/pages/study/discipline_editor_dialog.h"

#include <QWidget>

namespace tirven {

QCoro::Task<> confirmThenRemoveDiscipline(QPointer<QWidget> owner, QPointer<StudyController> controller,
                                          DisciplineRemoval removal, DisciplineRemovalSteps steps)
{
    if (!owner)
        co_return;
    QCoro::Task<bool> asking =
        disciplineRemovalConfirm(owner, removal.name, removal.footprint, removal.flashcards);
    const bool yes = co_await std::move(asking);
    if (!owner || steps.closing() || !yes)
        co_return;
    if (!controller) {
        steps.ended(false);
        co_return;
    }
    steps.started();
    bool removed = false;
    try {
        QCoro::Task<bool> removing = controller->removeDiscipline(removal.id, removal.revision);
        removed = co_await std::move(removing);
    } catch (const Error &error) {
        if (owner)
            steps.failed(error.message());
        co_return;
    }
    // The removal is not undone when the dialog closes meanwhile; only the report of it is
    // dropped.
    if (!owner || steps.closing())
        co_return;
    steps.ended(removed);
}

} // namespace tirven
