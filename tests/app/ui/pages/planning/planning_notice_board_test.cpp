/*
 * Checks the goal and notice board at two levels. The rail's layout, its grouping and the width
 * scales are worked out from plain rectangles, marks and numbers, with no window. The rest goes
 * through a fixture that puts the board in a shown window over a StudyController, an in-memory
 * repository and a fake clock; a test then clicks, presses keys or changes the controller, lets
 * events and deferred deletions run, and reads the widgets back by object name. Animations move on
 * when a test advances the clock, so their halfway values can be checked too.
 */
#include "application/study/study_controller.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_ghost_toggle.h"
#include "ui/kit/tir_icon_button.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/kit/tir_painted_icon.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/planning/notice_rail_painter.h"
#include "ui/pages/planning/planning_notice_board.h"

#include "support/builders/controller_fixture.h"
#include "support/render.h"
#include "support/sync_wait.h"
#include "support/system_zone.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// The text a tooltip shows, whichever way it was written.
QString asShown(const QString &tip)
{
    // Reading the tip as HTML turns escaped signs back into the characters a reader sees. A title
    // put in unescaped would lose its tags here and no longer equal the original.
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

MilestoneRef boardMilestone(const QString &id, const DateTime &date, bool done = false,
                            const QString &title = u"Simulado"_s)
{
    return makeRef<Milestone>(Milestone{.id = id, .title = title, .date = milestoneDay(date), .done = done});
}

TEST(NoticeBoardLayout, widthRules)
{
    EXPECT_EQ(NoticeRailPainter::fanFor(3, true), 40);
    // Without the flag the fan grows with the count, is held between 64 and 120, and then loses 8.
    // One notice gives 22.32 + 24 = 46.32, raised to 64; three give 90.96, which stands; nine give
    // 224.88, cut to 120.
    EXPECT_DOUBLE_EQ(NoticeRailPainter::fanFor(1, false), 64 - 8);
    EXPECT_DOUBLE_EQ(NoticeRailPainter::fanFor(3, false), 3 * 22.32 + 24 - 8);
    EXPECT_DOUBLE_EQ(NoticeRailPainter::fanFor(9, false), 120 - 8);
    const struct {
        double w;
        double scale;
        double text;
        double rings;
    } cases[] = {
        {439, 0.72, 0.86, 0.58}, {559, 0.72, 0.86, 0.58},
        {560, 0.72, 0.86, 0.58}, {620, 0.86, 0.93, 0.58 + 0.42 * 0.25},
        {680, 1, 1, 1},          {2000, 1, 1, 1},
    };
    // Up to 560 the low values hold and from 680 on all are 1. At 620 the way is half done: the
    // scale is 0.72 + 0.28 · 0.5 = 0.86 and the text 0.86 + 0.14 · 0.5 = 0.93, while the rings
    // follow the square, 0.5² = 0.25, and so grow later.
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(PlanningNoticeBoard::besideScale(c.w), c.scale) << c.w;
        EXPECT_DOUBLE_EQ(PlanningNoticeBoard::besideText(c.w), c.text) << c.w;
        EXPECT_DOUBLE_EQ(PlanningNoticeBoard::besideRings(c.w), c.rings) << c.w;
    }
}

TEST(NoticeRail, knotAndStringsFollowTheGoalAndTheNotices)
{
    // The number paired with each rectangle below is an index into this list; it ties a string to
    // its mark's id.
    const QList<RailMark> marks = {{.id = u"a"_s}, {.id = u"b"_s}};
    // No goal or nothing anchored: no rail.
    EXPECT_FALSE(NoticeRailPainter::layout(std::nullopt, {{0, QRectF(100, 200, 30, 40)}}, marks, nullptr));
    EXPECT_FALSE(NoticeRailPainter::layout(QRectF(80, 0, 200, 30), {}, marks, nullptr));

    // A goal wrapped onto several lines is anchored 17 px below its top.
    const auto tall =
        NoticeRailPainter::layout(QRectF(80, 10, 200, 90), {{0, QRectF(120, 20, 30, 40)}}, marks, nullptr);
    ASSERT_TRUE(tall);
    // The notice's centre is at 20 + 20 = 40, higher than the knot may go, so the knot stays 56 px
    // below the goal's anchor: 27 + 56 = 83.
    EXPECT_EQ(tall->hub, QPointF(48, 10 + 17 + 56));
    // One notice far below: the knot comes down to its centre.
    const auto single =
        NoticeRailPainter::layout(QRectF(80, 10, 200, 30), {{0, QRectF(120, 300, 30, 40)}}, marks, nullptr);
    EXPECT_EQ(single->hub.y(), 320);
    const NoticeString &s = single->strings[0];
    // The string leaves 3.5 px right of the knot's centre and stops 8 px short of the notice, 120
    // − 8 = 112. Its first control point is measured from the knot's centre and not from that
    // start: 48 + 0.62 · 64 = 87.68.
    EXPECT_EQ(s.p0, QPointF(48 + 3.5, 320));
    EXPECT_EQ(s.p3, QPointF(112, 320));
    EXPECT_DOUBLE_EQ(s.p1.x(), 48 + 0.62 * (112 - 48));

    // A plucked string moves its control points, never its ends.
    NoticeStrings strings;
    const QList<std::pair<int, QRectF>> anchors = {{0, QRectF(120, 100, 30, 40)},
                                                   {1, QRectF(120, 200, 30, 40)}};
    // Nothing swings yet, so this is the resting shape. The strings need it before the pluck,
    // which looks for a crossing with these curves, and the moved layout is compared with it
    // afterwards.
    const auto rest = NoticeRailPainter::layout(QRectF(80, 10, 200, 30), anchors, marks, &strings);
    strings.setStrings(rest->strings);
    ASSERT_TRUE(strings.pluck(QPointF(100, 150), QPointF(100, 250)));
    // A pluck gives a string velocity; it takes some time to turn that into a displacement that
    // can be measured.
    strings.step(std::chrono::milliseconds(40));
    const auto moved = NoticeRailPainter::layout(QRectF(80, 10, 200, 30), anchors, marks, &strings);
    const double o = strings.displacement(u"b"_s);
    ASSERT_NE(o, 0);
    // A path with one cubic has four elements: the start, the two control points and the end. Only
    // elements 1 and 2 may differ from the resting string, both by the same offset.
    const QPainterPath &branch = moved->branches[1];
    EXPECT_EQ(branch.elementAt(0).x, rest->strings[1].p0.x());
    EXPECT_EQ(branch.elementAt(0).y, rest->strings[1].p0.y());
    EXPECT_DOUBLE_EQ(branch.elementAt(1).y, rest->strings[1].p1.y() + o);
    EXPECT_DOUBLE_EQ(branch.elementAt(2).y, rest->strings[1].p2.y() + o);
    EXPECT_EQ(QPointF(branch.elementAt(3).x, branch.elementAt(3).y), rest->strings[1].p3);
}

