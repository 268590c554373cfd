// The timeline's comparison with other students: the control and its menu, the legend or the
// account's note, the values per day in both charts, the comparison bar's selection with the
// community's subjects of that day, and the insights page wired to an account on the loopback site.
#include "ui/pages/insights/insights_page.h"
#include "ui/pages/insights/study_timeline.h"
#include "ui/pages/insights/study_timeline_charts.h"

#include "application/study/study_controller.h"
#include "platform/online/http_online_service.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_button_base.h"
#include "ui/kit/tir_theme.h"

#include "support/builders/controller_fixture.h"
#include "support/fakes/fake_clock.h"
#include "support/fakes/fake_online_site.h"
#include "support/sync_wait.h"
#include "support/system_zone.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

constexpr qint64 kMinuteMs = 60'000;

// Runs three rounds because handling one round of events can post more, such as layout requests.
// processEvents leaves deferred deletions pending when called outside an event loop, so they are
// sent explicitly; without that, a lookup by name could still find a widget already given to
// deleteLater.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

/** Three days from 5 March 2027; Química has 40 minutes on the 6th. */
StudyReportRef threeDays(bool monthly = false)
{
    StudyReport report;
    // Only this flag changes between the two forms: the buckets stay the same three days, so a
    // monthly test differs from a daily one in nothing else.
    report.monthly = monthly;
    report.days = 3;
    for (int d = 0; d < 3; ++d) {
        ReportBucket bucket{.start = DateTime::local(2027, 3, 5 + d, 0, 0)};
        if (d == 1)
            bucket.byDiscipline.add(u"q"_s, 40 * kMinuteMs);
        report.buckets.append(bucket);
    }
    // Each call allocates a new report. A test that needs the timeline to receive the same report
    // twice has to keep the returned pointer and pass it again.
    return std::make_shared<StudyReport>(report);
}

// Drives a bare StudyTimeline in its own window. The callbacks handed to it write into the
// fixture's lists and counters, which the tests then read to see what the control asked for.
class TimelineCompareTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The setting is global, so it is switched before the timeline is built and put back in
        // TearDown for the tests that follow.
        setReducedMotion(true);
        window = std::make_unique<QWidget>();
        setTirTheme(window.get(), tirThemeData(BrandTheme::tirven, AppTheme::navy));
        auto *layout = new QVBoxLayout(window.get());
        timeline = new StudyTimeline(false, {}, {}, 1, clock);
        // The layout already belongs to the window, so adding the timeline makes it a child of the
        // window; the raw pointer is valid until TearDown resets the window.
        layout->addWidget(timeline);
        window->resize(900, 500);
        window->show();
        settle();
    }
    void TearDown() override
    {
        // Destroys the timeline while the fixture members captured by its callbacks are still
        // alive.
        window.reset();
        setReducedMotion(false);
    }

    /** General comparison on, 30 minutes on the 5th and 12.5 on the 6th. */
    TimelineCompare compare()
    {
        // Builds a fresh value each time, so a test can alter one field before calling show(). The
        // lambdas capture the fixture, which must therefore outlive any timeline that receives
        // them.
        return TimelineCompare{
            .on = true,
            .source = CompareSource::general,
            .title = u"Desempenho geral"_s,
            .minutes = CompareMinutes{{u"2027-03-05"_s, 30.0}, {u"2027-03-06"_s, 12.5}},
            .onToggle = [this](bool on) { toggled.append(on); },
            .onSource = [this](CompareSource source) { sources.append(source); },
            .openAccountPage = [this] { ++accountPages; },
            .refresh = [this] { ++refreshes; },
            .communitySubjectsOf = [this](QDate day) -> std::optional<CommunitySubjectsState> {
                asked.append(day);
                // The answer is the same for whichever day is asked, and it is read at the moment
                // of the call. A test must set subjects before the selection that should display
                // it.
                return subjects;
            },
            .loadCommunitySubjects = [this](QDate day) { loaded.append(day); },
        };
    }
    // The default argument is evaluated on each call, so leaving the report out hands the timeline
    // a new report object, not just a new comparison.
    void show(TimelineCompare value, StudyReportRef report = threeDays())
    {
        timeline->setInputs({.report = std::move(report),
                             .disciplines = {test::discipline(u"q"_s, u"Química Orgânica"_s, 0xFF73D2EA)},
                             .goalMs = 60 * kMinuteMs,
                             .compare = std::move(value)});
        settle();
    }
    [[nodiscard]] QString text(const QString &key) const
    {
        for (const QLabel *label : window->findChildren<QLabel *>(key)) {
            if (label->isVisibleTo(window.get()))
                return label->text();
        }
        return u"<none>"_s;
    }
    [[nodiscard]] bool shown(const QString &key) const
    {
        const auto *w = window->findChild<QWidget *>(key);
        return w && w->isVisibleTo(window.get());
    }
    [[nodiscard]] QString legend() const
    {
        const auto *w = window->findChild<TimelineLegend *>(u"report-compare-legend"_s);
        return w && w->isVisibleTo(window.get()) && !w->entries().isEmpty() ? w->entries().first().text
                                                                            : u"<none>"_s;
    }
    [[nodiscard]] TirButtonBase *toggle() const
    {
        return window->findChild<TirButtonBase *>(u"report-compare"_s);
    }
    // Calls the timeline directly instead of clicking the arrow button, so a test can also try to
    // open the menu while that button is disabled. Returns null when no menu came up.
    QMenu *openMenu()
    {
        timeline->openCompareMenu();
        settle();
        return window->findChild<QMenu *>(u"report-compare-list"_s);
    }

    // Declared before the window so that it is destroyed after the timeline that was built with
    // it.
    test::FakeClock clock;
    std::unique_ptr<QWidget> window;
    StudyTimeline *timeline = nullptr;
    QList<bool> toggled;
    QList<CompareSource> sources;
    int accountPages = 0;
    int refreshes = 0;
    QList<QDate> asked;
    QList<QDate> loaded;
    std::optional<CommunitySubjectsState> subjects;
};

