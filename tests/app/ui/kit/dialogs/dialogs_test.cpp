// The dialog routes (result, Escape, barrier, focus, motion, owned objects) and
// the shared dialogs built on them.
#include "ui/kit/dialogs/confirm_action.h"
#include "ui/kit/dialogs/date_picker_calendar.h"
#include "ui/kit/dialogs/date_picker_dialog.h"
#include "ui/kit/dialogs/focus_dialog.h"
#include "ui/kit/dialogs/goal_dialog.h"
#include "ui/kit/dialogs/tir_alert_dialog.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_theme.h"

#include "support/fakes/fake_clock.h"
#include "support/style_sheets.h"
#include "support/sync_wait.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "support/wait_for.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Opens dialogs over a shown window, drives them with synthetic clicks and keys, and checks the
// answer, the keyboard focus and the lifetime of what they own. Opening a dialog returns a task
// and puts a route under the window at once, so a test finds its widgets by object name, closes
// it, and only then takes the answer with syncWait(). The answer can arrive before the route is
// gone, which is why tests wait for route() to become null before they open another. Motion sets
// reduced motion for one scope and puts the former setting back; the fixture holds one that keeps
// animations out unless a test nests another.
struct Motion {
    explicit Motion(bool reduced)
        : _was(reducedMotion())
    {
        // The old value was saved by the initialiser, before this overwrites it. Nested instances
        // therefore unwind correctly: a Motion(false) inside a test gives back the fixture's true,
        // and the fixture then gives back what held before it.
        setReducedMotion(reduced);
    }
    ~Motion() { setReducedMotion(_was); }
    bool _was;
};

// Gives each test an active, themed window with one focusable button, so that a test can see the
// focus enter a dialog and return to where it was.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        window.resize(900, 700);
        page = new QPushButton(u"page"_s, &window);
        page->setObjectName(u"page-button"_s);
        page->setFocusPolicy(Qt::StrongFocus);
        window.show();
        QApplication::setActiveWindow(&window);
        // QApplication::focusWidget() reports a widget only while its window is active, so without
        // this wait the focus checks would depend on timing. A failure here is fatal and the test
        // body does not run.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // The page holds the focus before any dialog opens; this is the widget the closing dialog
        // must hand it back to.
        page->setFocus();
        QApplication::processEvents();
    }

    // Null once the route has been destroyed, which is what the waits poll for. With two routes
    // alive it would return just one of them, so dialogs are opened one after the other.
    TirDialogRoute *route() const { return window.findChild<TirDialogRoute *>(); }

    // Matches type and object name together: a widget that has the name but is not a T gives
    // nullptr. Controls that are not a TirButton, or need not be one, are therefore looked up with
    // an explicit type.
    template<class T = TirButton>
    T *find(const QString &key) const
    {
        return window.findChild<T *>(key);
    }

    QWidget window;
    // Owned by the window, its parent.
    QPushButton *page = nullptr;
    // Constructed before SetUp() runs, so motion is already reduced when the window is first
    // shown.
    Motion motion{true};
};

// The order matters: answerName() uses the value as an index into its table of names.
enum class Answer { confirm, cancel, escape, barrier };

class ConfirmTest : public DialogTest, public ::testing::WithParamInterface<std::pair<Answer, bool>> { };

TEST_P(ConfirmTest, resolvesByButtonEscapeOrBarrier)
{
    // The task has already run up to showing the dialog when it is returned, so the route can be
    // inspected and clicked before anything waits for the answer.
    auto task = confirmAction(&window, u"Excluir bloco"_s, u"Tem certeza?"_s, u"Excluir"_s);
    ASSERT_NE(route(), nullptr);
    EXPECT_EQ(find<QLabel>(u"dialog-title"_s)->text(), u"Excluir bloco"_s);
    EXPECT_EQ(find(u"confirm-cancel"_s)->text(), u"Cancelar"_s);
    EXPECT_EQ(find(u"confirm-ok"_s)->text(), u"Excluir"_s);
    EXPECT_EQ(find(u"confirm-ok"_s)->kind(), TirButtonKind::filled);
    // Focus went into the dialog.
    EXPECT_TRUE(route()->isAncestorOf(QApplication::focusWidget()));

    switch (GetParam().first) {
    case Answer::confirm:
        QTest::mouseClick(find(u"confirm-ok"_s), Qt::LeftButton);
        break;
    case Answer::cancel:
        QTest::mouseClick(find(u"confirm-cancel"_s), Qt::LeftButton);
        break;
    case Answer::escape:
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        break;
    case Answer::barrier:
        // The route itself is the barrier around the frame; a point near its corner lies outside
        // the frame.
        QTest::mouseClick(route(), Qt::LeftButton, {}, QPoint(5, 5));
        break;
    }
    EXPECT_EQ(test::syncWait(std::move(task)), GetParam().second);
    // ... and came back to the page.
    EXPECT_EQ(QApplication::focusWidget(), page);
    // Checked by waiting, since the answer does not promise that the route has been destroyed yet.
    EXPECT_TRUE(test::waitFor([&] { return route() == nullptr; }));
}

// Googletest accepts only letters, digits and underscores in these names, and each must be unique
// within the suite.
std::string answerName(const ::testing::TestParamInfo<std::pair<Answer, bool>> &info)
{
    static const char *const names[] = {"confirm", "cancel", "escape", "barrier"};
    return names[int(info.param.first)];
}