TEST(NoticeRail, drawingInAndGrouping)
{
    QList<RailMark> marks = {{.id = u"a"_s, .done = true},
                             {.id = u"b"_s, .urgent = true},
                             {.id = u"c"_s, .overdue = true},
                             {.id = u"d"_s}};
    const auto g = NoticeRailPainter::layout(QRectF(80, 10, 200, 30),
                                             {{0, QRectF(120, 100, 30, 40)},
                                              {1, QRectF(120, 150, 30, 40)},
                                              {2, QRectF(120, 200, 30, 40)},
                                              {3, QRectF(120, 250, 30, 40)}},
                                             marks, nullptr);
    ASSERT_TRUE(g);
    // The third argument is how far the strings are drawn in: 0 gives an empty base, 1 the full
    // length of all four branches.
    const NoticeRailGroups none = NoticeRailPainter::group(*g, marks, 0, 1, false);
    EXPECT_EQ(none.base.length(), 0);
    const NoticeRailGroups whole = NoticeRailPainter::group(*g, marks, 1, 1, false);
    // The open plain string and the tinted ones lie on the base; the done one glows at full strength
    // with a fade towards the knot, which stays dark while not every notice is done.
    EXPECT_NEAR(whole.base.length(),
                g->branches[0].length() + g->branches[1].length() + g->branches[2].length()
                    + g->branches[3].length(),
                1);
    EXPECT_NEAR(whole.urgent.length(), g->branches[1].length(), 0.5);
    EXPECT_NEAR(whole.overdue.length(), g->branches[2].length(), 0.5);
    // Only the first mark is done, so there is a single fading glow, and its strength is the
    // fourth argument's 1.
    ASSERT_EQ(whole.fadingGlow.size(), 1);
    EXPECT_EQ(whole.fadingGlow[0].first, 1);
    EXPECT_EQ(whole.hub, 0);
    // Part drawn: every string grows from the knot at the same speed, so the cut ones are equal.
    const NoticeRailGroups part = NoticeRailPainter::group(*g, marks, 0.3, 1, false);
    EXPECT_GT(part.urgent.length(), 0);
    EXPECT_LT(part.urgent.length(), whole.urgent.length() - 1);
    EXPECT_NEAR(part.urgent.length(), part.overdue.length(), 0.5);

    // Only flags change here. The geometry does not depend on them in this check, so the layout
    // made above serves again and the marks are read afresh by each call.
    for (RailMark &m : marks)
        m.done = true;
    // With a latest mark among notices that are all done, the knot follows the fourth argument: 0
    // leaves it dark and 1 lights it fully.
    marks[1].latest = true;
    // Every notice done with the last one just completed: the knot lights with its glow.
    EXPECT_EQ(NoticeRailPainter::group(*g, marks, 1, 0, false).hub, 0);
    EXPECT_EQ(NoticeRailPainter::group(*g, marks, 1, 1, false).hub, 1);
}

class NoticeBoardTest : public ::testing::Test {
protected:
    // The setting is shared by the process, hence the reset in TearDown. A test about animation
    // switches it off itself, before the action whose movement it wants to see.
    void SetUp() override { setReducedMotion(true); }
    void TearDown() override { setReducedMotion(false); }