TEST_F(TimelineCompareTest, legendFollowsLoadingEmptyLoadedAndNote)
{
    // In order: no values yet reads as loading; values only on 1 February, outside the three days,
    // read as too few people; one value on 7 March, inside them, is enough for the plain title; a
    // note takes the place of the legend even though the values are also missing.
    const struct {
        std::optional<CompareMinutes> minutes;
        std::optional<QString> note;
        QString legend, shownNote;
    } cases[] = {
        {std::nullopt, std::nullopt, u"Desempenho geral (carregando…)"_s, u"<none>"_s},
        {CompareMinutes{{u"2027-02-01"_s, 5.0}}, std::nullopt,
         u"Desempenho geral: ainda sem pessoas suficientes"_s, u"<none>"_s},
        {CompareMinutes{{u"2027-03-07"_s, 5.0}}, std::nullopt, u"Desempenho geral"_s, u"<none>"_s},
        {std::nullopt, u"Não foi possível falar com o site agora."_s, u"<none>"_s,
         u"Não foi possível falar com o site agora."_s},
    };
    for (const auto &c : cases) {
        TimelineCompare value = compare();
        value.minutes = c.minutes;
        value.note = c.note;
        show(value);
        EXPECT_EQ(legend(), c.legend);
        EXPECT_EQ(text(u"report-compare-note"_s), c.shownNote);
    }
    // Off: neither legend nor note, and the charts get no values.
    TimelineCompare off = compare();
    // The values stay filled in, so it is the switch alone that hides them.
    off.on = false;
    show(off);
    EXPECT_EQ(legend(), u"<none>"_s);
    EXPECT_FALSE(timeline->compareValues());
    EXPECT_EQ(toggle()->toolTip(), u"Comparar com: Desempenho geral"_s);
    toggle()->click();
    // The click reports the wanted state, true, through onToggle; the fixture only records it and
    // passes nothing back to the timeline.
    EXPECT_EQ(toggled, QList<bool>{true});
}

