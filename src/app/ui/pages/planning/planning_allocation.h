// How the time planned in the queue is shared among the disciplines: a donut with one part per
// discipline and a legend card with each one's time and share. Pointing at a part or a legend
// row highlights that discipline in both; the highlight is the only state kept across rebuilds.
#pragma once

#include "application/study/study_controller.h"
#include "base/clock.h"
#include "domain/disciplines/discipline.h"
#include "domain/disciplines/discipline_times.h"
#include "domain/study/study_state.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;

namespace tirven {

class StudyDonut;

/** What the chart shows of a state: the disciplines with planned time, in the state's order. */
struct PlanningShares {
    DisciplineTimes planned;
    QList<DisciplineRef> subjects;
    qint64 total = 0;

    [[nodiscard]] static PlanningShares of(const StudyState &state);
    /** planned ÷ total × 100, 0 when nothing is planned. */
    [[nodiscard]] double share(const QString &disciplineId) const;
    [[nodiscard]] QList<double> values() const;
};

struct PlanningAllocationArgs {
    StudyController *controller = nullptr;
    /** The page has room for columns. */
    bool wide = false;
    /** The page gives the allocation a fixed height: the legend list scrolls by itself. */
    bool fixed = false;
    /** Opens the discipline manager. */
    std::function<void()> manageDisciplines;
    /** Opens the editor of one discipline. */
    std::function<void(DisciplineRef)> editDiscipline;
    /** Drives the legend's highlight; the system clock when none. */
    Clock *clock = nullptr;
    /** The text scaler's factor for a font size of 1. */
    qreal textScale = 1;
};

class PlanningAllocation final : public QWidget {
public:
    explicit PlanningAllocation(PlanningAllocationArgs args, QWidget *parent = nullptr);

    /** Reads the controller's state afresh; the highlight stays while its discipline is a subject. */
    void rebuild();
    void setPlacement(bool wide, bool fixed);
    /** The page's text scale changed: the chart and the legend are built again at it. */
    void setTextScale(qreal textScale);
    /** How far the legend row of `disciplineId` shows its highlight, 0 … 1 (it fades over 320 ms). */
    [[nodiscard]] double rowHighlight(const QString &disciplineId) const;
    /** The least height of the line under the donut: 88 × the text scale clamped to 1 … 3. */
    [[nodiscard]] static int underHeight(qreal textScale);

    [[nodiscard]] const std::optional<QString> &hovered() const { return _hovered; }
    /** Highlights `disciplineId` (none clears); redraws only when it changes. */
    void hover(const std::optional<QString> &disciplineId);
    /** The subject under `point` of the 260 × 260 donut, or none. */
    [[nodiscard]] static DisciplineRef subjectAt(QPointF point, const PlanningShares &shares);

    [[nodiscard]] const PlanningShares &shares() const { return _shares; }
    [[nodiscard]] StudyDonut *donut() const { return _donut; }
    /** Where the donut is drawn inside the pointer region "planning-donut". */
    [[nodiscard]] QRectF donutRect() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /** Shows the highlight; the legend rows fade to it unless `animate` is false. */
    void showHighlight(bool animate);
    [[nodiscard]] QWidget *buildLegend();

    PlanningAllocationArgs _args;
    QPointer<StudyController> _controller;
    Clock &_clock;
    std::optional<QString> _hovered;
    PlanningShares _shares;
    QWidget *_body = nullptr;
    QWidget *_donutArea = nullptr;
    StudyDonut *_donut = nullptr;
    QWidget *_under = nullptr;
    QScrollArea *_listScroll = nullptr;
    int _listScrollValue = 0;
    QList<QWidget *> _rows;
};

} // namespace tirven