    /** `after`, when given, follows the board in the window, made before the window shows. */
    PlanningNoticeBoard &open(QList<MilestoneRef> milestones, std::optional<DateTime> goalDate = std::nullopt,
                              bool hide = false, QWidget *after = nullptr)
    {
        // Starts from the sample state and replaces only what the board tests vary. The rest
        // stays, such as the discipline whose history one of the undo tests clears.
        StudyState::Fields fields = test::sampleState()->fields();
        fields.goal = u"Medicina"_s;
        fields.goalDate = goalDate;
        fields.milestones = std::move(milestones);
        fields.preferences.hideGoalCountdown = hide;
        controller = std::make_unique<StudyController>(StudyController::Stores{.repository = repository},
                                                       makeRef<StudyState>(std::move(fields)), clock);
        window = std::make_unique<QWidget>();
        setTirTheme(window.get(), tirThemeData(BrandTheme::tirven, AppTheme::navy));
        auto *layout = new QVBoxLayout(window.get());
        board = new PlanningNoticeBoard(
            {.controller = controller.get(), .onPlanning = [this] { ++planning; }, .clock = &clock});
        layout->addWidget(board);
        if (after)
            layout->addWidget(after);
        // The host is tied to the window, not to the board, so a notice it shows is read through
        // `host` and not looked up among the board's widgets.
        host = std::make_unique<TirNoticeHost>(window.get(), clock);
        window->resize(720, 720);
        window->show();
        QApplication::processEvents();
        return *board;
    }
    // Deferred deletions are sent explicitly because processEvents alone may leave them waiting.
    // Until they run, a replaced widget is still a child of the window, and a lookup by name could
    // return the old one.
    void settle()
    {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    [[nodiscard]] QString text(const QString &key) const
    {
        const auto *label = window->findChild<QLabel *>(key);
        // The marker keeps a label that is absent apart from one that is there with an empty text.
        return label ? label->text() : u"<none>"_s;
    }
    [[nodiscard]] QAbstractButton *button(const QString &key) const
    {
        return window->findChild<QAbstractButton *>(key);
    }
    [[nodiscard]] MilestoneRef stored(const QString &id) const
    {
        // Looks in the controller's present state each time, so a reference taken before a change
        // is not mistaken for the result. An unknown id gives a null reference, and callers that
        // read through it must pass an id they opened the board with.
        for (const MilestoneRef &m : controller->state()->milestones())
            if (m->id == id)
                return m;
        return {};
    }

    // The order of these members matters. The zone is set before anything deals in local dates,
    // and destruction runs backwards: the host goes first, then the window with its board, and
    // only then the controller, repository and clock that the board works with.
    test::SystemZone zone{"America/Sao_Paulo"};
    test::FakeClock clock;
    test::MemoryRepository repository{clock};
    std::unique_ptr<StudyController> controller;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<TirNoticeHost> host;
    // The window owns the board through its layout. The pointer is null before open() and must not
    // be used once the window is gone.
    PlanningNoticeBoard *board = nullptr;
    int planning = 0;
};

// The fake clock's day is 07/03/2026 in São Paulo.
TEST_F(NoticeBoardTest, timingLinesAndStatusColours)
{
    // Counted from 7 March, these are one day late, today, 7 and 8 days ahead, two done ones and
    // one in the next year. The ids are the letters the checks below look for.
    open({boardMilestone(u"y"_s, DateTime::local(2026, 3, 6)),
          boardMilestone(u"t"_s, DateTime::local(2026, 3, 7)),
          boardMilestone(u"w"_s, DateTime::local(2026, 3, 14)),
          boardMilestone(u"e"_s, DateTime::local(2026, 3, 15)),
          boardMilestone(u"p"_s, DateTime::local(2026, 1, 5), true),
          boardMilestone(u"o"_s, DateTime::local(2025, 12, 1), true),
          boardMilestone(u"n"_s, DateTime::local(2027, 1, 2))});
    EXPECT_EQ(text(u"notice-timing-y"_s), u"Venceu ontem"_s);
    EXPECT_EQ(text(u"notice-timing-t"_s), u"Hoje"_s);
    EXPECT_EQ(text(u"notice-timing-w"_s), u"Em 7 dias"_s);
    EXPECT_EQ(text(u"notice-timing-e"_s), u"Em 8 dias"_s);
    // A done notice no longer counts days: one from this year has no timing label, one from
    // another year shows just that year. An open one in another year has both, here 301 days and
    // 2027.
    EXPECT_EQ(text(u"notice-timing-p"_s), u"<none>"_s);
    EXPECT_EQ(text(u"notice-timing-o"_s), u"2025"_s);
    EXPECT_EQ(text(u"notice-timing-n"_s), u"Em 301 dias · 2027"_s);
    EXPECT_EQ(window->findChild<QLabel *>(u"notice-timing-y"_s)->palette().color(QPalette::WindowText).rgb(),
              QColor(0xEE8383).rgb());
    EXPECT_EQ(window->findChild<QLabel *>(u"notice-timing-e"_s)->palette().color(QPalette::WindowText).rgb(),
              QColor(0xC9C5D6).rgb());

    QStringList urgent, overdue;
    for (const RailMark &m : board->railMarks()) {
        if (m.urgent)
            urgent.append(m.id);
        if (m.overdue)
            overdue.append(m.id);
        EXPECT_TRUE(m.key) << m.id.toStdString();
    }
    // Urgent runs from today up to 7 days ahead, so the notice at 8 days is left out. Yesterday's
    // is overdue and not urgent as well, and done ones are neither.
    EXPECT_EQ(urgent, (QStringList{u"t"_s, u"w"_s}));
    EXPECT_EQ(overdue, (QStringList{u"y"_s}));

    QTest::mouseClick(window->findChild<QWidget *>(u"planning-notice-e"_s), Qt::LeftButton);
    QTest::mouseClick(window->findChild<QWidget *>(u"daily-goal-open"_s), Qt::LeftButton);
    // A notice and the goal lead to the same callback, one call per click.
    EXPECT_EQ(planning, 2);
}

// The goal and the notices are buttons: what their labels paint with must be the colour they were
// given, not the button text colour a label under a button takes by default.
TEST_F(NoticeBoardTest, textsUnderTheBoardsButtonsPaintInTheirOwnColours)
{
    open({boardMilestone(u"y"_s, DateTime::local(2026, 3, 6)),
          boardMilestone(u"e"_s, DateTime::local(2026, 3, 15)),
          boardMilestone(u"o"_s, DateTime::local(2025, 12, 1), true)});
    const struct {
        const char *key;
        QRgb color;
    } cases[] = {
        {"daily-goal-text", 0xFFECEAF2}, {"notice-title-e", 0xFFECEAF2},  {"notice-title-o", 0xFFA9B1C0},
        {"notice-timing-y", 0xFFEE8383}, {"notice-timing-e", 0xFFC9C5D6}, {"notice-timing-o", 0xFFC9C5D6},
    };
    for (const auto &c : cases) {
        const auto *label = window->findChild<QLabel *>(QString::fromLatin1(c.key));
        ASSERT_NE(label, nullptr) << c.key;
        // The label is asked which role it paints with. Reading a fixed role could find the right
        // colour in the palette while the label draws with another.
        EXPECT_EQ(label->palette().color(label->foregroundRole()).rgba(), c.color) << c.key;
    }
}

// Each notice keeps to one line: a title longer than the room it gets ends in "…" and the row's
// tooltip holds it whole; given the room again, the title shows whole and the tooltip goes. A title
// that looks like markup is shown as written, on the row and in its tooltip.
TEST_F(NoticeBoardTest, aLongTitleIsCutWithAnEllipsisAndShownWholeInTheTooltip)
{
    const QString longTitle =
        u"Revisar <b>toda</b> a matemática & terminar a lista de exercícios de geometria espacial"_s;
    open({boardMilestone(u"l"_s, DateTime::local(2026, 3, 20), false, longTitle),
          boardMilestone(u"s"_s, DateTime::local(2026, 3, 21))});
    // The width goes down, up and back to the first value, so the cut and the tooltip must both
    // disappear and return on the same board.
    const struct {
        int width;
        bool cut;
    } cases[] = {{720, true}, {440, true}, {2400, false}, {720, true}};
    for (const auto &c : cases) {
        window->resize(c.width, 900);
        settle();
        // A second round handles what was posted while the first one deleted widgets, so the sizes
        // read below are settled.
        settle();
        const auto *title = window->findChild<QLabel *>(u"notice-title-l"_s);
        const auto *row = window->findChild<QWidget *>(u"planning-notice-l"_s);
        ASSERT_TRUE(title && row) << c.width;
        const QString shown = title->text();
        EXPECT_EQ(title->textFormat(), Qt::PlainText);
        // What is shown fits the label, and the label stays inside its row.
        EXPECT_LE(title->fontMetrics().horizontalAdvance(shown), title->contentsRect().width()) << c.width;
        EXPECT_LE(title->mapTo(row, QPoint(title->width(), 0)).x(), row->width()) << c.width;
        // The accessible name keeps the whole title at any of these widths, even when the visible
        // text is cut.
        EXPECT_EQ(title->accessibleName(), longTitle);
        if (c.cut) {
            ASSERT_TRUE(shown.endsWith(u'…')) << c.width << shown.toStdString();
            // Without its last character, the ellipsis, what is shown must be the beginning of the
            // title, unchanged, markup signs included.
            EXPECT_TRUE(longTitle.startsWith(shown.chopped(1))) << shown.toStdString();
            EXPECT_EQ(asShown(row->toolTip()), longTitle) << c.width;
        } else {
            EXPECT_EQ(shown, longTitle);
            EXPECT_EQ(row->toolTip(), QString());
        }
        // A short title beside it is never cut nor given a tooltip.
        EXPECT_EQ(text(u"notice-title-s"_s), u"Simulado"_s) << c.width;
        EXPECT_EQ(window->findChild<QWidget *>(u"planning-notice-s"_s)->toolTip(), QString());
    }
}

// Tab reaches the goal and each notice: the one that has the focus shows it and Enter opens the planning.
TEST_F(NoticeBoardTest, theKeyboardSeesAndPressesTheGoalAndTheNotices)
{
    open({boardMilestone(u"e"_s, DateTime::local(2026, 3, 15))});
    settle();
    // A widget reports focus only while its window is the active one, so the checks below wait for
    // that.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    for (const QString &key : {u"daily-goal-open"_s, u"planning-notice-e"_s}) {
        QWidget *target = window->findChild<QWidget *>(key);
        ASSERT_NE(target, nullptr) << key.toStdString();
        EXPECT_TRUE(target->focusPolicy() & Qt::TabFocus) << key.toStdString();
        // An activated window may already have handed its first Tab stop the focus.
        target->clearFocus();
        QApplication::processEvents();
        ASSERT_FALSE(target->hasFocus()) << key.toStdString();
        // This picture has to be taken before the focus is given; the later one must differ from
        // it, which shows that focus is visible without saying how it is drawn.
        const QImage unfocused = target->grab().toImage();
        target->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(target->hasFocus()) << key.toStdString();
        EXPECT_NE(target->grab().toImage(), unfocused) << key.toStdString() << " shows no focus";
        // Both targets raise the same counter, so the rise is measured and not the total.
        const int before = planning;
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_EQ(planning, before + 1) << key.toStdString();
    }
}