INSTANTIATE_TEST_SUITE_P(Answers, ConfirmTest,
                         ::testing::Values(std::pair{Answer::confirm, true}, std::pair{Answer::cancel, false},
                                           std::pair{Answer::escape, false},
                                           std::pair{Answer::barrier, false}),
                         answerName);

// A day's place is its month's first weekday, counted from Sunday as 0, plus the day less one.
// December 2026 starts on a Tuesday, so the 31st is at 2 + 30 = 32, which is row 4, column 4. May
// 2026 starts on a Friday: its 31st is at 5 + 30 = 35, row 5, column 0, the reason the grid has
// six rows. Cells before the first or after the last day give an invalid date.
TEST(DatePickerCalendar, monthGridStartsOnSundayAndSpeaksPortuguese)
{
    struct Case {
        const char *name;
        // Any day of the month will do: one case passes 20 May.
        QDate month;
        int row;
        int column;
        QDate day;
    };
    const Case cases[] = {
        {"first day on its weekday", QDate(2026, 12, 1), 0, 2, QDate(2026, 12, 1)},
        {"before the first day", QDate(2026, 12, 1), 0, 1, QDate()},
        {"last day", QDate(2026, 12, 1), 4, 4, QDate(2026, 12, 31)},
        {"after the last day", QDate(2026, 12, 1), 4, 5, QDate()},
        {"a month starting on sunday", QDate(2015, 2, 1), 0, 0, QDate(2015, 2, 1)},
        {"its last day closes the fourth row", QDate(2015, 2, 1), 3, 6, QDate(2015, 2, 28)},
        {"a month that needs six rows", QDate(2026, 5, 20), 5, 0, QDate(2026, 5, 31)},
        {"off the grid", QDate(2026, 5, 1), 6, 0, QDate()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DatePickerCalendar::dayAt(c.month, c.row, c.column), c.day) << c.name;
        if (c.day.isValid()) {
            // The point holds the column as x and the row as y, the reverse of the argument order
            // of dayAt(). Cells without a day have no way back and are skipped.
            EXPECT_EQ(DatePickerCalendar::cellOf(c.day), QPoint(c.column, c.row)) << c.name;
        }
    }
    EXPECT_EQ(DatePickerCalendar::monthTitle(QDate(2026, 3, 1)), u"março de 2026"_s);
    EXPECT_EQ(DatePickerCalendar::headline(QDate(2026, 12, 11)), u"sex., 11 de dez."_s);
    EXPECT_EQ(DatePickerCalendar::headline(QDate(2026, 3, 1)), u"dom., 1 de mar."_s);
}

// The centre of `day`'s cell in the days grid (the weekday initials take the first row).
QPoint dayPoint(QDate day)
{
    // The cell is the day's place within its own month, so the result only makes sense while the
    // calendar shows that month. For 20 November 2026 it is column 5, row 2; with cells of 48 by
    // 42 the point is (5 × 48 + 24, 3 × 42 + 21) = (264, 147).
    const QPoint cell = DatePickerCalendar::cellOf(day);
    return {cell.x() * DatePickerCalendar::kCellWidth + DatePickerCalendar::kCellWidth / 2,
            (cell.y() + 1) * DatePickerCalendar::kRowHeight + DatePickerCalendar::kRowHeight / 2};
}

// The day the calendar marks as today is the app clock's, which tests and a changed clock set;
// the machine's own date may lie in another month altogether.
TEST_F(DialogTest, datePickerMarksTheAppClocksDayAsToday)
{
    // Ten days away from the selected date below, so that the accent found here cannot come from
    // the selection.
    const QDate today(2031, 5, 20);
    DatePickerCalendar calendar(QDate(2031, 5, 10), QDate(2000, 1, 1), QDate(2100, 1, 1), today, &window);
    calendar.show();
    QApplication::processEvents();
    const QImage days = calendar.findChild<QWidget *>(u"date-picker-days"_s)->grab().toImage();
    const QColor accent = QColor::fromRgba(0xFF79BAFF);
    // Counts the pixels of a day's cell that are close to the accent. The differences of the three
    // channels are added up and must stay under 24, which lets slightly blended edge pixels count
    // but not other colours.
    const auto accentPixels = [&](QDate day) {
        const QPoint centre = dayPoint(day);
        int count = 0;
        for (int y = centre.y() - DatePickerCalendar::kRowHeight / 2;
             y < centre.y() + DatePickerCalendar::kRowHeight / 2; ++y) {
            for (int x = centre.x() - DatePickerCalendar::kCellWidth / 2;
                 x < centre.x() + DatePickerCalendar::kCellWidth / 2; ++x) {
                const QColor c = days.pixelColor(x, y);
                if (qAbs(c.red() - accent.red()) + qAbs(c.green() - accent.green())
                        + qAbs(c.blue() - accent.blue())
                    < 24)
                    ++count;
            }
        }
        return count;
    };
    EXPECT_GT(accentPixels(today), 20) << "ringed and in the accent";
    // The neighbouring day shows that the accent stays within today's cell and is not simply the
    // colour of ordinary days.
    EXPECT_EQ(accentPixels(QDate(2031, 5, 21)), 0);

    // Nothing chosen yet: the calendar starts on that same day.
    const DatePickerCalendar fresh(QDate(), QDate(2000, 1, 1), QDate(2100, 1, 1), today);
    EXPECT_EQ(fresh.selectedDate(), today);
    // The shown month is kept as its first day, whatever day is selected in it.
    EXPECT_EQ(fresh.shownMonth(), QDate(2031, 5, 1));
}

