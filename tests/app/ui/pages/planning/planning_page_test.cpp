/*
 * Checks the planning page at two levels. Plain tests call its static rules for dates, colours,
 * column placement and time shares with literal inputs. The fixture tests build a real controller
 * over an in-memory repository and a fake clock, show the page and find its widgets by object
 * name. Changes enter through the controller, page setters or synthetic pointer events; since a
 * change may replace panels under the same names, tests flush deferred deletions and look widgets
 * up again before reading them. Motion is reduced by default, and the fade tests switch it back on
 * and step the fake clock.
 */
#include "application/study/study_controller.h"
#include "ui/kit/formatters.h"
#include "ui/kit/motion.h"
#include "ui/kit/study_donut.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_icon_button.h"
#include "ui/kit/tir_menu.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/planning/planning_allocation.h"
#include "ui/pages/planning/planning_page.h"

#include "support/builders/controller_fixture.h"
#include "support/render.h"
#include "support/sync_wait.h"
#include "support/system_zone.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// The date goes through milestoneDay before it is stored, so tests can pass an ordinary local
// DateTime. The title matters little here: rows are found by id.
MilestoneRef pageMilestone(const QString &id, const DateTime &date, bool done = false,
                           const QString &title = u"Inscrição"_s)
{
    return makeRef<Milestone>(Milestone{.id = id, .title = title, .date = milestoneDay(date), .done = done});
}

// Counting goes by calendar day, not by elapsed hours: a goal at 23:59 on the 7th is still today,
// and midnight on the 8th is already one day away. Singular and plural have their own wording on
// both sides of the date. From 7 March 2026 to 7 March 2027 there is no 29 February, hence 365.
TEST(PlanningPageRules, countdownAroundTheGoalDate)
{
    const DateTime today = DateTime::local(2026, 3, 7);
    const struct {
        DateTime goal;
        QString text;
    } cases[] = {
        {DateTime::local(2026, 3, 7, 23, 59), u"É hoje!"_s},
        {DateTime::local(2026, 3, 6), u"Data passou há 1 dia"_s},
        {DateTime::local(2026, 3, 5), u"Data passou há 2 dias"_s},
        {DateTime::local(2026, 3, 8), u"Falta 1 dia"_s},
        {DateTime::local(2026, 3, 9), u"Faltam 2 dias"_s},
        {DateTime::local(2027, 3, 7), u"Faltam 365 dias"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PlanningPage::countdown(c.goal, today), c.text) << c.goal.toIso().toStdString();
}

TEST(PlanningPageRules, daysBetweenIgnoresDaylightSavingChanges)
{
    // São Paulo kept daylight saving until 2019: its spring night lasted 23 hours.
    const test::SystemZone zone("America/Sao_Paulo");
    // The result is the first day minus the second. Midnight on 4 November was skipped, so from
    // 23:00 on the 3rd to 00:00 on the 5th only 24 hours pass, yet two dates are crossed. Dividing
    // elapsed time by 24 hours would give 1.
    EXPECT_EQ(PlanningPage::daysBetween(DateTime::local(2018, 11, 5), DateTime::local(2018, 11, 3, 23)), 2);
    // These midnights lie 47 hours apart, which whole-day division would cut down to -1. The sign
    // is negative because the first date is the earlier one.
    EXPECT_EQ(PlanningPage::daysBetween(DateTime::local(2018, 11, 3), DateTime::local(2018, 11, 5)), -2);
}

// Done outranks the date: a finished milestone is grey whether its day has passed or not. For an
// open one the label depends on the date alone, with day 7 (14/03) still counted in words and day
// 8 (15/03) shown as a bare date.
TEST(PlanningPageRules, milestoneDateLineAndColours)
{
    const DateTime today = DateTime::local(2026, 3, 7);
    // Lavender is expected for the badge of an open milestone with no alert, whose date line is
    // grey. In the other rows the badge and the line share one colour.
    const QColor grey(0xA9B1C0), red(0xEE8383), amber(0xF2CA66), lavender(0xC9C5D6);
    const struct {
        DateTime date;
        bool done;
        bool alerted;
        QString label;
        QColor badge;
        QColor line;
    } cases[] = {
        {DateTime::local(2026, 3, 14), false, true, u"Em 7 dias · 14/03/2026"_s, amber, amber},
        {DateTime::local(2026, 3, 15), false, false, u"15/03/2026"_s, lavender, grey},
        {DateTime::local(2026, 3, 8), false, true, u"Em 1 dia · 08/03/2026"_s, amber, amber},
        {DateTime::local(2026, 3, 7), false, true, u"É hoje · 07/03/2026"_s, amber, amber},
        {DateTime::local(2026, 3, 6), false, true, u"Vencido há 1 dia · 06/03/2026"_s, red, red},
        {DateTime::local(2026, 2, 27), false, true, u"Vencido há 8 dias · 27/02/2026"_s, red, red},
        {DateTime::local(2026, 3, 6), true, false, u"Concluído · 06/03/2026"_s, grey, grey},
        {DateTime::local(2026, 5, 1), true, false, u"Concluído · 01/05/2026"_s, grey, grey},
    };
    for (const auto &c : cases) {
        const MilestoneRef m = pageMilestone(u"m"_s, c.date, c.done);
        EXPECT_EQ(PlanningPage::milestoneDateLabel(*m, today), c.label);
        // The alert flag is handed in, not worked out from the date, so each case has to give a
        // flag that agrees with its own date.
        const MilestoneRowColors colors = PlanningPage::milestoneColors(*m, today, c.alerted);
        // rgb() reports every colour as opaque, so a difference in alpha alone would not fail
        // here.
        EXPECT_EQ(colors.badge.rgb(), c.badge.rgb()) << c.label.toStdString();
        EXPECT_EQ(colors.dateLine.rgb(), c.line.rgb()) << c.label.toStdString();
    }
}

// Both limits are inclusive, and the least height grows with the text scale while the least width
// does not: 600 * 1.0 = 600 and 600 * 1.3 = 780, both at width 620. Above 1.3 even a 2000 by 2000
// page is refused. NaN compares false with everything, so a rule written as "at least" rejects it,
// while a negated "less than" would let it through.
TEST(PlanningPageRules, fixedColumnsAtTheirBoundary)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        QSizeF size;
        qreal scale;
        bool fixed;
    } cases[] = {
        {{620, 780}, 1.3, true},  {{619.9, 780}, 1.3, false},  {{620, 779.9}, 1.3, false},
        {{620, 600}, 1.0, true},  {{2000, 2000}, 1.31, false}, {{nan, 780}, 1.0, false},
        {{620, nan}, 1.0, false}, {{620, 780}, nan, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PlanningPage::hasFixedColumns(c.size, c.scale), c.fixed)
            << c.size.width() << "x" << c.size.height() << " @" << c.scale;

    using P = PlanningPage::Placement;
    // With the same width and scale, the last argument decides between fixed and free columns. Too
    // narrow a page or too large a scale gives the stacked form even when that argument is true.
    EXPECT_EQ(PlanningPage::placementFor(620, 1.3, true), P::fixedColumns);
    EXPECT_EQ(PlanningPage::placementFor(620, 1.3, false), P::columns);
    EXPECT_EQ(PlanningPage::placementFor(900, 1.31, true), P::stacked);
    EXPECT_EQ(PlanningPage::placementFor(619, 1.0, true), P::stacked);
}