// The notices are made when the board first learns its width, after whatever follows the board in
// the window; Tab still reaches them before what follows.
TEST_F(NoticeBoardTest, tabReachesTheNoticesBeforeWhatFollowsTheBoard)
{
    auto *after = new QPushButton(u"depois"_s);
    after->setObjectName(u"after-board"_s);
    open({boardMilestone(u"e"_s, DateTime::local(2026, 3, 15))}, std::nullopt, false, after);
    settle();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->findChild<QWidget *>(u"daily-goal-open"_s)->setFocus(Qt::TabFocusReason);
    QStringList path;
    // The limit of 12 presses ends the loop if Tab goes round without reaching the button after
    // the board. The comparison below then fails instead of the test hanging.
    for (int i = 0; i < 12 && QApplication::focusWidget() != after; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        path.append(QApplication::focusWidget()->objectName());
    }
    // The full list is compared, so an extra stop fails as much as a missing one. Within a row the
    // notice comes before its own check.
    EXPECT_EQ(path,
              (QStringList{u"daily-countdown-toggle"_s, u"planning-notice-e"_s, u"notice-complete-e"_s,
                           u"after-board"_s}));
}

// The wall clock passed midnight while the midnight timer did not (the machine slept, or its clock
// was set): the controller's next change shows the new day, though it touches nothing on the board.
TEST_F(NoticeBoardTest, aChangeOnAnotherDayShowsThatDay)
{
    open({boardMilestone(u"m"_s, DateTime::local(2026, 3, 8))}, DateTime::local(2026, 3, 10));
    EXPECT_EQ(text(u"notice-timing-m"_s), u"Amanhã"_s);
    EXPECT_EQ(text(u"daily-countdown"_s), u"Faltam 3 dias"_s);
    // Setting the time moves the wall clock without running the timers that would be due, unlike
    // advance(). Only the controller's change below can make the board look at the date again: 10
    // − 8 leaves 2 days where there were 3.
    clock.setNow(DateTime::local(2026, 3, 8, 7, 0));
    controller->setDailyGoal(45);
    settle();
    EXPECT_EQ(text(u"notice-timing-m"_s), u"Hoje"_s);
    EXPECT_EQ(text(u"daily-countdown"_s), u"Faltam 2 dias"_s);
}

