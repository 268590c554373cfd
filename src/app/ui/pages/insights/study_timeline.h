// The study timeline of the insights page: the report's buckets as stacked bars or as lines, the
// header with the values switch and the kind toggle, the caption, the detail of the hovered or
// selected bucket and the "Registrar estudo" button. Bars and lines are painted; their geometry
// comes from study_timeline_rules.
#pragma once

#include "application/online/account_controller.h"
#include "base/clock.h"
#include "domain/disciplines/discipline.h"
#include "domain/insights/chart_compare.h"
#include "domain/insights/study_report.h"
#include "ui/pages/insights/study_timeline_rules.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tirven {

class TirButton;
class TirButtonBase;
class TirGhostToggle;

using StudyReportRef = std::shared_ptr<const StudyReport>;

/** The comparison series beside the student's own time, as the page reads it from the account. */
struct TimelineCompare {
    bool on = false;
    CompareSource source = CompareSource::general;
    /** "Desempenho geral", "Média dos amigos" or the community's name. */
    QString title;
    /** The community chosen in the account, if any. */
    std::optional<QString> groupName;
    /** Mean minutes per day key; none while nothing is loaded. */
    std::optional<CompareMinutes> minutes;
    /** Why there is nothing to draw (sign in, choose a community, a failed load). */
    std::optional<QString> note;
    std::function<void(bool)> onToggle;
    std::function<void(CompareSource)> onSource;
    std::function<void()> openAccountPage;
    std::function<void()> refresh;
    std::function<std::optional<CommunitySubjectsState>(QDate)> communitySubjectsOf;
    std::function<void(QDate)> loadCommunitySubjects;
};

/** What the page hands the timeline on every rebuild of its report. */
struct StudyTimelineInputs {
    StudyReportRef report;
    /** The state's disciplines in the state's order. */
    QList<DisciplineRef> disciplines;
    /** The daily goal; ignored for monthly reports. */
    qint64 goalMs = 0;
    /** Behind "Registrar estudo"; empty hides the button. */
    std::function<void()> onAddStudy;
    /** None without an account controller: no comparison control at all. */
    std::optional<TimelineCompare> compare;
};

/**
 * Keys: "report-timeline", "report-timeline-title", "report-hide-values", "report-chart-bars",
 * "report-chart-lines", "report-timeline-caption", "report-line-legend", "report-bars",
 * "report-line-chart", "report-chart-scrollbar", "report-detail", "report-bar-detail",
 * "report-segment-detail", "report-segment-detail-subject", "report-average-detail",
 * "report-detail-hint", "report-detail-subject-<id>", "report-add-study", "report-compare",
 * "report-compare-menu", "report-compare-<general|friends|group|site>", "report-compare-legend",
 * "report-compare-note", "report-compare-detail", "report-community-subjects",
 * "report-community-subjects-title", "report-community-subjects-note", "report-community-subject-<k>",
 * "report-community-others".
 */
class StudyTimeline final : public QWidget {
public:
    /** Told of every selection change: the bucket (none when cleared), its label, the discipline. */
    using SelectFn = std::function<void(std::optional<int> bucket, const QString &label,
                                        const std::optional<QString> &disciplineId)>;
    using Segment = std::pair<int, QString>;

    /** Its motion (grow-in, the change of kind, the value labels and segments) runs on `clock`. */
    StudyTimeline(bool lines, std::function<void(bool)> onLinesChanged, SelectFn onSelect, qreal textScale,
                  Clock &clock, QWidget *parent = nullptr);
    ~StudyTimeline() override;

    /** Another report object clears the selection; hover and the values switch stay. */
    void setInputs(StudyTimelineInputs inputs);
    /** The stored kind changed elsewhere. */
    void setStoredLines(bool lines);
    /** Fixed height of the whole panel, or none for its natural height. */
    void setPanelHeight(std::optional<int> height);
    void clearSelection();

    void select(int index, const std::optional<QString> &disciplineId = std::nullopt);
    void hover(std::optional<int> index);
    void hoverSegment(std::optional<Segment> segment);
    void setLines(bool lines);
    void setHideValues(bool hide);
    /** Selects the comparison bar of a bucket, or clears it when it is the one selected. */
    void selectCompare(int index);
    /** Opens the source menu under its button (only while the control is usable). */
    void openCompareMenu();

