// Where the study time of the period (or of one timeline bucket) went: a donut of the studied
// disciplines and a list of them with time, share and a bar, flagging those that fall behind a
// minimum drawn from the time the queue plans for them. Pointing at a part or a row focuses that
// discipline; a click chooses it until it is clicked again.
#pragma once

#include "domain/disciplines/discipline.h"
#include "domain/disciplines/discipline_times.h"
#include "domain/insights/study_report.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QLabel;
class QScrollArea;
class QVariantAnimation;

namespace tirven {

class DistributionList;
class StudyDonut;
class TirButton;

using StudyReportRef = std::shared_ptr<const StudyReport>;

/** The timeline bucket the distribution shows instead of the whole period. */
struct DistributionBucket {
    QString label;
    std::optional<QString> disciplineId;
    DisciplineTimes byDiscipline;
};

/** The disciplines with time, most first; equal times keep the list's order. */
[[nodiscard]] QList<DisciplineRef> rankedStudiedSubjects(const QList<DisciplineRef> &disciplines,
                                                         const DisciplineTimes &totals);

/** A share of a total with one decimal and a decimal comma: "43,3%", "0,0%" of nothing. */
[[nodiscard]] QString distributionPercent(qint64 ms, qint64 total);

struct DistributionRow {
    DisciplineRef discipline;
    qint64 ms = 0;
    double share = 0;
    /** The least share the planned time asks for; only for the whole period with planned time. */
    std::optional<double> minimum;
    [[nodiscard]] bool behind() const { return minimum && *minimum > share + 1e-12; }
    QString tooltip;
};

struct DistributionInputs {
    StudyReportRef report;
    QList<DisciplineRef> disciplines;
    QString periodLabel;
    DisciplineTimes plannedTime;
    std::optional<DistributionBucket> bucket;
    std::function<void()> clearSelection;
};

/** The rows in the list's order: the studied disciplines ranked, then (for the whole period
 *  with study) the planned ones without time. */
[[nodiscard]] QList<DistributionRow> distributionRows(const DistributionInputs &inputs);

/**
 * Keys: "report-distribution-panel", "report-distribution-label", "report-distribution-clear-day",
 * "report-distribution-donut", "report-distribution-list", "report-distribution-empty",
 * and, painted in the list as parts for assistive technology, "report-distribution-subject-<id>",
 * "report-distribution-select-<id>", "report-behind-<id>", "report-subject-progress-<id>",
 * "report-minimum-<id>".
 */
class StudyDistribution final : public QWidget {
    Q_OBJECT

public:
    explicit StudyDistribution(qreal textScale = 1, QWidget *parent = nullptr);

    void setInputs(DistributionInputs inputs);
    /** The header's action at the right (the focus alerts' button); taken over. */
    void setHeaderAction(QWidget *action);
    void setPanelHeight(std::optional<int> height);

    [[nodiscard]] const std::optional<QString> &chosen() const { return _chosen; }
    [[nodiscard]] const std::optional<QString> &hovered() const { return _hovered; }
    [[nodiscard]] const QList<DistributionRow> &rows() const { return _rows; }
    /** Grows by one whenever the shown bucket changes; the donut then grows in again. */
    [[nodiscard]] int motion() const { return _motion; }
    [[nodiscard]] StudyDonut *donut() const;
    /** The painted rows of the list. */
    [[nodiscard]] DistributionList *list() const { return _rowsView; }
    /** The discipline whose part lies under a point of the donut's own box. */
    [[nodiscard]] std::optional<QString> subjectAt(QPointF point) const;

    void hover(const std::optional<QString> &id);
    void choose(const std::optional<QString> &id);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void refreshFocus();
    void arrange();

    qreal _textScale;
    DistributionInputs _inputs;
    std::optional<QString> _chosen;
    std::optional<QString> _hovered;
    int _motion = 0;
    QVariantAnimation *_grow = nullptr;
    QList<DisciplineRef> _ranked;
    DisciplineTimes _totals;
    qint64 _total = 0;
    QList<DistributionRow> _rows;

    QWidget *_panel;
    QLabel *_label;
    TirButton *_clear;
    QWidget *_headerAction = nullptr;
    QBoxLayout *_header;
    QWidget *_body;
    QWidget *_donutBox;
    QScrollArea *_list;
    QLabel *_empty;
    DistributionList *_rowsView;
};

} // namespace tirven