TEST_F(DialogTest, datePickerShowsTheWholeMonthAndPicksByClickKeysAndYear)
{
    auto picked =
        pickDate(&window, QDate(2026, 12, 11), QDate(2000, 1, 1), QDate(2100, 1, 1), QDate(2026, 12, 11));
    auto *calendar = find<DatePickerCalendar>(u"date-picker-calendar"_s);
    auto *days = find<QWidget>(u"date-picker-days"_s);
    ASSERT_NE(calendar, nullptr);
    ASSERT_NE(days, nullptr);
    // The grid is there at once, whole and inside the dialog, the month's buttons beside its name.
    EXPECT_TRUE(days->isVisible());
    // Seven columns, and seven rows: the weekday initials plus six weeks. The size is that of the
    // longest month, though December 2026 needs only five weeks.
    EXPECT_EQ(days->size(), QSize(7 * 48, 7 * 42));
    // Mapped into the frame's coordinates, because the grid's own position is relative to its
    // parent.
    const QRect inFrame(days->mapTo(route()->frame(), QPoint()), days->size());
    EXPECT_TRUE(route()->frame()->rect().contains(inFrame));
    EXPECT_TRUE(days->hasFocus());
    EXPECT_EQ(find<QLabel>(u"date-picker-headline"_s)->text(), u"sex., 11 de dez."_s);
    auto *mode = find<QAbstractButton>(u"date-picker-mode"_s);
    EXPECT_EQ(mode->text(), u"dezembro de 2026"_s);

    QTest::mouseClick(find<QAbstractButton>(u"date-picker-next"_s), Qt::LeftButton);
    EXPECT_EQ(mode->text(), u"janeiro de 2027"_s);
    QTest::mouseClick(find<QAbstractButton>(u"date-picker-previous"_s), Qt::LeftButton);
    QTest::mouseClick(find<QAbstractButton>(u"date-picker-previous"_s), Qt::LeftButton);
    EXPECT_EQ(mode->text(), u"novembro de 2026"_s);
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 12, 11)); // browsing picks nothing

    QTest::mouseClick(days, Qt::LeftButton, {}, dayPoint(QDate(2026, 11, 20)));
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 11, 20));
    EXPECT_EQ(find<QLabel>(u"date-picker-headline"_s)->text(), u"sex., 20 de nov."_s);
    // Right goes from 20 to 21 November, and Page Down to the same day of the next month. Unlike
    // the month buttons, the keys move the selection itself.
    QTest::keyClick(days, Qt::Key_Right);
    QTest::keyClick(days, Qt::Key_PageDown);
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 12, 21));

    // The month's name opens the years; a year shows the same month in it.
    QTest::mouseClick(mode, Qt::LeftButton);
    auto *years = find<QWidget>(u"date-picker-years"_s);
    ASSERT_NE(years, nullptr);
    EXPECT_TRUE(years->isVisible());
    EXPECT_FALSE(days->isVisible());
    // The years stand three to a row, each row 52 high, starting with the first selectable year.
    // The middle of row 10, column 1 is therefore entry 10 × 3 + 1 = 31, the year 2000 + 31.
    const int column = years->width() / 3;
    QTest::mouseClick(years, Qt::LeftButton, {}, QPoint(column + column / 2, 10 * 52 + 26)); // 2031
    EXPECT_TRUE(days->isVisible());
    EXPECT_EQ(mode->text(), u"dezembro de 2031"_s);
    // Choosing a year only changes the month on show. OK below must answer the selected 21
    // December 2026, not a day in the 2031 being shown.
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 12, 21));

    QTest::mouseClick(find(u"date-picker-ok"_s), Qt::LeftButton);
    EXPECT_EQ(test::syncWait(std::move(picked)), QDate(2026, 12, 21));
    EXPECT_TRUE(test::waitFor([&] { return route() == nullptr; }));
}

TEST_F(DialogTest, datePickerKeepsToItsRangeAndItsCancelAnswersNone)
{
    auto early =
        pickDate(&window, QDate(1990, 1, 1), QDate(2000, 1, 1), QDate(2100, 1, 1), QDate(2026, 12, 11));
    auto *calendar = find<DatePickerCalendar>(u"date-picker-calendar"_s);
    EXPECT_EQ(calendar->selectedDate(), QDate(2000, 1, 1)); // clamped to the first selectable date
    // January 2000 holds the first selectable date, so there is no earlier month to go to.
    EXPECT_FALSE(find<QAbstractButton>(u"date-picker-previous"_s)->isEnabled());
    EXPECT_TRUE(find<QAbstractButton>(u"date-picker-next"_s)->isEnabled());
    QTest::keyClick(find<QWidget>(u"date-picker-days"_s), Qt::Key_Left);
    // The keys stop at the limit too; one day to the left would be 31 December 1999.
    EXPECT_EQ(calendar->selectedDate(), QDate(2000, 1, 1));
    QTest::mouseClick(find(u"date-picker-cancel"_s), Qt::LeftButton);
    // No value at all, so that a caller can tell a cancelled dialog from a chosen date.
    EXPECT_EQ(test::syncWait(std::move(early)), std::nullopt);
    EXPECT_TRUE(test::waitFor([&] { return route() == nullptr; }));

    auto late =
        pickDate(&window, QDate(2100, 1, 1), QDate(2000, 1, 1), QDate(2100, 1, 1), QDate(2026, 12, 11));
    // Looked up again: the earlier pointer belonged to the first dialog, which is gone.
    calendar = find<DatePickerCalendar>(u"date-picker-calendar"_s);
    EXPECT_FALSE(find<QAbstractButton>(u"date-picker-next"_s)->isEnabled());
    // A day past the last one cannot be picked.
    QTest::mouseClick(find<QWidget>(u"date-picker-days"_s), Qt::LeftButton, {}, dayPoint(QDate(2100, 1, 2)));
    EXPECT_EQ(calendar->selectedDate(), QDate(2100, 1, 1));
    // Return in the grid accepts the selected day, just as the OK button does.
    QTest::keyClick(find<QWidget>(u"date-picker-days"_s), Qt::Key_Return);
    EXPECT_EQ(test::syncWait(std::move(late)), QDate(2100, 1, 1));
}

