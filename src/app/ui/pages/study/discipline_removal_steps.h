// The one confirm-then-remove flow of a whole discipline, shared by the discipline editor and the
// discipline manager.
#pragma once

#include "domain/disciplines/discipline_removal.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace tirven {

class StudyController;

/** What is removed and what its confirmation says of it. */
struct DisciplineRemoval {
    QString id;
    QString name;
    /** The data revision the dialog saw: a later change makes the removal stale. */
    qint64 revision = 0;
    DisciplineFootprint footprint;
    qint64 flashcards = 0;
};

/**
 * The dialog's side of the flow. The flow calls a step only while the dialog is alive; `started`
 * and `ended` only while its route is not closing, `failed` also while it closes.
 */
struct DisciplineRemovalSteps {
    /** Whether the dialog's route is closing. */
    std::function<bool()> closing;
    /** The removal starts: the dialog takes no other action until it ends. */
    std::function<void()> started;
    /** The removal failed with this message. */
    std::function<void(QString)> failed;
    /** The removal ended: done, or refused as stale (also when the controller is gone). */
    std::function<void(bool removed)> ended;
};

/**
 * Shows the removal confirmation over `owner` and, on yes, removes the discipline through the
 * controller at the revision the dialog saw.
 */
[[nodiscard]] QCoro::Task<> confirmThenRemoveDiscipline(QPointer<QWidget> owner,
                                                        QPointer<StudyController> controller,
                                                        DisciplineRemoval removal,
                                                        DisciplineRemovalSteps steps);

} // namespace tirven