TEST_F(NoticeBoardTest, countdownAndItsToggle)
{
    open({}, DateTime::local(2026, 3, 8));
    EXPECT_EQ(text(u"daily-goal-text"_s), u"Medicina"_s);
    EXPECT_EQ(text(u"daily-goal-date"_s), u"08/03/2026"_s);
    // One day left takes the singular, \"Falta 1 dia\"; the other counts here use \"Faltam\" and
    // \"dias\".
    EXPECT_EQ(text(u"daily-countdown"_s), u"Falta 1 dia"_s);
    EXPECT_EQ(text(u"notice-board-empty"_s),
              u"Nenhum marco ainda. Adicione inscrições, revisões e outras datas no Planejamento."_s);
    auto *toggle = window->findChild<TirGhostToggle *>(u"daily-countdown-toggle"_s);
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->toolTip(), u"Ocultar contagem de dias"_s);
    QTest::mouseClick(toggle, Qt::LeftButton);
    settle();
    EXPECT_TRUE(controller->state()->preferences().hideGoalCountdown);
    EXPECT_EQ(text(u"daily-countdown"_s), u"<none>"_s);
    EXPECT_EQ(text(u"daily-goal-date"_s), u"08/03/2026"_s);
    // The toggle is looked up again because the board may have replaced it after the preference
    // changed, and settle() deletes replaced widgets.
    toggle = window->findChild<TirGhostToggle *>(u"daily-countdown-toggle"_s);
    EXPECT_TRUE(toggle->value());
    EXPECT_EQ(toggle->toolTip(), u"Mostrar contagem de dias"_s);
}

TEST_F(NoticeBoardTest, hiddenCountdownAlsoHidesTheMissingDateHint)
{
    open({}, std::nullopt, false);
    EXPECT_EQ(text(u"daily-countdown"_s), u"Defina uma data no Planejamento."_s);
    // The hint and the count share one label, so hiding the count removes the hint as well. The
    // toggle must stay, or there would be no way on the board to bring them back.
    controller->setHideGoalCountdown(true);
    settle();
    EXPECT_EQ(text(u"daily-countdown"_s), u"<none>"_s);
    EXPECT_NE(window->findChild<TirGhostToggle *>(u"daily-countdown-toggle"_s), nullptr);
}

