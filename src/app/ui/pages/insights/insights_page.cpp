/*
 * Shows a study report for one period and a choice of disciplines as cards, charts, records and a
 * calendar. The constructor builds the fixed widgets once; refresh() writes the current values
 * into them after a notice from either controller and after the page's own actions, and ends with
 * arrange(), which fits the layout to the width. report() keeps the last report, and the
 * timeline's selection and the record rows compare with that pointer to learn whether they are
 * still current. The dialogs are coroutines that may outlast the page, so after a wait they check
 * a weak pointer before they touch a member.
 */
#include "ui/pages/insights/insights_page.h"

#include "application/online/account_controller.h"
#include "application/study/study_controller.h"
#include "domain/insights/report_trend.h"
#include "domain/insights/study_insights.h"
#include "domain/insights/study_streak.h"
#include "domain/planning/planned_time.h"
#include "ui/kit/dialogs/focus_dialog.h"
#include "ui/kit/formatters.h"
#include "ui/kit/panel.h"
#include "ui/kit/section_title.h"
#include "ui/kit/thin_scroll_bar.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_form_button.h"
#include "ui/kit/tir_icon_button.h"
#include "ui/kit/tir_line_icon.h"
#include "ui/kit/widget_colors.h"
#include "ui/pages/insights/insights_glyph.h"
#include "ui/pages/insights/insights_text.h"
#include "ui/pages/insights/report_subject_dialog.h"
#include "ui/pages/insights/report_summary.h"
#include "ui/pages/insights/rest_weekdays_label.h"
#include "ui/pages/insights/study_calendar_panel.h"
#include "ui/pages/insights/study_record_list.h"
#include "ui/pages/sessions/manual_study_dialog.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// The text is plain, so angle brackets in it aren't read as markup. The accessible name is set
// here once; a label whose text changes later has to go through setLabelText().
QLabel *pageLabel(const QString &key, const QString &text, qreal size, int weight, QRgb color,
                  QWidget *parent)
{
    auto *label = newInsightsLabel(text, parent);
    label->setObjectName(key);
    label->setTextFormat(Qt::PlainText);
    label->setFont(TirFonts::text(size, weight));
    setTextColor(label, QColor::fromRgba(color));
    label->setAccessibleName(text);
    return label;
}

// QLabel::setText() leaves an accessible name that was set by hand as it is, so assistive
// technology would go on reading the old value.
void setLabelText(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setAccessibleName(text);
}

// These words end the object names of the period chips, so they are keys and not texts to
// translate.
QString periodName(ReportPeriod period)
{
    switch (period) {
    case ReportPeriod::week:
        return u"week"_s;
    case ReportPeriod::month:
        return u"month"_s;
    case ReportPeriod::all:
        return u"all"_s;
    }
    return {};
}

// The local minute a report was built in, as one comparable number.
qint64 localMinute(const DateTime &now)
{
    // Each factor is larger than the highest value of the part added after it (13 for months, 32
    // for days), so two different minutes can't give the same number and a later one gives a
    // larger one. Within a day 14:07 adds 14 × 60 + 7 = 847. The numbers have gaps between months,
    // so a difference of two is no duration.
    const DateTime local = now.toLocal();
    return ((((qint64(local.year()) * 13 + local.month()) * 32 + local.day()) * 24 + local.hour()) * 60)
        + local.minute();
}

// Compares the identity of the entries, not their contents: an equal copy counts as different, and
// an entry altered in place would go unnoticed.
bool sameEntries(const QList<StudyEntryRef> &a, const QList<StudyEntryRef> &b)
{
    // Copies of a QList share their storage until one is changed, so the usual case is settled
    // without the loop.
    if (a.constData() == b.constData() && a.size() == b.size())
        return true;
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].get() != b[i].get())
            return false;
    }
    return true;
}

} // namespace

