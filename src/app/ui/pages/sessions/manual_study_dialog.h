// The study record dialogs: "Registrar estudo" records time studied away from the timer or
// corrects one recorded entry, and the removal dialog deletes one entry. Both go through the
// controller's entry operations with the data revision of their opening and show its refusals.
#pragma once

#include "base/date_time.h"
#include "domain/disciplines/discipline.h"
#include "domain/study/study_entry.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTime>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace tirven {

class StudyController;
class TirDialogRoute;
class TirFormButton;

/**
 * The manual study dialog's content. Keys: "manual-study-discipline", "manual-study-preset-<m>",
 * "manual-study-minutes", "manual-study-minutes-error", "study-record-seconds",
 * "study-record-seconds-error", "manual-study-when-now", "manual-study-when-custom",
 * "manual-study-today", "manual-study-yesterday", "manual-study-date", "manual-study-time",
 * "manual-study-summary", "manual-study-error".
 */
class ManualStudyDialog final : public QWidget {
public:
    static constexpr int kContentWidth = 460;

    /** `editing` none records a new entry. The state must hold at least one discipline. */
    ManualStudyDialog(StudyController &controller, StudyEntryRef editing, TirDialogRoute &route,
                      QWidget *parent = nullptr);

    [[nodiscard]] bool isEditing() const { return _editing != nullptr; }
    [[nodiscard]] QString error() const;
    [[nodiscard]] QDate day() const { return _day; }
    [[nodiscard]] QTime time() const { return _time; }
    [[nodiscard]] bool endsNow() const { return _endsNow; }
    [[nodiscard]] QLineEdit *minutesField() const { return _minutes; }

    /** The preset chips' label: "15min", "1h", "1h30". */
    [[nodiscard]] static QString presetLabel(int minutes);
    /** The start of a new record of `minutes`. */
    [[nodiscard]] DateTime startFor(int minutes) const;

    void setEndsNow(bool on);
    void setDay(QDate day);
    void setTime(QTime time);
    void save();
    QCoro::Task<> chooseDate();
    QCoro::Task<> chooseTime();

private:
    void buildWhen();
    void refresh();
    void clearError();
    [[nodiscard]] QString dayName(QDate date) const;
    [[nodiscard]] std::optional<int> minutesValue() const;

    QPointer<StudyController> _controller;
    StudyEntryRef _editing;
    TirDialogRoute &_route;
    qint64 _revision;
    QList<DisciplineRef> _disciplines;
    DateTime _opened;
    QDate _today;
    QDate _yesterday;
    QString _disciplineId;
    bool _endsNow;
    QDate _day;
    QTime _time;
    bool _dayChanged = false;
    bool _timeChanged = false;
    bool _picking = false;

    QComboBox *_discipline;
    QList<TirFormButton *> _presets;
    QLineEdit *_minutes;
    QLabel *_minutesSuffix;
    QLabel *_minutesError;
    QLineEdit *_seconds = nullptr;
    QLabel *_secondsError = nullptr;
    TirFormButton *_whenNow = nullptr;
    TirFormButton *_whenCustom = nullptr;
    QWidget *_dayRow;
    TirFormButton *_todayChip;
    TirFormButton *_yesterdayChip;
    TirFormButton *_dateButton;
    TirFormButton *_timeButton;
    QLabel *_summary = nullptr;
    QLabel *_error;
};

/**
 * Opens "Registrar estudo" (or "Editar registro de estudo" for `editing`); true when a record
 * was saved. With no discipline it shows nothing and gives false. Keys of the actions:
 * "manual-study-cancel", "manual-study-save".
 */
[[nodiscard]] QCoro::Task<bool> manualStudyDialog(QWidget *context, StudyController &controller,
                                                  StudyEntryRef editing = {});

/**
 * Asks before deleting `entry`; true when it was deleted. Keys: "study-record-delete-error",
 * "study-record-delete-cancel", "study-record-delete-confirm".
 */
[[nodiscard]] QCoro::Task<bool> removeStudyRecordDialog(QWidget *context, StudyController &controller,
                                                        StudyEntryRef entry);

} // namespace tirven