TEST_F(DialogTest, clickInsideTheDialogDoesNotDismissIt)
{
    auto task = confirmAction(&window, u"T"_s, u"M"_s, u"OK"_s);
    // A label ignores mouse presses, so Qt passes them up through its parents. The click must not
    // reach the route as if the barrier had been hit.
    QTest::mouseClick(find<QLabel>(u"confirm-message"_s), Qt::LeftButton);
    // Gives a closing that was only queued the chance to show itself before the check.
    QApplication::processEvents();
    ASSERT_NE(route(), nullptr);
    EXPECT_FALSE(route()->isClosing());
    QTest::mouseClick(find(u"confirm-ok"_s), Qt::LeftButton);
    EXPECT_TRUE(test::syncWait(std::move(task)));
}

// With the last argument false, the dialog can be left only through its own button. The field is
// both part of the content and handed over as an owned object, so the test also sees when owned
// objects are destroyed.
TEST_F(DialogTest, barrierNotDismissibleIgnoresEscapeAndOutsideClicks)
{
    auto *field = new QLineEdit;
    QPointer<QLineEdit> alive(field);
    const TirDialogRoute::Builder build = [&](TirDialogRoute &route) -> QWidget * {
        auto *ok = new TirButton(u"OK"_s, TirButtonKind::text);
        ok->setObjectName(u"owned-ok"_s);
        // The route is the connection's context object, so the connection ends with it and the
        // captured reference is not used afterwards.
        QObject::connect(ok, &QAbstractButton::clicked, &route, [&route] { route.pop(7); });
        auto *box = new QWidget;
        auto *layout = new QVBoxLayout(box);
        layout->addWidget(field);
        layout->addWidget(ok);
        return box;
    };
    auto task = showOwnedDialog(build, &window, {field}, false);
    EXPECT_EQ(QApplication::focusWidget(), field);
    QTest::keyClick(field, Qt::Key_Escape);
    QTest::mouseClick(route(), Qt::LeftButton, {}, QPoint(5, 5));
    QApplication::processEvents();
    EXPECT_FALSE(route()->isClosing());
    QTest::mouseClick(find(u"owned-ok"_s), Qt::LeftButton);
    EXPECT_EQ(test::syncWait(std::move(task)).toInt(), 7);
    // The field goes with the closing dialog, possibly later than the answer, hence the wait.
    EXPECT_TRUE(test::waitFor([&] { return alive.isNull(); }));
}

TEST_F(DialogTest, tabStaysInsideTheDialog)
{
    auto task = confirmAction(&window, u"T"_s, u"M"_s, u"OK"_s);
    // More presses than the dialog has buttons, so the focus must wrap round at the end instead of
    // moving on to the page.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(route()->isAncestorOf(QApplication::focusWidget())) << i;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(test::syncWait(std::move(task)));
}

// While a dialog is the topmost one, the keyboard never lands behind it: a control of the page
// that takes the focus (as a window handing it to what it remembers does) gives it back to the
// dialog's last focused control. A piece stacked above the dialog keeps the focus it takes.
TEST_F(DialogTest, theFocusLandingBehindTheOpenDialogComesBackInside)
{
    auto task = confirmAction(&window, u"T"_s, u"M"_s, u"OK"_s);
    QWidget *ok = find(u"confirm-ok"_s);
    ok->setFocus(Qt::TabFocusReason);
    page->setFocus(Qt::OtherFocusReason);
    // Checked without processing events: the focus has to be back by the time setFocus() returns.
    EXPECT_EQ(QApplication::focusWidget(), ok);
    window.setFocus(Qt::ActiveWindowFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), ok);

    auto *above = new QPushButton(u"above"_s, &window);
    above->setFocusPolicy(Qt::StrongFocus);
    above->show();
    // What counts is the stacking order. Raised over the route, this button is in front of the
    // dialog and may keep the focus, although it is a child of the same window as the page's
    // button.
    above->raise();
    above->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), above);
    // The dialog is the topmost piece again before Escape is sent to it.
    delete above;

    QTest::keyClick(ok, Qt::Key_Escape);
    EXPECT_FALSE(test::syncWait(std::move(task)));
    EXPECT_EQ(QApplication::focusWidget(), page);
}

// A dialog torn down with its window while a control inside holds the keyboard: the control's
// focus goes with it, and the dialog, half destroyed by then, must not take that change for one
// it answers.
TEST_F(DialogTest, aDialogTornDownWhileItHoldsTheKeyboardAnswersDismissed)
{
    auto task = confirmAction(&window, u"T"_s, u"M"_s, u"OK"_s);
    QWidget *ok = find(u"confirm-ok"_s);
    ok->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), ok);
    // Destroys the route directly, without pop() or a closing motion. The task must still finish,
    // with the same false as a dismissal, or its caller would wait forever. The button goes too,
    // so its pointer must not be used after this.
    delete route();
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
    EXPECT_FALSE(test::syncWait(std::move(task)));
}

