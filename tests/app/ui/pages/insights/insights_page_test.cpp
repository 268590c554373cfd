// The studied-time tab in São Paulo around the start of daylight saving in 2018 (the midnight of
// 4 November did not exist): the period figures, the summary and the streak, the record paging,
// the subject filter's label and note, the monthly history and the timeline's detail and kinds.
#include "ui/pages/insights/insights_page.h"

#include "application/study/study_controller.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_button_base.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/insights/study_record_list.h"
#include "ui/pages/insights/study_timeline_charts.h"

#include "support/builders/controller_fixture.h"
#include "support/system_zone.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

constexpr qint64 kMinute = 60'000;

class InsightsPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setReducedMotion(true);
        clock.setNow(DateTime::local(2018, 11, 7, 10, 0)); // a Wednesday
    }
    void TearDown() override
    {
        window.reset();
        controller.reset();
        setReducedMotion(false);
    }

    /** Química (a) and Física (b); a daily goal of one hour. */
    InsightsPage &open(QList<StudyEntryRef> entries, QList<int> restWeekdays = {}, int width = 1100)
    {
        StudyState::Fields fields;
        fields.disciplines = {test::discipline(u"a"_s, u"Química"_s, 0xFF73D2EA),
                              test::discipline(u"b"_s, u"Física"_s, 0xFFB597EE)};
        fields.entries = std::move(entries);
        fields.preferences.dailyGoalMinutes = 60;
        fields.preferences.restWeekdays = std::move(restWeekdays);
        controller = std::make_unique<StudyController>(StudyController::Stores{.repository = repository},
                                                       makeRef<StudyState>(std::move(fields)), clock);
        window = std::make_unique<QWidget>();
        setTirTheme(window.get(), tirThemeData(BrandTheme::tirven, AppTheme::navy));
        auto *layout = new QVBoxLayout(window.get());
        page = new InsightsPage(*controller, clock, 1);
        layout->addWidget(page);
        window->resize(width, 2400);
        window->show();
        settle();
        return *page;
    }
    /** The week around the change of time: today, yesterday, the skipped midnight, the week before. */
    static QList<StudyEntryRef> weekEntries()
    {
        return {test::entry(u"a"_s, DateTime::local(2018, 11, 7, 8, 0), 30 * kMinute),
                test::entry(u"b"_s, DateTime::local(2018, 11, 6, 9, 0), 60 * kMinute),
                test::entry(u"a"_s, DateTime::local(2018, 11, 6, 14, 0), 45 * kMinute),
                test::entry(u"a"_s, DateTime::local(2018, 11, 4, 9, 0), 90 * kMinute),
                test::entry(u"a"_s, DateTime::local(2018, 10, 30, 9, 0), 120 * kMinute)};
    }
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    [[nodiscard]] QString text(const QString &key) const
    {
        const auto *label = window->findChild<QLabel *>(key);
        return label ? label->text() : u"<none>"_s;
    }
    [[nodiscard]] bool shown(const QString &key) const
    {
        const auto *w = window->findChild<QWidget *>(key);
        return w && w->isVisibleTo(window.get());
    }
    void click(const QString &key)
    {
        auto *button = window->findChild<QAbstractButton *>(key);
        ASSERT_TRUE(button) << key.toStdString();
        button->click();
        settle();
    }

    test::SystemZone zone{"America/Sao_Paulo"};
    test::FakeClock clock;
    test::MemoryRepository repository{clock};
    std::unique_ptr<StudyController> controller;
    std::unique_ptr<QWidget> window;
    InsightsPage *page = nullptr;
};

TEST_F(InsightsPageTest, figuresOfEachPeriod)
{
    InsightsPage &p = open(weekEntries());
    const struct {
        const char *chip;
        QString today, total, mean, summary;
    } periods[] = {
        // 3h 45min against 2h before: 87.5% rounds to 88.
        {"report-period-week", u"30min"_s, u"3h 45min"_s, u"32min"_s,
         u"Você estudou 88% a mais que nos 7 dias anteriores. Faltam 30min para a meta de hoje."_s},
        {"report-period-month", u"30min"_s, u"5h 45min"_s, u"11min"_s,
         u"Você estudou 5h 45min; nos 30 dias anteriores não houve estudo. Faltam 30min para a meta de hoje."_s},
        // The whole history starts on 30 October: nine days, no comparison.
        {"report-period-all", u"30min"_s, u"5h 45min"_s, u"38min"_s, u"Faltam 30min para a meta de hoje."_s},
    };
    for (const auto &c : periods) {
        click(QString::fromLatin1(c.chip));
        EXPECT_EQ(text(u"report-today"_s), c.today) << c.chip;
        EXPECT_EQ(text(u"report-total"_s), c.total) << c.chip;
        EXPECT_EQ(text(u"report-mean"_s), c.mean) << c.chip;
        EXPECT_EQ(text(u"report-summary"_s), c.summary) << c.chip;
        for (const char *chip : {"report-period-week", "report-period-month", "report-period-all"})
            EXPECT_EQ(window->findChild<TirButtonBase *>(QString::fromLatin1(chip))->isSelected(),
                      qstrcmp(chip, c.chip) == 0)
                << chip;
    }
    EXPECT_EQ(p.period(), ReportPeriod::all);
    // Studied 6 and 7 November after a Monday without study: two days, the best run too.
    EXPECT_EQ(text(u"report-streak"_s), u"2 dias"_s);
    EXPECT_EQ(text(u"report-streak-caption"_s), u"Dias seguidos com estudo · melhor: 2"_s);

    // The week's buckets: the day that began at 01:00 holds its own hour and a half.
    click(u"report-period-week"_s);
    const StudyTimeline &timeline = *p.timeline();
    ASSERT_EQ(timeline.totals().size(), 7);
    EXPECT_EQ(timeline.label(3), u"dom 04/11"_s);
    EXPECT_EQ(timeline.totals()[3], 90 * kMinute);
    EXPECT_EQ(timeline.totals()[5], 105 * kMinute);
    EXPECT_EQ(timeline.label(6), u"qua 07/11"_s);
}