// A state on the fake clock's day (07/03/2026 in São Paulo) with a goal, a date and milestones.
StudyStateRef pageState(QString goal, std::optional<DateTime> goalDate, QList<MilestoneRef> milestones)
{
    // Starting from the sample state keeps its disciplines and blocks, so the allocation side of
    // the page still has rows such as "a" while the goal side is set by the test.
    StudyState::Fields fields = test::sampleState()->fields();
    fields.goal = std::move(goal);
    fields.goalDate = std::move(goalDate);
    fields.milestones = std::move(milestones);
    return makeRef<StudyState>(std::move(fields));
}

// Holds one controller and one page per test, with the clock and repository they run on. Tests
// reach the widgets through object names, so renaming one in the page breaks the lookups here.
class PlanningPageTest : public ::testing::Test {
protected:
    // With reduced motion a highlight takes its end value at once, so it can be read right after
    // the event that caused it.
    void SetUp() override { setReducedMotion(true); }
    // The setting is global to the process, so it is put back for later tests, also after a test
    // that changed it midway.
    void TearDown() override { setReducedMotion(false); }

    // Builds the controller and the page, then shows the page at the given size. Call it once per
    // test: assigning the controller destroys the previous one, while an earlier page would still
    // hold its raw pointer. Anything the page takes from the fixture, such as the materials
    // builder, must be set before the call.
    PlanningPage &open(StudyStateRef state, QSize size = {1100, 820}, bool bounded = true)
    {
        controller = std::make_unique<StudyController>(StudyController::Stores{.repository = repository},
                                                       std::move(state), clock);
        page = std::make_unique<PlanningPage>(
            PlanningPageArgs{.controller = controller.get(),
                             .clock = &clock,
                             .boundedHeight = bounded,
                             .materialsPanel = materials,
                             .manageDisciplines = [this] { ++managed; },
                             .editDiscipline = [this](DisciplineRef d) { edited.append(d->id); }});
        setTirTheme(page.get(), tirThemeData(BrandTheme::tirven, AppTheme::navy));
        page->resize(size);
        page->show();
        // Lets the pending show and layout events run, so that geometry read by the tests is that
        // of the laid-out page.
        QApplication::processEvents();
        return *page;
    }
    [[nodiscard]] QString text(const QString &key) const
    {
        const auto *label = page->findChild<QLabel *>(key);
        // A missing label yields a marker text instead of a null dereference, so the comparison
        // fails with a readable message.
        return label ? label->text() : u"<none>"_s;
    }
    [[nodiscard]] bool shown(const QString &key) const
    {
        const auto *w = page->findChild<QWidget *>(key);
        // isVisibleTo asks whether the widget would show when the page does, so a hidden parent in
        // between counts too. A widget that does not exist is also reported as not shown, so a
        // false result does not tell the two apart.
        return w && w->isVisibleTo(page.get());
    }
    // processEvents leaves deleteLater requests alone when called outside an event loop, so
    // replaced widgets would stay findable under the same names as their successors. This sends
    // those deletions explicitly.
    void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Members are built in this order and destroyed in reverse. The zone is in place before the
    // clock and the state exist, the repository and clock outlive the controller, and the page
    // goes before the controller it points to.
    test::SystemZone zone{"America/Sao_Paulo"};
    test::FakeClock clock;
    test::MemoryRepository repository{clock};
    std::unique_ptr<StudyController> controller;
    std::unique_ptr<PlanningPage> page;
    std::function<QWidget *()> materials;
    int managed = 0;
    QStringList edited;
};

