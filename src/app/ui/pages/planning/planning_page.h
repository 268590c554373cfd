// The planning tab of the progress page: the study goal with its date and countdown, the
// milestones, the planning documents and the planned-time allocation. It keeps no state of its
// own: every rebuild reads the controller's current state and today's date afresh.
#pragma once

#include "application/study/study_controller.h"
#include "base/clock.h"
#include "base/date_time.h"
#include "domain/disciplines/discipline.h"
#include "domain/disciplines/discipline_times.h"
#include "domain/planning/milestone.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QScrollArea;

namespace tirven {

class PlanningAllocation;

/** The colours of a milestone row: its date badge and its date line. */
struct MilestoneRowColors {
    QColor badge;
    QColor dateLine;
    friend bool operator==(const MilestoneRowColors &, const MilestoneRowColors &) = default;
};

struct PlanningPageArgs {
    StudyController *controller = nullptr;
    Clock *clock = nullptr;
    /** The text scaler's factor for a font size of 1. */
    qreal textScale = 1;
    /** The host gives the page a bounded height (see `hasFixedColumns`): each column scrolls. */
    bool boundedHeight = false;
    /** The planning documents panel; none leaves its slot empty. */
    std::function<QWidget *()> materialsPanel;
    std::function<void()> manageDisciplines;
    std::function<void(DisciplineRef)> editDiscipline;
};

class PlanningPage final : public QWidget {
public:
    enum class Placement { fixedColumns, columns, stacked };

    explicit PlanningPage(PlanningPageArgs args, QWidget *parent = nullptr);
    ~PlanningPage() override;

    /** True when a page area of `size` at `textScale` lays the columns side by side, each
        scrolling on its own: width ≥ 620, textScale ≤ 1.3 and height ≥ 600 × textScale. */
    [[nodiscard]] static bool hasFixedColumns(QSizeF size, qreal textScale);
    /** Whole calendar days from `b` to `a`, negative when `a` lies before `b`. */
    [[nodiscard]] static qint64 daysBetween(const DateTime &a, const DateTime &b);
    /** The goal's countdown badge: "É hoje!", "Falta 1 dia", "Data passou há 2 dias"… */
    [[nodiscard]] static QString countdown(const DateTime &goalDate, const DateTime &today);
    /** The date line of a milestone row. */
    [[nodiscard]] static QString milestoneDateLabel(const Milestone &milestone, const DateTime &today);
    [[nodiscard]] static MilestoneRowColors milestoneColors(const Milestone &milestone, const DateTime &today,
                                                            bool alerted);
    [[nodiscard]] static Placement placementFor(qreal width, qreal textScale, bool boundedHeight);

    [[nodiscard]] Placement placement() const { return _placement; }
    /** The width alone decides the placement: the columns never hold the page wide. */
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, 0}; }
    void setBoundedHeight(bool bounded);
    void setTextScale(qreal textScale);
    [[nodiscard]] PlanningAllocation *allocation() const { return _allocation; }

    /** Reads the state afresh and lays the page out again. */
    void rebuild();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] QWidget *buildGoalPanel();
    /** Puts `panel` in the goal panel's place; the old one goes once its events are done. */
    void replaceGoalPanel(QWidget *panel);
    [[nodiscard]] QWidget *buildMilestoneRow(const MilestoneRef &milestone, const DateTime &today,
                                             bool alerted);
    void arrange();

    // What the page shows of the state, to leave out notifications that change none of it.
    struct Shown {
        QString goal;
        std::optional<DateTime> goalDate;
        QList<MilestoneRef> milestones;
        QList<DisciplineRef> disciplines;
        DisciplineTimes planned;
        QDate day;
    };
    [[nodiscard]] Shown shownNow() const;
    [[nodiscard]] bool sameAsShown() const;
    Shown _shown;

    PlanningPageArgs _args;
    QPointer<StudyController> _controller;
    Clock &_clock;
    Placement _placement = Placement::stacked;
    bool _arranged = false;
    QMetaObject::Connection _listening;
    QWidget *_left = nullptr;
    QBoxLayout *_leftColumn = nullptr;
    QPointer<QWidget> _goalPanel;
    QPointer<QWidget> _materials;
    QScrollArea *_leftScroll = nullptr;
    PlanningAllocation *_allocation = nullptr;
};

} // namespace tirven
