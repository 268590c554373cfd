// The goal and milestone dialog: edits the study goal (text and optional
// date) or one milestone (name and date) through the goal operations of the
// study controller, reached here through StudyGoalEditor.
#pragma once

#include "base/clock.h"
#include "base/date_time.h"
#include "domain/milestone.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

namespace tirven {

class TirButton;
class TirDateButton;

/** The goal operations the dialog needs; the study controller provides them. */
class StudyGoalEditor
{
public:
    virtual ~StudyGoalEditor() = default;
    [[nodiscard]] virtual QString goal() const = 0;
    [[nodiscard]] virtual std::optional<DateTime> goalDate() const = 0;
    virtual void setGoal(const QString &text, std::optional<DateTime> date) = 0;
    virtual void addMilestone(const QString &title, const DateTime &date) = 0;
    virtual void editMilestone(const QString &id, const QString &title, const DateTime &date) = 0;
};

/**
 * The dialog's content. Keys: "goal-dialog-field", "goal-dialog-counter", "goal-dialog-date",
 * "goal-dialog-clear-date", "goal-dialog-cancel", "goal-dialog-save".
 */
class GoalDialog final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxLength = 120;

    /** `field` is the text controller the opener owns; the dialog shows it. */
    GoalDialog(StudyGoalEditor &controller, bool milestone, MilestoneRef editing, QLineEdit *field,
               const DateTime &now, QWidget *parent = nullptr);

    [[nodiscard]] bool isMilestoneMode() const { return _milestoneMode; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] const std::optional<DateTime> &chosenDate() const { return _date; }
    void setChosenDate(std::optional<DateTime> date);
    [[nodiscard]] QLineEdit *field() const { return _field; }

    /** Applies the choice and closes, or does nothing when a milestone lacks a name or a date. */
    void save();

    /** Where the date button asks for a date; the default opens the date picker. */
    using DatePicker = std::function<QCoro::Task<std::optional<QDate>>(QWidget *context, QDate initial)>;
    void setDatePicker(DatePicker picker) { _picker = std::move(picker); }

private:
    QCoro::Task<> chooseDate();
    void refreshDate();

    StudyGoalEditor &_controller;
    bool _milestoneMode;
    MilestoneRef _editing;
    DateTime _today;
    std::optional<DateTime> _date;
    QLineEdit *_field;
    QLabel *_counter;
    TirDateButton *_dateButton;
    TirButton *_clearDate = nullptr;
    DatePicker _picker;
    bool _picking = false;
};

/** Opens the goal dialog (or the milestone dialog) and completes when it closes. */
[[nodiscard]] QCoro::Task<> goalDialog(QWidget *context, StudyGoalEditor &controller, bool milestone = false,
                                       MilestoneRef editingMilestone = {}, Clock &clock = systemClock());

} // namespace tirven