TEST_F(InsightsPageTest, restDaysKeepTheStreak)
{
    // Monday 5 November is a rest day: Sunday, Tuesday and Wednesday make one run of three.
    open(weekEntries(), {1, 5});
    EXPECT_EQ(text(u"report-streak"_s), u"3 dias"_s);
    EXPECT_EQ(text(u"report-streak-caption"_s), u"Folga: seg e sex · melhor: 3"_s);
}

TEST_F(InsightsPageTest, recordsArePagedByThirty)
{
    // One minute every ten minutes from 00:10 on 6 November.
    QList<StudyEntryRef> entries;
    const qint64 first = DateTime::local(2018, 11, 6, 0, 10).ms();
    for (int i = 0; i < 95; ++i)
        entries.append(
            test::entry(i % 2 ? u"a"_s : u"b"_s, DateTime::fromMs(first + i * 10 * kMinute), kMinute));
    InsightsPage &p = open(entries);
    const auto rows = [&p] { return p.records()->rows().size(); };
    EXPECT_EQ(text(u"report-records-count"_s), u"30 de 95 registros · mais recentes primeiro"_s);
    EXPECT_EQ(window->findChild<QAbstractButton *>(u"report-more-records"_s)->text(),
              u"Mostrar mais (65 restantes)"_s);
    EXPECT_EQ(rows(), 30);
    // Newest first.
    EXPECT_EQ(p.records()->rows()[0].when, u"06/11/2018 · 15:50"_s);
    click(u"report-more-records"_s);
    click(u"report-more-records"_s);
    EXPECT_EQ(text(u"report-records-count"_s), u"90 de 95 registros · mais recentes primeiro"_s);
    EXPECT_EQ(window->findChild<QAbstractButton *>(u"report-more-records"_s)->text(),
              u"Mostrar mais (5 restantes)"_s);
    window->findChild<QScrollArea *>(u"report-records-list"_s)->verticalScrollBar()->setValue(200);
    click(u"report-more-records"_s);
    EXPECT_EQ(text(u"report-records-count"_s), u"95 de 95 registros · mais recentes primeiro"_s);
    EXPECT_FALSE(shown(u"report-more-records"_s));
    EXPECT_EQ(rows(), 95);
    EXPECT_EQ(p.shownRecords(), 90 + 30);

    click(u"report-period-month"_s);
    EXPECT_EQ(text(u"report-records-count"_s), u"30 de 95 registros · mais recentes primeiro"_s);
    EXPECT_EQ(window->findChild<QScrollArea *>(u"report-records-list"_s)->verticalScrollBar()->value(), 0);
    EXPECT_EQ(rows(), 30);
}

TEST_F(InsightsPageTest, clippedRecordAndNoRecords)
{
    // Began on 31 October at 23:30: the week counts its 30 minutes after midnight.
    InsightsPage &p = open({test::entry(u"a"_s, DateTime::local(2018, 10, 31, 23, 30), 60 * kMinute)});
    ASSERT_EQ(p.records()->rows().size(), 1);
    EXPECT_EQ(p.records()->rows()[0].name, u"Química"_s);
    EXPECT_EQ(p.records()->rows()[0].when, u"31/10/2018 · 23:30 · trecho do período"_s);
    EXPECT_EQ(p.records()->rows()[0].duration, u"30min"_s);
    EXPECT_EQ(text(u"report-total"_s), u"30min"_s);

    controller->removeStudyEntry(controller->state()->entries().first(), controller->dataRevision());
    settle();
    // The same minute: the changed entries still rebuild the report.
    EXPECT_TRUE(shown(u"report-records-empty"_s));
    EXPECT_FALSE(shown(u"report-records-list"_s));
    EXPECT_EQ(text(u"report-records-count"_s), u"0 de 0 registros · mais recentes primeiro"_s);
    EXPECT_EQ(text(u"report-total"_s), u"0min"_s);
}