TEST_F(DialogTest, growsAndFadesWithMotionAndOwnedObjectsOutliveTheClosingMotion)
{
    // Overrides the fixture's reduced motion, since the test looks at values in the middle of the
    // animation.
    Motion on(false);
    auto *field = new QLineEdit;
    QPointer<QLineEdit> alive(field);
    // The owned field is itself the whole content, so it is a child of the dialog and on the owned
    // list at once.
    const TirDialogRoute::Builder build = [&](TirDialogRoute &) -> QWidget * { return field; };
    auto task = showOwnedDialog(build, &window, {field});
    TirDialogRoute *r = route();
    ASSERT_NE(r, nullptr);
    // Read right after opening, before the animation has had time to finish.
    EXPECT_LT(r->value(), 1);
    EXPECT_LT(r->opacity(), 1);
    EXPECT_TRUE(test::waitFor([&] { return r->value() == 1.0; }));
    EXPECT_EQ(r->opacity(), 1.0);

    r->pop(u"done"_s);
    EXPECT_EQ(test::syncWait(std::move(task)).toString(), u"done"_s);
    // The result is in while the dialog still shrinks and fades; its text controller still works.
    ASSERT_FALSE(alive.isNull());
    // The pointer is still usable here only because the closing motion keeps the route alive after
    // the answer.
    EXPECT_TRUE(r->isClosing());
    EXPECT_GT(r->value(), 0);
    field->setText(u"ainda vivo"_s);
    EXPECT_TRUE(test::waitFor([&] { return alive.isNull(); }));
    EXPECT_TRUE(test::waitFor([&] { return route() == nullptr; }));
}

// The holder is the parent of the other object, so deleting it deletes both; a cleanup that then
// deleted the second entry would free it twice. Both ways out are tried: a normal pop, and the
// destruction of the window under an open dialog.
TEST_F(DialogTest, ownedObjectsThatOwnEachOtherGoOnceWhenTheDialogClosesOrItsWindowGoes)
{
    const TirDialogRoute::Builder build = [](TirDialogRoute &) -> QWidget * { return new QLabel(u"x"_s); };
    for (const bool windowGoes : {false, true}) {
        auto other = std::make_unique<QWidget>();
        auto *holder = new QObject;
        auto *held = new QObject(holder);
        const QPointer<QObject> holderAlive(holder);
        const QPointer<QObject> heldAlive(held);
        auto task = showOwnedDialog(build, windowGoes ? other.get() : &window, {holder, held});
        if (windowGoes) {
            other.reset();
            // Nobody popped the route, so the answer is an invalid QVariant, the same as for a pop
            // without a value.
            EXPECT_FALSE(test::syncWait(std::move(task)).isValid());
        } else {
            route()->pop(u"feito"_s);
            EXPECT_EQ(test::syncWait(std::move(task)).toString(), u"feito"_s);
            EXPECT_TRUE(test::waitFor([&] { return route() == nullptr; }));
        }
        EXPECT_TRUE(holderAlive.isNull()) << windowGoes;
        EXPECT_TRUE(heldAlive.isNull()) << windowGoes;
    }
}

TEST_F(DialogTest, reducedMotionAndInstantShowNoMotion)
{
    const TirDialogRoute::Builder build = [](TirDialogRoute &) -> QWidget * { return new QLabel(u"x"_s); };
    for (const bool instant : {false, true}) {
        // The two reasons are tested apart: first reduced motion without the instant flag, then
        // the flag while motion is allowed.
        Motion on(instant ? false : true);
        auto task = showTirDialog(build, &window, instant);
        TirDialogRoute *r = route();
        EXPECT_EQ(r->value(), 1.0);
        EXPECT_EQ(r->opacity(), 1.0);
        r->pop();
        EXPECT_FALSE(test::syncWait(std::move(task)).isValid());
        EXPECT_TRUE(test::waitFor([&] { return route() == nullptr; }));
        // Lets leftover events of this round run before the next dialog opens.
        QApplication::processEvents();
    }
}

TEST(WindowGrow, scaleFollowsTheRouteValue)
{
    EXPECT_DOUBLE_EQ(tirWindowGrowScale(0, false), 0.90);
    EXPECT_DOUBLE_EQ(tirWindowGrowScale(1, false), 1.0);
    EXPECT_DOUBLE_EQ(tirWindowGrowScale(1, true), 1.0);
    // With the flag set the growth is half as large, from 0.95 instead of 0.90; both end at full
    // size.
    EXPECT_DOUBLE_EQ(tirWindowGrowScale(0, true), 0.95);
    // A straight line from 0.90 to 1.0 would be at exactly 0.95 here, so anything above it shows
    // the curve.
    EXPECT_GT(tirWindowGrowScale(0.5, false), 0.95); // ease-out: most of the growth early
}