    [[nodiscard]] const StudyReport &report() const { return *_inputs.report; }
    [[nodiscard]] const QList<DisciplineRef> &disciplines() const { return _inputs.disciplines; }
    [[nodiscard]] std::optional<int> selected() const { return _selected; }
    [[nodiscard]] const std::optional<QString> &selectedDiscipline() const { return _selectedDiscipline; }
    [[nodiscard]] std::optional<int> hovered() const { return _hovered; }
    [[nodiscard]] const std::optional<Segment> &hoveredSegment() const { return _hoveredSegment; }
    [[nodiscard]] bool hideValues() const { return _hideValues; }
    [[nodiscard]] bool compareSelected() const { return _compareSelected; }
    [[nodiscard]] const std::optional<TimelineCompare> &compare() const { return _inputs.compare; }
    /** The comparison milliseconds per bucket, or none (off, monthly, not loaded). */
    [[nodiscard]] const std::optional<QList<std::optional<qint64>>> &compareValues() const
    {
        return _compareValues;
    }
    [[nodiscard]] bool lines() const { return _lines; }
    [[nodiscard]] int switches() const { return _switches; }
    /** The grow-in of the chart shown, 0 … 1. */
    [[nodiscard]] qreal growIn() const;
    /** How much of the bars (false) or the lines (true) shows while one kind fades into the other. */
    [[nodiscard]] qreal kindOpacity(bool linesView) const;
    /** The opacity of a bucket's own value label in the bar row: it fades in and out over 150 ms. */
    [[nodiscard]] qreal valueOpacity(int index, const QList<int> &labeled) const;
    /** The opacity of a discipline's segments: 1, or 0.25 beside a lit discipline, faded over 150 ms. */
    [[nodiscard]] qreal segmentOpacity(const QString &disciplineId) const;
    /** True while any of the timeline's motion still runs. */
    [[nodiscard]] bool moving() const;
    [[nodiscard]] qreal textScale() const { return _textScale; }
    /** None for monthly reports. */
    [[nodiscard]] std::optional<qint64> goal() const;
    [[nodiscard]] qint64 scaleMax() const;
    [[nodiscard]] const QList<qint64> &totals() const { return _totals; }
    [[nodiscard]] const QList<double> &averages() const { return _averages; }
    [[nodiscard]] ChartLineColors lineColors() const;
    [[nodiscard]] QString label(int index) const;
    /** The width kept for one axis label: "qua 30/09" or "10h 00min", whichever is wider, plus 12. */
    [[nodiscard]] qreal labelWidth() const;
    /** A value label shows: values not hidden and labelled, or the bucket hovered or selected. */
    [[nodiscard]] bool showsValue(int index, const QList<int> &labeled) const;
    /** The discipline lit in every bar: the hovered segment's, else the selected one. */
    [[nodiscard]] std::optional<QString> highlighted() const;
    [[nodiscard]] QWidget *chart() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void refreshHeader();
    void refreshDetail();
    void layoutChart();
    void startGrowIn();
    void startKindFade(qreal from);
    [[nodiscard]] qreal kindLevel() const;
    /** Runs `change`, then fades every value label and segment whose look it changed. `extra`
        names buckets the change brings into play (a newly hovered or selected one). */
    void changeWithFades(const std::function<void()> &change,
                         std::initializer_list<std::optional<int>> extra);
    void ensureMotion();
    void tick();
    void showKinds();
    void refreshCompareValues();
    void refreshCompareControl();
    void addCommunitySubjects(QVBoxLayout *column, int index);

    struct Fade {
        qreal from = 0;
        qreal to = 0;
        qint64 startUs = 0;
    };
    [[nodiscard]] qreal fadeLevel(const Fade &fade, int durationMs) const;

    qreal _textScale;
    Clock &_clock;
    std::function<void(bool)> _onLinesChanged;
    SelectFn _onSelect;
    StudyTimelineInputs _inputs;
    bool _storedLines;
    bool _lines;
    int _switches;
    bool _wasShown = false;
    std::optional<int> _selected;
    std::optional<QString> _selectedDiscipline;
    std::optional<int> _hovered;
    std::optional<Segment> _hoveredSegment;
    bool _compareSelected = false;
    bool _hideValues = false;
    // The values of the last report object and minutes map they were computed from.
    std::optional<QList<std::optional<qint64>>> _compareValues;
    const StudyReport *_compareCacheReport = nullptr;
    std::optional<CompareMinutes> _compareCacheMinutes;
    // One tick drives every motion below; it stops once all have settled.
    Timer _motion;
    qint64 _growStartUs = 0;
    int _growMs = 0;
    bool _growLines = false;
    std::optional<Fade> _kindFade;
    QHash<int, Fade> _valueFades;
    QHash<QString, Fade> _segmentFades;
    QList<qint64> _totals;
    QList<double> _averages;

    QLabel *_title;
    TirGhostToggle *_values;
    TirButtonBase *_barsKind;
    TirButtonBase *_linesKind;
    QWidget *_compareGroup;
    TirButtonBase *_compareToggle;
    TirButtonBase *_compareMenuButton;
    QWidget *_compareLegend;
    QLabel *_compareNote;
    QLabel *_caption;
    QWidget *_legend;
    QScrollArea *_scroll;
    QWidget *_bars;
    QWidget *_lineChart;
    QScrollArea *_detailBox;
    QWidget *_detailRow;
    TirButton *_add;
    QVBoxLayout *_column;
    std::optional<int> _panelHeight;
};

} // namespace tirven