InsightsPage::InsightsPage(StudyController &controller, Clock &clock, qreal textScale,
                           AccountController *account, QWidget *parent)
    : QWidget(parent)
    , _controller(&controller)
    , _clock(clock)
    , _textScale(textScale)
    , _account(account)
{
    setObjectName(u"studied"_s);
    setAccessibleName(u"Tempo estudado"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // Selection bar: the three periods and the subject filter.
    _bar = new QWidget(this);
    _bar->setObjectName(u"report-selection"_s);
    auto *barLayout = new QBoxLayout(QBoxLayout::LeftToRight, _bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(8);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    // The order has to match the values of ReportPeriod, because refresh() marks chip i when
    // int(_period) equals i.
    const std::pair<ReportPeriod, QString> periods[] = {{ReportPeriod::week, u"7 dias"_s},
                                                        {ReportPeriod::month, u"30 dias"_s},
                                                        {ReportPeriod::all, u"Todo o histórico"_s}};
    for (const auto &[period, text] : periods) {
        auto *chip = new TirFormButton(text, TirFormButtonKind::chip, std::nullopt, _bar);
        chip->setObjectName(u"report-period-"_s + periodName(period));
        chip->setAccessibleName(text);
        connect(chip, &QAbstractButton::clicked, this, [this, p = period] { setPeriod(p); });
        chips->addWidget(chip);
        _chips.append(chip);
    }
    chips->addStretch(1);
    barLayout->addLayout(chips, 1);
    _subjects = new TirButton(QString(), TirButtonKind::outlined, _bar);
    _subjects->setObjectName(u"report-subject-filter"_s);
    _subjects->setLeadingIcon(new InsightsGlyph(InsightsGlyphKind::filter));
    // The task isn't awaited here and goes on by itself; _choosing keeps a second click from
    // opening another dialog.
    connect(_subjects, &QAbstractButton::clicked, this, [this] { (void)chooseSubjects(); });
    barLayout->addWidget(_subjects);
    column->addWidget(_bar);

    _noSubjects = pageLabel(u"report-no-subjects"_s,
                            u"Nenhuma disciplina selecionada. Escolha uma ou toque em Todas."_s, 13, 400,
                            TirColors::muted, this);
    _noSubjects->setWordWrap(true);
    column->addWidget(_noSubjects);

    _summaryRow = new QWidget(this);
    auto *summaryLayout = new QHBoxLayout(_summaryRow);
    summaryLayout->setContentsMargins(0, 0, 0, 0);
    summaryLayout->setSpacing(8);
    _trend = new InsightsGlyph(InsightsGlyphKind::insights, _summaryRow);
    _trend->setObjectName(u"report-summary-trend"_s);
    _trend->setIconSize(18);
    summaryLayout->addWidget(_trend, 0, Qt::AlignTop);
    _summary =
        pageLabel(u"report-summary"_s, QString(), 14 * textScale, 600, TirColors::lightInk, _summaryRow);
    _summary->setWordWrap(true);
    summaryLayout->addWidget(_summary, 1);
    column->addWidget(_summaryRow);

    // The metric cards.
    _cards = new QWidget(this);
    _cardGrid = new QGridLayout(_cards);
    _cardGrid->setContentsMargins(0, 0, 0, 0);
    _cardGrid->setSpacing(16);
    // Sets the member passed as value and takes over the caption, which comes without a parent.
    // The card isn't put in the grid here: it joins _cardList, whose order is the reading order,
    // and arrange() gives it a cell.
    const auto card = [this](const QString &title, const QString &key, QLabel *&value, QLabel *caption) {
        auto *body = new QWidget;
        auto *layout = new QVBoxLayout(body);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        layout->addWidget(pageLabel(key + u"-label"_s, title, 13, 500, TirColors::muted, body));
        value = pageLabel(key, QString(), 28 * _textScale, 600, TirColors::lightInk, body);
        layout->addWidget(value);
        if (caption) {
            caption->setParent(body);
            caption->setWordWrap(true);
            layout->addWidget(caption);
        }
        layout->addStretch(1);
        auto *panel = new Panel(body, 16, PanelVariant::metric, _cards);
        panel->setObjectName(key + u"-card"_s);
        _cardList.append(panel);
    };
    card(u"Hoje"_s, u"report-today"_s, _today, nullptr);
    card(u"No período"_s, u"report-total"_s, _total, nullptr);
    card(
        u"Média por dia"_s, u"report-mean"_s, _mean,
        pageLabel(u"report-mean-caption"_s, u"Inclui dias sem estudo"_s, 12, 400, TirColors::muted, nullptr));
    // Kept in a member, unlike the caption of the mean, because refresh() rewrites it with the
    // rest days and the best streak.
    _streakCaption = pageLabel(u"report-streak-caption"_s, QString(), 12, 400, TirColors::muted, nullptr);
    card(u"Sequência"_s, u"report-streak"_s, _streak, _streakCaption);
    column->addWidget(_cards);

    // The timeline.
    QPointer<StudyController> owner(&controller);
    // The callbacks stay with the timeline for its whole life. The first reaches the controller
    // through a weak pointer, as the page doesn't own it; the second uses the page itself, which
    // is the timeline's ancestor.
    _timeline = new StudyTimeline(
        controller.state()->preferences().reportLines,
        [owner](bool lines) {
            if (owner)
                owner->setReportLines(lines);
        },
        [this](std::optional<int> bucket, const QString &label, const std::optional<QString> &disciplineId) {
            // No bucket, no report or an index past the last bucket all mean that nothing is
            // selected.
            if (!bucket || !_cached || *bucket >= _cached->buckets.size()) {
                _selection.reset();
            } else {
                // Copies the bucket's times instead of keeping its index, which would mean another
                // day once the period changes.
                _selection = DistributionBucket{.label = label,
                                                .disciplineId = disciplineId,
                                                .byDiscipline = _cached->buckets[*bucket].byDiscipline};
            }
            // Remembers which report the selection was made in; refresh() passes it on only while
            // that same report is shown.
            _selectionReport = _cached;
            refresh();
        },
        textScale, clock, this);
    // The timeline and the distribution: side by side on a wide page, else one above the other.
    _chartsRow = new QWidget(this);
    auto *charts = new QBoxLayout(QBoxLayout::TopToBottom, _chartsRow);
    charts->setContentsMargins(0, 0, 0, 0);
    charts->setSpacing(16);
    _timeline->setParent(_chartsRow);
    // The stretches 7 and 5 count when the two are side by side: of 1216 px, less the gap of 16,
    // the timeline gets 700 and the distribution 500.
    charts->addWidget(_timeline, 7);
    _distribution = new StudyDistribution(textScale, _chartsRow);
    charts->addWidget(_distribution, 5);
    column->addWidget(_chartsRow);

    // The records panel.
    auto *records = new QWidget;
    auto *recordsColumn = new QVBoxLayout(records);
    recordsColumn->setContentsMargins(0, 0, 0, 0);
    recordsColumn->setSpacing(6);
    auto *historyIcon = new InsightsGlyph(InsightsGlyphKind::history);
    recordsColumn->addWidget(new SectionTitle(u"Registros de estudo"_s, historyIcon));
    recordsColumn->addWidget(pageLabel(u"report-records-note"_s,
                                       u"Tempos registrados; trechos fora do período não contam."_s, 12, 400,
                                       TirColors::muted, records));
    _recordsCount = pageLabel(u"report-records-count"_s, QString(), 12, 500, TirColors::muted, records);
    recordsColumn->addWidget(_recordsCount);
    _recordsEmpty = pageLabel(u"report-records-empty"_s, u"Nenhum registro nesta seleção."_s, 13, 400,
                              TirColors::muted, records);
    recordsColumn->addWidget(_recordsEmpty);
    _recordsList = new QScrollArea(records);
    _recordsList->setObjectName(u"report-records-list"_s);
    _recordsList->setAccessibleName(u"Registros de estudo"_s);
    _recordsList->setFrameShape(QFrame::NoFrame);
    _recordsList->setWidgetResizable(true);
    _recordsList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _recordsList->viewport()->setAutoFillBackground(false);
    makeThinScrollBar(_recordsList->verticalScrollBar());
    // The row is an index into the records of the cached report, and editRecord() and
    // removeRecord() look it up there.
    _records = new StudyRecordList(textScale, [this](int row, StudyRecordList::Action action) {
        if (action == StudyRecordList::Action::edit)
            (void)editRecord(row);
        else
            (void)removeRecord(row);
    });
    _recordsList->setWidget(_records);
    // Stands after setWidget() because that call turns the background filling on.
    _records->setAutoFillBackground(false);
    recordsColumn->addWidget(_recordsList);
    _more = new TirButton(QString(), TirButtonKind::text, records);
    _more->setObjectName(u"report-more-records"_s);
    connect(_more, &QAbstractButton::clicked, this, [this] { showMoreRecords(); });
    recordsColumn->addWidget(_more, 0, Qt::AlignLeft);
    // The records and the year calendar: side by side on a wide page, else one above the other.
    _lowerRow = new QWidget(this);
    auto *lower = new QBoxLayout(QBoxLayout::TopToBottom, _lowerRow);
    lower->setContentsMargins(0, 0, 0, 0);
    lower->setSpacing(24);
    _recordsPanel = new Panel(records, 16, PanelVariant::standard, _lowerRow);
    _recordsPanel->setObjectName(u"report-records-panel"_s);
    _recordsPanel->setAccessibleName(u"Registros de estudo"_s);
    lower->addWidget(_recordsPanel, 1, Qt::AlignTop);
    _calendar = new StudyCalendarPanel(controller, clock, textScale, _lowerRow);
    lower->addWidget(_calendar, 1, Qt::AlignTop);
    column->addWidget(_lowerRow);
    column->addStretch(1);

    // The listeners come last, when every widget that refresh() writes to exists. The call below
    // then fills them and gives the cards their first cells.
    _listener = controller.addListener([this] { refresh(); });
    if (_account)
        _accountListener = _account->addListener([this] { refresh(); });
    refresh();
}

// Either controller may be gone before the page; its weak pointer is null then and nothing is left
// to remove.
InsightsPage::~InsightsPage()
{
    if (_controller)
        _controller->removeListener(_listener);
    if (_account)
        _account->removeListener(_accountListener);
}

// Describes the comparison for the timeline, or gives none without an account controller. The
// callbacks hold that controller weakly and not the page, because the timeline may call them long
// after this build.
std::optional<TimelineCompare> InsightsPage::timelineCompare(const StudyReport &report)
{
    if (!_account)
        return std::nullopt;
    const QPointer<AccountController> account = _account;
    const ChartCompare &setting = account->compare();
    const std::optional<OnlineAccount> &online = account->account();
    std::optional<QString> groupName;
    // Stays empty without a group, while a group without a name gets the general wording. The
    // title below falls back to the same words, so it has a text in both cases.
    if (online && online->group)
        groupName = online->groupName.value_or(u"Sua comunidade"_s);
    TimelineCompare compare{
        .on = setting.on,
        .source = setting.source,
        .title = setting.source == CompareSource::general ? u"Desempenho geral"_s
            : setting.source == CompareSource::friends    ? u"Média dos amigos"_s
                                                          : groupName.value_or(u"Sua comunidade"_s),
        .groupName = groupName,
        .minutes = account->compareMinutes(),
        .note = account->compareError(),
        .onToggle =
            [account](bool on) {
                if (account)
                    (void)account->setCompare(account->compare().copyWith(on));
            },
        .onSource =
            [account](CompareSource source) {
                // Choosing a source also turns the comparison on, whereas the toggle above leaves
                // the source as it was.
                if (account)
                    (void)account->setCompare(account->compare().copyWith(true, source));
            },
        .openAccountPage =
            [account] {
                if (account)
                    (void)account->openAccountPage();
            },
        .refresh =
            [account] {
                if (account)
                    (void)account->refresh();
            },
        .communitySubjectsOf = [account](QDate day) -> std::optional<CommunitySubjectsState> {
            return account ? account->communitySubjectsOf(day) : std::nullopt;
        },
        .loadCommunitySubjects =
            [account](QDate day) {
                if (account)
                    (void)account->loadCommunitySubjects(day);
            },
    };
    // Asked on each refresh while the comparison is on, and a notice leads back to refresh(). It
    // therefore relies on loadCompare() not notifying again for days it already has; otherwise the
    // two would keep each other going. Monthly buckets aren't days, so a monthly report asks for
    // nothing.
    if (setting.on && !report.monthly) {
        // After this build: the load notifies when it starts, and that rebuilds the page.
        const int days = int(report.buckets.size());
        // The page is the timer's context, so the call is dropped if the page is destroyed before
        // it runs.
        QTimer::singleShot(0, this, [account, days] {
            if (account)
                (void)account->loadCompare(days);
        });
    }
    return compare;
}

// The period and the filter aren't part of the test: whoever changes them has to drop _cached, as
// applyFilter() does. Each build gives a new pointer, and a new local minute alone is enough for
// one, so at the next refresh the bucket selection ends and the record rows are made again.
StudyReportRef InsightsPage::report()
{
    const DateTime now = _clock.now();
    const qint64 minute = localMinute(now);
    const StudyState &state = *_controller->state();
    if (_cached && _hasCachedEntries && sameEntries(_cachedEntries, state.entries())
        && _cachedMinute == minute) {
        // Takes over the list just compared, so the next check meets shared storage and skips the
        // loop.
        _cachedEntries = state.entries();
        return _cached;
    }
    _cached = std::make_shared<StudyReport>(buildStudyReport(state, now, _period, _filter));
    _cachedEntries = state.entries();
    _hasCachedEntries = true;
    _cachedMinute = minute;
    return _cached;
}

void InsightsPage::setPeriod(ReportPeriod period)
{
    _period = period;
    applyFilter();
}

// No filter means all disciplines; a filter with an empty set means none.
void InsightsPage::setFilter(DisciplineFilter filter)
{
    _filter = std::move(filter);
    applyFilter();
}

// The one way to a different report on purpose: drops the cache, returns to the first batch of
// records and scrolls to the top. The -1 can't equal a number of rows, so refreshRecords() fills
// the list again. The scrolling comes after refresh(), when the list holds its new rows.
void InsightsPage::applyFilter()
{
    _cached.reset();
    _shownRecords = kRecordsPage;
    _recordsShown = -1;
    refresh();
    _recordsList->verticalScrollBar()->setValue(0);
}

void InsightsPage::showMoreRecords()
{
    _shownRecords += kRecordsPage;
    refresh();
}

// The names are those of disciplines that exist, so ids of vanished ones don't count: a filter of
// three ids with one left shows that one's name, and with none left "Nenhuma disciplina".
QString InsightsPage::filterLabel(const DisciplineFilter &filter, const QStringList &shownNames)
{
    if (!filter)
        return u"Todas as disciplinas"_s;
    if (shownNames.isEmpty())
        return u"Nenhuma disciplina"_s;
    if (shownNames.size() == 1)
        return shownNames.first();
    return QString::number(shownNames.size()) + u" disciplinas"_s;
}

// Gives 4, 2 or 1 but not 3, which would leave the four cards with a broken row. The limits grow
// with the text: at a scale of 1.3 they are 1300 and 728, so 1100 px give 2 columns.
int InsightsPage::metricColumns(qreal width, qreal textScale)
{
    if (width >= 1000 * textScale)
        return 4;
    if (width >= 560 * textScale)
        return 2;
    return 1;
}

// May run at any time and any number of times, as it derives everything from the state, the clock
// and the page's few flags.
void InsightsPage::refresh()
{
    if (!_controller)
        return;
    // This copy keeps the report alive to the end of the method, even if a call in between
    // replaced _cached.
    const StudyReportRef current = report();
    const StudyReport &r = *current;
    const StudyState &state = *_controller->state();
    const DateTime now = _clock.now();

    for (int i = 0; i < _chips.size(); ++i)
        _chips[i]->setSelected(int(_period) == i);

    QStringList shownNames;
    QList<DisciplineRef> shown;
    for (const DisciplineRef &d : state.disciplines()) {
        if (!_filter || _filter->contains(d->id)) {
            shownNames.append(d->name);
            shown.append(d);
        }
    }
    const QString label = filterLabel(_filter, shownNames);
    _subjects->setText(label);
    _subjects->setToolTip(u"Filtrar: "_s + label);
    _subjects->setAccessibleName(u"Filtrar: "_s + label);
    _subjects->setEnabled(!_choosing);
    // Appears only for a filter that leaves nothing; a user without any disciplines and without a
    // filter doesn't get this hint.
    _noSubjects->setVisible(_filter && shown.isEmpty());

    const StudyPreferences &preferences = state.preferences();
    // The whole history has no period before it, so previous stays empty and both the summary and
    // the trend are worked out without a comparison.
    std::optional<qint64> previous;
    if (_period != ReportPeriod::all)
        previous = previousPeriodMs(state, r.start, r.days, _filter);
    // The daily goal is for all study, but under a filter r.todayMs counts the chosen disciplines
    // alone. A second report without the filter is then built just for today's total, on each
    // refresh, since it isn't cached.
    const qint64 todayForGoal =
        _filter ? buildStudyReport(state, now, ReportPeriod::week).todayMs : r.todayMs;
    const QString summary =
        reportSummary(r.days, preferences.dailyGoalMinutes, r.totalMs(), previous, todayForGoal);
    setLabelText(_summary, summary);
    _summaryRow->setVisible(!summary.isEmpty());
    switch (reportTrend(r.totalMs(), previous)) {
    case ReportTrend::up:
        _trend->setKind(InsightsGlyphKind::trendUp);
        break;
    case ReportTrend::down:
        _trend->setKind(InsightsGlyphKind::trendDown);
        break;
    case ReportTrend::same:
        _trend->setKind(InsightsGlyphKind::trendFlat);
        break;
    case ReportTrend::none:
        _trend->setKind(InsightsGlyphKind::insights);
        break;
    }
    _trend->setColor(brandAccent(this));

    const StudyStreak streak = studyStreak(state, now, _filter, preferences.restWeekdays);
    setLabelText(_today, formatStudy(r.todayMs));
    setLabelText(_total, formatStudy(r.totalMs()));
    setLabelText(_mean, formatStudy(qint64(std::round(r.meanMs()))));
    setLabelText(_streak, QString::number(streak.current) + (streak.current == 1 ? u" dia"_s : u" dias"_s));
    setLabelText(_streakCaption,
                 preferences.restWeekdays.isEmpty()
                     ? QString(u"Dias seguidos com estudo · melhor: "_s + QString::number(streak.best))
                     : u"Folga: "_s + restWeekdaysLabel(preferences.restWeekdays) + u" · melhor: "_s
                         + QString::number(streak.best));

    // The callbacks made below are kept by other widgets or by a dialog, so they reach the page
    // through this weak pointer.
    QPointer<InsightsPage> self(this);
    std::function<void()> add;
    // Left empty when there is no discipline to record for or a record dialog is open, so the
    // timeline has no action to call. refresh() has to run whenever _busy changes for this to stay
    // right.
    if (!state.disciplines().isEmpty() && !_busy)
        add = [self] {
            if (self)
                (void)self->addStudy();
        };
    _timeline->setStoredLines(preferences.reportLines);
    // The goal goes from minutes to milliseconds: 30 minutes become 1,800,000.
    _timeline->setInputs({.report = current,
                          .disciplines = state.disciplines(),
                          .goalMs = qint64(preferences.dailyGoalMinutes) * 60'000,
                          .onAddStudy = std::move(add),
                          .compare = timelineCompare(r)});
    // The same limits stand in arrange() and resizeEvent(). They have to change together, or the
    // timeline could keep the fixed height of 430 while the charts are stacked.
    const bool sideBySide = width() >= 840 && _textScale <= 1.3;
    _timeline->setPanelHeight(sideBySide ? std::optional<int>(430) : std::nullopt);
    // A selection made in an earlier report is kept but not shown, as its bucket may cover other
    // days or disciplines.
    const bool selectionShown = _selection && _selectionReport == current;
    _distribution->setInputs(
        {.report = current,
         .disciplines = shown,
         .periodLabel = _period == ReportPeriod::week
             ? u"Últimos 7 dias"_s
             : (_period == ReportPeriod::month ? u"Últimos 30 dias"_s : u"Todo o histórico"_s),
         .plannedTime = plannedTime(state),
         .bucket = selectionShown ? _selection : std::nullopt,
         .clearSelection = [self] {
             if (!self)
                 return;
             // The page has its own copy of the selection beside the timeline's, so both are
             // cleared before the distribution is filled again.
             self->_selection.reset();
             self->_timeline->clearSelection();
             self->refresh();
         }});
    const QList<FocusAlert> alerts = focusAlerts(state, now);
    // The button is made at the first alert and then kept; later refreshes change its text and
    // hide it when there are no alerts, so the header gets a single button.
    if (!alerts.isEmpty() && !_focusAlert) {
        auto *icon = new TirLineIcon(TirLineGlyph::arrowUpward);
        icon->setColor(QColor::fromRgba(0xFFF2CA66));
        auto *button = new TirIconButton(icon);
        button->setObjectName(u"report-focus-alert"_s);
        connect(button, &QAbstractButton::clicked, this, [self] {
            if (!self || !self->_controller)
                return;
            // The alerts of the moment of the click, as the dialog shows them until it closes.
            QList<FocusAlertRow> rows;
            for (const FocusAlert &alert : focusAlerts(*self->_controller->state(), self->_clock.now()))
                rows.append({alert.discipline->name, alert.studiedShare, alert.plannedShare});
            (void)focusDialog(self, std::move(rows));
        });
        _focusAlert = button;
        _distribution->setHeaderAction(button);
    }
    if (_focusAlert) {
        const QString tip = QString::number(alerts.size()) + u" para estudar mais · últimos 7 dias"_s;
        _focusAlert->setToolTip(tip);
        _focusAlert->setAccessibleName(tip);
        _focusAlert->setVisible(!alerts.isEmpty());
    }
    refreshRecords(r);
    _calendar->refresh();
    arrange();
}

// Expects the report that report() has just returned, because it stores _cached as the one shown.
// The texts above the list are set on each call, the rows only when something they depend on has
// changed.
void InsightsPage::refreshRecords(const StudyReport &report)
{
    const int count = int(report.records.size());
    // Were the limit 20, a report with 35 records would read "20 de 35" and the button would offer
    // the other 15; with 12 records all are shown and the button is hidden.
    const int shown = std::min(_shownRecords, count);
    setLabelText(_recordsCount,
                 QString::number(shown) + u" de "_s + QString::number(count)
                     + u" registros · mais recentes primeiro"_s);
    _recordsEmpty->setVisible(count == 0);
    _recordsList->setVisible(count > 0);
    _more->setVisible(count > _shownRecords);
    const QString moreText = u"Mostrar mais ("_s + QString::number(count - shown) + u" restantes)"_s;
    _more->setText(moreText);
    _more->setAccessibleName(moreText);
    // Making the rows again on each notice would be wasted work for an unchanged list. _busy
    // belongs to the test because it decides whether the rows offer their actions.
    if (_recordsReport.get() == &report && _recordsShown == shown && _recordsBusy == _busy)
        return;
    // A shared pointer and not a bare address: while it is held, a later report can't be created
    // at the same address and pass for this one.
    _recordsReport = _cached;
    _recordsShown = shown;
    _recordsBusy = _busy;
    const StudyState &state = *_controller->state();
    // Saves a search through the disciplines for each record. An id that isn't found gives an
    // empty name.
    QHash<QString, QString> names;
    for (const DisciplineRef &d : state.disciplines())
        names.insert(d->id, d->name);
    QList<StudyRecordRow> rows;
    rows.reserve(shown);
    for (int i = 0; i < shown; ++i) {
        const ReportRecord &record = report.records[i];
        const DateTime start = record.entry->startedAt.toLocal();
        // A record is the part of an entry inside the period. For an entry from 23:30 to 00:30 and
        // a period that starts at midnight, the row gives the entry's own start, 23:30, with the
        // duration of the part, and the suffix explains why the two don't match.
        const bool clipped = record.start != record.entry->startedAt || record.end != record.entry->endedAt();
        rows.append({.name = names.value(record.entry->disciplineId),
                     .when = formatDate(start) + u" · "_s
                         + QString::number(start.hour()).rightJustified(2, u'0') + u':'
                         + QString::number(start.minute()).rightJustified(2, u'0')
                         + (clipped ? u" · trecho do período"_s : QString()),
                     .duration = formatStudy(record.durationMs())});
    }
    _records->setRows(std::move(rows), !_busy);
    sizeRecordsList();
}

// Depends on _recordsShown and _lowerSideBySide, so it runs after either is set. The first refresh
// comes here before arrange() has decided and counts as stacked; arrange() then calls it again.
void InsightsPage::sizeRecordsList()
{
    // In a panel of fixed height the list fills what the panel leaves; otherwise it has its own.
    if (_lowerSideBySide.value_or(false)) {
        // Undoes the fixed height of the stacked layout, which had set both the minimum and the
        // maximum.
        _recordsList->setMinimumHeight(0);
        _recordsList->setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    // A scale below 1 doesn't shrink the list. Two rows at 1.5 give 176 × 1.5 = 264 px; four would
    // need 352, are cut to 320 and give 480. The inner maximum turns the -1 left by applyFilter()
    // into 0.
    const qreal s = std::max<qreal>(1, _textScale);
    _recordsList->setFixedHeight(int(std::min(88 * std::max(0, _recordsShown), 320) * s));
}

// The common course of the three record dialogs: while one is open _busy bars another. The task
// yields true when something was saved.
QCoro::Task<> InsightsPage::runRecordDialog(QCoro::Task<bool> dialog)
{
    QPointer<InsightsPage> self(this);
    _busy = true;
    refresh();
    bool saved = false;
    // The exception is kept, so that _busy is cleared first and the page doesn't stay locked after
    // a failed dialog.
    std::exception_ptr failure;
    try {
        saved = co_await std::move(dialog);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        _busy = false;
        // After a save the report is built again and the list goes back to its start. After a
        // cancel the refresh just gives the actions back.
        if (saved)
            applyFilter();
        else
            refresh();
    }
    // Passed on even if the page is gone, so whoever awaits the task learns of the failure.
    if (failure)
        std::rethrow_exception(failure);
}

// Checks again what refresh() checked when it offered the action, because the state may have
// changed between that refresh and the click.
QCoro::Task<> InsightsPage::addStudy()
{
    if (_busy || !_controller || _controller->state()->disciplines().isEmpty())
        co_return;
    QCoro::Task<bool> dialog = manualStudyDialog(this, *_controller);
    co_await runRecordDialog(std::move(dialog));
}

QCoro::Task<> InsightsPage::editRecord(int index)
{
    if (_busy || !_controller || !_cached || index < 0 || index >= _cached->records.size())
        co_return;
    // Takes the entry itself before the dialog opens. The report may be replaced while it is open,
    // and the index could then mean another record.
    const StudyEntryRef entry = _cached->records[index].entry;
    QCoro::Task<bool> dialog = manualStudyDialog(this, *_controller, entry);
    co_await runRecordDialog(std::move(dialog));
}

QCoro::Task<> InsightsPage::removeRecord(int index)
{
    if (_busy || !_controller || !_cached || index < 0 || index >= _cached->records.size())
        co_return;
    const StudyEntryRef entry = _cached->records[index].entry;
    QCoro::Task<bool> dialog = removeStudyRecordDialog(this, *_controller, entry);
    co_await runRecordDialog(std::move(dialog));
}

QCoro::Task<> InsightsPage::chooseSubjects()
{
    if (_choosing || !_controller)
        co_return;
    QPointer<InsightsPage> self(this);
    // Marks the data that the dialog's choices are based on, to be compared once it closes.
    const qint64 revision = _controller->dataRevision();
    _choosing = true;
    refresh();
    // Empty means closed without a choice. That differs from a choice whose ids are absent, which
    // stands for all disciplines.
    std::optional<ReportSubjectSelection> chosen;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<ReportSubjectSelection>> dialog =
            reportSubjectDialog(this, *_controller, _filter);
        chosen = co_await std::move(dialog);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        _choosing = false;
        // If the data changed while the dialog was open the choice is dropped, since its ids may
        // no longer fit the disciplines. The refresh then just enables the button again.
        if (chosen && _controller && _controller->dataRevision() == revision)
            setFilter(chosen->ids);
        else
            refresh();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void InsightsPage::arrange()
{
    // The three parts turn at different widths: at 900 px the bar is one row and the charts are
    // side by side, but the records and the calendar are stacked until 1000. Text larger than 1.3
    // stacks all three at any width.
    const bool row = width() >= 720 && _textScale <= 1.3;
    auto *bar = static_cast<QBoxLayout *>(_bar->layout());
    bar->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (row)
        _subjects->setFixedWidth(270);
    else {
        // Both limits have to be lifted, as setFixedWidth() had set the minimum and the maximum to
        // 270.
        _subjects->setMinimumWidth(0);
        _subjects->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    const bool chartsSideBySide = width() >= 840 && _textScale <= 1.3;
    if (_chartsSideBySide != chartsSideBySide) {
        _chartsSideBySide = chartsSideBySide;
        static_cast<QBoxLayout *>(_chartsRow->layout())
            ->setDirection(chartsSideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        _distribution->setPanelHeight(chartsSideBySide ? std::optional<int>(430) : std::nullopt);
    }
    const bool lowerSideBySide = width() >= 1000 && _textScale <= 1.3;
    // The remembered value has no content before the first call, so the first answer counts as a
    // change and sets up the row either way. Later calls work only when the answer turns, which
    // keeps resizing cheap.
    if (_lowerSideBySide != lowerSideBySide) {
        _lowerSideBySide = lowerSideBySide;
        auto *lower = static_cast<QBoxLayout *>(_lowerRow->layout());
        lower->setDirection(lowerSideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        lower->setSpacing(lowerSideBySide ? 16 : 24);
        // Gives the records and the calendar the same height: 440 px, or 528 at a text scale of
        // 1.2. Stacked, each takes the height of its content.
        const std::optional<int> height =
            lowerSideBySide ? std::optional<int>(int(std::round(440 * _textScale))) : std::nullopt;
        _calendar->setPanelHeight(height);
        if (height) {
            _recordsPanel->setFixedHeight(*height);
        } else {
            _recordsPanel->setMinimumHeight(0);
            _recordsPanel->setMaximumHeight(QWIDGETSIZE_MAX);
        }
        // Has to follow the new _lowerSideBySide, which decides whether the list fills the panel
        // or has a height of its own.
        sizeRecordsList();
    }
    // Stays the last part of the method, because the return below skips whatever follows when the
    // number of columns hasn't changed.
    const int columns = metricColumns(width(), _textScale);
    if (columns == _columns)
        return;
    _columns = columns;
    // All cards leave the grid before any is placed again, so that no card keeps its old cell
    // beside the new one. They stay children of _cards and aren't destroyed.
    for (QWidget *card : std::as_const(_cardList))
        _cardGrid->removeWidget(card);
    // Fills row by row: with 2 columns card 3 goes to row 1, column 1; with 4 it goes to row 0,
    // column 3.
    for (int i = 0; i < _cardList.size(); ++i)
        _cardGrid->addWidget(_cardList[i], i / columns, i % columns);
    // Goes through all four columns, because the grid remembers the stretch of a column without
    // cards; after a change from 4 to 2 the empty ones would still take half of the width.
    for (int c = 0; c < 4; ++c)
        _cardGrid->setColumnStretch(c, c < columns ? 1 : 0);
}

// Sets the timeline's height here because arrange() sets that of the distribution alone, and a
// resize doesn't run refresh(), the other place that does it.
void InsightsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool sideBySide = width() >= 840 && _textScale <= 1.3;
    _timeline->setPanelHeight(sideBySide ? std::optional<int>(430) : std::nullopt);
    arrange();
}

} // namespace tirven