TEST_F(InsightsPageTest, subjectFilterLabelsAndGoal)
{
    InsightsPage &p = open(weekEntries());
    const auto label = [this] {
        return window->findChild<QAbstractButton *>(u"report-subject-filter"_s)->text();
    };
    EXPECT_EQ(label(), u"Todas as disciplinas"_s);
    EXPECT_FALSE(shown(u"report-no-subjects"_s));

    p.setFilter(QSet<QString>{u"b"_s});
    settle();
    EXPECT_EQ(label(), u"Física"_s);
    EXPECT_EQ(window->findChild<QAbstractButton *>(u"report-subject-filter"_s)->toolTip(),
              u"Filtrar: Física"_s);
    EXPECT_EQ(text(u"report-today"_s), u"0min"_s);
    EXPECT_EQ(text(u"report-total"_s), u"1h 00min"_s);
    // The goal counts every discipline: 30 minutes of Química today.
    EXPECT_TRUE(text(u"report-summary"_s).endsWith(u"Faltam 30min para a meta de hoje."_s));

    p.setFilter(QSet<QString>{u"a"_s, u"b"_s});
    settle();
    EXPECT_EQ(label(), u"2 disciplinas"_s);

    // Only a removed discipline: nothing to show.
    p.setFilter(QSet<QString>{u"gone"_s});
    settle();
    EXPECT_EQ(label(), u"Nenhuma disciplina"_s);
    EXPECT_TRUE(shown(u"report-no-subjects"_s));
    EXPECT_EQ(text(u"report-no-subjects"_s),
              u"Nenhuma disciplina selecionada. Escolha uma ou toque em Todas."_s);
    for (const QString &key : {u"report-today"_s, u"report-total"_s, u"report-mean"_s})
        EXPECT_EQ(text(key), u"0min"_s) << key.toStdString();
    EXPECT_EQ(text(u"report-streak"_s), u"0 dias"_s);
    EXPECT_EQ(text(u"report-summary"_s),
              u"Nenhum estudo neste período nem nos 7 dias anteriores. Faltam 30min para a meta de hoje."_s);

    p.setFilter(std::nullopt);
    settle();
    EXPECT_EQ(label(), u"Todas as disciplinas"_s);
}

TEST_F(InsightsPageTest, monthlyHistoryBeyondTwoYears)
{
    // 800 days of history: months, no daily goal in the chart.
    InsightsPage &p = open({test::entry(u"a"_s, DateTime::local(2016, 9, 1, 9, 0), 30 * kMinute),
                            test::entry(u"b"_s, DateTime::local(2018, 11, 7, 8, 0), 20 * kMinute)});
    click(u"report-period-all"_s);
    StudyTimeline &timeline = *p.timeline();
    ASSERT_TRUE(timeline.report().monthly);
    EXPECT_EQ(timeline.report().monthsPerBucket, 1);
    EXPECT_EQ(timeline.totals().size(), 27); // September 2016 to November 2018
    EXPECT_EQ(timeline.label(0), u"09/2016"_s);
    EXPECT_EQ(text(u"report-timeline-title"_s), u"Estudo por mês"_s);
    EXPECT_EQ(text(u"report-timeline-caption"_s), u"Agrupado em meses; a média continua diária."_s);
    EXPECT_EQ(timeline.goal(), std::nullopt);
    click(u"report-chart-lines"_s);
    const auto *legend = window->findChild<TimelineLegend *>(u"report-line-legend"_s);
    ASSERT_TRUE(legend);
    QStringList texts;
    for (const auto &entry : legend->entries())
        texts.append(entry.text);
    EXPECT_EQ(texts, (QStringList{u"Estudo"_s, u"Média por mês"_s}));
}