TEST_F(PlanningPageTest, goalPanelShowsTheDateLineOnlyWithADate)
{
    open(pageState(u"ENEM"_s, std::nullopt, {}));
    EXPECT_EQ(text(u"planning-goal-text"_s), u"ENEM"_s);
    EXPECT_FALSE(shown(u"planning-goal-date"_s));
    EXPECT_FALSE(shown(u"planning-countdown"_s));
    EXPECT_EQ(text(u"planning-milestones-empty"_s),
              u"Adicione datas importantes para receber um lembrete no Quadro de avisos."_s);
    EXPECT_EQ(text(u"planning-alerts-note"_s), u"Alertas a partir de 7 dias antes do prazo."_s);

    // The goal text and its date are independent: an empty text brings back the prompt while the
    // date line and countdown still appear. The fake clock stands on 7 March, so the 9th is 2 days
    // off.
    controller->setGoal(QString(), DateTime::local(2026, 3, 9));
    settle();
    EXPECT_EQ(text(u"planning-goal-text"_s), u"Qual é seu próximo objetivo?"_s);
    EXPECT_EQ(text(u"planning-goal-date"_s), u"Data do objetivo: 09/03/2026"_s);
    EXPECT_EQ(text(u"planning-countdown"_s), u"Faltam 2 dias"_s);
}

TEST_F(PlanningPageTest, milestoneRowsInStateOrderAndTheCheckboxFlipsTheStoredOne)
{
    open(pageState(u"ENEM"_s, DateTime::local(2026, 11, 8),
                   {pageMilestone(u"late"_s, DateTime::local(2026, 3, 15)),
                    pageMilestone(u"soon"_s, DateTime::local(2026, 3, 14)),
                    pageMilestone(u"gone"_s, DateTime::local(2026, 3, 6), true)}));
    EXPECT_EQ(text(u"planning-milestone-date-late"_s), u"15/03/2026"_s);
    EXPECT_EQ(text(u"planning-milestone-date-soon"_s), u"Em 7 dias · 14/03/2026"_s);
    EXPECT_EQ(text(u"planning-milestone-date-gone"_s), u"Concluído · 06/03/2026"_s);
    EXPECT_TRUE(page->findChild<QLabel *>(u"planning-milestone-title-gone"_s)->font().strikeOut());
    EXPECT_FALSE(shown(u"planning-milestones-empty"_s));
    EXPECT_TRUE(shown(u"planning-alerts-note"_s));
    const auto *late = page->findChild<QWidget *>(u"planning-milestone-late"_s);
    const auto *soon = page->findChild<QWidget *>(u"planning-milestone-soon"_s);
    // "late" is due a day after "soon" but stands first in the state, so its higher position shows
    // that the rows are not sorted by date.
    EXPECT_LT(late->y(), soon->y());

    auto *box = page->findChild<TirIconButton *>(u"planning-milestone-done-soon"_s);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton);
    settle();
    // Index 1 is "soon" in the state's order. Reading the controller shows that the click reached
    // the stored milestone and not just the button.
    EXPECT_TRUE(controller->state()->milestones()[1]->done);
    EXPECT_EQ(text(u"planning-milestone-date-soon"_s), u"Concluído · 14/03/2026"_s);
    // The button is looked up again because the change may have replaced the row that the earlier
    // pointer belongs to.
    EXPECT_TRUE(page->findChild<TirIconButton *>(u"planning-milestone-done-soon"_s)->isChecked());
}

TEST_F(PlanningPageTest, aMilestonesOptionsAreTheKitMenu)
{
    open(pageState(u"ENEM"_s, std::nullopt, {pageMilestone(u"m"_s, DateTime::local(2026, 3, 20))}));
    // The click has to return while the menu is still open, so the menu must be shown without
    // blocking; a nested exec() would hold the test here.
    QTest::mouseClick(page->findChild<QAbstractButton *>(u"milestone-options-m"_s), Qt::LeftButton);
    auto *menu = page->findChild<QMenu *>(u"milestone-options-menu"_s);
    ASSERT_NE(menu, nullptr);
    // Looked up as a plain QMenu first and cast afterwards, so a missing menu and a menu of the
    // wrong class fail on different lines.
    EXPECT_NE(qobject_cast<TirMenu *>(menu), nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actionGeometry(menu->actions()[0]).height(), 48);
    menu->close();
}