TEST_F(NoticeBoardTest, completingFromTheBoardOffersUndo)
{
    open({boardMilestone(u"m"_s, DateTime::local(2026, 3, 10), false, u"Inscrição ENEM"_s)});
    QTest::mouseClick(button(u"notice-complete-m"_s), Qt::LeftButton);
    settle();
    EXPECT_TRUE(stored(u"m"_s)->done);
    ASSERT_NE(host->current(), nullptr);
    EXPECT_EQ(host->current()->message(), u"Marco concluído: Inscrição ENEM"_s);
    // The same button now does the reverse, and its tooltip says so. It goes through asShown
    // because tooltips may hold escaped text.
    EXPECT_EQ(asShown(button(u"notice-complete-m"_s)->toolTip()), u"Desmarcar marco: Inscrição ENEM"_s);
    // Every notice is done and the last one was just completed: lit straight to 1.
    EXPECT_EQ(board->litValue(), 1);
    EXPECT_TRUE(NoticeRailPainter::allDone(board->railMarks()));
    EXPECT_TRUE(board->railMarks()[0].latest);

    // The notice's action is the undo; pressing it must open the milestone again in the
    // controller, not just on the board.
    QTest::mouseClick(host->current()->action(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(stored(u"m"_s)->done);
}

TEST_F(NoticeBoardTest, aDoneNoticeIsTickedInGreenWhateverItsButtonsState)
{
    open({boardMilestone(u"m"_s, DateTime::local(2026, 3, 10)),
          boardMilestone(u"d"_s, DateTime::local(2026, 3, 2), true)});
    // Stacked above the chart: icons at their full 22.
    window->resize(480, 720);
    settle();
    const QColor green = QColor::fromRgba(0xFF6FD69A);
    auto *done = window->findChild<TirIconButton *>(u"notice-complete-d"_s);
    auto *open = window->findChild<TirIconButton *>(u"notice-complete-m"_s);
    ASSERT_TRUE(done && open);
    // Pointer over and away: the button gives its icon a colour on every state change.
    for (const QEvent::Type type : {QEvent::Enter, QEvent::Leave}) {
        for (TirIconButton *check : {done, open}) {
            QEvent event(type);
            QApplication::sendEvent(check, &event);
        }
        // The colour is read after a repaint, when the button has had its chance to recolour the
        // icon for the new state.
        done->repaint();
        EXPECT_EQ(done->icon()->color(), green);
        EXPECT_NE(open->icon()->color(), green);
        EXPECT_EQ(done->icon()->iconSize(), 22);
        EXPECT_EQ(open->icon()->iconSize(), 22);
    }
    const QImage tick = done->grab().toImage();
    // The point 4 px left of and 6 px below the middle lies on the tick's stroke, so this checks
    // the colour really painted and not only the one the icon reports.
    EXPECT_EQ(tick.pixelColor(tick.width() / 2 - 4, tick.height() / 2 + 6), green);
}

TEST_F(NoticeBoardTest, undoIsRefusedOnceThePlanningChanged)
{
    open({boardMilestone(u"m"_s, DateTime::local(2026, 3, 10), false, u"Inscrição"_s),
          boardMilestone(u"k"_s, DateTime::local(2026, 3, 12), false, u"Revisão"_s)});
    const QString refused =
        u"O planejamento mudou. A conclusão não foi desfeita para preservar suas alterações."_s;

    // Edited since the completion.
    QTest::mouseClick(button(u"notice-complete-m"_s), Qt::LeftButton);
    settle();
    // The undo button is taken before the edit, as it belongs to the completion that the edit then
    // makes out of date.
    TirButton *undo = host->current()->action();
    controller->editMilestone(u"m"_s, u"Inscrição FUVEST"_s, DateTime::local(2026, 3, 10));
    QTest::mouseClick(undo, Qt::LeftButton);
    settle();
    EXPECT_TRUE(stored(u"m"_s)->done);
    // Two fade times let the old notice leave and the refusal take its place before it is read.
    clock.advance(TirNoticeHost::kFadeMs * 2);
    settle();
    ASSERT_NE(host->current(), nullptr);
    EXPECT_EQ(host->current()->message(), refused);

    // The data revision moved (as a restore or a cleared history moves it).
    clock.advance(10'000);
    settle();
    QTest::mouseClick(button(u"notice-complete-k"_s), Qt::LeftButton);
    settle();
    undo = host->current()->action();
    // This touches a discipline and no milestone, yet the undo is refused: an unchanged milestone
    // is not enough once the revision has moved.
    ASSERT_TRUE(controller->clearDisciplineHistory(u"a"_s, controller->dataRevision()));
    QTest::mouseClick(undo, Qt::LeftButton);
    settle();
    EXPECT_TRUE(stored(u"k"_s)->done);
    clock.advance(TirNoticeHost::kFadeMs * 2);
    settle();
    ASSERT_NE(host->current(), nullptr);
    EXPECT_EQ(host->current()->message(), refused);
}

// A refused completion or untick leaves the board as it was, the check's marked state included.
TEST_F(NoticeBoardTest, aRefusedCompletionLeavesTheCheckAsItWas)
{
    open({boardMilestone(u"m"_s, DateTime::local(2026, 3, 10)),
          boardMilestone(u"d"_s, DateTime::local(2026, 3, 12), true)});
    // A disposed controller refuses changes, which makes both clicks below fail in the same way.
    test::syncWait(controller->dispose());
    for (const QString &id : {u"m"_s, u"d"_s}) {
        QAbstractButton *check = button(u"notice-complete-"_s + id);
        const bool done = stored(id)->done;
        QTest::mouseClick(check, Qt::LeftButton);
        EXPECT_EQ(stored(id)->done, done) << id.toStdString();
        // A checkable button flips its own mark when clicked, before anyone knows whether the
        // change was accepted. It must be back at the stored value even before settle() runs.
        EXPECT_EQ(check->isChecked(), done) << id.toStdString();
        settle();
    }
    // Nothing was completed, so no notice with an undo may have been offered.
    EXPECT_EQ(host->current(), nullptr);
}

TEST_F(NoticeBoardTest, untickingAfterAllDoneDimsTheKnotOverItsGlow)
{
    // Motion is turned on before the board opens, so the strings are drawn in over kDrawMs and the
    // light comes up over kLitMs instead of both jumping to their end.
    setReducedMotion(false);
    open({boardMilestone(u"m"_s, DateTime::local(2026, 3, 10), true),
          boardMilestone(u"k"_s, DateTime::local(2026, 3, 12), false)});
    clock.advance(PlanningNoticeBoard::kDrawMs);
    EXPECT_EQ(board->drawValue(), 1);
    QTest::mouseClick(button(u"notice-complete-k"_s), Qt::LeftButton);
    settle();
    clock.advance(PlanningNoticeBoard::kLitMs);
    EXPECT_EQ(board->litValue(), 1);
    host->hideCurrent();

    QTest::mouseClick(button(u"notice-complete-m"_s), Qt::LeftButton);
    settle();
    EXPECT_FALSE(stored(u"m"_s)->done);
    // The light does not drop with the click. It starts from 1 and takes 450 ms: after 225 ms it
    // is about halfway, after another 225 ms it is 0.
    EXPECT_EQ(board->litValue(), 1);
    clock.advance(225);
    EXPECT_GT(board->litValue(), 0.3);
    EXPECT_LT(board->litValue(), 0.7);
    clock.advance(225);
    EXPECT_EQ(board->litValue(), 0);
    const QList<RailMark> marks = board->railMarks();
    // The unticked mark is still flagged as fading when its light has reached 0, which is how the
    // rail tells it from a string that was simply open.
    EXPECT_TRUE(marks[0].fading);
    // The knot dims with the string: it had lit because every notice was done.
    EXPECT_FALSE(NoticeRailPainter::allDone(marks));
}

TEST_F(NoticeBoardTest, strummingMovesTheStringsUnlessMotionIsReduced)
{
    open({boardMilestone(u"m"_s, DateTime::local(2026, 3, 10)),
          boardMilestone(u"k"_s, DateTime::local(2026, 3, 20))});
    (void)test::renderWidget(*window);
    ASSERT_EQ(board->strings().strings().size(), 2);
    // This is a copy of the resting curve, so both sweeps aim at the same heights even after the
    // string has begun to swing.
    const NoticeString s = board->strings().strings()[1];
    QWidget *area = window->findChild<QWidget *>(u"notice-board-strings"_s);
    const double x = (s.p0.x() + s.p3.x()) / 2;
    // A crossing needs two positions, so the pointer is sent first 30 px above the string and then
    // 30 px below it, halfway along its length.
    const auto sweep = [&] {
        for (const double dy : {-30.0, 30.0}) {
            QMouseEvent move(QEvent::MouseMove, QPointF(x, *NoticeStrings::yAt(s, x) + dy), QPointF(),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(area, &move);
        }
    };
    sweep();
    EXPECT_FALSE(board->strings().moving());
    EXPECT_FALSE(board->isSwinging());

    setReducedMotion(false);
    sweep();
    EXPECT_TRUE(board->strings().moving());
    EXPECT_TRUE(board->isSwinging());
    // Ten seconds are enough for the swing to die out; the board must then stop swinging too, not
    // only its strings.
    clock.advance(10'000);
    EXPECT_FALSE(board->strings().moving());
    EXPECT_FALSE(board->isSwinging());
}

} // namespace
} // namespace tirven

namespace tirven {
namespace {

TEST_F(NoticeBoardTest, goalAndVerseShareTheRowThreeToTwoAndTheDateLineWraps)
{
    open({boardMilestone(u"a"_s, DateTime::local(2026, 3, 12))}, DateTime::local(2026, 11, 8));
    controller->setGoal(u"Aprovação em Medicina na federal"_s, DateTime::local(2026, 11, 8));
    for (const int width : {900, 440}) {
        window->resize(width, 720);
        settle();
        settle();
        const QWidget *bookmark = window->findChild<QWidget *>(u"daily-goal-bookmark"_s);
        const QWidget *goal = window->findChild<QWidget *>(u"daily-goal-part"_s);
        const QWidget *verse = window->findChild<QWidget *>(u"notice-board-verse"_s);
        ASSERT_TRUE(bookmark && goal && verse);
        const int w = bookmark->width();
        EXPECT_LT(w, width);
        // Three parts to two after the 16 px gap, whatever the texts would like.
        EXPECT_EQ(goal->x(), 0);
        // With a row 816 px wide, the goal gets (816 − 16) · 0.6 = 480, the verse starts at 496
        // and takes the other 320. Its right edge reads 815, since QRect::right() is the last
        // pixel inside.
        EXPECT_NEAR(goal->width(), (w - 16) * 0.6, 1) << width;
        EXPECT_EQ(verse->x(), goal->width() + 16) << width;
        EXPECT_EQ(verse->geometry().right(), w - 1) << width;
        // The goal wraps in its share and is shown whole.
        const auto *goalText = window->findChild<QLabel *>(u"daily-goal-text"_s);
        // A label lower than the height its text needs at this width would hide the last lines.
        EXPECT_GE(goalText->height(), goalText->heightForWidth(goalText->width())) << width;
        EXPECT_LE(goalText->mapTo(goal, QPoint(goalText->width(), 0)).x(), goal->width()) << width;

        const QWidget *date = window->findChild<QWidget *>(u"daily-goal-date"_s);
        // The key sits on the badge's text.
        const QWidget *badge = window->findChild<QWidget *>(u"daily-countdown"_s)->parentWidget();
        const QWidget *toggle = window->findChild<QWidget *>(u"daily-countdown-toggle"_s);
        ASSERT_TRUE(date && badge && toggle);
        const QWidget *line = toggle->parentWidget();
        EXPECT_LE(line->mapTo(goal, QPoint(line->width(), 0)).x(), goal->width());
        for (const QWidget *part : {date, badge, toggle})
            EXPECT_LE(part->geometry().right(), line->width() - 1) << width;
        if (width == 900) {
            // One line: the badge and the toggle follow the date.
            EXPECT_GT(badge->x(), date->geometry().right());
            EXPECT_GT(toggle->x(), badge->geometry().right());
        } else {
            // The goal's share is too narrow for the three: they run on below the date.
            EXPECT_GT(toggle->y(), date->geometry().bottom()) << width;
            // Starting at 0 shows that the toggle opened a new row, not that it was merely pushed
            // down beside something else.
            EXPECT_EQ(toggle->x(), 0);
        }
    }
}

TEST_F(NoticeBoardTest, verseLinesStandOnePointThreeApart)
{
    open({boardMilestone(u"a"_s, DateTime::local(2026, 3, 12))}, DateTime::local(2026, 11, 8));
    auto *verse = window->findChild<QLabel *>(u"notice-board-verse-text"_s);
    ASSERT_TRUE(verse);
    // One line box is 1.3 times the font size; a narrow verse takes whole boxes.
    for (const qreal scale : {1.0, 1.5}) {
        // The scale changes on the open board, and the label is fetched again afterwards because
        // it may have been rebuilt.
        board->setTextScale(scale);
        settle();
        verse = window->findChild<QLabel *>(u"notice-board-verse-text"_s);
        const double box = 1.3 * 16 * scale;
        EXPECT_EQ(verse->heightForWidth(4000), qCeil(box)) << scale;
        const int narrow = verse->heightForWidth(120);
        // The number of lines is worked back from the height. Rounding up is done once for the
        // whole text: at scale 1 a box is 20.8, so five lines take 104 px and not 5 · 21 = 105.
        const int lines = qRound(narrow / box);
        EXPECT_GE(lines, 3) << scale;
        EXPECT_EQ(narrow, qCeil(lines * box)) << scale;
        EXPECT_GE(verse->height(), verse->heightForWidth(verse->width())) << scale;
    }
}

TEST_F(NoticeBoardTest, textFollowsTheTextScale)
{
    open({boardMilestone(u"a"_s, DateTime::local(2026, 3, 12))}, DateTime::local(2026, 11, 8));
    const auto pixels = [this](const QString &key) {
        const auto *label = window->findChild<QLabel *>(key);
        // A missing label gives −1, which no expected size can equal.
        return label ? label->font().pixelSize() : -1;
    };
    const auto rowText = [this] {
        // Beside the chart the notices' text also shrinks with the width they get.
        const QWidget *notices = window->findChild<QWidget *>(u"notice-board-notices"_s);
        // Follows the same width rule as widthRules: notices 620 px wide have the factor 0.93,
        // narrower than 560 they are taken as stacked and keep 1.
        return notices->width() >= 560 ? PlanningNoticeBoard::besideText(notices->width()) : 1.0;
    };
    EXPECT_EQ(pixels(u"daily-goal-text"_s), 28);
    EXPECT_EQ(pixels(u"notice-board-verse-text"_s), 16);
    EXPECT_EQ(pixels(u"notice-title-a"_s), qRound(14 * rowText()));

    board->setTextScale(1.5);
    settle();
    settle();
    EXPECT_EQ(board->textScale(), 1.5);
    EXPECT_EQ(pixels(u"daily-goal-text"_s), 42);
    EXPECT_EQ(pixels(u"notice-board-verse-text"_s), 24);
    EXPECT_EQ(pixels(u"notice-board-verse-reference"_s), 18);
    // Both factors are multiplied before the one rounding. At a width of 620 that is 14 · 1.5 ·
    // 0.93 = 19.53, so 20; scaling the already rounded 13 would give 19.5 and hide small errors.
    EXPECT_EQ(pixels(u"notice-title-a"_s), qRound(14 * 1.5 * rowText()));
    EXPECT_EQ(pixels(u"notice-timing-a"_s), qRound(12 * 1.5 * rowText()));
}

} // namespace
} // namespace tirven
