// The year calendar: the squares' size and hit test, the day details and their keys, the counts,
// the goal line and legend, the year buttons at the ends, and the goal dialog's fields, rest-day
// chips and saving through the controller.
#include "ui/pages/insights/study_calendar_panel.h"

#include "application/study/study_controller.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_button_base.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_theme.h"

#include "support/builders/controller_fixture.h"
#include "support/render.h"
#include "support/system_zone.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <functional>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Tests the year calendar from its plain rules up to the whole panel. The geometry, day label and
// key functions are called directly with tables of values, and the goal editor is first tried
// alone. The panel tests then run on a real StudyController with an in-memory repository and a
// fake clock: open() turns entries and preferences into a state, and the tests send keys, mouse
// events and clicks and read labels back by object name. Opening or closing the goal dialog must
// be followed by settle() before its widgets are looked up or counted.
constexpr qint64 kCalendarMinute = 60'000;

TEST(StudyCalendarRules, squaresFollowTheWidth)
{
    // The 52 gaps of 3 between 53 columns take 156, so a width of 700 leaves 544 / 53, about
    // 10.26, for a cell. The same sum gives about 17.8 at 1100 and 6.5 at 500, where the cell is
    // held at 16 and 9. The radius is a sixth of the cell but at least 2: 16 / 6 is 8 / 3, while
    // 10.26 / 6 would be only 1.71. With cells of 9 the grid is 53 × 9 + 156 = 633 wide.
    const struct {
        double width;
        double cell;
        double radius;
    } cases[] = {
        {700, (700.0 - 156) / 53, 2},
        {1100, 16, 8.0 / 3.0},
        {500, 9, 2},
    };
    for (const auto &c : cases) {
        const StudyCalendarGeometry g = StudyCalendarGeometry::of(365, c.width);
        EXPECT_EQ(g.columns, 53) << c.width;
        EXPECT_DOUBLE_EQ(g.cell, c.cell) << c.width;
        EXPECT_DOUBLE_EQ(g.radius(), c.radius) << c.width;
    }
    // At the smallest cell the grid is wider than the room and scrolls.
    EXPECT_DOUBLE_EQ(StudyCalendarGeometry::of(365, 500).gridWidth(), 633);
    // A leap year still fits 53 columns, its last day alone in the last one.
    EXPECT_EQ(StudyCalendarGeometry::of(366, 700).columns, 53);
}

TEST(StudyCalendarRules, hitTestFindsSquaresOnly)
{
    // Cell 9, step 12, the squares 17.6 below the top.
    const StudyCalendarGeometry g = StudyCalendarGeometry::of(365, 500);
    const double top = StudyCalendarGeometry::kLabelBand;
    // A day is column × 7 + row. The point x = 13 lies in column 1, 1 into its square, so the top
    // row gives day 7; x = 10 is past the 9 of the first square and hits the gap. Column 52 starts
    // with 52 × 7 = 364, the last index of a 365-day year, so the row under it has no day.
    const struct {
        QPointF at;
        std::optional<int> day;
    } cases[] = {
        {{1, top + 1}, 0}, // 1 January, always the top of the first column
        {{1, top + 12 + 1}, 1},
        {{12 + 1, top + 1}, 7},
        {{10, top + 1}, std::nullopt}, // in the gap after the first column
        {{1, top + 10}, std::nullopt}, // in the gap under the first row
        {{1, 5}, std::nullopt}, // the month band
        {{-1, top + 1}, std::nullopt},
        {{1, top + 7 * 12 + 1}, std::nullopt}, // below the seventh row
        {{52 * 12 + 1, top + 1}, 364}, // 31 December, alone in the last column
        {{52 * 12 + 1, top + 12 + 1}, std::nullopt}, // the last column's missing days
    };
    for (const auto &c : cases)
        EXPECT_EQ(g.dayAt(c.at), c.day) << c.at.x() << "," << c.at.y();
}

