// The goal and milestone dialog: edits the study goal (text and optional
// date) or one milestone (name and date). It shows the values it is given and
// hands the user's choice to the callbacks; the page wires them to the controller.
#pragma once

#include "base/clock.h"
#include "base/date_time.h"
#include "domain/planning/milestone.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace tirven {

class TirButton;
class TirDateButton;

/** What the dialog shows and where its choice goes. */
struct GoalDialogArgs {
    /** A new milestone instead of the goal. */
    bool milestone = false;
    /** The milestone to edit; implies the milestone mode. */
    MilestoneRef editing;
    /** The goal shown in goal mode. */
    QString goal;
    std::optional<DateTime> goalDate;
    std::function<void(const QString &text, std::optional<DateTime> date)> setGoal;
    std::function<void(const QString &title, const DateTime &date)> addMilestone;
    std::function<void(const QString &id, const QString &title, const DateTime &date)> editMilestone;
};

/**
 * The dialog's content. Keys: "goal-dialog-field", "goal-dialog-error", "goal-dialog-counter",
 * "goal-dialog-date", "goal-dialog-clear-date", "goal-dialog-cancel", "goal-dialog-save".
 */
class GoalDialog final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxLength = 120;

    /** `field` is the text controller the opener owns; the dialog shows it. */
    GoalDialog(GoalDialogArgs args, QLineEdit *field, const DateTime &now, QWidget *parent = nullptr);

    [[nodiscard]] bool isMilestoneMode() const { return _milestoneMode; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] const std::optional<DateTime> &chosenDate() const { return _date; }
    void setChosenDate(std::optional<DateTime> date);
    [[nodiscard]] QLineEdit *field() const { return _field; }

    /** Applies the choice and closes; a milestone without a name stays open with a message under
        the field, one without a date stays open. */
    void save();

    /** Where the date button asks for a date; the default opens the date picker. */
    using DatePicker = std::function<QCoro::Task<std::optional<QDate>>(QWidget *context, QDate initial)>;
    void setDatePicker(DatePicker picker) { _picker = std::move(picker); }

private:
    QCoro::Task<> chooseDate();
    void refreshDate();

    GoalDialogArgs _args;
    bool _milestoneMode;
    DateTime _today;
    std::optional<DateTime> _date;
    QLineEdit *_field;
    QLabel *_error;
    QLabel *_counter;
    TirDateButton *_dateButton;
    TirButton *_clearDate = nullptr;
    DatePicker _picker;
    bool _picking = false;
};

/** Opens the goal dialog (or the milestone dialog) and completes when it closes. */
[[nodiscard]] QCoro::Task<> goalDialog(QWidget *context, GoalDialogArgs args, Clock &clock = systemClock());

} // namespace tirven