TEST_F(InsightsPageTest, timelineSelectionAndDetail)
{
    InsightsPage &p = open(weekEntries());
    StudyTimeline &timeline = *p.timeline();
    EXPECT_EQ(text(u"report-timeline-caption"_s), u"Meta diária (1h 00min)"_s);
    EXPECT_EQ(text(u"report-detail-hint"_s), u"Clique numa barra para ver os detalhes."_s);

    timeline.select(5);
    settle();
    EXPECT_EQ(text(u"report-bar-detail"_s), u"ter 06/11 · 1h 45min"_s);
    EXPECT_EQ(text(u"report-detail-subject-a"_s), u"Química: 45min"_s);
    EXPECT_EQ(text(u"report-detail-subject-b"_s), u"Física: 1h 00min"_s);
    // A segment narrows the list to its discipline.
    timeline.select(5, u"b"_s);
    settle();
    EXPECT_EQ(text(u"report-detail-subject-a"_s), u"<none>"_s);
    EXPECT_EQ(text(u"report-detail-subject-b"_s), u"Física: 1h 00min"_s);
    // Hovering a segment shows its share with a decimal comma, over the selection.
    timeline.hoverSegment(StudyTimeline::Segment{5, u"b"_s});
    settle();
    EXPECT_EQ(text(u"report-segment-detail"_s), u"ter 06/11 · 1h 45min"_s);
    EXPECT_EQ(text(u"report-segment-detail-subject"_s), u"Física: 1h 00min · 57,1% do dia"_s);
    timeline.hoverSegment(std::nullopt);
    settle();
    EXPECT_EQ(text(u"report-bar-detail"_s), u"ter 06/11 · 1h 45min"_s);
    // The same segment again clears the selection.
    timeline.select(5, u"b"_s);
    settle();
    EXPECT_EQ(timeline.selected(), std::nullopt);
    EXPECT_EQ(text(u"report-detail-hint"_s), u"Clique numa barra para ver os detalhes."_s);

    // A day without study.
    timeline.select(4);
    settle();
    EXPECT_EQ(text(u"report-bar-detail"_s), u"seg 05/11 · 0min"_s);
    EXPECT_EQ(text(u"report-detail-empty"_s), u"Nenhum estudo registrado."_s);
    // Another period is another report: the selection goes.
    click(u"report-period-month"_s);
    EXPECT_EQ(p.timeline()->selected(), std::nullopt);
}

TEST_F(InsightsPageTest, barsAnswerThePointer)
{
    InsightsPage &p = open(weekEntries());
    auto *bars = window->findChild<TimelineBarsView *>(u"report-bars"_s);
    ASSERT_TRUE(bars);
    ASSERT_GT(bars->slotWidth(), 1);
    // Near the bottom of Tuesday's bar lies Química, the first discipline; the top is Física.
    const qreal x = 5.5 * bars->slotWidth();
    const qreal plot = bars->height() - (1 + 8 + 16.5 + 8);
    EXPECT_EQ(bars->hitAt(QPointF(x, plot - 2)),
              (std::pair<std::optional<int>, std::optional<QString>>{5, u"a"_s}));
    const BarSlotGeometry g =
        barSlotGeometry(bars->slotWidth(), plot, 105 * kMinute, p.timeline()->scaleMax(), 1, true, 7, 1);
    EXPECT_EQ(bars->hitAt(QPointF(x, plot - g.barHeight + 2)),
              (std::pair<std::optional<int>, std::optional<QString>>{5, u"b"_s}));
    // Above the bar: the day without a discipline.
    EXPECT_EQ(bars->hitAt(QPointF(x, 1)),
              (std::pair<std::optional<int>, std::optional<QString>>{5, std::nullopt}));
}

TEST_F(InsightsPageTest, chartKindIsStored)
{
    InsightsPage &p = open(weekEntries());
    StudyTimeline &timeline = *p.timeline();
    EXPECT_FALSE(timeline.lines());
    EXPECT_TRUE(shown(u"report-bars"_s));
    click(u"report-chart-lines"_s);
    EXPECT_TRUE(timeline.lines());
    EXPECT_TRUE(controller->state()->preferences().reportLines);
    EXPECT_TRUE(shown(u"report-line-chart"_s));
    EXPECT_FALSE(shown(u"report-bars"_s));
    EXPECT_FALSE(shown(u"report-timeline-caption"_s));
    const auto *legend = window->findChild<TimelineLegend *>(u"report-line-legend"_s);
    QStringList texts;
    for (const auto &entry : legend->entries())
        texts.append(entry.text);
    EXPECT_EQ(texts, (QStringList{u"Estudo do dia"_s, u"Média diária"_s, u"Meta (1h 00min)"_s}));
    timeline.select(5);
    settle();
    EXPECT_EQ(text(u"report-average-detail"_s), u"Média diária até aqui: 32min"_s);
    const int switches = timeline.switches();
    click(u"report-chart-lines"_s);
    EXPECT_EQ(timeline.switches(), switches);
    // Changed elsewhere: the timeline follows the stored kind.
    controller->setReportLines(false);
    settle();
    EXPECT_FALSE(timeline.lines());
}

// The painted parts of a chart, found by their keys in the tree that assistive technology reads.
ChartPartNode *chartPart(QWidget *chart, const QString &key)
{
    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(chart);
    if (!root)
        return nullptr;
    QList<QAccessibleInterface *> open{root};
    while (!open.isEmpty()) {
        QAccessibleInterface *node = open.takeFirst();
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface *child = node->child(i);
            if (!child)
                continue;
            if (auto *part = dynamic_cast<ChartPartNode *>(child); part && part->key() == key)
                return part;
            open.append(child);
        }
    }
    return nullptr;
}