TEST_F(TimelineCompareTest, valuesPerDayJoinTheScaleAndTheDetail)
{
    show(compare());
    // A fatal check, because the next line dereferences the optional.
    ASSERT_TRUE(timeline->compareValues());
    // Minutes become milliseconds: 12.5 × 60,000 = 750,000. The 7th has no entry in the map and
    // stays an absent value, not a zero, which is what later gives it the wording about too few
    // people.
    EXPECT_EQ(*timeline->compareValues(),
              (QList<std::optional<qint64>>{30 * kMinuteMs, 750'000, std::nullopt}));
    // The largest figure of either series tops the scale (the goal of an hour is higher still).
    EXPECT_EQ(timeline->scaleMax(), 60 * kMinuteMs);
    EXPECT_TRUE(toggle()->isSelected());
    EXPECT_EQ(toggle()->toolTip(), u"Esconder: Desempenho geral"_s);

    // Selecting the student's own bar also shows the comparison's figure for that day, here 30
    // minutes on the 5th.
    timeline->select(0);
    settle();
    EXPECT_EQ(text(u"report-compare-detail"_s), u"Desempenho geral: 30min"_s);
    timeline->select(2);
    settle();
    EXPECT_EQ(text(u"report-compare-detail"_s), u"Desempenho geral: sem pessoas suficientes neste dia"_s);
}

TEST_F(TimelineCompareTest, monthlyReportOffersNoComparison)
{
    // The comparison itself is on and has values, so the monthly flag alone is what turns it away.
    show(compare(), threeDays(true));
    EXPECT_FALSE(timeline->compareValues());
    EXPECT_EQ(legend(), u"<none>"_s);
    EXPECT_FALSE(toggle()->isSelected());
    EXPECT_EQ(toggle()->toolTip(), u"A comparação mostra dias, não meses"_s);
    toggle()->click();
    // The click must not reach onToggle, otherwise a setting that has no effect on months would be
    // changed.
    EXPECT_TRUE(toggled.isEmpty());
    EXPECT_FALSE(window->findChild<QAbstractButton *>(u"report-compare-menu"_s)->isEnabled());
    // Asking for the menu directly gives none either, and the refresh callback that goes with an
    // opening is not called.
    EXPECT_EQ(openMenu(), nullptr);
    EXPECT_EQ(refreshes, 0);
}

TEST_F(TimelineCompareTest, menuTicksTheSourceAndSendsTheGroupToTheSiteWhenNoneIsChosen)
{
    TimelineCompare value = compare();
    // Off but with a source: the tick marks the chosen source, whether or not the comparison is
    // being shown.
    value.on = false;
    value.source = CompareSource::friends;
    show(value);
    QMenu *menu = openMenu();
    ASSERT_TRUE(menu);
    // Opening the menu asks for a refresh once.
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(text(u"report-compare-friends-tick"_s), u"✓"_s);
    EXPECT_EQ(text(u"report-compare-general-tick"_s), u""_s);
    EXPECT_EQ(text(u"report-compare-group-title"_s), u"Minha comunidade"_s);
    EXPECT_EQ(text(u"report-compare-group-subtitle"_s), u"Escolha a sua no site do Tirven"_s);
    EXPECT_EQ(text(u"report-compare-site-title"_s), u"Escolher comunidade no site…"_s);
    // No group name is set, so choosing the group opens the account page and leaves the source as
    // it was.
    menu->findChild<QWidgetAction *>(u"report-compare-group"_s)->trigger();
    EXPECT_TRUE(sources.isEmpty());
    EXPECT_EQ(accountPages, 1);
    menu->findChild<QWidgetAction *>(u"report-compare-general"_s)->trigger();
    EXPECT_EQ(sources, QList<CompareSource>{CompareSource::general});
    menu->close();
    // Lets the closing finish before the next menu opens, since openMenu() finds its menu by name
    // and should not meet the first one.
    settle();

    value.groupName = u"Medicina 2028"_s;
    show(value);
    menu = openMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(text(u"report-compare-group-title"_s), u"Medicina 2028"_s);
    EXPECT_EQ(text(u"report-compare-site-title"_s), u"Mudar de comunidade no site…"_s);
    menu->findChild<QWidgetAction *>(u"report-compare-group"_s)->trigger();
    // With a name present the same entry now reports the group as the source and does not open the
    // account page.
    EXPECT_EQ(sources.last(), CompareSource::group);
    menu->findChild<QWidgetAction *>(u"report-compare-site"_s)->trigger();
    // Two in all: the group entry while no group was chosen, and the site entry here.
    EXPECT_EQ(accountPages, 2);
    menu->close();
}

TEST_F(TimelineCompareTest, comparisonBarSelectionShowsTheCommunitysSubjects)
{
    // Set before the selection, because the timeline gets the subjects through the callback. The
    // first name differs from the discipline's in accents, case and spacing on purpose.
    subjects = CommunitySubjectsState{
        .detail = CommunityDayDetail{.people = 12,
                                     .subjects = {{u"  quimica   ORGANICA"_s, 20.0}, {u"História"_s, 7.5}},
                                     .otherPercent = 0}};
    show(compare());
    timeline->selectCompare(1);
    settle();
    EXPECT_TRUE(timeline->compareSelected());
    // One selection asks to load one day, the 6th, which is bucket 1.
    EXPECT_EQ(loaded, QList<QDate>{QDate(2027, 3, 6)});
    // The title carries the community's 12.5 minutes, written as 12min, and not the student's own
    // 40.
    EXPECT_EQ(text(u"report-community-subjects-title"_s), u"Desempenho geral · sáb 06/03 · 12min"_s);
    const auto *first = window->findChild<QWidget *>(u"report-community-subject-0"_s);
    ASSERT_TRUE(first);
    // The name is read out as the site gave it; folding serves only to find the matching
    // discipline.
    EXPECT_EQ(first->accessibleName(), u"  quimica   ORGANICA: 20min"_s);
    // Matched to Química Orgânica after folding accents, case and spaces: its colour, not grey.
    auto *dot = window->findChild<QWidget *>(u"report-community-subject-0-dot"_s);
    // The mask drops the alpha byte, so 0xFF73D2EA compares as 0x73D2EA. The pixel at (4, 4) is
    // taken from inside the dot.
    EXPECT_EQ(dot->grab().toImage().pixelColor(4, 4).rgb() & 0xFFFFFF, 0x73D2EAu);
    auto *other = window->findChild<QWidget *>(u"report-community-subject-1-dot"_s);
    // História matches none of the student's disciplines and gets the neutral grey.
    EXPECT_EQ(other->grab().toImage().pixelColor(4, 4).rgb() & 0xFFFFFF, 0xA9B1C0u);
    // The others' share is 0 percent, so its row is left out.
    EXPECT_FALSE(shown(u"report-community-others"_s));

    // The same comparison bar again clears the selection; the bucket's own bar shows its detail.
    timeline->selectCompare(1);
    settle();
    EXPECT_FALSE(timeline->selected());
    EXPECT_FALSE(timeline->compareSelected());
    timeline->selectCompare(1);
    // Bucket 1 is already selected through its comparison bar. Choosing its own bar moves the
    // selection across instead of clearing it, as a second selectCompare(1) would.
    timeline->select(1);
    settle();
    EXPECT_FALSE(timeline->compareSelected());
    EXPECT_EQ(text(u"report-bar-detail"_s), u"sáb 06/03 · 40min"_s);

    // People but no subject: only the others' row, at 100%; no detail yet: the loading note.
    subjects = CommunitySubjectsState{.detail = CommunityDayDetail{.people = 3}};
    timeline->selectCompare(0);
    settle();
    EXPECT_FALSE(shown(u"report-community-subject-0"_s));
    EXPECT_EQ(text(u"report-community-others-text"_s), u"Outras disciplinas: 100%"_s);
    subjects = CommunitySubjectsState{.loading = true};
    // Each step from here picks a different bar from the one before, because repeating an index
    // would clear the selection instead of showing the new subjects.
    timeline->selectCompare(2);
    settle();
    EXPECT_EQ(text(u"report-community-subjects-note"_s), u"Carregando as disciplinas…"_s);
    // The 7th has no comparison value, so the title ends after the date with no minutes.
    EXPECT_EQ(text(u"report-community-subjects-title"_s), u"Desempenho geral · dom 07/03"_s);
    // A detail that arrived with zero people is different from one still loading: it gives the
    // note about too few people.
    subjects = CommunitySubjectsState{.detail = CommunityDayDetail{.people = 0}};
    timeline->selectCompare(0);
    settle();
    EXPECT_EQ(text(u"report-community-subjects-note"_s), u"Ainda sem pessoas suficientes neste dia."_s);
}

TEST_F(TimelineCompareTest, anotherSeriesDropsTheChosenComparisonBar)
{
    // The page hands the same report again when only the account changed.
    const StudyReportRef report = threeDays();
    // One case changes the source alone, the other changes the source and also brings a group
    // name.
    const struct {
        CompareSource source;
        std::optional<QString> groupName;
    } cases[] = {{CompareSource::friends, std::nullopt}, {CompareSource::group, u"Medicina 2028"_s}};
    for (const auto &c : cases) {
        subjects = CommunitySubjectsState{
            .detail = CommunityDayDetail{.people = 12, .subjects = {{u"História"_s, 7.5}}}};
        show(compare(), report);
        timeline->selectCompare(1);
        settle();
        ASSERT_TRUE(timeline->compareSelected());
        // The other series has no subjects of that day and nothing asks for them.
        subjects.reset();
        TimelineCompare other = compare();
        other.source = c.source;
        other.groupName = c.groupName;
        show(other, report);
        // Only the choice of the comparison bar goes. Bucket 1 stays selected and falls back to
        // its own detail, 40 minutes on the 6th.
        EXPECT_FALSE(timeline->compareSelected());
        EXPECT_EQ(text(u"report-community-subjects-note"_s), u"<none>"_s);
        EXPECT_EQ(text(u"report-bar-detail"_s), u"sáb 06/03 · 40min"_s);
        // The next case starts with selectCompare(1), which needs a timeline with nothing
        // selected.
        timeline->clearSelection();
    }
}

TEST_F(TimelineCompareTest, aStripOfTheLineChartPaintsAsTheWholeChartDoes)
{
    // Ten days under the hour's goal: nothing on the first, 50 minutes on each other. A scroll
    // repaints only the strip it uncovers; that strip must match the chart painted whole.
    StudyReport report;
    report.days = 10;
    for (int d = 0; d < 10; ++d) {
        ReportBucket bucket{.start = DateTime::local(2027, 3, 1 + d, 0, 0)};
        if (d > 0)
            bucket.byDiscipline.add(u"q"_s, 50 * kMinuteMs);
        report.buckets.append(bucket);
    }
    show(compare(), std::make_shared<StudyReport>(report));
    timeline->setLines(true);
    settle();
    auto *chart = window->findChild<QWidget *>(u"report-line-chart"_s);
    ASSERT_TRUE(chart && chart->isVisibleTo(window.get()));
    const auto paint = [chart](const QRect &rect) {
        QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and the empty render flags draw neither window
        // background nor children. Without the fill, unpainted areas could differ between the two
        // images.
        image.fill(Qt::transparent);
        // render() places the region's top left corner at the target offset, so a strip starting
        // at x = 450 lands at column 0 of its image.
        chart->render(&image, QPoint(), QRegion(rect), QWidget::RenderFlags());
        return image;
    };
    const QImage whole = paint(chart->rect());
    // The width is the remainder and not another half, so an odd width loses no column: 901 gives
    // a start of 450 and a strip of 451.
    const QRect strip(chart->width() / 2, 0, chart->width() - chart->width() / 2, chart->height());
    const QImage part = paint(strip);
    int differing = 0;
    for (int y = 0; y < strip.height(); ++y) {
        // Two columns at either side of the strip are left out of the comparison, where the cut
        // may affect smoothed edges.
        for (int x = 2; x < strip.width() - 2; ++x) {
            const QColor a = whole.pixelColor(strip.left() + x, y);
            const QColor b = part.pixelColor(x, y);
            // The four channel differences are added, and a pixel counts only above 8: 3 + 3 + 2 +
            // 0 passes, one more step in any channel does not.
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue())
                    + std::abs(a.alpha() - b.alpha())
                > 8)
                ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(TimelineCompareTest, theLineChartPaintsEveryChangeOfItsLinesAtOnce)
{
    // The line chart keeps its painted lines from one frame to the next. Each change below keeps
    // the same report but moves or recolours a line: the chart must then paint as a chart that
    // was shown with the new state from the start.
    struct Look {
        // The defaults are the state before the change, so each case names just the one field it
        // alters.
        qint64 goalMs = 60 * kMinuteMs;
        bool compared = false;
        BrandTheme brand = BrandTheme::tirven;
        int width = 900;
    };
    const struct {
        const char *name;
        Look after;
    } cases[] = {
        {"another goal", {.goalMs = 20 * kMinuteMs}},
        {"the comparison's values", {.compared = true}},
        {"another accent", {.brand = BrandTheme::moss}},
        {"another width", {.width = 700}},
    };
    const StudyReportRef report = threeDays();
    // Used for both charts so that they go through the same steps in the same order. The theme and
    // the size are set before the inputs, and the picture is taken once events have settled.
    const auto apply = [&](QWidget &frame, StudyTimeline &chart, const Look &look) {
        setTirTheme(&frame, tirThemeData(look.brand, AppTheme::navy));
        frame.resize(look.width, 500);
        chart.setInputs({.report = report,
                         .disciplines = {test::discipline(u"q"_s, u"Química Orgânica"_s, 0xFF73D2EA)},
                         .goalMs = look.goalMs,
                         .compare = look.compared ? std::optional(compare()) : std::nullopt});
        chart.setLines(true);
        settle();
        return chart.chart()->grab().toImage();
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Returns the long-lived timeline to the default look, which also undoes the previous case
        // and gives the chart lines to keep.
        const QImage before = apply(*window, *timeline, Look{});
        const QImage after = apply(*window, *timeline, c.after);

        // Lives for one case only and takes its timeline with it when the loop body ends.
        QWidget fresh;
        auto *layout = new QVBoxLayout(&fresh);
        auto *other = new StudyTimeline(false, {}, {}, 1, clock);
        layout->addWidget(other);
        fresh.show();
        const QImage expected = apply(fresh, *other, c.after);
        // Proves that the change is visible at all; if both pictures were equal, the next check
        // would pass even with stale lines.
        EXPECT_NE(after, before);
        EXPECT_EQ(after, expected);
    }
}

TEST(TimelineCompareBars, pairSharesTheSlot)
{
    // An inner width of 30: a gap of 2.4 and two bars of 13.8, centred as a pair.
    const qreal slot = 30 / 0.7;
    const BarSlotGeometry g = barSlotGeometry(slot, 200, 30 * kMinuteMs, 60 * kMinuteMs, 1, false, 30, 1,
                                              BarSlotCompare{60 * kMinuteMs, 15});
    EXPECT_NEAR(g.gap, 2.4, 1e-9);
    EXPECT_NEAR(g.barWidth, 13.8, 1e-9);
    EXPECT_NEAR(g.compareWidth, 13.8, 1e-9);
    // The comparison bar stands on the left: the middle is about 21.43, less half the gap (1.2)
    // and one bar (13.8), giving about 6.43. The student's own bar starts at about 22.63.
    EXPECT_NEAR(g.compareLeft, slot / 2 - 1.2 - 13.8, 1e-9);
    EXPECT_NEAR(g.barLeft, slot / 2 + 1.2, 1e-9);
    // The value labels' room comes off the plot: 200 − 22 − 15.
    EXPECT_NEAR(g.compareHeight, 163, 1e-9);
    // The comparison equals the maximum of 60 minutes and fills the 163 of the plot; 30 of 60
    // minutes gives half of that, 81.5.
    EXPECT_NEAR(g.barHeight, 81.5, 1e-9);
}

// Hands the bytes back unchanged, so the account's text store can work in a temporary directory
// without the platform's own data protection.
class PlainSealer final : public DataProtector {
public:
    QCoro::Task<QByteArray> protect(QByteArray bytes) const override { co_return bytes; }
    QCoro::Task<QByteArray> unprotect(QByteArray bytes) const override { co_return bytes; }
};

// The page against the loopback site, with the account signed out.
class InsightsCompareTest : public ::testing::Test {
protected:
    InsightsCompareTest()
    {
        setReducedMotion(true);
        // Fixes today at 7 November 2018 before the page exists, since the week it shows is the
        // one the site's two dated answers belong to.
        clock.setNow(DateTime::local(2018, 11, 7, 10, 0));
        site.onJson(u"GET /api/comunidade"_s,
                    R"({"dias":[{"dia":"2018-11-07","pessoas":4,"mediaMinutos":45},)"
                    R"({"dia":"2018-11-04","pessoas":4,"mediaMinutos":90}]})");
        site.onJson(u"GET /api/amigos"_s, R"({"amigos":[]})");
    }
    ~InsightsCompareTest() override
    {
        // The page goes first, because it was built on both the controller and the account.
        window.reset();
        account->dispose();
        // Moves past the sign-in limit so that a wait bound to it can end now, while the clock and
        // the site still exist; the events processed next let it finish.
        clock.advance(HttpOnlineService::kSignInLimitMs);
        QCoreApplication::processEvents();
        setReducedMotion(false);
    }
    void open(ChartCompare setting)
    {
        // The stored account is loaded before the setting is written, and both finish before the
        // page is built, so the page starts with the comparison already chosen.
        test::syncWait(account->load());
        ASSERT_EQ(account->status(), AccountStatus::signedOut);
        test::syncWait(account->setCompare(setting));
        StudyState::Fields fields;
        fields.disciplines = {test::discipline(u"a"_s, u"Química"_s, 0xFF73D2EA)};
        fields.entries = {test::entry(u"a"_s, DateTime::local(2018, 11, 7, 8, 0), 30 * kMinuteMs)};
        controller = std::make_unique<StudyController>(StudyController::Stores{.repository = repository},
                                                       makeRef<StudyState>(std::move(fields)), clock);
        window = std::make_unique<QWidget>();
        setTirTheme(window.get(), tirThemeData(BrandTheme::tirven, AppTheme::navy));
        auto *layout = new QVBoxLayout(window.get());
        page = new InsightsPage(*controller, clock, 1, account.get());
        layout->addWidget(page);
        window->resize(1100, 2400);
        window->show();
        settle();
    }

    // Comes first so that the zone holds for the local times used by the members and tests after
    // it. In São Paulo daylight saving began at midnight on 4 November 2018, so one of the two
    // days with a value has no 00:00 and lasts 23 hours.
    test::SystemZone zone{"America/Sao_Paulo"};
    test::TempDir dir;
    test::FakeClock clock;
    test::FakeOnlineSite site;
    test::FakeBrowser browser;
    test::MemoryRepository repository{clock};
    // Built from the directory, the clock, the site and the browser, which have to stay declared
    // above it so that they are constructed earlier and destroyed later.
    std::unique_ptr<AccountController> account = std::make_unique<AccountController>(
        ChartCompareStore(dir.file(u"chart-compare.json"_s)),
        std::make_shared<HttpOnlineService>(site.address(), browser.opener(), clock),
        ProtectedTextStore(dir.file(u"online-account.json"_s), std::make_shared<PlainSealer>()),
        [] { return StudyState(); }, clock);
    std::unique_ptr<StudyController> controller;
    std::unique_ptr<QWidget> window;
    InsightsPage *page = nullptr;
};

TEST_F(InsightsCompareTest, friendsWhileSignedOutShowTheSignInNoteAndAskTheSiteNothing)
{
    open(ChartCompare{.on = true, .source = CompareSource::friends});
    ASSERT_TRUE(test::waitFor([&] { return account->compareError().has_value(); }));
    // The account's error can be set before the page has redrawn, so the label is looked up only
    // after events have run.
    settle();
    const auto *note = window->findChild<QLabel *>(u"report-compare-note"_s);
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisibleTo(window.get()));
    EXPECT_EQ(note->text(), u"Entre com sua conta para comparar com seus amigos."_s);
    EXPECT_FALSE(page->timeline()->compareValues());
    // Being signed out is decided on this side: the prepared answer for friends is never
    // requested.
    EXPECT_TRUE(site.requestsTo(u"GET /api/amigos"_s).isEmpty());
    EXPECT_EQ(page->timeline()->compare()->title, u"Média dos amigos"_s);
}

TEST_F(InsightsCompareTest, generalComparisonIsLoadedForTheWeekAndDrawn)
{
    open(ChartCompare{.on = true, .source = CompareSource::general});
    // Settles on each try, since the value arrives only after the reply is handled and the page
    // has passed new inputs to its timeline.
    ASSERT_TRUE(test::waitFor([&] {
        settle();
        return page->timeline()->compareValues().has_value();
    }));
    EXPECT_EQ(site.requestsTo(u"GET /api/comunidade"_s).size(), 1);
    // Oldest day first: the 4th is the second bucket of the week ending on the 7th.
    const QList<std::optional<qint64>> values = *page->timeline()->compareValues();
    ASSERT_EQ(values.size(), 7);
    // Index 0 is the 1st, so the 4th is index 3 and the 7th is index 6. The site lists the 7th
    // first, which shows that values are placed by date and not by the order of the reply.
    EXPECT_EQ(values[3], 90 * kMinuteMs);
    EXPECT_EQ(values[6], 45 * kMinuteMs);
    // The site sent nothing for the 1st, which stays absent instead of becoming zero.
    EXPECT_FALSE(values[0]);
    // Switching it off through the control stores the setting and drops the series.
    window->findChild<QAbstractButton *>(u"report-compare"_s)->click();
    // Waits because the click's effect on the stored setting need not be complete when click()
    // returns.
    ASSERT_TRUE(test::waitFor([&] { return !account->compare().on; }));
    settle();
    EXPECT_FALSE(page->timeline()->compareValues());
    // The rebuilds on the way asked the site once only.
    EXPECT_EQ(site.requestsTo(u"GET /api/comunidade"_s).size(), 1);
}

} // namespace
} // namespace tirven
