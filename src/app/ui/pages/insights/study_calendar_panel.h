// One year of study days as a grid of small squares coloured by how far each day got towards the
// daily goal, with the counts, the legend, the selected day's details, year and keyboard navigation,
// and the current goal with its rest days; "Alterar meta" opens the goal dialog, which stores the
// daily goal and the rest weekdays through the study controller.
#pragma once

#include "base/clock.h"
#include "domain/insights/study_calendar.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

class QLabel;
class QLineEdit;
class QScrollArea;

namespace tirven {

class StudyController;
class TirButton;
class TirButtonBase;
class TirIconButton;

/** The squares' geometry for `days` days in a width of `width`. */
struct StudyCalendarGeometry {
    static constexpr double kLabelBand = 17.6;
    static constexpr double kGap = 3;

    int days = 365;
    int columns = 53;
    double cell = 9;
    double step = 12;

    [[nodiscard]] static StudyCalendarGeometry of(int days, double width);
    [[nodiscard]] double radius() const { return cell > 11 ? 8.0 / 3.0 : 2.0; }
    [[nodiscard]] double gridWidth() const { return columns * step - kGap; }
    [[nodiscard]] double gridHeight() const { return 7 * step + kLabelBand - kGap; }
    [[nodiscard]] QRectF square(int index) const;
    /** The day under a point of the grid, or none in a gap, the month band or past the last day. */
    [[nodiscard]] std::optional<int> dayAt(QPointF point) const;
};

/** "9 de março de 2027 · 27min · Meta parcial atingida", "1 de janeiro de 2027 · Dia futuro". */
[[nodiscard]] QString studyDayLabel(const StudyDay &day);

/** The index a navigation key leads to from `current` among `days` days, or none for other keys. */
[[nodiscard]] std::optional<int> studyCalendarKey(int key, int current, int days);

/** The painted grid; it holds the keyboard focus and reports the day chosen by pointer or keys. */
class StudyCalendarGrid final : public QWidget {
    Q_OBJECT

public:
    explicit StudyCalendarGrid(QWidget *parent = nullptr);

    void setCalendar(std::shared_ptr<const StudyCalendarYear> calendar, int todayIndex, int current,
                     const QColor &accent);
    /** The width the squares may fill; the grid grows beyond it (and scrolls) at the smallest cell. */
    void setAvailableWidth(double width);
    [[nodiscard]] const StudyCalendarGeometry &geometry() const { return _geometry; }
    [[nodiscard]] int current() const { return _current; }
    /** Paints the whole grid from the painter's origin; the widget paints it 2 px in from its left
     *  edge, so that the current day's outline in the first column is not cut off. */
    void paintGrid(QPainter &painter) const;

    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void relayout();

    std::shared_ptr<const StudyCalendarYear> _calendar;
    StudyCalendarGeometry _geometry;
    double _available = 0;
    int _today = -1;
    int _current = 0;
    QColor _accent;
};

/**
 * Keys: "study-calendar-panel", "study-calendar-previous", "study-calendar-year",
 * "study-calendar-next", "study-calendar-reached", "study-calendar-studied", "study-calendar-grid",
 * "study-calendar-details", "study-calendar-legend-partial", "study-calendar-goal",
 * "study-calendar-edit-goal".
 */
class StudyCalendarPanel final : public QWidget {
    Q_OBJECT

public:
    /** `textScale` sizes the goal dialog's fields. */
    StudyCalendarPanel(StudyController &controller, Clock &clock, qreal textScale = 1,
                       QWidget *parent = nullptr);

    /** A fixed height pushes the goal line to the bottom; none takes the natural height. */
    void setPanelHeight(std::optional<int> height);
    /** Reads the controller again. */
    void refresh();

    [[nodiscard]] const StudyCalendarYear &calendar() const { return *_calendar; }
    [[nodiscard]] int current() const;
    [[nodiscard]] bool isBusy() const { return _busy; }
    [[nodiscard]] StudyCalendarGrid *grid() const { return _grid; }

    void changeYear(int step);
    void select(int index);
    /** Opens the goal dialog and stores its choice; at most one dialog at a time. */
    QCoro::Task<> editGoal();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    /** Scrolls the grid so that the current day's square is in view. */
    void showCurrent();

    QPointer<StudyController> _controller;
    Clock &_clock;
    qreal _textScale;
    std::optional<int> _year;
    std::optional<int> _selected;
    bool _busy = false;
    std::shared_ptr<const StudyCalendarYear> _calendar;
    // What the calendar was computed from: the same entry objects, year, goal, pending entry and
    // local minute give the same calendar, so a refresh that changes none of them keeps it.
    struct Source {
        QList<StudyEntryRef> entries;
        StudyEntryRef pending;
        int year = 0;
        int goalMinutes = 0;
        qint64 minute = 0;
    };
    std::optional<Source> _source;
    int _todayIndex = -1;
    /** The year and day last brought into the grid's visible part. */
    std::optional<std::pair<int, int>> _shownDay;

    TirIconButton *_previous;
    QLabel *_yearText;
    TirIconButton *_next;
    QLabel *_reached;
    QLabel *_studied;
    QScrollArea *_gridArea;
    StudyCalendarGrid *_grid;
    QLabel *_details;
    QWidget *_partial;
    /** The legend's squares: below, partial, reached. */
    QList<QWidget *> _swatches;
    QWidget *_stretch;
    QLabel *_goal;
    TirButton *_editGoal;
};

/** The goal dialog's choice. */
struct StudyGoalChoice {
    int minutes = 30;
    /** Distinct weekdays (1 = Monday … 7 = Sunday), ascending. */
    QList<int> rest;
};

/**
 * The goal dialog's content. Keys: "study-goal-hours", "study-goal-minutes" and their "-minus" and
 * "-plus" buttons, "study-goal-error", "study-goal-rest-<n>", "study-goal-rest-help".
 */
class StudyGoalEditor final : public QWidget {
    Q_OBJECT

public:
    /** The hours and minutes fields are 76 and 96 wide times `textScale`. */
    StudyGoalEditor(int minutes, const QList<int> &rest, qreal textScale = 1, QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *hours() const { return _hours; }
    [[nodiscard]] QLineEdit *minutes() const { return _minutes; }
    [[nodiscard]] std::optional<QString> error() const { return _error; }
    /** The choice, or none (and the error shown) when the fields hold no goal of 30 min to 24 h. */
    [[nodiscard]] std::optional<StudyGoalChoice> accept();
    /** Adds `delta` to a field, within its range, without carrying into the other. */
    void step(QLineEdit *field, int delta);
    void toggleRest(int weekday);
    [[nodiscard]] const QList<int> &rest() const { return _rest; }

    /** Saves: pops the dialog with the choice when it holds one. */
    void save();

private:
    void setError(std::optional<QString> error);
    void refreshChips();

    QLineEdit *_hours;
    QLineEdit *_minutes;
    QList<int> _rest;
    std::optional<QString> _error;
    QLabel *_errorText;
    QList<TirButtonBase *> _chips;
};

/** Shows the goal dialog; none when it is cancelled or dismissed. */
QCoro::Task<std::optional<StudyGoalChoice>> studyGoalDialog(QWidget *context, int minutes, QList<int> rest,
                                                            qreal textScale = 1);

} // namespace tirven