void press(QAccessibleInterface *node)
{
    ASSERT_TRUE(node->actionInterface());
    node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

TEST_F(InsightsPageTest, paintedBarsAndPointsAreNamedPartsThatTakeAPress)
{
    InsightsPage &p = open(weekEntries());
    StudyTimeline &timeline = *p.timeline();
    auto *bars = window->findChild<QWidget *>(u"report-bars"_s);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bars)->childCount(), 7);
    ChartPartNode *slot = chartPart(bars, u"report-slot-5"_s);
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->text(QAccessible::Name), u"ter 06/11: 1h 45min"_s);
    EXPECT_EQ(slot->role(), QAccessible::Button);
    EXPECT_FALSE(slot->state().selected);
    // A day without study has no segment; the studied day one per discipline, bottom first.
    EXPECT_EQ(chartPart(bars, u"report-slot-4"_s)->childCount(), 0);
    ASSERT_EQ(slot->childCount(), 2);
    EXPECT_EQ(static_cast<ChartPartNode *>(slot->child(0))->key(), u"report-segment-5-a"_s);
    ChartPartNode *physics = chartPart(bars, u"report-segment-5-b"_s);
    ASSERT_TRUE(physics);
    EXPECT_EQ(physics->text(QAccessible::Name), u"ter 06/11 · Física: 1h 00min"_s);
    EXPECT_EQ(chartPart(bars, u"report-segment-5-a"_s)->text(QAccessible::Name),
              u"ter 06/11 · Química: 45min"_s);
    // The segments stack inside the slot: Física above Química.
    EXPECT_TRUE(slot->rect().contains(physics->rect()));
    EXPECT_LT(physics->rect().top(), slot->child(0)->rect().top());
    EXPECT_EQ(physics->parent(), slot);

    press(slot);
    EXPECT_EQ(timeline.selected(), 5);
    EXPECT_EQ(timeline.selectedDiscipline(), std::nullopt);
    EXPECT_TRUE(slot->state().selected);
    EXPECT_FALSE(physics->state().selected);
    press(physics);
    EXPECT_EQ(timeline.selectedDiscipline(), u"b"_s);
    EXPECT_TRUE(physics->state().selected);
    EXPECT_FALSE(chartPart(bars, u"report-segment-5-a"_s)->state().selected);

    // Lines: one button per day with the running mean, and the dates shown under the chart.
    click(u"report-chart-lines"_s);
    auto *lines = window->findChild<QWidget *>(u"report-line-chart"_s);
    ChartPartNode *point = chartPart(lines, u"report-point-5"_s);
    ASSERT_TRUE(point);
    EXPECT_EQ(point->text(QAccessible::Name), u"ter 06/11: 1h 45min; média até aqui 32min"_s);
    EXPECT_EQ(chartPart(lines, u"report-point-0"_s)->text(QAccessible::Name),
              u"qui 01/11: 0min; média até aqui 0min"_s);
    EXPECT_EQ(chartPart(lines, u"report-point-7"_s), nullptr);
    ChartPartNode *date = chartPart(lines, u"report-day-label-6"_s);
    ASSERT_TRUE(date);
    EXPECT_EQ(date->text(QAccessible::Name), u"qua 07/11"_s);
    EXPECT_EQ(date->role(), QAccessible::StaticText);
    EXPECT_FALSE(date->actionInterface());
    press(chartPart(lines, u"report-point-2"_s));
    EXPECT_EQ(timeline.selected(), 2);
    EXPECT_TRUE(chartPart(lines, u"report-point-2"_s)->state().selected);
    EXPECT_FALSE(point->state().selected);
    // The points stand left to right.
    EXPECT_LT(chartPart(lines, u"report-point-2"_s)->rect().center().x(), point->rect().center().x());
}

// A node that assistive technology already holds keeps naming the same part, or reports itself
// gone: the dates under the lines shift when a hovered day adds its own.
TEST_F(InsightsPageTest, aChartPartNodeNeverTurnsIntoAnotherPart)
{
    open(weekEntries());
    click(u"report-period-month"_s);
    click(u"report-chart-lines"_s);
    StudyTimeline &timeline = *page->timeline();
    auto *lines = window->findChild<QWidget *>(u"report-line-chart"_s);
    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(lines);
    QList<int> dated;
    QList<QAccessible::Id> ids;
    QStringList keys;
    for (int i = 0; i < root->childCount(); ++i) {
        auto *part = static_cast<ChartPartNode *>(root->child(i));
        if (!part->key().startsWith(u"report-day-label-"_s))
            continue;
        dated.append(part->key().mid(17).toInt());
        ids.append(QAccessible::uniqueId(part));
        keys.append(part->key());
    }
    ASSERT_GE(dated.size(), 2);
    int plain = -1;
    for (int i = 0; i < dated.last(); ++i) {
        if (!dated.contains(i))
            plain = i;
    }
    ASSERT_GE(plain, 0) << "every day is dated";

    timeline.hover(plain);
    EXPECT_TRUE(chartPart(lines, u"report-day-label-"_s + QString::number(plain)));
    int kept = 0;
    for (int i = 0; i < ids.size(); ++i) {
        QAccessibleInterface *node = QAccessible::accessibleInterface(ids[i]);
        if (node && node->isValid()) {
            EXPECT_EQ(static_cast<ChartPartNode *>(node)->key(), keys[i]);
            ++kept;
        }
    }
    // The dates before the hovered day did not move: their nodes stay.
    EXPECT_GT(kept, 0);
}

