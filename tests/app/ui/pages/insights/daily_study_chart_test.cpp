// Today's chart: the colour of the goal, the short goal, the ring geometry and hit test, which
// disciplines get rings and bars, the hover shared between ring and bar, and a new day.
#include "ui/pages/insights/daily_study_chart.h"

#include "application/study/study_controller.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/planning/planning_notice_board.h"

#include "support/builders/controller_fixture.h"
#include "support/render.h"
#include "support/system_zone.h"

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QtMath>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

TEST(DailyChartRules, ringColourFollowsTheGoal)
{
    const struct {
        qint64 ms;
        QRgb rgb;
    } cases[] = {
        {0, 0xFFFF2E2E},
        {15 * 60'000, qRgb(0xFF, 0x79, 0x17)}, // p = 0.25: half-way from red to amber
        {30 * 60'000, 0xFFFFC400},
        {45 * 60'000, qRgb(0x80, 0xD5, 0x3B)}, // p = 0.75: half-way from amber to green
        {60 * 60'000, 0xFF00E676},
        {500 * 60'000, 0xFF00E676},
    };
    for (const auto &c : cases) {
        const QColor color = DailyStudyChart::ringColor(c.ms, 60);
        EXPECT_EQ(color.rgba(), c.rgb) << c.ms;
    }
}

TEST(DailyChartRules, shortGoal)
{
    const std::pair<int, const char16_t *> cases[] = {
        {30, u"30min"}, {45, u"45min"}, {59, u"59min"}, {60, u"1h"},
        {90, u"1h30"},  {120, u"2h"},   {125, u"2h05"}, {1440, u"24h"},
    };
    for (const auto &[minutes, text] : cases)
        EXPECT_EQ(shortGoal(minutes), QString::fromUtf16(text)) << minutes;
}

TEST(DailyChartRules, ringGeometryAndHitTest)
{
    // Four discipline rings at the smallest beside extent: all five are painted.
    const auto [w, g] = DailyRingsPainter::metrics(81.2, 5);
    EXPECT_NEAR(w, 5.0344, 1e-9);
    EXPECT_NEAR(g, 0.4 * 5.0344, 1e-9);
    // The innermost of the five is painted, and the pointer finds it.
    const DailyRingsPainter five{.rings = {{1, QColor(Qt::red)},
                                           {1, QColor(Qt::green)},
                                           {1, QColor(Qt::blue)},
                                           {1, QColor(Qt::yellow)},
                                           {1, QColor(Qt::magenta)}}};
    QImage image(82, 82, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        five.paint(painter, 81.2);
    }
    const double innermost = 40.6 - w / 2 - 4 * (w + g); // the centre radius of ring 4
    EXPECT_EQ(image.pixel(40, int(40.6 - innermost)), 0xFFFF00FFu);
    EXPECT_EQ(DailyRingsPainter::ringAt(QPointF(40.6, 40.6 - innermost), 81.2, 5), 4);
    // The bounds of the stroke: never thinner than 4, never thicker than 0.16 × r.
    EXPECT_DOUBLE_EQ(DailyRingsPainter::metrics(140, 1).first, 0.16 * 70);
    EXPECT_DOUBLE_EQ(DailyRingsPainter::metrics(50, 5).first, 4);

    // At 140 with five rings: w = 8.68, g = 3.472, each band 12.152 deep.
    const double band = 8.68 + 3.472;
    const auto above = [](double depth) { return QPointF(70, depth); };
    const struct {
        QPointF at;
        std::optional<int> ring;
    } cases[] = {
        {above(1), 0},
        {above(band - 0.5), 0},
        {above(band + 0.5), 1},
        {above(4 * band + 1), 4},
        {QPointF(70 + 69, 70), 0}, // the right end of the goal ring, a quarter round
        {QPointF(70, 70 + 69), 0}, // straight down: half round
        {QPointF(1, 70), 0}, // the left end: the end of the sweep
        {QPointF(70 - 30, 70 - 30), std::nullopt}, // the open quarter
        {QPointF(1, 1), std::nullopt}, // outside the outer circle
        {QPointF(70, 70), std::nullopt}, // the centre, inside every ring
    };
    for (const auto &c : cases)
        EXPECT_EQ(DailyRingsPainter::ringAt(c.at, 140, 5), c.ring) << c.at.x() << "," << c.at.y();
    // Two rings (w = 11.2, g = 4.48): a point below the second band lies in no ring.
    EXPECT_EQ(DailyRingsPainter::ringAt(above(2 * 15.68 - 1), 140, 2), 1);
    EXPECT_EQ(DailyRingsPainter::ringAt(above(2 * 15.68 + 1), 140, 2), std::nullopt);
}

// The fake clock's day is 07/03/2026 in São Paulo, 06:00.
class DailyChartTest : public ::testing::Test {
protected:
    void SetUp() override { setReducedMotion(true); }
    void TearDown() override
    {
        window.reset();
        controller.reset();
        setReducedMotion(false);
    }

    /** Today's minutes per discipline id; ids without a discipline are studied, then removed. */
    DailyStudyChart &open(const QList<std::pair<QString, int>> &minutes, int goalMinutes = 120)
    {
        StudyState::Fields fields;
        const quint32 colors[] = {0xFF73D2EA, 0xFFB597EE, 0xFFE77F4D, 0xFF6FD08C,
                                  0xFFF2C94C, 0xFFEB6F92, 0xFF9CCFD8, 0xFFC4A7E7};
        for (int i = 0; i < 8; ++i) {
            const QString id(QChar(u'a' + i));
            fields.disciplines.append(test::discipline(id, u"Disciplina "_s + id.toUpper(), colors[i]));
        }
        for (const auto &[id, m] : minutes)
            fields.entries.append(test::entry(id, DateTime::local(2026, 3, 7, 5, 0), m * 60'000LL));
        fields.entries.append(
            test::entry(u"a"_s, DateTime::local(2026, 3, 6, 9, 0), 600 * 60'000LL)); // yesterday
        fields.blocks = {test::block(u"B"_s, u"b"_s, 3'600'000), test::block(u"C"_s, u"c"_s, 3'600'000)};
        fields.preferences.dailyGoalMinutes = goalMinutes;
        controller = std::make_unique<StudyController>(StudyController::Stores{.repository = repository},
                                                       makeRef<StudyState>(std::move(fields)), clock);
        window = std::make_unique<QWidget>();
        setTirTheme(window.get(), tirThemeData(BrandTheme::tirven, AppTheme::navy));
        auto *layout = new QVBoxLayout(window.get());
        chart = new DailyStudyChart(*controller, 140, true, clock);
        layout->addWidget(chart);
        window->resize(460, 360);
        window->show();
        QApplication::processEvents();
        return *chart;
    }
    /** Lets the replaced content of a rebuild go. */
    static void settle()
    {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    [[nodiscard]] QString text(const QString &key) const
    {
        const auto *label = window->findChild<QLabel *>(key);
        return label ? label->text() : u"<none>"_s;
    }
    [[nodiscard]] QStringList barIds() const
    {
        QStringList ids;
        for (const QWidget *w : window->findChildren<QWidget *>()) {
            if (w->objectName().startsWith(u"daily-bar-"_s)
                && !w->objectName().startsWith(u"daily-bar-lit-"_s) && w->isVisible())
                ids.append(w->objectName().mid(10));
        }
        return ids;
    }
    [[nodiscard]] bool lit(const QString &id) const
    {
        const auto *w = window->findChild<QWidget *>(u"daily-bar-lit-"_s + id);
        return w && w->isVisible();
    }
    void moveOverRings(QPointF at)
    {
        QWidget *rings = window->findChild<QWidget *>(u"daily-rings-hover"_s);
        ASSERT_TRUE(rings);
        QMouseEvent move(QEvent::MouseMove, at, rings->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(rings, &move);
    }
    void enterBar(const QString &id, bool enter)
    {
        QWidget *bar = window->findChild<QWidget *>(u"daily-bar-"_s + id);
        ASSERT_TRUE(bar);
        if (enter) {
            QEnterEvent event(QPointF(10, 10), QPointF(10, 10), bar->mapToGlobal(QPointF(10, 10)));
            QApplication::sendEvent(bar, &event);
        } else {
            QEvent event(QEvent::Leave);
            QApplication::sendEvent(bar, &event);
        }
    }

    test::SystemZone zone{"America/Sao_Paulo"};
    test::FakeClock clock;
    test::MemoryRepository repository{clock};
    std::unique_ptr<StudyController> controller;
    std::unique_ptr<QWidget> window;
    DailyStudyChart *chart = nullptr;
};

TEST_F(DailyChartTest, noStudyToday)
{
    DailyStudyChart &c = open({}, 90);
    EXPECT_EQ(text(u"daily-goal-percent"_s), u"0%"_s);
    EXPECT_EQ(text(u"daily-studied-total"_s), u"0min"_s);
    EXPECT_EQ(text(u"daily-goal-caption"_s), u"meta 1h30"_s);
    EXPECT_EQ(text(u"daily-bars-empty"_s), u"Nenhum tempo estudado hoje."_s);
    EXPECT_FALSE(window->findChild<QWidget *>(u"daily-bars"_s));
    // Only the goal ring, with nothing to fill it.
    ASSERT_EQ(c.ringsPainter().rings.size(), 1);
    EXPECT_EQ(c.ringsPainter().rings[0].fraction, 0);
    EXPECT_EQ(c.accessibleName(),
              u"0% da meta diária de 1h30. 0min estudado hoje. Nenhum tempo estudado hoje"_s);
}

TEST_F(DailyChartTest, ringsAndBarsOfTheDay)
{
    // Six disciplines: b and c tie and go by id; x was removed but still counts.
    DailyStudyChart &c =
        open({{u"x"_s, 3}, {u"c"_s, 20}, {u"a"_s, 40}, {u"e"_s, 5}, {u"b"_s, 20}, {u"d"_s, 10}});
    const DailyChartDay &day = c.day();
    QStringList ranked;
    for (const auto &e : day.ranked)
        ranked.append(e.id);
    EXPECT_EQ(ranked, (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"x"_s}));
    EXPECT_EQ(day.total, 98 * 60'000);
    EXPECT_EQ(day.percent, 81);

    const QList<DailyRing> &rings = c.ringsPainter().rings;
    ASSERT_EQ(rings.size(), 5);
    EXPECT_DOUBLE_EQ(rings[0].fraction, 98.0 / 120);
    EXPECT_EQ(rings[0].color, DailyStudyChart::ringColor(98 * 60'000, 120));
    EXPECT_DOUBLE_EQ(rings[1].fraction, 40.0 / 98);
    EXPECT_EQ(rings[1].color.rgba(), 0xFF73D2EAu);
    EXPECT_DOUBLE_EQ(rings[4].fraction, 10.0 / 98);

    EXPECT_EQ(barIds(), (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}));
    EXPECT_EQ(text(u"daily-bars-more"_s), u"e mais 1 disciplina"_s);
    EXPECT_EQ(text(u"daily-goal-percent"_s), u"81%"_s);
    EXPECT_EQ(text(u"daily-studied-total"_s), u"1h 38min"_s);
    EXPECT_EQ(text(u"daily-goal-caption"_s), u"meta 2h"_s);
    // Every discipline in the label, not only the five with bars.
    EXPECT_EQ(c.accessibleName(),
              u"81% da meta diária de 2h. 1h 38min estudado hoje. Disciplina A: 40min · 40,8% do dia\n"
              "Disciplina B: 20min · 20,4% do dia\nDisciplina C: 20min · 20,4% do dia\n"
              "Disciplina D: 10min · 10,2% do dia\nDisciplina E: 5min · 5,1% do dia\n"
              "Disciplina removida: 3min · 3,1% do dia"_s);
    // One node for assistive technology: the label above, none of the parts.
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(&c);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->text(QAccessible::Name), c.accessibleName());
    EXPECT_EQ(node->childCount(), 0);
    EXPECT_EQ(node->childAt(c.mapToGlobal(QPoint(80, 80)).x(), c.mapToGlobal(QPoint(80, 80)).y()), nullptr);
}

TEST_F(DailyChartTest, overflowLineAndAMetGoal)
{
    open({{u"a"_s, 30},
          {u"b"_s, 20},
          {u"c"_s, 10},
          {u"d"_s, 9},
          {u"e"_s, 8},
          {u"f"_s, 7},
          {u"g"_s, 6},
          {u"h"_s, 5}},
         60);
    EXPECT_EQ(text(u"daily-bars-more"_s), u"e mais 3 disciplinas"_s);
    EXPECT_EQ(barIds().size(), 5);
    EXPECT_EQ(text(u"daily-goal-percent"_s), u"100%"_s);
    EXPECT_EQ(chart->ringsPainter().rings[0].fraction, 1);
    EXPECT_EQ(chart->ringsPainter().rings[0].color.rgba(), 0xFF00E676);
}

TEST_F(DailyChartTest, hoverIsSharedBetweenRingAndBar)
{
    DailyStudyChart &c =
        open({{u"x"_s, 3}, {u"c"_s, 20}, {u"a"_s, 40}, {u"e"_s, 5}, {u"b"_s, 20}, {u"d"_s, 10}});
    const double band = 8.68 + 3.472;

    // The second ring is the first discipline: its bar lights and the texts follow it.
    moveOverRings(QPointF(70, band + 2));
    EXPECT_EQ(c.hovered(), u"a"_s);
    EXPECT_EQ(c.ringsPainter().highlight, 1);
    EXPECT_TRUE(lit(u"a"_s));
    EXPECT_FALSE(lit(u"b"_s));
    EXPECT_EQ(text(u"daily-goal-percent"_s), u"40,8%"_s);
    EXPECT_EQ(text(u"daily-studied-total"_s), u"40min"_s);
    EXPECT_EQ(text(u"daily-goal-caption"_s), u"de 1h 38min hoje"_s);
    EXPECT_EQ(
        window->findChild<QLabel *>(u"daily-goal-percent"_s)->palette().color(QPalette::WindowText).rgba(),
        0xFF73D2EAu);

    // The goal ring and the open quarter hover nothing.
    moveOverRings(QPointF(70, 2));
    EXPECT_EQ(c.hovered(), std::nullopt);
    EXPECT_EQ(text(u"daily-goal-percent"_s), u"81%"_s);
    moveOverRings(QPointF(70, band + 2));
    moveOverRings(QPointF(30, 30));
    EXPECT_EQ(c.hovered(), std::nullopt);
    EXPECT_FALSE(lit(u"a"_s));

    // The fifth bar has no ring: every arc dims.
    enterBar(u"e"_s, true);
    EXPECT_EQ(c.ringsPainter().highlight, -1);
    EXPECT_TRUE(lit(u"e"_s));
    EXPECT_EQ(text(u"daily-goal-percent"_s), u"5,1%"_s);
    // Leaving another bar does not clear it; leaving its own does.
    enterBar(u"a"_s, false);
    EXPECT_EQ(c.hovered(), u"e"_s);
    enterBar(u"e"_s, false);
    EXPECT_EQ(c.hovered(), std::nullopt);
    EXPECT_EQ(c.ringsPainter().highlight, std::nullopt);
    EXPECT_FALSE(lit(u"e"_s));
}

TEST_F(DailyChartTest, followsTheControllerAndStartsOverAtMidnight)
{
    DailyStudyChart &c = open({{u"a"_s, 40}});
    // Two rings at 140: w = 11.2, g = 4.48; the first discipline's band starts 15.68 deep.
    moveOverRings(QPointF(70, 15.68 + 2));
    ASSERT_EQ(c.hovered(), u"a"_s);
    // A block studied and paused: the controller notifies and the chart counts it.
    controller->start(u"B"_s);
    clock.advance(2 * 60'000);
    controller->pause();
    settle();
    EXPECT_EQ(c.day().total, 42 * 60'000);
    EXPECT_EQ(barIds(), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(c.ringsPainter().highlight, 1);

    clock.advance(18 * 3'600'000LL); // past midnight
    settle();
    EXPECT_EQ(c.day().total, 0);
    EXPECT_EQ(text(u"daily-goal-percent"_s), u"0%"_s);
    EXPECT_EQ(text(u"daily-bars-empty"_s), u"Nenhum tempo estudado hoje."_s);
    // The hovered discipline has no time now: nothing is highlighted.
    EXPECT_EQ(c.ringsPainter().highlight, std::nullopt);
}

TEST_F(DailyChartTest, aRunningSecondUpdatesInPlaceAndKeepsTheHover)
{
    DailyStudyChart &c = open({{u"a"_s, 40}, {u"b"_s, 5}});
    // Three rings at 140: w = 11.2, g = 4.48; the first discipline's band starts 15.68 deep.
    moveOverRings(QPointF(70, 15.68 + 2));
    ASSERT_EQ(c.hovered(), u"a"_s);
    const QPointer<QWidget> rings = window->findChild<QWidget *>(u"daily-rings-hover"_s);
    const QPointer<QWidget> barA = window->findChild<QWidget *>(u"daily-bar-a"_s);
    const QPointer<QWidget> barB = window->findChild<QWidget *>(u"daily-bar-b"_s);
    const QPointer<QWidget> studied = window->findChild<QWidget *>(u"daily-studied-total"_s);
    ASSERT_TRUE(rings && barA && barB && studied);

    controller->start(u"B"_s); // block B studies discipline b: the same disciplines keep their bars
    const qint64 before = 45 * 60'000;
    // With animations off a second does not move the chart; with them on, every second does,
    // though the controller says nothing until its next checkpoint.
    clock.advance(1'000);
    settle();
    EXPECT_EQ(c.day().total, before);
    setReducedMotion(false);
    clock.advance(1'000);
    settle();
    EXPECT_EQ(c.day().total, before + 2'000);
    for (int i = 0; i < 70; ++i)
        clock.advance(1'000);
    settle();
    EXPECT_EQ(c.day().total, before + 72'000);
    EXPECT_EQ(text(u"daily-goal-caption"_s), u"de 46min hoje"_s);

    // The same widgets, and the hover with them.
    EXPECT_EQ(window->findChild<QWidget *>(u"daily-rings-hover"_s), rings.data());
    EXPECT_EQ(window->findChild<QWidget *>(u"daily-bar-a"_s), barA.data());
    EXPECT_EQ(window->findChild<QWidget *>(u"daily-bar-b"_s), barB.data());
    EXPECT_EQ(window->findChild<QWidget *>(u"daily-studied-total"_s), studied.data());
    EXPECT_EQ(c.hovered(), u"a"_s);
    EXPECT_EQ(c.ringsPainter().highlight, 1);
    EXPECT_TRUE(lit(u"a"_s));
    EXPECT_EQ(text(u"daily-goal-percent"_s), u"86,6%"_s); // 40 of 46,2 minutes

    // Another discipline gets a bar: the bars are built again, the hover stays.
    controller->pause();
    controller->start(u"C"_s);
    clock.advance(60'000);
    controller->pause();
    settle();
    EXPECT_EQ(barIds(), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_TRUE(barA.isNull());
    EXPECT_EQ(window->findChild<QWidget *>(u"daily-rings-hover"_s), rings.data());
    EXPECT_TRUE(lit(u"a"_s));
}

TEST_F(DailyChartTest, theSummaryLineWrapsWhenNarrow)
{
    open({{u"a"_s, 40}, {u"b"_s, 58}});
    auto *line = window->findChild<QWidget *>(u"daily-summary-line"_s);
    auto *studied = window->findChild<QWidget *>(u"daily-studied-total"_s);
    auto *caption = window->findChild<QWidget *>(u"daily-goal-caption"_s);
    ASSERT_TRUE(line && studied && caption);
    // Wide: side by side, 8 px apart, bottoms aligned.
    EXPECT_EQ(caption->x(), studied->geometry().right() + 1 + 8);
    EXPECT_EQ(caption->geometry().bottom(), studied->geometry().bottom());
    const int oneLine = line->height();
    // Narrower than both texts: the caption goes under the total.
    line->resize(studied->width() + 4, line->heightForWidth(studied->width() + 4));
    EXPECT_EQ(caption->x(), 0);
    EXPECT_EQ(caption->y(), studied->geometry().bottom() + 1);
    EXPECT_GT(line->height(), oneLine);
}

TEST_F(DailyChartTest, theBoardKeepsItsChartWhileABlockRuns)
{
    // Five disciplines: the column of bars is taller than the rings. Discipline a has two entries.
    open({{u"a"_s, 55}, {u"a"_s, 30}, {u"b"_s, 30}, {u"c"_s, 3}, {u"d"_s, 2}, {u"e"_s, 1}});
    window.reset();
    window = std::make_unique<QWidget>();
    setTirTheme(window.get(), tirThemeData(BrandTheme::tirven, AppTheme::navy));
    auto *layout = new QVBoxLayout(window.get());
    auto *board = new PlanningNoticeBoard({.controller = controller.get(), .clock = &clock});
    layout->addWidget(board);
    window->resize(720, 620);
    window->show();
    QApplication::processEvents();
    const QPointer<DailyStudyChart> shown = window->findChild<DailyStudyChart *>();
    ASSERT_TRUE(shown);
    enterBar(u"b"_s, true);
    ASSERT_EQ(shown->hovered(), u"b"_s);

    // The controller's checkpoints while a block runs change nothing the board shows.
    setReducedMotion(false);
    controller->start(u"B"_s);
    clock.advance(12'000);
    settle();
    EXPECT_EQ(window->findChild<DailyStudyChart *>(), shown.data());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->day().total, 121 * 60'000 + 12'000);
    EXPECT_EQ(shown->hovered(), u"b"_s);
    EXPECT_TRUE(lit(u"b"_s));

    // A new milestone does: the board is built again with it.
    controller->pause();
    controller->addMilestone(u"Simulado"_s, DateTime::local(2026, 3, 20));
    settle();
    const QWidget *notices = window->findChild<QWidget *>(u"notice-board-notices"_s);
    ASSERT_TRUE(notices);
    // Beside the notices the rings shrink with the width and the chart keeps its arrangement.
    ASSERT_GE(notices->width(), 560);
    auto *beside = window->findChild<DailyStudyChart *>();
    ASSERT_TRUE(beside);
    EXPECT_DOUBLE_EQ(beside->extent(), 140 * PlanningNoticeBoard::besideRings(notices->width()));
    EXPECT_FALSE(beside->adaptive());
    // Pointed at, the summary line wraps in the narrow column, and the board makes room for it.
    const int before = beside->height();
    enterBar(u"a"_s, true);
    settle();
    const auto *studied = window->findChild<QWidget *>(u"daily-studied-total"_s);
    const auto *caption = window->findChild<QWidget *>(u"daily-goal-caption"_s);
    EXPECT_EQ(caption->x(), 0);
    EXPECT_EQ(caption->y(), studied->geometry().bottom() + 1);
    EXPECT_GT(beside->height(), before);
    EXPECT_EQ(beside->height(), beside->heightForWidth(beside->width()));
    EXPECT_FALSE(test::saveWidgetPng(*window, u"daily-chart-board-beside"_s).isEmpty());
}

TEST_F(DailyChartTest, theBoardShowsTheChartByDefault)
{
    const QList<std::pair<QString, int>> minutes = {{u"a"_s, 40}, {u"b"_s, 25}, {u"c"_s, 10}, {u"x"_s, 4}};
    for (const AppTheme theme : kAppThemes) {
        open(minutes);
        window.reset();
        window = std::make_unique<QWidget>();
        setTirTheme(window.get(), tirThemeData(BrandTheme::tirven, theme));
        auto *layout = new QVBoxLayout(window.get());
        auto *board = new PlanningNoticeBoard({.controller = controller.get(), .clock = &clock});
        layout->addWidget(board);
        window->resize(720, 620);
        window->show();
        QApplication::processEvents();
        auto *shown = window->findChild<DailyStudyChart *>();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->extent(), 140);
        EXPECT_TRUE(shown->adaptive());
        // Placed, and tall enough for its rings.
        EXPECT_GE(shown->height(), 140) << shown->height();
        EXPECT_EQ(barIds(), (QStringList{u"a"_s, u"b"_s, u"c"_s, u"x"_s}));
        EXPECT_FALSE(
            test::saveWidgetPng(*window, u"daily-chart-board-"_s + QString::number(int(theme))).isEmpty());
    }
}

// The board hands the chart its text scale: the page's when the chart stands under the notices,
// times the row's shrinking beside them. The texts and the bars' rows grow with it, the rings keep
// their extent, and the chart is as tall as its grown texts need at the width it gets.
TEST_F(DailyChartTest, theBoardsTextScaleReachesTheChart)
{
    // Six disciplines: five bars and the overflow line.
    open({{u"a"_s, 55}, {u"b"_s, 30}, {u"c"_s, 12}, {u"d"_s, 6}, {u"e"_s, 3}, {u"f"_s, 1}});
    const auto showBoard = [this](qreal textScale, AppTheme theme) {
        window = std::make_unique<QWidget>();
        setTirTheme(window.get(), tirThemeData(BrandTheme::tirven, theme));
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(new PlanningNoticeBoard(
            {.controller = controller.get(), .clock = &clock, .textScale = textScale}));
        window->resize(720, 1100);
        window->show();
        settle();
    };
    const auto pixels = [this](const QString &key) {
        const auto *label = window->findChild<QLabel *>(key);
        return label ? label->font().pixelSize() : -1;
    };

    // No notices: the chart stands under the empty text, at the page's scale.
    showBoard(1.5, AppTheme::navy);
    ASSERT_TRUE(window->findChild<QLabel *>(u"notice-board-empty"_s));
    EXPECT_EQ(pixels(u"daily-studied-total"_s), 24);
    const auto *firstBar = window->findChild<QWidget *>(u"daily-bar-a"_s);
    ASSERT_TRUE(firstBar);
    EXPECT_EQ(firstBar->height(), 4 + 30 + 4 + 3 + 4);

    controller->addMilestone(u"Simulado"_s, DateTime::local(2026, 3, 20));
    const auto notices = [this] { return window->findChild<QWidget *>(u"notice-board-notices"_s); };
    // Gives the notices exactly `w`: the board's margins around them do not depend on the width.
    const auto placeAt = [this, &notices](int w) {
        const int margins = window->width() - notices()->width();
        window->resize(w + margins, window->height());
        settle();
        settle();
    };

    const struct {
        const char *name;
        int w;
        qreal ambient;
        qreal scale;
        qreal extent;
    } cases[] = {
        {"stacked at 1", 500, 1, 1, 140},
        {"stacked at 1.5", 500, 1.5, 1.5, 140},
        {"beside at 560, ambient 1", 560, 1, 0.86, 81.2},
        {"beside at 560, ambient 1.3", 560, 1.3, 1.3 * 0.86, 81.2},
        {"beside at 680, ambient 1", 680, 1, 1, 140},
        {"beside at 680, ambient 1.3", 680, 1.3, 1.3, 140},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        showBoard(c.ambient, AppTheme::navy);
        placeAt(c.w);
        ASSERT_EQ(notices()->width(), c.w);
        auto *shown = window->findChild<DailyStudyChart *>();
        ASSERT_TRUE(shown);
        EXPECT_NEAR(shown->extent(), c.extent, 1e-9);
        EXPECT_EQ(shown->adaptive(), c.w < 560);
        EXPECT_NEAR(shown->textScale(), c.scale, 1e-9);

        EXPECT_EQ(pixels(u"daily-studied-total"_s), qRound(16 * c.scale));
        EXPECT_EQ(pixels(u"daily-goal-caption"_s), qRound(12 * c.scale));
        EXPECT_EQ(pixels(u"daily-bars-more"_s), qRound(12 * c.scale));
        // A bar's row of texts, 20 px at scale 1, grows with them; its gaps and track do not.
        for (const QString &id : barIds()) {
            const auto *bar = window->findChild<QWidget *>(u"daily-bar-"_s + id);
            EXPECT_EQ(bar->height(), 4 + qCeil(20 * c.scale) + 4 + 3 + 4) << id.toStdString();
        }
        // The percentage stays in its box in the open quarter, whole.
        const auto *percent = window->findChild<QLabel *>(u"daily-goal-percent"_s);
        ASSERT_TRUE(percent);
        const QFontMetricsF pm(percent->font());
        EXPECT_LE(pm.horizontalAdvance(percent->text()), percent->width() + 1)
            << percent->text().toStdString();
        EXPECT_LE(pm.height(), percent->height() + 1);

        // Nothing is cut: the chart has the height it needs at its width, and every text lies whole
        // inside it.
        EXPECT_GE(shown->height(), shown->heightForWidth(shown->width()));
        for (const QLabel *label : shown->findChildren<QLabel *>()) {
            if (!label->isVisible() || label == percent)
                continue;
            const QRect at(label->mapTo(shown, QPoint(0, 0)), label->size());
            EXPECT_TRUE(shown->rect().contains(at)) << label->objectName().toStdString();
            EXPECT_GE(label->height(), label->sizeHint().height()) << label->objectName().toStdString();
        }
        // The same chart at scale 1 needs less height at the same width when the texts grow.
        DailyStudyChart plain(*controller, shown->extent(), shown->adaptive(), 1.0, clock);
        const int plainH = plain.heightForWidth(shown->width());
        if (c.scale > 1)
            EXPECT_GT(shown->heightForWidth(shown->width()), plainH);
        else if (c.scale < 1)
            EXPECT_LT(shown->heightForWidth(shown->width()), plainH);
        else
            EXPECT_EQ(shown->heightForWidth(shown->width()), plainH);
    }

    // For a person to look at: text scale 1.5, stacked and beside, in a dark and a light theme.
    for (const AppTheme theme : {AppTheme::navy, AppTheme::white}) {
        showBoard(1.5, theme);
        for (const int w : {500, 680}) {
            placeAt(w);
            EXPECT_FALSE(
                test::saveWidgetPng(*window, u"daily-chart-board-scale-1.5-%1-%2"_s.arg(int(theme)).arg(w))
                    .isEmpty());
        }
    }
}

} // namespace
} // namespace tirven
