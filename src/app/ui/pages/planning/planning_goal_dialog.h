// The planning page's goal and milestone dialogs, wired to the study controller: the dialog
// shows the current goal and its choice goes through the controller's goal operations.
#pragma once

#include "ui/kit/dialogs/goal_dialog.h"

namespace tirven {

class StudyController;

/** The dialog's values and callbacks for `controller`, which must outlive the dialog. */
[[nodiscard]] GoalDialogArgs planningGoalDialogArgs(StudyController &controller, bool milestone = false,
                                                    MilestoneRef editing = {});

} // namespace tirven