TEST_F(InsightsPageTest, chartMotionRunsOnTheClockAndNotWithReducedMotion)
{
    InsightsPage &p = open(weekEntries());
    StudyTimeline &timeline = *p.timeline();
    auto *bars = window->findChild<QWidget *>(u"report-bars"_s);
    auto *lines = window->findChild<QWidget *>(u"report-line-chart"_s);
    setReducedMotion(false);
    const QList<int> labeled = static_cast<TimelineBarsView *>(bars)->labeled();
    ASSERT_TRUE(labeled.contains(5));

    // Hidden values: the hovered day's label fades in over 150 ms, and out again.
    timeline.setHideValues(true);
    EXPECT_DOUBLE_EQ(timeline.valueOpacity(5, labeled), 1); // still where it was
    clock.advance(75);
    EXPECT_NEAR(timeline.valueOpacity(5, labeled), 0.5, 1e-9);
    clock.advance(80);
    EXPECT_DOUBLE_EQ(timeline.valueOpacity(5, labeled), 0);
    timeline.hover(5);
    EXPECT_DOUBLE_EQ(timeline.valueOpacity(5, labeled), 0);
    clock.advance(150);
    EXPECT_DOUBLE_EQ(timeline.valueOpacity(5, labeled), 1);
    EXPECT_DOUBLE_EQ(timeline.valueOpacity(6, labeled), 0);

    // A hovered segment dims the other disciplines to 0.25 over 150 ms.
    timeline.hoverSegment(StudyTimeline::Segment{5, u"b"_s});
    clock.advance(75);
    EXPECT_NEAR(timeline.segmentOpacity(u"a"_s), 0.625, 1e-9);
    EXPECT_DOUBLE_EQ(timeline.segmentOpacity(u"b"_s), 1);
    clock.advance(100);
    EXPECT_DOUBLE_EQ(timeline.segmentOpacity(u"a"_s), 0.25);
    EXPECT_FALSE(timeline.moving());

    // Bars to lines: both stand while they cross-fade over 220 ms; the lines grow in over 1.4 s.
    click(u"report-chart-lines"_s);
    EXPECT_TRUE(bars->isVisible());
    EXPECT_TRUE(lines->isVisible());
    EXPECT_DOUBLE_EQ(timeline.growIn(), 0);
    clock.advance(110);
    EXPECT_NEAR(timeline.kindOpacity(true), 0.5, 1e-9);
    EXPECT_NEAR(timeline.kindOpacity(false), 0.5, 1e-9);
    clock.advance(120);
    EXPECT_FALSE(bars->isVisible());
    EXPECT_TRUE(lines->isVisible());
    EXPECT_DOUBLE_EQ(timeline.kindOpacity(true), 1);
    EXPECT_GT(timeline.growIn(), 0);
    EXPECT_LT(timeline.growIn(), 1);
    EXPECT_TRUE(timeline.moving());
    clock.advance(1200);
    EXPECT_DOUBLE_EQ(timeline.growIn(), 1);
    EXPECT_FALSE(timeline.moving());

    // With reduced motion everything lands at once and nothing keeps a timer.
    setReducedMotion(true);
    click(u"report-chart-bars"_s);
    EXPECT_TRUE(bars->isVisible());
    EXPECT_FALSE(lines->isVisible());
    EXPECT_DOUBLE_EQ(timeline.growIn(), 1);
    EXPECT_DOUBLE_EQ(timeline.kindOpacity(false), 1);
    timeline.hover(6);
    EXPECT_DOUBLE_EQ(timeline.valueOpacity(6, labeled), 1);
    EXPECT_DOUBLE_EQ(timeline.valueOpacity(5, labeled), 0);
    EXPECT_FALSE(timeline.moving());
}