TEST_F(PlanningPageTest, aCheckboxPressedOnADisposedControllerStillShowsTheMilestone)
{
    open(pageState(u"ENEM"_s, std::nullopt, {pageMilestone(u"m"_s, DateTime::local(2026, 3, 10))}));
    // Disposal is asynchronous; waiting for it here makes sure the click below meets a controller
    // that has already finished.
    test::syncWait(controller->dispose());
    auto *box = page->findChild<TirIconButton *>(u"planning-milestone-done-m"_s);
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(controller->state()->milestones()[0]->done);
    // A checkable button flips itself on a click. As the state did not change, the box has to end
    // up matching the milestone and not the click.
    EXPECT_FALSE(box->isChecked());
}

TEST_F(PlanningPageTest, columnsFollowTheWidthAndTheBoundedHeight)
{
    open(pageState(u"ENEM"_s, std::nullopt, {}), {620, 780});
    EXPECT_EQ(page->placement(), PlanningPage::Placement::fixedColumns);
    EXPECT_NE(page->findChild<QScrollArea *>(u"planning-left-scroll"_s), nullptr);
    EXPECT_NE(page->findChild<QScrollArea *>(u"planning-list-scroll"_s), nullptr);
    // One pixel under the limit of 620. The resize and layout run in processEvents, and settle
    // then removes the old scroll areas, so that findChild can really return null.
    page->resize(619, 780);
    QApplication::processEvents();
    settle();
    EXPECT_EQ(page->placement(), PlanningPage::Placement::stacked);
    EXPECT_EQ(page->findChild<QScrollArea *>(u"planning-left-scroll"_s), nullptr);
    EXPECT_EQ(page->findChild<QScrollArea *>(u"planning-list-scroll"_s), nullptr);
    page->resize(900, 780);
    // At 900 by 780 the page is large enough, so the scale just above 1.3 is what stacks it.
    page->setTextScale(1.31);
    EXPECT_EQ(page->placement(), PlanningPage::Placement::stacked);
    page->setTextScale(1.0);
    page->setBoundedHeight(false);
    // Read straight after the setters with no turn of the event loop, so placement() must already
    // follow the new scale and bound.
    EXPECT_EQ(page->placement(), PlanningPage::Placement::columns);
}

// "Gerenciar" is shown whole or not at all (the icon button stands in): at no page width is its
// text cut, side by side, stacked, with or without a bounded height.
TEST_F(PlanningPageTest, theManageButtonIsNeverCut)
{
    open(pageState(u"ENEM"_s, std::nullopt, {}), {620, 780});
    for (const bool bounded : {true, false}) {
        page->setBoundedHeight(bounded);
        // Steps of 20 from 360 give 68 widths, among them 600 and 620 on either side of the column
        // limit, each tried with and without a bounded height.
        for (int width = 360; width <= 1700; width += 20) {
            page->resize(width, 780);
            QApplication::processEvents();
            settle();
            QAbstractButton *shownButton = nullptr;
            // More than one button can carry this name, so all are searched and the one that is
            // visible on the page is measured.
            for (auto *b : page->findChildren<QAbstractButton *>(u"planning-manage-disciplines"_s))
                shownButton = b->isVisibleTo(page.get()) ? b : shownButton;
            ASSERT_NE(shownButton, nullptr) << width;
            // The size hint is the width the button needs for its whole content; anything narrower
            // would cut it.
            EXPECT_GE(shownButton->width(), shownButton->sizeHint().width())
                << width << (bounded ? " bounded" : "");
        }
    }
}