// The goal operations, recorded.
struct FakeGoals {
    // The callbacks keep a pointer to this object, so it must outlive the dialog; the tests
    // declare it before the task. The current goal and date are read when this is called and have
    // to be set beforehand.
    GoalDialogArgs args(bool milestone = false, MilestoneRef editing = {})
    {
        return GoalDialogArgs{
            .milestone = milestone,
            .editing = std::move(editing),
            .goal = currentGoal,
            .goalDate = currentDate,
            .setGoal =
                [this](const QString &text, std::optional<DateTime> date) {
                    // A missing date is written as "none", so that clearing it can be told from
                    // leaving it out of the call.
                    calls << u"setGoal %1 %2"_s.arg(text, date ? date->toIso().left(10) : u"none"_s);
                },
            .addMilestone =
                [this](const QString &title, const DateTime &date) {
                    calls << u"add %1 %2"_s.arg(title, date.toIso().left(10));
                },
            .editMilestone =
                [this](const QString &id, const QString &title, const DateTime &date) {
                    calls << u"edit %1 %2 %3"_s.arg(id, title, date.toIso().left(10));
                },
        };
    }

    QString currentGoal;
    std::optional<DateTime> currentDate;
    QStringList calls;
};

TEST_F(DialogTest, newMilestoneNeedsANameAndStaysOpenWithout)
{
    FakeGoals goals;
    test::FakeClock clock;
    // A new milestone starts on the clock's day, which is why the date button reads 04/05/2026
    // without anything being chosen.
    clock.setNow(DateTime::local(2026, 5, 4, 15, 30));
    auto task = goalDialog(&window, goals.args(true), clock);
    EXPECT_EQ(find<QLabel>(u"dialog-title"_s)->text(), u"Novo marco"_s);
    EXPECT_EQ(find<QAbstractButton>(u"goal-dialog-date"_s)->text(), u"04/05/2026"_s);
    // A milestone is always saved with a date, so there is no button to clear it.
    EXPECT_EQ(find(u"goal-dialog-clear-date"_s), nullptr);
    auto *field = find<QLineEdit>(u"goal-dialog-field"_s);
    EXPECT_EQ(QApplication::focusWidget(), field);

    auto *error = find<QLabel>(u"goal-dialog-error"_s);
    ASSERT_NE(error, nullptr);
    EXPECT_FALSE(error->isVisibleTo(&window));
    // Spaces alone count as no name, just like an empty field.
    for (const QString &blank : {QString(), u"   "_s}) {
        field->setText(blank);
        QTest::mouseClick(find(u"goal-dialog-save"_s), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_FALSE(route()->isClosing());
        // Saying why, under the field, which keeps the keyboard for the name.
        EXPECT_TRUE(error->isVisibleTo(&window));
        EXPECT_EQ(error->text(), u"Digite o nome do marco."_s);
        EXPECT_GT(error->geometry().top(), field->geometry().bottom());
        EXPECT_EQ(QApplication::focusWidget(), field);
    }
    EXPECT_TRUE(goals.calls.isEmpty());
    // One typed character is enough to take the message away, without another attempt to save.
    QTest::keyClicks(field, u"S"_s);
    EXPECT_FALSE(error->isVisibleTo(&window));

    field->setText(u"  Simulado  "_s);
    QTest::mouseClick(find(u"goal-dialog-save"_s), Qt::LeftButton);
    test::syncWait(std::move(task));
    // The spaces around the name are still there: the dialog looks past them to decide whether a
    // name is blank, but passes on the text as typed.
    EXPECT_EQ(goals.calls, QStringList{u"add   Simulado   2026-05-04"_s});
}

TEST_F(DialogTest, editingAMilestoneKeepsItsIdAndShowsItsValues)
{
    FakeGoals goals;
    const auto milestone = std::make_shared<const Milestone>(
        Milestone{.id = u"m1"_s, .title = u"Revisão"_s, .date = DateTime::local(2026, 9, 1), .done = false});
    // The milestone flag is false here, yet the dialog edits a milestone: a given one decides the
    // mode by itself.
    auto task = goalDialog(&window, goals.args(false, milestone));
    EXPECT_EQ(find<QLabel>(u"dialog-title"_s)->text(), u"Editar marco"_s);
    auto *field = find<QLineEdit>(u"goal-dialog-field"_s);
    EXPECT_EQ(field->text(), u"Revisão"_s);
    // No widget of the window, the open dialog included, may carry a style sheet of its own.
    EXPECT_EQ(test::widgetsWithStyleSheets(window), QStringList{});
    EXPECT_EQ(find<QAbstractButton>(u"goal-dialog-date"_s)->text(), u"01/09/2026"_s);
    field->setText(u"Revisão final"_s);
    QTest::mouseClick(find(u"goal-dialog-save"_s), Qt::LeftButton);
    test::syncWait(std::move(task));
    EXPECT_EQ(goals.calls, QStringList{u"edit m1 Revisão final 2026-09-01"_s});
}

TEST_F(DialogTest, goalModeClearsTheDateAndSavesAnEmptyGoal)
{
    FakeGoals goals;
    goals.currentGoal = u"Passar no vestibular"_s;
    goals.currentDate = DateTime::local(2026, 11, 8);
    auto task = goalDialog(&window, goals.args());
    EXPECT_EQ(find<QLabel>(u"dialog-title"_s)->text(), u"Objetivo de estudo"_s);
    auto *field = find<QLineEdit>(u"goal-dialog-field"_s);
    EXPECT_EQ(field->text(), u"Passar no vestibular"_s);
    TirButton *clear = find(u"goal-dialog-clear-date"_s);
    ASSERT_NE(clear, nullptr);
    EXPECT_TRUE(clear->isVisible());
    EXPECT_EQ(find<QAbstractButton>(u"goal-dialog-date"_s)->text(), u"08/11/2026"_s);

    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_FALSE(clear->isVisible());
    EXPECT_EQ(find<QAbstractButton>(u"goal-dialog-date"_s)->text(), u"Escolher data"_s);

    // At most 120 characters can be typed.
    field->clear();
    QTest::keyClicks(field, QString(130, u'a'));
    // 130 characters were typed, so the last ten were refused.
    EXPECT_EQ(field->text().size(), 120);
    field->clear();
    QTest::mouseClick(find(u"goal-dialog-save"_s), Qt::LeftButton);
    test::syncWait(std::move(task));
    // Two spaces, because the goal between them is empty. Unlike a milestone's name, an empty goal
    // is accepted and saved.
    EXPECT_EQ(goals.calls, QStringList{u"setGoal  none"_s});
}

TEST_F(DialogTest, goalDialogCancelChangesNothing)
{
    FakeGoals goals;
    auto task = goalDialog(&window, goals.args(true));
    auto *field = find<QLineEdit>(u"goal-dialog-field"_s);
    // A valid name, so that only Cancel can be the reason why nothing is recorded.
    field->setText(u"Prova"_s);
    QTest::mouseClick(find(u"goal-dialog-cancel"_s), Qt::LeftButton);
    test::syncWait(std::move(task));
    EXPECT_TRUE(goals.calls.isEmpty());
}

// Tab and Shift+Tab walk the goal dialog's controls in the order they stand, each one a named
// control that shows its focus: no invisible stop (the scrolling body) between the last and the first.
TEST_F(DialogTest, tabWalksTheGoalDialogsControlsWithoutAnInvisibleStop)
{
    FakeGoals goals;
    goals.currentGoal = u"Passar no vestibular"_s;
    // With a date set the clear button is visible, which gives the walk its fifth stop.
    goals.currentDate = DateTime::local(2026, 11, 8);
    auto task = goalDialog(&window, goals.args());
    auto *field = find<QLineEdit>(u"goal-dialog-field"_s);
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(QApplication::focusWidget(), field);
    const QStringList order{u"goal-dialog-field"_s, u"goal-dialog-date"_s, u"goal-dialog-clear-date"_s,
                            u"goal-dialog-cancel"_s, u"goal-dialog-save"_s};
    for (const auto key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        QStringList walked{field->objectName()};
        // Ends when the focus is back at the field. The limit of 12 is well above the five stops,
        // so a focus that never returns makes the comparison fail instead of looping forever.
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key);
            QWidget *stop = QApplication::focusWidget();
            ASSERT_NE(stop, nullptr);
            if (stop == field)
                break;
            walked.append(stop->objectName());
            // What assistive technology reads: a button's text when it has no name of its own.
            const QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(stop);
            EXPECT_TRUE(spoken && !spoken->text(QAccessible::Name).isEmpty())
                << stop->objectName().toStdString();
        }
        QStringList expected = order;
        // Backwards the walk starts at the field as well, so only the rest is reversed: field,
        // save, cancel, clear date, date.
        if (key == Qt::Key_Backtab)
            std::reverse(expected.begin() + 1, expected.end());
        EXPECT_EQ(walked, expected);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    test::syncWait(std::move(task));
    EXPECT_EQ(QApplication::focusWidget(), page);
}

