// The goal dialog's view of the study controller: the goal and milestones it
// shows come from the current state, and its edits go through the controller.
#pragma once

#include "application/study_controller.h"
#include "ui/dialogs/goal_dialog.h"

namespace tirven {

class ControllerGoalEditor final : public StudyGoalEditor
{
public:
    explicit ControllerGoalEditor(StudyController &controller) : _controller(controller) {}

    [[nodiscard]] QString goal() const override { return _controller.state()->goal(); }
    [[nodiscard]] std::optional<DateTime> goalDate() const override { return _controller.state()->goalDate(); }
    void setGoal(const QString &text, std::optional<DateTime> date) override { _controller.setGoal(text, date); }
    void addMilestone(const QString &title, const DateTime &date) override
    {
        _controller.addMilestone(title, date);
    }
    void editMilestone(const QString &id, const QString &title, const DateTime &date) override
    {
        _controller.editMilestone(id, title, date);
    }

private:
    StudyController &_controller;
};

} // namespace tirven
