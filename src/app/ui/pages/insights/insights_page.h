// The "Tempo estudado" tab of the progress page: the period and subject choice, the summary with
// its trend, the four metric cards, the study timeline and the study records with their edit and
// remove dialogs. It follows the study controller itself and rebuilds its report only when the
// entries, the local minute, the period or the filter changed.
#pragma once

#include "base/clock.h"
#include "base/listenable.h"
#include "domain/insights/study_report.h"
#include "ui/pages/insights/study_distribution.h"
#include "ui/pages/insights/study_timeline.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QGridLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tirven {

class AccountController;
class InsightsGlyph;
class StudyCalendarPanel;
class StudyDistribution;
class StudyRecordList;
class StudyController;
class TirButton;
class TirButtonBase;
class TirFormButton;

/**
 * Keys: "report-period-week", "report-period-month", "report-period-all",
 * "report-subject-filter", "report-no-subjects", "report-summary-trend", "report-summary",
 * "report-today", "report-total", "report-mean", "report-streak", "report-streak-caption",
 * "report-records-panel", "report-records-count", "report-records-empty", "report-records-list",
 * "report-more-records", and, painted in the records list as parts for assistive technology,
 * "report-record-<i>", "report-edit-record-<i>", "report-delete-record-<i>";
 * "report-focus-alert".
 */
class InsightsPage final : public QWidget {
public:
    static constexpr int kRecordsPage = 30;

    /** Without `account` the timeline offers no comparison. */
    InsightsPage(StudyController &controller, Clock &clock, qreal textScale,
                 AccountController *account = nullptr, QWidget *parent = nullptr);
    ~InsightsPage() override;

    [[nodiscard]] ReportPeriod period() const { return _period; }
    [[nodiscard]] const DisciplineFilter &filter() const { return _filter; }
    [[nodiscard]] int shownRecords() const { return _shownRecords; }
    [[nodiscard]] bool isBusy() const { return _busy; }
    [[nodiscard]] bool isChoosing() const { return _choosing; }
    [[nodiscard]] StudyTimeline *timeline() const { return _timeline; }
    [[nodiscard]] StudyCalendarPanel *calendarPanel() const { return _calendar; }
    [[nodiscard]] StudyDistribution *distribution() const { return _distribution; }
    /** The painted rows of the records panel. */
    [[nodiscard]] StudyRecordList *records() const { return _records; }
    /** The report of the period and filter, from the cache while entries and minute stay. */
    [[nodiscard]] StudyReportRef report();

    void setPeriod(ReportPeriod period);
    void setFilter(DisciplineFilter filter);
    void showMoreRecords();
    QCoro::Task<> addStudy();
    QCoro::Task<> editRecord(int index);
    QCoro::Task<> removeRecord(int index);
    QCoro::Task<> chooseSubjects();

    /** The subject button's label for the filter and the disciplines it leaves. */
    [[nodiscard]] static QString filterLabel(const DisciplineFilter &filter, const QStringList &shownNames);
    /** Metric cards in a row: 4, 2 or 1. */
    [[nodiscard]] static int metricColumns(qreal width, qreal textScale);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    /** Applies a change of the selection in one rebuild: the report anew, 30 records from the top. */
    void applyFilter();
    void refresh();
    void refreshRecords(const StudyReport &report);
    void sizeRecordsList();
    void arrange();
    QCoro::Task<> runRecordDialog(QCoro::Task<bool> dialog);
    /** The comparison as the account has it now; asks for its data when it is to be drawn. */
    [[nodiscard]] std::optional<TimelineCompare> timelineCompare(const StudyReport &report);

    QPointer<StudyController> _controller;
    Clock &_clock;
    qreal _textScale;
    ListenerId _listener = 0;
    QPointer<AccountController> _account;
    ListenerId _accountListener = 0;

    ReportPeriod _period = ReportPeriod::week;
    DisciplineFilter _filter;
    int _shownRecords = kRecordsPage;
    bool _busy = false;
    bool _choosing = false;
    StudyReportRef _cached;
    QList<StudyEntryRef> _cachedEntries;
    bool _hasCachedEntries = false;
    std::optional<qint64> _cachedMinute;
    StudyReportRef _recordsReport;
    int _recordsShown = -1;
    bool _recordsBusy = false;

    QWidget *_bar;
    QList<TirFormButton *> _chips;
    TirButton *_subjects;
    QLabel *_noSubjects;
    QWidget *_summaryRow;
    InsightsGlyph *_trend;
    QLabel *_summary;
    QWidget *_cards;
    QGridLayout *_cardGrid;
    QList<QWidget *> _cardList;
    QLabel *_today;
    QLabel *_total;
    QLabel *_mean;
    QLabel *_streak;
    QLabel *_streakCaption;
    StudyTimeline *_timeline;
    QWidget *_chartsRow;
    StudyDistribution *_distribution;
    /** The distribution's header button to the focus alerts; made when the first alert shows. */
    TirButtonBase *_focusAlert = nullptr;
    std::optional<bool> _chartsSideBySide;
    /** The timeline bucket the user chose, shown only with the report it was chosen on. */
    std::optional<DistributionBucket> _selection;
    StudyReportRef _selectionReport;
    QWidget *_recordsPanel;
    QLabel *_recordsCount;
    QLabel *_recordsEmpty;
    QScrollArea *_recordsList;
    StudyRecordList *_records;
    TirButton *_more;
    QWidget *_lowerRow;
    StudyCalendarPanel *_calendar;
    std::optional<bool> _lowerSideBySide;
    int _columns = 0;
};

} // namespace tirven