// The records are painted in one list: each row and its two buttons are named parts for
// assistive technology, the buttons answer the pointer and the keyboard, grey out while a record
// dialog is open, and stand under the texts on a narrow row.
TEST_F(InsightsPageTest, recordButtonsTakeThePointerTheKeyboardAndAssistiveTechnology)
{
    InsightsPage &p = open(weekEntries());
    StudyRecordList *list = p.records();
    ASSERT_EQ(list->rows().size(), 4); // the entry of 30 October lies before the week
    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(list);
    EXPECT_EQ(root->role(), QAccessible::List);
    EXPECT_EQ(root->childCount(), 4);
    ChartPartNode *row = chartPart(list, u"report-record-0"_s);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(QAccessible::Name), u"Química, 07/11/2018 · 08:00, 30min"_s);
    EXPECT_EQ(row->childCount(), 2);
    ChartPartNode *edit = chartPart(list, u"report-edit-record-0"_s);
    ChartPartNode *remove = chartPart(list, u"report-delete-record-0"_s);
    ASSERT_TRUE(edit && remove);
    EXPECT_EQ(edit->text(QAccessible::Name), u"Editar registro completo"_s);
    EXPECT_EQ(remove->text(QAccessible::Name), u"Excluir registro completo"_s);
    EXPECT_TRUE(chartPart(list, u"report-delete-record-3"_s));
    // Wide: the buttons at the right of the row, side by side, inside it.
    ASSERT_TRUE(list->wide());
    const QRect rowBox = list->rowRect(0);
    const QRect editBox = list->buttonRect({0, StudyRecordList::Action::edit});
    const QRect removeBox = list->buttonRect({0, StudyRecordList::Action::remove});
    EXPECT_TRUE(rowBox.contains(editBox) && rowBox.contains(removeBox));
    EXPECT_LT(editBox.right(), removeBox.left());
    EXPECT_EQ(editBox.center().y(), removeBox.center().y());
    EXPECT_GT(editBox.left(), rowBox.center().x());

    const auto dialogButton = [](const QString &key) -> QAbstractButton * {
        for (QWidget *w : QApplication::allWidgets()) {
            if (w->objectName() == key && w->isVisible())
                return qobject_cast<QAbstractButton *>(w);
        }
        return nullptr;
    };
    // A click on the remove button of the newest record asks, and the record goes.
    const QPointF at = QRectF(removeBox).center();
    QMouseEvent down(QEvent::MouseButtonPress, at, list->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QMouseEvent up(QEvent::MouseButtonRelease, at, list->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(list, &down);
    QApplication::sendEvent(list, &up);
    settle();
    EXPECT_TRUE(p.isBusy());
    EXPECT_FALSE(list->actionsEnabled());
    EXPECT_TRUE(chartPart(list, u"report-edit-record-1"_s)->state().disabled);
    QAbstractButton *confirm = dialogButton(u"study-record-delete-confirm"_s);
    ASSERT_TRUE(confirm);
    confirm->click();
    settle();
    EXPECT_FALSE(p.isBusy());
    EXPECT_EQ(controller->state()->entries().size(), 4);
    ASSERT_EQ(list->rows().size(), 3);
    EXPECT_EQ(list->rows()[0].when, u"06/11/2018 · 14:00"_s);
    EXPECT_FALSE(chartPart(list, u"report-edit-record-1"_s)->state().disabled);

    // The keyboard: Tab enters on the first button and walks them; arrows move by row.
    const auto key = [list](int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, k, modifiers);
        QApplication::sendEvent(list, &press);
    };
    using Button = StudyRecordList::Button;
    QApplication::setActiveWindow(window.get());
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(list->hasFocus());
    EXPECT_EQ(list->current(), (Button{0, StudyRecordList::Action::edit}));
    key(Qt::Key_Tab);
    EXPECT_EQ(list->current(), (Button{0, StudyRecordList::Action::remove}));
    key(Qt::Key_Down);
    EXPECT_EQ(list->current(), (Button{1, StudyRecordList::Action::remove}));
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(list->current(), (Button{1, StudyRecordList::Action::edit}));
    key(Qt::Key_Return);
    settle();
    EXPECT_TRUE(p.isBusy());
    QAbstractButton *cancel = dialogButton(u"manual-study-cancel"_s);
    ASSERT_TRUE(cancel);
    cancel->click();
    settle();
    EXPECT_FALSE(p.isBusy());
    EXPECT_EQ(controller->state()->entries().size(), 4);
    // Past the last button Tab leaves the list.
    QApplication::setActiveWindow(window.get());
    list->clearFocus();
    list->setFocus(Qt::BacktabFocusReason);
    EXPECT_EQ(list->current(), (Button{2, StudyRecordList::Action::remove}));
    key(Qt::Key_Tab);
    EXPECT_FALSE(list->hasFocus());

    // Narrow (the page stays wider than this at a text scale of 1): the buttons go under the
    // texts, at the row's end, and the rows grow taller.
    StudyRecordList narrow(1, {});
    narrow.setRows(list->rows(), true);
    narrow.resize(400, narrow.heightForWidth(400));
    ASSERT_FALSE(narrow.wide());
    EXPECT_EQ(narrow.height(), 3 * narrow.rowRect(0).height() + 2 * 4);
    const QRect narrowRow = narrow.rowRect(0);
    const QRect narrowRemove = narrow.buttonRect({0, StudyRecordList::Action::remove});
    EXPECT_GT(narrowRow.height(), rowBox.height());
    EXPECT_TRUE(narrowRow.contains(narrowRemove));
    EXPECT_EQ(narrowRemove.right(), narrowRow.right());
    EXPECT_GE(narrowRemove.top() - narrowRow.top(), 30);
}