TEST(PlanningShares, sharesOfThePlannedQueue)
{
    const QList<DisciplineRef> disciplines = {test::discipline(u"a"_s, u"Química"_s),
                                              test::discipline(u"b"_s, u"Física"_s),
                                              test::discipline(u"c"_s, u"Biologia"_s)};
    // Builds a state from the blocks and the three disciplines alone, leaving other fields at
    // their defaults, so nothing else can affect the shares.
    const auto sharesOf = [&](QList<StudyBlockRef> blocks) {
        return PlanningShares::of(
            StudyState(StudyState::Fields{.disciplines = disciplines, .blocks = blocks}));
    };
    // Blocks of "b" come first in the queue; the subjects keep the disciplines' order. A block of
    // an unknown discipline and a block planning nothing add nothing.
    const PlanningShares s =
        sharesOf({test::block(u"1"_s, u"b"_s, 60'000), test::block(u"2"_s, u"a"_s, 60'000),
                  test::block(u"3"_s, u"a"_s, 60'000), test::block(u"4"_s, u"x"_s, 600'000),
                  test::block(u"5"_s, u"c"_s, 0)});
    ASSERT_EQ(s.subjects.size(), 2);
    EXPECT_EQ(s.subjects[0]->id, u"a"_s);
    EXPECT_EQ(s.subjects[1]->id, u"b"_s);
    // "a" has two blocks of 60'000 and "b" one, so the total is 180'000 and the shares are 120/180
    // and 60/180. Had the unknown "x" been counted, the total would be 780'000 and both
    // percentages far too small.
    EXPECT_EQ(s.total, 180'000);
    EXPECT_EQ(formatPercent(s.share(u"a"_s)), u"66,67%"_s);
    EXPECT_EQ(formatPercent(s.share(u"b"_s)), u"33,33%"_s);
    // The values stand in the order of the subjects, a then b, not in queue order; the donut's
    // part index relies on the two lists matching.
    EXPECT_EQ(s.values(), (QList<double>{120'000, 60'000}));

    const PlanningShares alone = sharesOf({test::block(u"1"_s, u"c"_s, 25 * 60'000)});
    EXPECT_EQ(formatPercent(alone.share(u"c"_s)), u"100,00%"_s);

    const PlanningShares none = sharesOf({test::block(u"1"_s, u"c"_s, 0)});
    EXPECT_TRUE(none.subjects.isEmpty());
    EXPECT_EQ(none.total, 0);
    // With nothing planned the total is zero, and the share must be a plain 0 and not the NaN of 0
    // / 0, which would also fail this comparison.
    EXPECT_EQ(none.share(u"c"_s), 0);
}

TEST_F(PlanningPageTest, anEmptyQueueShowsTheHints)
{
    StudyState::Fields fields = test::sampleState()->fields();
    // Only the blocks are emptied. The disciplines stay, so the hints depend on the missing
    // sessions and not on missing subjects.
    fields.blocks = {};
    open(makeRef<StudyState>(std::move(fields)));
    StudyDonut *donut = page->allocation()->donut();
    EXPECT_TRUE(donut->parts().isEmpty());
    EXPECT_EQ(donut->value(), u"0min"_s);
    EXPECT_EQ(donut->caption(), u"PLANEJADO"_s);
    EXPECT_EQ(text(u"planning-selection-hint"_s), u"Adicione sessões para montar seu planejamento."_s);
    EXPECT_EQ(text(u"planning-allocation-empty"_s),
              u"O tempo vem das sessões. Adicione uma na tela de sessões."_s);
}

// Delivers one pointer event directly and synchronously, without moving the real cursor, so tests
// choose the exact order of enters and leaves. The position is in the target's own coordinates.
// Any type other than MouseMove or Enter is sent as a Leave.
void sendPointer(QWidget *target, QEvent::Type type, QPointF at = {})
{
    if (type == QEvent::MouseMove) {
        // No button is held. Qt discards such moves for a widget without mouse tracking, so the
        // receiver must have tracking on for the move to have any effect.
        QMouseEvent move(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(target, &move);
    } else if (type == QEvent::Enter) {
        QEnterEvent enter(at, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(target, &leave);
    }
}

TEST_F(PlanningPageTest, theDonutAndTheLegendShareOneHighlight)
{
    open(test::sampleState());
    PlanningAllocation *allocation = page->allocation();
    auto *rowA = page->findChild<QWidget *>(u"planning-select-a"_s);
    auto *rowB = page->findChild<QWidget *>(u"planning-select-b"_s);
    ASSERT_TRUE(rowA && rowB);
    EXPECT_EQ(text(u"planning-share-a"_s), u"2min · 66,67%"_s);
    EXPECT_EQ(text(u"planning-selection-hint"_s), u"Passe o mouse numa disciplina para destacar."_s);

    sendPointer(rowA, QEvent::Enter);
    EXPECT_EQ(allocation->hovered(), u"a"_s);
    // The part index is the discipline's place among the planned subjects: "a" is first, so 0.
    EXPECT_EQ(allocation->donut()->selected(), 0);
    EXPECT_EQ(allocation->donut()->value(), u"2min"_s);
    EXPECT_EQ(allocation->donut()->caption(), u"DA DISCIPLINA"_s);
    EXPECT_EQ(text(u"planning-selection-name"_s), u"Química"_s);
    EXPECT_EQ(text(u"planning-selection-share"_s), u"66,67% do planejamento"_s);
    // From row A straight into row B: B's enter comes before A's leave.
    sendPointer(rowB, QEvent::Enter);
    sendPointer(rowA, QEvent::Leave);
    // The late leave from A must not clear the highlight B has just taken; a row may drop the
    // highlight only while it is still its own.
    EXPECT_EQ(allocation->hovered(), u"b"_s);
    sendPointer(rowB, QEvent::Leave);
    EXPECT_EQ(allocation->hovered(), std::nullopt);
    EXPECT_EQ(allocation->donut()->caption(), u"PLANEJADO"_s);
    EXPECT_EQ(allocation->donut()->value(), u"3min"_s);

    // On the ring, then into the hole, then away.
    auto *box = page->findChild<QWidget *>(u"planning-donut"_s);
    ASSERT_NE(box, nullptr);
    const QRectF donutRect = allocation->donutRect();
    // Hit testing works in the donut's own square of kSize units, while the box draws it at
    // donutRect. This factor turns a point of the former into one of the latter.
    const double scale = donutRect.width() / double(StudyDonut::kSize);
    const QPointF centre = donutRect.center();
    std::optional<QPointF> onA;
    // Searches the square in steps of 2 for a point that hits part 0, so the test does not repeat
    // the ring's geometry. Both loops stop at the first hit. The values 120'000 and 60'000 match
    // the 2min and 1min of the sample state.
    for (int x = 0; x < StudyDonut::kSize && !onA; x += 2) {
        for (int y = 0; y < StudyDonut::kSize && !onA; y += 2) {
            if (donutPartAt(QPointF(x, y), {120'000, 60'000}) == 0)
                onA = donutRect.topLeft() + QPointF(x, y) * scale;
        }
    }
    ASSERT_TRUE(onA);
    sendPointer(box, QEvent::MouseMove, *onA);
    EXPECT_EQ(allocation->hovered(), u"a"_s);
    sendPointer(box, QEvent::MouseMove, centre);
    // The centre lies in the hole, which belongs to no part, so moving there clears the highlight
    // although the pointer never left the box.
    EXPECT_EQ(allocation->hovered(), std::nullopt);
    sendPointer(box, QEvent::MouseMove, *onA);
    sendPointer(box, QEvent::Leave);
    EXPECT_EQ(allocation->hovered(), std::nullopt);

    // The highlighted discipline loses its last block: the next build forgets it.
    sendPointer(page->findChild<QWidget *>(u"planning-select-b"_s), QEvent::Enter);
    EXPECT_EQ(allocation->hovered(), u"b"_s);
    // Block "C" is the last one of "b", so its removal takes the whole row and its ring part away
    // and leaves "a" as the single part.
    controller->removeBlock(u"C"_s);
    settle();
    EXPECT_EQ(allocation->hovered(), std::nullopt);
    EXPECT_EQ(page->findChild<QWidget *>(u"planning-select-b"_s), nullptr);
    EXPECT_EQ(allocation->donut()->parts().size(), 1);
}

} // namespace
} // namespace tirven

namespace tirven {
namespace {

// A Qt message handler is a plain function pointer and cannot capture, so the list it fills is
// reached through this global. It is null except while the paint test collects.
QStringList *planningPaintMessages = nullptr;

void keepPlanningPaintMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (planningPaintMessages)
        planningPaintMessages->append(message);
}

TEST_F(PlanningPageTest, theDonutPaintsWithTheBoxsOwnPainter)
{
    open(test::sampleState());
    auto *box = page->findChild<QWidget *>(u"planning-donut"_s);
    ASSERT_NE(box, nullptr);
    QStringList messages;
    planningPaintMessages = &messages;
    // The list is set before the handler goes in, and the handler comes out before the list is
    // cleared, so no message can reach a list that is gone. No assertion may return early between
    // these steps, or the handler would stay installed.
    const QtMessageHandler previous = qInstallMessageHandler(keepPlanningPaintMessage);
    // repaint() paints at once on the screen path and grab() paints again into a pixmap. Opening a
    // second painter on a device that is already being painted makes Qt print a warning, which the
    // handler would catch in either pass.
    box->repaint();
    const QImage picture = box->grab().toImage();
    qInstallMessageHandler(previous);
    planningPaintMessages = nullptr;
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();

    // The value stands in the middle of the ring: light ink on the row through its centre.
    const QRectF ring = page->allocation()->donutRect();
    int light = 0;
    // Covers 60 columns around the centre and the 30 rows just above it, 1800 pixels in all, and
    // counts those lighter than grey 200. One such pixel is enough, so the check does not depend
    // on the font.
    for (int x = int(ring.center().x()) - 30; x < int(ring.center().x()) + 30; ++x) {
        for (int y = int(ring.center().y()) - 30; y < int(ring.center().y()); ++y)
            light += qGray(picture.pixel(x, y)) > 200 ? 1 : 0;
    }
    EXPECT_GT(light, 0);
}

TEST_F(PlanningPageTest, aNotificationThatChangesNothingShownKeepsThePanels)
{
    open(pageState(u"ENEM"_s, std::nullopt, {pageMilestone(u"m"_s, DateTime::local(2026, 3, 10))}));
    settle();
    // The addresses serve as identity: if the panels were rebuilt, a lookup by the same name would
    // give another widget.
    const QWidget *panel = page->findChild<QWidget *>(u"planning-objective-panel"_s);
    const QWidget *row = page->findChild<QWidget *>(u"planning-select-a"_s);
    ASSERT_TRUE(panel && row);
    // Notifies although the preference is already false.
    controller->setHideGoalCountdown(false);
    // Without this flush an old panel awaiting deletion could still be found and hide a rebuild.
    settle();
    EXPECT_EQ(page->findChild<QWidget *>(u"planning-objective-panel"_s), panel);
    EXPECT_EQ(page->findChild<QWidget *>(u"planning-select-a"_s), row);
    // A new day is something shown: the date lines move on.
    clock.advance(24 * 3'600'000LL);
    controller->setHideGoalCountdown(false);
    settle();
    EXPECT_NE(page->findChild<QWidget *>(u"planning-objective-panel"_s), panel);
    EXPECT_EQ(text(u"planning-milestone-date-m"_s), u"Em 2 dias · 10/03/2026"_s);
}

} // namespace
} // namespace tirven

namespace tirven {
namespace {

TEST_F(PlanningPageTest, legendHighlightFadesInAndOutOver320Milliseconds)
{
    open(test::sampleState());
    // Switched on after the page is open, so the fades below start from a page at rest.
    setReducedMotion(false);
    PlanningAllocation *allocation = page->allocation();
    auto *rowA = page->findChild<QWidget *>(u"planning-select-a"_s);
    auto *rowB = page->findChild<QWidget *>(u"planning-select-b"_s);
    ASSERT_TRUE(rowA && rowB);
    EXPECT_EQ(allocation->rowHighlight(u"a"_s), 0);

    sendPointer(rowA, QEvent::Enter);
    clock.advance(160);
    // 160 of 320 milliseconds is half the fade. The margin allows for the value being set in timer
    // steps and not continuously.
    EXPECT_NEAR(allocation->rowHighlight(u"a"_s), 0.5, 0.06);
    clock.advance(160);
    EXPECT_EQ(allocation->rowHighlight(u"a"_s), 1);
    // Fully lit, the row shows the discipline's colour at 12 %.
    QImage lit(rowA->size(), QImage::Format_ARGB32_Premultiplied);
    lit.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, so the image stays transparent except
    // for what the row paints itself, and the alpha read below is the row's own.
    rowA->render(&lit, QPoint(), QRegion(), QWidget::DrawChildren);
    // 0.12 * 255 is 30.6, rounded to 31, with 2 allowed for rounding in the painting. The pixel is
    // near the left edge at half height.
    EXPECT_NEAR(qAlpha(lit.pixel(4, rowA->height() / 2)), qRound(0.12 * 255), 2);

    // Half-way out of A, the pointer enters B: A's fade goes on undisturbed, B fades in.
    sendPointer(rowA, QEvent::Leave);
    clock.advance(160);
    EXPECT_NEAR(allocation->rowHighlight(u"a"_s), 0.5, 0.06);
    sendPointer(rowB, QEvent::Enter);
    clock.advance(80);
    // A has been fading out for 160 + 80 = 240 of 320 milliseconds, leaving 0.25, and B has been
    // fading in for 80, also 0.25. Each row therefore needs a fade of its own; one shared progress
    // could not give this.
    EXPECT_NEAR(allocation->rowHighlight(u"a"_s), 0.25, 0.06);
    EXPECT_NEAR(allocation->rowHighlight(u"b"_s), 0.25, 0.06);
    clock.advance(240);
    EXPECT_EQ(allocation->rowHighlight(u"a"_s), 0);
    EXPECT_EQ(allocation->rowHighlight(u"b"_s), 1);

    // A rebuild keeps the highlight without fading it in again.
    allocation->rebuild();
    EXPECT_EQ(allocation->rowHighlight(u"b"_s), 1);

    // With reduced motion the highlight jumps.
    setReducedMotion(true);
    // The row is looked up anew because the rebuild may have replaced the widget held in rowB.
    sendPointer(page->findChild<QWidget *>(u"planning-select-b"_s), QEvent::Leave);
    EXPECT_EQ(allocation->rowHighlight(u"b"_s), 0);
}

// The height is 88 times the scale, with the scale held between 1 and 3: 88 * 1.5 = 132 and 88 * 3
// = 264, also for 3.5. At 0.8 it stays at 88, and NaN falls back to the same value.
TEST(PlanningAllocationRules, lineUnderTheDonutFollowsTheClampedTextScale)
{
    const struct {
        qreal scale;
        int height;
    } cases[] = {{0.8, 88}, {1, 88},    {1.5, 132},
                 {3, 264},  {3.5, 264}, {std::numeric_limits<qreal>::quiet_NaN(), 88}};
    for (const auto &c : cases)
        EXPECT_EQ(PlanningAllocation::underHeight(c.scale), c.height) << c.scale;
}

TEST_F(PlanningPageTest, textFollowsTheTextScale)
{
    open(pageState(u"ENEM"_s, DateTime::local(2026, 3, 10),
                   {pageMilestone(u"m"_s, DateTime::local(2026, 3, 9))}),
         {1100, 820});
    const auto pixels = [this](const QString &key) {
        const auto *label = page->findChild<QLabel *>(key);
        // -1 stands for a missing label; no expected size equals it, so an absent widget fails the
        // check.
        return label ? label->font().pixelSize() : -1;
    };
    EXPECT_EQ(pixels(u"planning-goal-text"_s), 28);
    EXPECT_EQ(pixels(u"planning-milestone-date-m"_s), 12);
    EXPECT_EQ(pixels(u"planning-share-a"_s), 12);
    // The block under the donut is reached as the parent of the hint label, so this lookup depends
    // on that nesting.
    const int under =
        page->findChild<QLabel *>(u"planning-selection-hint"_s)->parentWidget()->minimumHeight();
    EXPECT_EQ(under, 88);

    // 1.25 is within the limit of 1.3, and 820 exceeds the 750 needed at this scale, so the
    // columns stay fixed. Sizes grow exactly: 28 to 35, 12 to 15 and 88 to 110.
    page->setTextScale(1.25);
    settle();
    EXPECT_EQ(page->placement(), PlanningPage::Placement::fixedColumns);
    EXPECT_EQ(pixels(u"planning-goal-text"_s), 35);
    EXPECT_EQ(pixels(u"planning-milestone-date-m"_s), 15);
    EXPECT_EQ(pixels(u"planning-alerts-note"_s), 15);
    EXPECT_EQ(pixels(u"planning-share-a"_s), 15);
    EXPECT_EQ(page->findChild<QLabel *>(u"planning-selection-hint"_s)->parentWidget()->minimumHeight(), 110);
}

TEST_F(PlanningPageTest, legendFadesLeaveNoTimerRunningOnceStill)
{
    // A still page repaints nothing: every fade, however it was interrupted, ends its timer.
    open(test::sampleState());
    setReducedMotion(false);
    // Lets whatever started on opening run out before counting. Later counts are compared with
    // this baseline and not with zero, since other parts may keep timers on the same clock.
    clock.advance(1000);
    const int idle = clock.pendingTimers();
    auto *rowA = page->findChild<QWidget *>(u"planning-select-a"_s);
    auto *rowB = page->findChild<QWidget *>(u"planning-select-b"_s);
    sendPointer(rowA, QEvent::Enter);
    clock.advance(100);
    EXPECT_GT(clock.pendingTimers(), idle);
    sendPointer(rowA, QEvent::Leave);
    sendPointer(rowB, QEvent::Enter);
    sendPointer(rowB, QEvent::Leave);
    // A is entered, left and entered again, with B crossed in between and no time passing, so
    // fades are reversed and replaced midway. A timer left behind by any of them would show in the
    // final count.
    sendPointer(rowA, QEvent::Enter);
    clock.advance(10);
    // Rebuilds 10 milliseconds into a running fade: the timer must neither be lost with the old
    // rows nor kept beside a new one.
    page->allocation()->rebuild();
    settle();
    clock.advance(320);
    EXPECT_EQ(clock.pendingTimers(), idle);
    sendPointer(page->findChild<QWidget *>(u"planning-select-a"_s), QEvent::Leave);
    // The fade out is checked as well, as ending at 0 may take another path than ending at 1.
    clock.advance(320);
    EXPECT_EQ(clock.pendingTimers(), idle);
}

} // namespace
} // namespace tirven

namespace tirven {
namespace {

// Tab walks the left column from the top: the goal panel, then the documents under it, then the
// allocation beside them; and so again after a change makes the goal panel anew.
TEST_F(PlanningPageTest, tabWalksTheGoalPanelBeforeTheDocumentsUnderIt)
{
    // Must be assigned before open(), which copies the builder into the page's arguments. The
    // button gets an object name so that it can be found in the tab order.
    materials = [] {
        auto *panel = new QWidget;
        auto *add = new QPushButton(u"Adicionar documento"_s, panel);
        add->setObjectName(u"documents-add"_s);
        return panel;
    };
    open(pageState(u"ENEM"_s, std::nullopt, {}));
    const auto tabOrder = [this] {
        QStringList keys;
        // The focus chain is a ring through all widgets of the window, so the walk ends when it is
        // back at the page. It also holds widgets that Tab skips, which is why policy and
        // visibility are checked, and unnamed ones are left out because they could not be
        // identified.
        for (QWidget *w = page->nextInFocusChain(); w != page.get(); w = w->nextInFocusChain()) {
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(page.get()) && !w->objectName().isEmpty())
                keys.append(w->objectName());
        }
        return keys;
    };
    // The second pass changes the goal so that its panel is made anew. New widgets join the end of
    // the focus chain by default, so without an explicit reordering the goal panel would come
    // after the documents.
    for (const bool rebuilt : {false, true}) {
        if (rebuilt) {
            controller->setGoal(u"Residência"_s, std::nullopt);
            QApplication::processEvents();
            settle();
        }
        SCOPED_TRACE(rebuilt ? "after a rebuild" : "as built");
        const QStringList keys = tabOrder();
        const qsizetype goal = keys.indexOf(u"planning-edit-goal"_s);
        const qsizetype milestone = keys.indexOf(u"planning-add-milestone"_s);
        const qsizetype documents = keys.indexOf(u"documents-add"_s);
        const qsizetype manage = keys.indexOf(u"planning-manage-disciplines"_s);
        ASSERT_GE(goal, 0) << keys.join(u' ').toStdString();
        ASSERT_GE(documents, 0) << keys.join(u' ').toStdString();
        // indexOf gives -1 for a missing name. The goal is known to be at least 0, so a missing
        // milestone button fails here without an assertion of its own.
        EXPECT_LT(goal, milestone) << keys.join(u' ').toStdString();
        EXPECT_LT(milestone, documents) << keys.join(u' ').toStdString();
        // The manage button takes part only when it is in the tab order; otherwise -1 would fail
        // the comparison for the wrong reason.
        if (manage >= 0) {
            EXPECT_LT(documents, manage) << keys.join(u' ').toStdString();
        }
    }
}

} // namespace
} // namespace tirven