TEST(StudyCalendarRules, dayDetailsAndKeys)
{
    // Comes before DateTime::local() so that the date is built in this zone and not in that of the
    // machine.
    const test::SystemZone zone("America/Sao_Paulo");
    const DateTime day = DateTime::local(2027, 3, 9);
    // The level is handed in, not worked out from the time. Within the below level the time still
    // picks the words: 0 reads "Sem estudo", while 30 seconds reads "< 1min" and "Abaixo da meta
    // parcial". A future day shows no time.
    const struct {
        qint64 ms;
        StudyDayLevel level;
        const char16_t *text;
    } cases[] = {
        {27 * kCalendarMinute, StudyDayLevel::partial, u"9 de março de 2027 · 27min · Meta parcial atingida"},
        {90 * kCalendarMinute, StudyDayLevel::reached, u"9 de março de 2027 · 1h 30min · Meta atingida"},
        {0, StudyDayLevel::below, u"9 de março de 2027 · 0min · Sem estudo"},
        {30'000, StudyDayLevel::below, u"9 de março de 2027 · < 1min · Abaixo da meta parcial"},
        {0, StudyDayLevel::future, u"9 de março de 2027 · Dia futuro"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(studyDayLabel({.date = day, .ms = c.ms, .level = c.level}), QString::fromUtf16(c.text));

    // Left and Right move by 7 and stop at the ends: 3 - 7 becomes 0, and 360 + 7 = 367 becomes
    // 364. A handled key that cannot move returns the same day; nullopt is for a key the calendar
    // does not use, such as A.
    const struct {
        int key;
        int from;
        std::optional<int> to;
    } keys[] = {
        {Qt::Key_Left, 10, 3},     {Qt::Key_Left, 3, 0},  {Qt::Key_Right, 10, 17},
        {Qt::Key_Right, 360, 364}, {Qt::Key_Up, 0, 0},    {Qt::Key_Down, 364, 364},
        {Qt::Key_Home, 200, 0},    {Qt::Key_End, 5, 364}, {Qt::Key_A, 5, std::nullopt},
    };
    for (const auto &k : keys)
        EXPECT_EQ(studyCalendarKey(k.key, k.from, 365), k.to) << k.key << " from " << k.from;
}

// 10 March 2027 in São Paulo; the daily goal is 90 minutes, so the partial goal is 27 minutes.
class StudyCalendarPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setReducedMotion(true);
        // Today is day 68 counted from 0 (31 + 28 + 9), the index the tests below expect when the
        // current year opens.
        clock.setNow(DateTime::local(2027, 3, 10, 15, 0));
    }
    void TearDown() override
    {
        // The window goes first because the panel inside it was given the controller by reference.
        window.reset();
        controller.reset();
        setReducedMotion(false);
    }

    // A further call replaces the controller, window and panel, so references from an earlier call
    // must not be used after it.
    StudyCalendarPanel &open(QList<StudyEntryRef> entries, QList<int> rest = {}, int goal = 90,
                             qreal textScale = 1)
    {
        StudyState::Fields fields;
        fields.disciplines = {test::discipline(u"a"_s, u"Química"_s, 0xFF73D2EA)};
        fields.entries = std::move(entries);
        fields.preferences.dailyGoalMinutes = goal;
        fields.preferences.restWeekdays = std::move(rest);
        controller = std::make_unique<StudyController>(StudyController::Stores{.repository = repository},
                                                       makeRef<StudyState>(std::move(fields)), clock);
        window = std::make_unique<QWidget>();
        setTirTheme(window.get(), tirThemeData(BrandTheme::tirven, AppTheme::navy));
        auto *layout = new QVBoxLayout(window.get());
        // The window takes ownership when the layout adds the panel; the member pointer only
        // observes it.
        panel = new StudyCalendarPanel(*controller, clock, textScale);
        layout->addWidget(panel);
        layout->addStretch(1);
        window->resize(760, 620);
        window->show();
        settle();
        return *panel;
    }
    // Against the goal of 90 minutes each year has two studied days and one that reaches the goal.
    // In 2027 the other day has exactly the partial goal of 27 minutes; in 2026 it has 10, below
    // the partial goal.
    static QList<StudyEntryRef> twoYears()
    {
        return {test::entry(u"a"_s, DateTime::local(2027, 3, 9, 8, 0), 27 * kCalendarMinute),
                test::entry(u"a"_s, DateTime::local(2027, 3, 8, 8, 0), 90 * kCalendarMinute),
                test::entry(u"a"_s, DateTime::local(2026, 5, 2, 8, 0), 120 * kCalendarMinute),
                test::entry(u"a"_s, DateTime::local(2026, 5, 3, 8, 0), 10 * kCalendarMinute)};
    }
    static void settle()
    {
        // processEvents() by itself leaves deleteLater() pending here, so those deletions are sent
        // explicitly; otherwise a closed dialog could still be found. The repeated rounds let
        // events posted by one round run in the next.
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
    [[nodiscard]] QAbstractButton *button(const QString &key) const
    {
        return window->findChild<QAbstractButton *>(key);
    }
    void key(int k)
    {
        // The event goes straight to the grid, so this works whether or not the grid has the
        // focus.
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(panel->grid(), &press);
    }
    void mouse(QEvent::Type type, QPointF at)
    {
        // A move carries no button, so it is a hover and not a drag; other types carry the left
        // button.
        QMouseEvent event(type, at, panel->grid()->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel->grid(), &event);
    }
    /** Whether the current day's square lies whole in the visible part of the grid's scroll area. */
    [[nodiscard]] bool currentDayInView() const
    {
        const auto *area = window->findChild<QScrollArea *>(u"study-calendar-grid-area"_s);
        const QRectF square = panel->grid()->geometry().square(panel->current());
        // The scroll bar's value is the left edge of the visible part in grid coordinates. The
        // full grid height is used, so only sideways visibility is judged.
        const QRect seen(area->horizontalScrollBar()->value(), 0, area->viewport()->width(),
                         panel->grid()->height());
        // toAlignedRect() rounds outwards, so a square cut by a fraction of a pixel counts as out
        // of view.
        return seen.contains(square.toAlignedRect());
    }
    [[nodiscard]] StudyGoalEditor *editor() const { return window->findChild<StudyGoalEditor *>(); }

    // The order matters: the zone is in place before the other members are built, and the clock
    // exists before the repository that takes it.
    test::SystemZone zone{"America/Sao_Paulo"};
    test::FakeClock clock;
    test::MemoryRepository repository{clock};
    std::unique_ptr<StudyController> controller;
    std::unique_ptr<QWidget> window;
    // Set by open(), which has to run before key(), mouse() or currentDayInView().
    StudyCalendarPanel *panel = nullptr;
};

TEST_F(StudyCalendarPanelTest, countsGoalLineLegendAndTheFocusedDay)
{
    // Rest days are numbered from Monday as 1, so 6 and 7 show as "sáb e dom".
    StudyCalendarPanel &p = open(twoYears(), {6, 7});
    EXPECT_EQ(text(u"study-calendar-year"_s), u"2027"_s);
    EXPECT_EQ(text(u"study-calendar-reached"_s), u"1 dia com a meta atingida"_s);
    EXPECT_EQ(text(u"study-calendar-studied"_s), u"2 dias com estudo em 2027"_s);
    EXPECT_EQ(text(u"study-calendar-goal"_s), u"Meta: 1h 30min · folga: sáb e dom"_s);
    EXPECT_EQ(window->findChild<QWidget *>(u"study-calendar-legend-partial"_s)->toolTip(),
              u"A partir de 27min: 30% da meta diária, com mínimo de 25 minutos."_s);

    // The current year opens on today; the arrows move a day up and down, a week sideways.
    EXPECT_EQ(text(u"study-calendar-details"_s), u"10 de março de 2027 · 0min · Sem estudo"_s);
    p.grid()->setFocus();
    key(Qt::Key_Up);
    EXPECT_EQ(text(u"study-calendar-details"_s), u"9 de março de 2027 · 27min · Meta parcial atingida"_s);
    EXPECT_EQ(p.grid()->accessibleDescription(), text(u"study-calendar-details"_s));
    EXPECT_EQ(p.grid()->accessibleName(), u"Dias estudados em 2027. Use as setas para navegar pelos dias."_s);
    // Seven days on from 9 March is 16 March, past the clock's 10 March, hence a future day.
    key(Qt::Key_Right);
    EXPECT_EQ(text(u"study-calendar-details"_s), u"16 de março de 2027 · Dia futuro"_s);
    key(Qt::Key_Home);
    EXPECT_EQ(text(u"study-calendar-details"_s), u"1 de janeiro de 2027 · 0min · Sem estudo"_s);
    key(Qt::Key_End);
    EXPECT_EQ(text(u"study-calendar-details"_s), u"31 de dezembro de 2027 · Dia futuro"_s);
    // The arrows never leave the year.
    key(Qt::Key_Right);
    EXPECT_EQ(text(u"study-calendar-year"_s), u"2027"_s);
    EXPECT_EQ(p.current(), 364);

    // A study saved meanwhile keeps the chosen day.
    controller->addManualStudy(u"a"_s, controller->dataRevision(), 90, DateTime::local(2027, 3, 10, 9, 0));
    // The added 90 minutes make 10 March a second day with the goal reached, yet the selection
    // stays on 364 and does not jump back to today.
    p.refresh();
    EXPECT_EQ(p.current(), 364);
    EXPECT_EQ(text(u"study-calendar-reached"_s), u"2 dias com a meta atingida"_s);
    // Draws the panel once in each theme. Only a non-empty result is checked; the pictures are not
    // compared with anything.
    for (const AppTheme theme : kAppThemes) {
        setTirTheme(window.get(), tirThemeData(BrandTheme::tirven, theme));
        p.refresh();
        EXPECT_FALSE(
            test::saveWidgetPng(*window, u"study-calendar-panel-"_s + QString::number(int(theme))).isEmpty());
    }
}

TEST_F(StudyCalendarPanelTest, aNarrowGridScrollsTheKeyboardsDayIntoView)
{
    StudyCalendarPanel &p = open(twoYears());
    window->resize(420, 620);
    settle();
    auto *area = window->findChild<QScrollArea *>(u"study-calendar-grid-area"_s);
    ASSERT_TRUE(area);
    // Without this overflow the checks below would pass with no scrolling at all.
    ASSERT_GT(p.grid()->width(), area->viewport()->width());
    p.grid()->setFocus();
    key(Qt::Key_End);
    EXPECT_TRUE(currentDayInView());
    // Shows that the grid really scrolled, so the day was not simply in view from the start.
    EXPECT_GT(area->horizontalScrollBar()->value(), 0);
    key(Qt::Key_Home);
    EXPECT_TRUE(currentDayInView());
    EXPECT_EQ(area->horizontalScrollBar()->value(), 0);
}

TEST_F(StudyCalendarPanelTest, theDayTheGridOpensOnIsInViewWhereverItLies)
{
    // The grid scrolls only when it is narrower than the year; the day it opens on (today, or
    // 31 December of a past year) must not wait beyond the visible part for a key to bring it in.
    StudyCalendarPanel &p = open(twoYears());
    auto *area = window->findChild<QScrollArea *>(u"study-calendar-grid-area"_s);
    ASSERT_TRUE(area);
    struct Case {
        const char *what;
        std::function<void()> act;
        int expectedDay;
    };
    // The cases build on each other and must stay in this order: the first leaves the panel on 31
    // December 2026, the next two expect that same day after a new layout, and the last returns to
    // 2027.
    const Case cases[] = {
        {"a past year opens on 31 December", [&] { p.changeYear(-1); }, 364},
        {"a wide panel made narrow",
         [&] {
             window->resize(1200, 620);
             // Lets the wide layout take effect before the narrow one; with cells of 16 the grid
             // is 1004 wide (53 × 16 + 156), so the scroll position needed at 420 has to be found
             // anew.
             settle();
             window->resize(420, 620);
         },
         364},
        {"a panel laid out again while hidden",
         [&] {
             window->hide();
             window->resize(1200, 620);
             settle();
             window->resize(420, 620);
             settle();
             window->show();
         },
         364},
        {"the current year opens on today",
         [&] {
             // Starts from the far right, because today lies in column 9 (68 / 7), near the left.
             // Only a scroll made by the change of year can bring it into view.
             area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
             p.changeYear(1);
         },
         68},
    };
    window->resize(420, 620);
    settle();
    ASSERT_GT(p.grid()->width(), area->viewport()->width());
    for (const Case &c : cases) {
        c.act();
        // The scroll position is read only after the pending layout work has run.
        settle();
        EXPECT_EQ(p.current(), c.expectedDay) << c.what;
        EXPECT_TRUE(currentDayInView()) << c.what;
    }
}

TEST_F(StudyCalendarPanelTest, yearButtonsStopAtTheEnds)
{
    StudyCalendarPanel &p = open(twoYears());
    // The clock's year is the last one on offer and 2026, the first with study, the earliest, so
    // only one button is enabled.
    EXPECT_TRUE(button(u"study-calendar-previous"_s)->isEnabled());
    EXPECT_FALSE(button(u"study-calendar-next"_s)->isEnabled());
    // Moves the choice to 9 March before leaving the year. Coming back below shows 10 March, so
    // the year opens on today and does not remember the earlier choice.
    key(Qt::Key_Up);
    button(u"study-calendar-previous"_s)->click();
    // The first year with study: no earlier one; a past year opens on 31 December.
    EXPECT_EQ(text(u"study-calendar-year"_s), u"2026"_s);
    EXPECT_FALSE(button(u"study-calendar-previous"_s)->isEnabled());
    EXPECT_TRUE(button(u"study-calendar-next"_s)->isEnabled());
    EXPECT_EQ(text(u"study-calendar-details"_s), u"31 de dezembro de 2026 · 0min · Sem estudo"_s);
    EXPECT_EQ(text(u"study-calendar-reached"_s), u"1 dia com a meta atingida"_s);
    EXPECT_EQ(text(u"study-calendar-studied"_s), u"2 dias com estudo em 2026"_s);
    p.changeYear(-1); // beyond the first year: nothing changes
    EXPECT_EQ(text(u"study-calendar-year"_s), u"2026"_s);
    button(u"study-calendar-next"_s)->click();
    EXPECT_EQ(text(u"study-calendar-details"_s), u"10 de março de 2027 · 0min · Sem estudo"_s);

    // No study at all: only the current year, and neither button; no rest days, no "folga".
    open({}, {}, 45);
    EXPECT_FALSE(button(u"study-calendar-previous"_s)->isEnabled());
    EXPECT_FALSE(button(u"study-calendar-next"_s)->isEnabled());
    EXPECT_EQ(text(u"study-calendar-reached"_s), u"0 dias com a meta atingida"_s);
    EXPECT_EQ(text(u"study-calendar-studied"_s), u"0 dias com estudo em 2027"_s);
    // For a goal of 45 minutes 30% is 13.5, so the tooltip below gives the minimum of 25.
    EXPECT_EQ(text(u"study-calendar-goal"_s), u"Meta: 45min"_s);
    // The partial goal never falls under 25 minutes.
    EXPECT_EQ(window->findChild<QWidget *>(u"study-calendar-legend-partial"_s)->toolTip(),
              u"A partir de 25min: 30% da meta diária, com mínimo de 25 minutos."_s);
}

TEST_F(StudyCalendarPanelTest, pointerChoosesSquaresAndTakesTheFocusOnPress)
{
    StudyCalendarPanel &p = open(twoYears());
    const StudyCalendarGeometry &g = p.grid()->geometry();
    const QPointF eighthOfMarch = g.square(66).center(); // 1 Jan + 66 days
    // Hovering alone changes the details; the focus check after it shows that a move does not take
    // the keyboard from another widget.
    mouse(QEvent::MouseMove, eighthOfMarch);
    EXPECT_EQ(text(u"study-calendar-details"_s), u"8 de março de 2027 · 1h 30min · Meta atingida"_s);
    EXPECT_FALSE(p.grid()->hasFocus());
    // A gap chooses nothing.
    mouse(QEvent::MouseMove, g.square(66).bottomRight() + QPointF(1, 1));
    // The point is 1 past the square's corner, inside the gap. The earlier choice is kept, not
    // cleared.
    EXPECT_EQ(p.current(), 66);
    mouse(QEvent::MouseButtonPress, g.square(0).center());
    EXPECT_EQ(p.current(), 0);
    // QApplication::focusWidget() reports a widget only in the active window, so the window is
    // activated before the check.
    window->activateWindow();
    EXPECT_EQ(QApplication::focusWidget(), p.grid());
}

TEST_F(StudyCalendarPanelTest, theCurrentDaysOutlineIsWholeAtBothEdgesOfTheGrid)
{
    // No study: the squares are faint, the current day's outline is strong. Along the middle of
    // the day's row, the first painted pixels on the open side must be the outline, not the square.
    StudyCalendarPanel &p = open({});
    const struct {
        // Day 0 opens to the left and day 364 to the right, so each scan starts from the side
        // where no other square lies.
        int key;
        bool fromLeft;
    } cases[] = {{Qt::Key_Home, true}, {Qt::Key_End, false}};
    for (const auto &c : cases) {
        key(c.key);
        StudyCalendarGrid *grid = p.grid();
        QImage image(grid->size(), QImage::Format_ARGB32_Premultiplied);
        // On a transparent ground an alpha above 0 means that the grid painted there.
        image.fill(Qt::transparent);
        // Empty flags leave out the window background that render() draws by default; it could
        // fill the image and hide where the painting starts.
        grid->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        const int y = int(grid->geometry().square(p.current()).center().y());
        std::optional<int> edge;
        for (int i = 0; i < image.width() && !edge; ++i) {
            const int x = c.fromLeft ? i : image.width() - 1 - i;
            if (qAlpha(image.pixel(x, y)) > 0)
                edge = x;
        }
        ASSERT_TRUE(edge) << c.key;
        // Antialiasing can leave the outermost pixel faint even when the outline is whole, so the
        // stronger of it and its inner neighbour is judged.
        const int inner = c.fromLeft ? *edge + 1 : *edge - 1;
        EXPECT_GE(std::max(qAlpha(image.pixel(*edge, y)), qAlpha(image.pixel(inner, y))), 150)
            << c.key << " at x " << *edge;
    }
}

TEST(StudyGoalEditorRules, fieldsStepsAndChecks)
{
    // Hours are shown without padding and minutes with two digits: 1440 gives "24" and "00".
    const struct {
        int minutes;
        const char16_t *hours;
        const char16_t *rest;
    } starts[] = {{90, u"1", u"30"}, {45, u"0", u"45"}, {1440, u"24", u"00"}};
    for (const auto &s : starts) {
        StudyGoalEditor editor(s.minutes, {});
        EXPECT_EQ(editor.hours()->text(), QString::fromUtf16(s.hours)) << s.minutes;
        EXPECT_EQ(editor.minutes()->text(), QString::fromUtf16(s.rest)) << s.minutes;
    }

    const QString refusal = u"Defina de 30 minutos a 24 horas, com minutos entre 0 e 59."_s;
    // The total must lie from 30 to 1440: 24 h 30 min is 1470 and refused, 29 is refused, 30 and
    // 1440 pass. Each field is checked too: 1 h 60 min would total 120 but is refused for its
    // minutes, and empty hours do not count as 0. Spaces around a number are ignored, so " 1 " and
    // "5" give 65.
    const struct {
        const char16_t *hours;
        const char16_t *minutes;
        std::optional<int> total;
    } inputs[] = {
        {u"24", u"30", std::nullopt}, {u"0", u"29", std::nullopt}, {u"0", u"30", 30},
        {u"", u"30", std::nullopt},   {u"24", u"00", 1440},        {u" 1 ", u"5", 65},
        {u"1", u"60", std::nullopt},
    };
    for (const auto &in : inputs) {
        // A new editor for each input, so no refusal is carried from one row to the next.
        StudyGoalEditor editor(90, {});
        editor.hours()->setText(QString::fromUtf16(in.hours));
        editor.minutes()->setText(QString::fromUtf16(in.minutes));
        const std::optional<StudyGoalChoice> choice = editor.accept();
        const std::string input =
            QString::fromUtf16(in.hours).toStdString() + "/" + QString::fromUtf16(in.minutes).toStdString();
        // Stops the test on a mismatch, so the expected total is dereferenced below only when
        // there is one.
        ASSERT_EQ(choice.has_value(), in.total.has_value()) << input;
        if (choice) {
            EXPECT_EQ(choice->minutes, *in.total) << input;
        }
        EXPECT_EQ(editor.error(), choice ? std::nullopt : std::optional<QString>(refusal));
    }

    // Steps stay in their field's range and never carry; a step on an empty field starts at 0.
    StudyGoalEditor editor(90, {});
    // Both fields count as 0 here, and a step of -1 is held at 0, written as "0" and "00".
    editor.hours()->clear();
    editor.minutes()->clear();
    editor.step(editor.hours(), -1);
    editor.step(editor.minutes(), -1);
    EXPECT_EQ(editor.hours()->text(), u"0"_s);
    EXPECT_EQ(editor.minutes()->text(), u"00"_s);
    editor.minutes()->setText(u"59"_s);
    // Going past 59 would be the place for a carry; the hours still read 0 afterwards.
    editor.step(editor.minutes(), 1);
    EXPECT_EQ(editor.minutes()->text(), u"59"_s);
    EXPECT_EQ(editor.hours()->text(), u"0"_s);
    editor.hours()->setText(u"24"_s);
    editor.step(editor.hours(), 1);
    EXPECT_EQ(editor.hours()->text(), u"24"_s);
    // A step clears a refusal.
    EXPECT_FALSE(editor.accept());
    // The refusal came from 24 h 59 min, 1499 minutes. The message goes as soon as the field is
    // stepped, before accept() is called again.
    editor.step(editor.hours(), -1);
    EXPECT_EQ(editor.error(), std::nullopt);
}

TEST(StudyGoalEditorRules, atMostSixRestDaysInOrder)
{
    setReducedMotion(true);
    // The days are given out of order on purpose; the result at the end must be ascending.
    StudyGoalEditor editor(60, {7, 3});
    const auto chip = [&editor](int day) {
        return editor.findChild<TirButtonBase *>(u"study-goal-rest-"_s + QString::number(day));
    };
    EXPECT_TRUE(chip(7)->isSelected());
    EXPECT_FALSE(chip(1)->isSelected());
    // With 7 and 3 these four make six, leaving only chip 4 unchosen.
    for (int day : {5, 1, 2, 6})
        chip(day)->click();
    // Six chosen: the seventh cannot be, the chosen ones can still be dropped.
    EXPECT_FALSE(chip(4)->isEnabled());
    EXPECT_TRUE(chip(5)->isEnabled());
    // click() does nothing on a disabled button, so the count stays at six.
    chip(4)->click();
    EXPECT_EQ(editor.rest().size(), 6);
    // Dropping one brings the choice to five, which makes room again and enables chip 4.
    chip(5)->click();
    EXPECT_TRUE(chip(4)->isEnabled());
    EXPECT_EQ(editor.accept()->rest, (QList<int>{1, 2, 3, 6, 7}));
    setReducedMotion(false);
}

TEST(StudyGoalEditorRules, steppersAndChipsWrapWhenNarrow)
{
    setReducedMotion(true);
    // Positions are mapped into the editor's coordinates, so widgets with different parents can be
    // compared.
    const auto place = [](QWidget &editor, const QString &key) {
        auto *w = editor.findChild<QWidget *>(key);
        return w->mapTo(&editor, QPoint(0, 0));
    };
    StudyGoalEditor editor(90, {});
    // Wide: both steppers on one line, the seven chips on one line, in weekday order.
    editor.resize(700, editor.heightForWidth(700));
    editor.show();
    QApplication::processEvents();
    EXPECT_EQ(place(editor, u"study-goal-hours-stepper"_s).y(),
              place(editor, u"study-goal-minutes-stepper"_s).y());
    EXPECT_GT(place(editor, u"study-goal-minutes-stepper"_s).x(),
              place(editor, u"study-goal-hours-stepper"_s).x());
    for (int day = 2; day <= 7; ++day) {
        const QString key = u"study-goal-rest-"_s + QString::number(day);
        EXPECT_EQ(place(editor, key).y(), place(editor, u"study-goal-rest-1"_s).y()) << day;
    }
    // Kept as the reference for two checks: the minimum height may not exceed it, and the narrow
    // layout must be taller.
    const int wideHeight = editor.heightForWidth(700);
    // The dialog's scrolling content asks no more room than the wide layout needs, so no gaps
    // open between its rows.
    EXPECT_LE(editor.minimumSizeHint().height(), wideHeight);

    // Narrow: the minutes stepper goes under the hours, the chips run on to further lines, and
    // nothing reaches past the right edge.
    const int narrow = editor.findChild<QWidget *>(u"study-goal-minutes-stepper"_s)->width() + 20;
    editor.resize(narrow, editor.heightForWidth(narrow));
    QApplication::processEvents();
    EXPECT_EQ(place(editor, u"study-goal-minutes-stepper"_s).x(), 0);
    EXPECT_GT(place(editor, u"study-goal-minutes-stepper"_s).y(),
              place(editor, u"study-goal-hours-stepper"_s).y());
    // Only the first and last chips are compared, so the test does not fix where the lines break.
    EXPECT_GT(place(editor, u"study-goal-rest-7"_s).y(), place(editor, u"study-goal-rest-1"_s).y());
    for (int day = 1; day <= 7; ++day) {
        auto *chip = editor.findChild<QWidget *>(u"study-goal-rest-"_s + QString::number(day));
        EXPECT_LE(place(editor, chip->objectName()).x() + chip->width(), narrow) << day;
    }
    EXPECT_GT(editor.heightForWidth(narrow), wideHeight);
    setReducedMotion(false);
}

TEST_F(StudyCalendarPanelTest, goalDialogStoresGoalAndRestDays)
{
    StudyCalendarPanel &p = open(twoYears(), {6, 7});
    auto *edit = button(u"study-calendar-edit-goal"_s);
    // The dialog's widgets are looked up only after settle(); the panel then counts as busy and
    // the edit button stays disabled until the dialog closes.
    edit->click();
    settle();
    EXPECT_TRUE(p.isBusy());
    EXPECT_FALSE(edit->isEnabled());
    ASSERT_TRUE(editor());
    EXPECT_EQ(editor()->hours()->text(), u"1"_s);
    EXPECT_EQ(editor()->minutes()->text(), u"30"_s);
    // A second request while the dialog is open makes no second dialog.
    (void)p.editGoal();
    settle();
    EXPECT_EQ(window->findChildren<StudyGoalEditor *>().size(), 1);

    // A refused goal stays in the dialog and stores nothing.
    editor()->hours()->setText(u"0"_s);
    editor()->minutes()->setText(u"20"_s);
    // button() searches the whole window, so it finds the dialog's buttons as well as the panel's.
    button(u"study-goal-save"_s)->click();
    settle();
    ASSERT_TRUE(editor());
    EXPECT_EQ(text(u"study-goal-error"_s), u"Defina de 30 minutos a 24 horas, com minutos entre 0 e 59."_s);
    EXPECT_EQ(controller->state()->preferences().dailyGoalMinutes, 90);
    // Any edit clears it.
    editor()->minutes()->setText(u"45"_s);
    // setText() does not emit textEdited, so the signal a user's typing would send is raised by
    // hand.
    Q_EMIT editor()->minutes()->textEdited(u"45"_s);
    EXPECT_EQ(editor()->error(), std::nullopt);

    // With the 45 minutes entered above this makes 105. The two chip clicks drop Saturday and add
    // Monday, turning {6, 7} into {1, 7}.
    editor()->hours()->setText(u"1"_s);
    editor()->findChild<QAbstractButton *>(u"study-goal-rest-6"_s)->click();
    editor()->findChild<QAbstractButton *>(u"study-goal-rest-1"_s)->click();
    button(u"study-goal-save"_s)->click();
    settle();
    EXPECT_EQ(controller->state()->preferences().dailyGoalMinutes, 105);
    EXPECT_EQ(controller->state()->preferences().restWeekdays, (QList<int>{1, 7}));
    EXPECT_FALSE(p.isBusy());
    EXPECT_TRUE(edit->isEnabled());
    // Refreshed explicitly before the goal line is read, as after the study added in the earlier
    // test.
    p.refresh();
    EXPECT_EQ(text(u"study-calendar-goal"_s), u"Meta: 1h 45min · folga: seg e dom"_s);

    // Cancelling stores nothing and gives the button back.
    edit->click();
    settle();
    ASSERT_TRUE(editor());
    // Typed but not saved: 3 hours would be 180 minutes, and the stored goal must still be 105
    // after cancelling.
    editor()->hours()->setText(u"3"_s);
    button(u"study-goal-cancel"_s)->click();
    settle();
    EXPECT_EQ(controller->state()->preferences().dailyGoalMinutes, 105);
    EXPECT_FALSE(p.isBusy());
    EXPECT_TRUE(edit->isEnabled());
}

TEST_F(StudyCalendarPanelTest, theGoalDialogsFieldsFollowTheTextScale)
{
    // Hours 76 and minutes 96 wide, times the scale the page was given.
    struct Case {
        qreal scale;
        int hours;
        int minutes;
    };
    // At 1.5 the widths are 76 × 1.5 = 114 and 96 × 1.5 = 144.
    for (const Case c : {Case{1, 76, 96}, Case{1.5, 114, 144}, Case{2, 152, 192}}) {
        open(twoYears(), {}, 90, c.scale);
        button(u"study-calendar-edit-goal"_s)->click();
        settle();
        ASSERT_TRUE(editor()) << c.scale;
        EXPECT_EQ(editor()->hours()->width(), c.hours) << c.scale;
        EXPECT_EQ(editor()->minutes()->width(), c.minutes) << c.scale;
        // The dialog is closed before the next round replaces the window and controller.
        button(u"study-goal-cancel"_s)->click();
        settle();
    }
}

TEST_F(StudyCalendarPanelTest, anInvalidStoredGoalIsShownAsThirtyMinutes)
{
    open(twoYears(), {}, 0);
    // The stored 0 lies below the smallest goal the editor accepts. The goal line and the editor
    // both show 30 minutes in its place; the stored value itself is not checked.
    EXPECT_EQ(text(u"study-calendar-goal"_s), u"Meta: 30min"_s);
    button(u"study-calendar-edit-goal"_s)->click();
    settle();
    ASSERT_TRUE(editor());
    EXPECT_EQ(editor()->hours()->text(), u"0"_s);
    EXPECT_EQ(editor()->minutes()->text(), u"30"_s);
    button(u"study-goal-cancel"_s)->click();
    settle();
}

} // namespace
} // namespace tirven