// Assistive technology may keep a part's node after the rows changed: once its row is gone the
// node is invalid and has no parent, and asking for one reads nothing past the new rows.
TEST_F(InsightsPageTest, aRecordPartKeptPastItsRowIsInvalidAndHasNoParent)
{
    const StudyRecordRow row{.name = u"Química"_s, .when = u"07/11/2018 · 08:00"_s, .duration = u"30min"_s};
    StudyRecordList list(1, {});
    list.resize(600, 400);
    list.setRows({row, row, row, row}, true);
    ChartPartNode *remove = chartPart(&list, u"report-delete-record-3"_s);
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->parent(), chartPart(&list, u"report-record-3"_s));
    list.setRows({row}, true);
    EXPECT_FALSE(remove->isValid());
    EXPECT_TRUE(remove->state().invalid);
    EXPECT_EQ(remove->parent(), nullptr);
    EXPECT_EQ(remove->childCount(), 0);
    // The rows that remain are still listed.
    ASSERT_TRUE(chartPart(&list, u"report-delete-record-0"_s));
    EXPECT_EQ(chartPart(&list, u"report-delete-record-0"_s)->parent(),
              chartPart(&list, u"report-record-0"_s));
}

// The pointer over a record's button: the hand shows only while the button takes a press, and
// goes with the row.
TEST_F(InsightsPageTest, theRecordListsPointerFollowsItsRows)
{
    const StudyRecordRow row{.name = u"Química"_s, .when = u"07/11/2018 · 08:00"_s, .duration = u"30min"_s};
    StudyRecordList list(1, {});
    list.resize(600, 400);
    list.setRows({row, row}, true);
    const QPointF at = QRectF(list.buttonRect({1, StudyRecordList::Action::remove})).center();
    QMouseEvent move(QEvent::MouseMove, at, list.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&list, &move);
    ASSERT_EQ(list.hovered(), (StudyRecordList::Button{1, StudyRecordList::Action::remove}));
    EXPECT_EQ(list.cursor().shape(), Qt::PointingHandCursor);
    list.setRows({row, row}, false); // a record dialog opened
    EXPECT_EQ(list.cursor().shape(), Qt::ArrowCursor);
    list.setRows({row, row}, true);
    EXPECT_EQ(list.cursor().shape(), Qt::PointingHandCursor);
    list.setRows({row}, true); // the record went
    EXPECT_EQ(list.hovered(), std::nullopt);
    EXPECT_EQ(list.cursor().shape(), Qt::ArrowCursor);
}

// The page outlives a controller that went first (the shell holds it weakly too): its controls
// then change nothing instead of reaching the freed controller.
TEST_F(InsightsPageTest, controlsAfterTheControllerWentFirst)
{
    InsightsPage &p = open(weekEntries());
    controller.reset();
    click(u"report-chart-lines"_s);
    EXPECT_TRUE(p.timeline()->lines());
    click(u"report-period-month"_s);
    EXPECT_EQ(p.period(), ReportPeriod::month);
}

TEST_F(InsightsPageTest, focusAlertsButtonOpensTheFocusDialog)
{
    // Física has half of the queue's planned time and nothing studied in the last 7 days.
    StudyState::Fields fields;
    fields.disciplines = {test::discipline(u"a"_s, u"Química"_s, 0xFF73D2EA),
                          test::discipline(u"b"_s, u"Física"_s, 0xFFB597EE)};
    fields.blocks = {test::block(u"A"_s, u"a"_s, 60 * kMinute), test::block(u"B"_s, u"b"_s, 60 * kMinute)};
    fields.entries = {test::entry(u"a"_s, DateTime::local(2018, 11, 6, 9, 0), 60 * kMinute)};
    controller = std::make_unique<StudyController>(StudyController::Stores{.repository = repository},
                                                   makeRef<StudyState>(std::move(fields)), clock);
    window = std::make_unique<QWidget>();
    setTirTheme(window.get(), tirThemeData(BrandTheme::tirven, AppTheme::navy));
    auto *layout = new QVBoxLayout(window.get());
    page = new InsightsPage(*controller, clock, 1);
    layout->addWidget(page);
    window->resize(1100, 2400);
    window->show();
    settle();
    auto *alert = window->findChild<QAbstractButton *>(u"report-focus-alert"_s);
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisibleTo(window.get()));
    EXPECT_EQ(alert->toolTip(), u"1 para estudar mais · últimos 7 dias"_s);
    alert->click();
    settle();
    QWidget *row = nullptr;
    for (QWidget *w : QApplication::allWidgets()) {
        if (w->objectName() == u"focus-alert-0"_s)
            row = w;
    }
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->isVisible());
    QAbstractButton *ok = nullptr;
    for (QWidget *w : QApplication::allWidgets()) {
        if (w->objectName() == u"focus-dialog-ok"_s && w->isVisible())
            ok = qobject_cast<QAbstractButton *>(w);
    }
    ASSERT_TRUE(ok);
    ok->click();
    settle();

    // Once Física is studied enough the button goes.
    controller->addManualStudy(u"b"_s, controller->dataRevision(), 60, DateTime::local(2018, 11, 7, 8, 0));
    settle();
    EXPECT_FALSE(alert->isVisibleTo(window.get()));
}

} // namespace
} // namespace tirven