// A scrolling body without controls of its own is still reached by Tab, named after the dialog,
// so that the keyboard can scroll it.
TEST(AlertDialogBody, aLongTextWithoutControlsStaysATabStopWhileItScrolls)
{
    // Needs no route: the dialog is placed straight into a plain window and given its size by
    // hand, since no layout does it.
    QWidget window;
    QStringList words;
    // Far more text than fits in a height of 260, so the body has something to scroll.
    for (int i = 0; i < 400; ++i)
        words.append(u"aviso"_s);
    auto *dialog = new TirAlertDialog(u"Aviso longo"_s, TirAlertDialog::bodyText(words.join(u' ')), {}, true,
                                      300, &window);
    window.resize(400, 260);
    dialog->setGeometry(0, 0, 400, 260);
    window.show();
    QApplication::processEvents();
    auto *scroll = window.findChild<QAbstractScrollArea *>(u"dialog-scroll"_s);
    ASSERT_NE(scroll, nullptr);
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(scroll->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(scroll->accessibleName(), u"Aviso longo"_s);
    QTest::keyClick(scroll, Qt::Key_PageDown);
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
}

// In a body taller than the window, every control Tab or Shift+Tab lands on is scrolled into
// view, also when the keyboard comes back into the body from the actions after it.
TEST_F(DialogTest, tabAndBacktabScrollEveryControlOfALongBodyIntoView)
{
    // Too low for twenty fields, which forces the body to scroll.
    window.resize(900, 320);
    QList<QLineEdit *> fields;
    QAbstractScrollArea *scroll = nullptr;
    const TirDialogRoute::Builder build = [&](TirDialogRoute &route) -> QWidget * {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        for (int i = 0; i < 20; ++i) {
            auto *field = new QLineEdit;
            field->setObjectName(u"field-"_s + QString::number(i));
            field->setAccessibleName(field->objectName());
            column->addWidget(field);
            fields.append(field);
        }
        QList<QWidget *> actions;
        for (const QString &label : {u"Cancelar"_s, u"Salvar"_s}) {
            auto *button = new TirButton(label, TirButtonKind::text);
            button->setObjectName(label);
            actions.append(button);
        }
        // The first field is at the top of the body, so the first Backtab leaves for the actions
        // and the next ones enter the body from below, where it has to scroll all the way down.
        route.setInitialFocus(fields.first());
        auto *dialog = new TirAlertDialog(u"Longo"_s, content, actions, true, 300);
        scroll = dialog->findChild<QAbstractScrollArea *>(u"dialog-scroll"_s);
        return dialog;
    };
    // Shown instantly, so that no animation is moving or scaling the widgets while their positions
    // are measured.
    auto task = showTirDialog(build, &window, true);
    QApplication::processEvents();
    ASSERT_NE(scroll, nullptr);
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
    ASSERT_EQ(QApplication::focusWidget(), fields.first());
    for (const auto key : {Qt::Key_Backtab, Qt::Key_Tab}) {
        // Twenty fields and two actions make 22 stops; 44 presses go round twice in each
        // direction.
        for (int i = 0; i < 2 * (int(fields.size()) + 2); ++i) {
            QTest::keyClick(QApplication::focusWidget(), key);
            // Lets the scrolling and layout settle before the position is read.
            QApplication::processEvents();
            QWidget *stop = QApplication::focusWidget();
            ASSERT_NE(stop, nullptr);
            // The actions stand outside the scrolling part and have no need to be scrolled into
            // view.
            if (!scroll->viewport()->isAncestorOf(stop))
                continue;
            // In the viewport's coordinates, where a control scrolled out of sight has a position
            // outside the viewport's rectangle. The whole control must be inside, not just an edge
            // of it.
            const QRect shown(stop->mapTo(scroll->viewport(), QPoint(0, 0)), stop->size());
            EXPECT_TRUE(scroll->viewport()->rect().contains(shown))
                << stop->objectName().toStdString() << (key == Qt::Key_Tab ? " after Tab" : " after Backtab");
        }
    }
    route()->pop();
    test::syncWait(std::move(task));
}

TEST_F(DialogTest, datePickerReplacesTheDateAndItsCancelKeepsIt)
{
    FakeGoals goals;
    goals.currentGoal = u"g"_s;
    auto task = goalDialog(&window, goals.args());
    auto *form = find<GoalDialog>(u"goal-dialog"_s);
    ASSERT_NE(form, nullptr);
    QDate asked;
    std::optional<QDate> answer = QDate(2030, 2, 3);
    // Replaces the real date dialog: it notes the date it was opened with and returns whatever
    // answer holds at that moment, so the test can change the reply between clicks.
    form->setDatePicker([&](QWidget *, QDate initial) -> QCoro::Task<std::optional<QDate>> {
        asked = initial;
        co_return answer;
    });
    QTest::mouseClick(find<QAbstractButton>(u"goal-dialog-date"_s), Qt::LeftButton);
    EXPECT_TRUE(test::waitFor(
        [&] { return find<QAbstractButton>(u"goal-dialog-date"_s)->text() == u"03/02/2030"_s; }));
    EXPECT_EQ(asked, QDate::currentDate()); // no date yet: today preselected
    // An empty answer is what a cancelled picker gives.
    answer.reset();
    QTest::mouseClick(find<QAbstractButton>(u"goal-dialog-date"_s), Qt::LeftButton);
    QApplication::processEvents();
    // The picker now opens on the date chosen before, no longer on today.
    EXPECT_EQ(asked, QDate(2030, 2, 3));
    EXPECT_EQ(find<QAbstractButton>(u"goal-dialog-date"_s)->text(), u"03/02/2030"_s);
    QTest::mouseClick(find(u"goal-dialog-save"_s), Qt::LeftButton);
    test::syncWait(std::move(task));
    EXPECT_EQ(goals.calls, QStringList{u"setGoal g 2030-02-03"_s});
}

TEST_F(DialogTest, focusDialogListsAlertsInOrder)
{
    // The arguments are fractions of one: 0.125 becomes 12,5%, with one decimal and a comma even
    // for whole numbers.
    EXPECT_EQ(focusAlertDetail(0.125, 0.3), u"Estudado: 12,5% · Planejado: 30,0%"_s);
    EXPECT_EQ(focusAlertDetail(0, 1), u"Estudado: 0,0% · Planejado: 100,0%"_s);

    auto task = focusDialog(&window, {{u"Física"_s, 0.05, 0.4}, {u"Química"_s, 0.125, 0.3}});
    EXPECT_EQ(find<QLabel>(u"dialog-title"_s)->text(), u"Um pouco mais de foco"_s);
    EXPECT_EQ(find<QLabel>(u"focus-alert-detail-0"_s)->text(), u"Estudado: 5,0% · Planejado: 40,0%"_s);
    EXPECT_EQ(find<QLabel>(u"focus-alert-detail-1"_s)->text(), u"Estudado: 12,5% · Planejado: 30,0%"_s);
    EXPECT_EQ(find<QLabel>(u"focus-dialog-empty"_s), nullptr);
    QTest::mouseClick(find(u"focus-dialog-ok"_s), Qt::LeftButton);
    test::syncWait(std::move(task));
    // Both dialogs use the same object names, so the first must be gone before the second is
    // searched.
    EXPECT_TRUE(test::waitFor([&] { return route() == nullptr; }));

    // Without alerts the dialog still opens and shows a sentence in place of the list.
    auto empty = focusDialog(&window, {});
    ASSERT_NE(find<QLabel>(u"focus-dialog-empty"_s), nullptr);
    EXPECT_EQ(find<QLabel>(u"focus-dialog-empty"_s)->text(),
              u"Nenhuma disciplina em alerta neste momento."_s);
    QTest::mouseClick(find(u"focus-dialog-ok"_s), Qt::LeftButton);
    test::syncWait(std::move(empty));
}

} // namespace
} // namespace tirven
