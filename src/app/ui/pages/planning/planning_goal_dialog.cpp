/*
 * Fills the goal dialog's arguments from the controller's present state and sends the dialog's
 * three callbacks back to the controller's goal and milestone operations.
 */
#include "ui/pages/planning/planning_goal_dialog.h"

#include "application/study/study_controller.h"

namespace tirven {

GoalDialogArgs planningGoalDialogArgs(StudyController &controller, bool milestone, MilestoneRef editing)
{
    // A plain pointer for the callbacks: it neither keeps the controller alive nor turns null when
    // it is destroyed.
    StudyController *owner = &controller;
    return GoalDialogArgs{
        .milestone = milestone,
        .editing = std::move(editing),
        .goal = controller.state()->goal(),
        .goalDate = controller.state()->goalDate(),
        .setGoal = [owner](const QString &text, std::optional<DateTime> date) { owner->setGoal(text, date); },
        .addMilestone = [owner](const QString &title,
                                const DateTime &date) { owner->addMilestone(title, date); },
        .editMilestone = [owner](const QString &id, const QString &title,
                                 const DateTime &date) { owner->editMilestone(id, title, date); },
    };
}

} // namespace tirven
