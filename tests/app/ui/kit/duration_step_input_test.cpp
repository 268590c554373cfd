// The duration step input: arrow keys and the wheel step like the plus and minus buttons, and
// an owner whose buttons are all disabled ("24" h "01" min) gets no step from either.
#include "ui/kit/duration_step_input.h"
#include "ui/kit/tir_button.h"

#include "domain/sessions/block_duration.h"

#include "support/failures.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Counts the calls of the two callbacks, so a test can tell a missing step from a step in the
// wrong direction.
struct StepCounter {
    int up = 0;
    int down = 0;
};

// Sends one wheel event of `dy` logical pixels (positive towards the user) at `timeMs`.
bool sendWheel(QWidget *target, double dy, quint64 timeMs, Qt::KeyboardModifiers modifiers = {})
{
    // Qt counts wheel movement away from the user as positive, so both deltas flip the sign of dy.
    // The angle is scaled at 120 per 60 pixels: dy = 40 gives a pixel delta of -40 and an angle
    // delta of -80.
    const QPointF at(5, 5);
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(0, int(-dy)), QPoint(0, int(-dy / 60 * 120)),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    // The time is set by hand because the gathering window is measured between event timestamps;
    // the tests can then state 100 ms or 300 ms without waiting.
    event.setTimestamp(timeMs);
    QApplication::sendEvent(target, &event);
    // The accepted flag tells the caller whether the wheel was taken or left for a scroll area
    // around the field.
    return event.isAccepted();
}

TEST(DurationStepInput, wheelGathersFortyPixelsInOneDirectionWithinAQuarterSecond)
{
    struct Wheel {
        double dy;
        quint64 timeMs;
    };
    struct Case {
        const char *name;
        QList<Wheel> wheels;
        int up;
        int down;
    };
    // A step empties the accumulator instead of carrying the rest over. In the long movement 25 +
    // 25 = 50 makes one step, the next 25 + 25 another, and the last 25 stays below 40; carrying
    // the 10 left over would have given three steps. In the same way a single notch of 120 is one
    // step, not three.
    const Case cases[] = {
        {"one notch of 40", {{40, 1000}}, 0, 1},
        {"one notch of 120", {{-120, 1000}}, 1, 0},
        {"30 + 30 within 100 ms", {{30, 1000}, {30, 1100}}, 0, 1},
        {"30 + 30 300 ms apart", {{30, 1000}, {30, 1300}}, 0, 0},
        {"+30 then -30", {{30, 1000}, {-30, 1100}}, 0, 0},
        {"time going back", {{30, 1000}, {30, 900}}, 0, 0},
        {"a long movement", {{25, 1000}, {25, 1050}, {25, 1100}, {25, 1150}, {25, 1200}}, 0, 2},
        {"zero", {{0, 1000}}, 0, 0},
    };
    for (const Case &c : cases) {
        // Each case gets a new counter, field and input, so pixels gathered in one case cannot
        // leak into the next.
        StepCounter steps;
        auto *field = new QLineEdit;
        DurationStepInput input(
            field, [&] { ++steps.up; }, [&] { ++steps.down; });
        for (const Wheel &w : c.wheels)
            sendWheel(field, w.dy, w.timeMs);
        EXPECT_EQ(steps.up, c.up) << c.name;
        EXPECT_EQ(steps.down, c.down) << c.name;
    }
}

TEST(DurationStepInput, modifiersLeaveTheWheelToTheScrollAreaAndEmptyTheAccumulator)
{
    StepCounter steps;
    auto *field = new QLineEdit;
    DurationStepInput input(
        field, [&] { ++steps.up; }, [&] { ++steps.down; });
    // The event is accepted although 30 pixels make no step yet; otherwise an area around the
    // field would scroll while the movement is being gathered.
    EXPECT_TRUE(sendWheel(field, 30, 1000));
    EXPECT_EQ(input.wheelAccumulator(), 30);
    EXPECT_FALSE(sendWheel(field, 60, 1050, Qt::ShiftModifier));
    EXPECT_EQ(input.wheelAccumulator(), 0);
    // Only 100 ms after the first event, so 30 + 30 would have reached 40 and stepped down if the
    // Shift event had left the accumulator alone.
    sendWheel(field, 30, 1100);
    EXPECT_EQ(steps.down, 0);
    EXPECT_EQ(steps.up, 0);
}

TEST(DurationStepInput, typingOrLeavingEmptiesTheAccumulator)
{
    StepCounter steps;
    auto *field = new QLineEdit;
    DurationStepInput input(
        field, [&] { ++steps.up; }, [&] { ++steps.down; });
    input.show();
    sendWheel(field, 30, 1000);
    QTest::keyClicks(field, u"5"_s);
    EXPECT_EQ(input.wheelAccumulator(), 0);
    sendWheel(field, 30, 1100);
    QEvent leave(QEvent::Leave);
    // The leave event goes to the input itself, not to the field inside it.
    QApplication::sendEvent(&input, &leave);
    EXPECT_EQ(input.wheelAccumulator(), 0);
    // This is 50 ms after the previous 30 pixels, so a step down here would mean that leaving had
    // kept them.
    sendWheel(field, 30, 1150);
    EXPECT_EQ(steps.down, 0);
}

TEST(DurationStepInput, arrowKeysStepOnlyWithoutModifiersAndOnlyWhenAllowed)
{
    StepCounter steps;
    auto *field = new QLineEdit;
    DurationStepInput input(
        field, [&] { ++steps.up; }, [&] { ++steps.down; });
    input.show();
    QTest::keyClick(field, Qt::Key_Up);
    QTest::keyClick(field, Qt::Key_Up);
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(field, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(steps.up, 2);
    EXPECT_EQ(steps.down, 1);

    // No increment (the plus button is disabled): up does nothing, the accumulator still empties.
    input.setSteps(nullptr, [&] { ++steps.down; });
    sendWheel(field, 30, 5000);
    // The turn upwards drops the 30 pixels gathered downwards, and 80 is enough for a step. With
    // no action to call nothing is counted, but the movement is still used up.
    sendWheel(field, -80, 5010);
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(steps.up, 2);
    EXPECT_EQ(input.wheelAccumulator(), 0);
    // Again below 40 on its own, so the count stays at the one step made by the Down key earlier.
    sendWheel(field, 30, 5020);
    EXPECT_EQ(steps.down, 1);
}

// The editor's two duration parts as the block editor wires them: the same actions for the
// buttons and the step input, none while a button is disabled.
class DurationOwner final : public QWidget {
public:
    QLineEdit *hours = new QLineEdit(u"0"_s);
    QLineEdit *minutes = new QLineEdit(u"25"_s);
    TirButton *hoursMinus = new TirButton(u"−"_s, TirButtonKind::outlined);
    TirButton *hoursPlus = new TirButton(u"+"_s, TirButtonKind::outlined);
    TirButton *minutesMinus = new TirButton(u"−"_s, TirButtonKind::outlined);
    TirButton *minutesPlus = new TirButton(u"+"_s, TirButtonKind::outlined);
    // Set in the constructor body, before the first refresh(), which uses both pointers.
    DurationStepInput *hoursInput;
    DurationStepInput *minutesInput;

    DurationOwner()
    {
        // Both inputs start without actions; the refresh() at the end of the constructor hands
        // them the ones that fit the initial texts.
        hoursInput = new DurationStepInput(hours, nullptr, nullptr);
        minutesInput = new DurationStepInput(minutes, nullptr, nullptr);
        auto *column = new QVBoxLayout(this);
        // Adding a widget to the layout makes it a child of this owner, which then deletes it.
        for (QWidget *w : std::initializer_list<QWidget *>{hoursMinus, hoursInput, hoursPlus, minutesMinus,
                                                           minutesInput, minutesPlus})
            column->addWidget(w);
        connect(hoursMinus, &QAbstractButton::clicked, this, [this] { step(-60); });
        connect(hoursPlus, &QAbstractButton::clicked, this, [this] { step(60); });
        connect(minutesMinus, &QAbstractButton::clicked, this, [this] { step(-1); });
        connect(minutesPlus, &QAbstractButton::clicked, this, [this] { step(1); });
        // textChanged fires for typed text and for setText() alike, so step() needs no refresh()
        // call of its own.
        connect(hours, &QLineEdit::textChanged, this, [this] { refresh(); });
        connect(minutes, &QLineEdit::textChanged, this, [this] { refresh(); });
        refresh();
    }

    void step(int d)
    {
        // The total is taken once, before either text changes. Setting the hours already triggers
        // refresh() with the new hours and the old minutes, so a total read again in between would
        // be wrong.
        const auto total = blockDurationTotal(hours->text(), minutes->text());
        if (!total || *total + d < 0 || *total + d > int(kMaxBlockMinutes))
            return;
        hours->setText(QString::number((*total + d) / 60));
        // Minutes are padded to two digits and hours are not: a total of 65 is shown as "1" and
        // "05".
        minutes->setText(u"%1"_s.arg((*total + d) % 60, 2, 10, QChar(u'0')));
    }

    void refresh()
    {
        const BlockDurationSteps steps =
            blockDurationSteps(blockDurationTotal(hours->text(), minutes->text()));
        hoursMinus->setEnabled(steps.hoursMinus);
        hoursPlus->setEnabled(steps.hoursPlus);
        minutesMinus->setEnabled(steps.minutesMinus);
        minutesPlus->setEnabled(steps.minutesPlus);
        // An empty function stands for a step that is not allowed. The same flag sets the button
        // and the action, so the two cannot disagree.
        const auto action = [this](bool on, int d) {
            return on ? std::function<void()>([this, d] { step(d); }) : nullptr;
        };
        // The upward action comes first, then the downward one, as in the constructor of the
        // input.
        hoursInput->setSteps(action(steps.hoursPlus, 60), action(steps.hoursMinus, -60));
        minutesInput->setSteps(action(steps.minutesPlus, 1), action(steps.minutesMinus, -1));
    }
};

TEST(DurationStepInput, twentyFourHoursAndOneMinuteDisablesEveryStep)
{
    DurationOwner owner;
    owner.show();
    QTest::keyClick(owner.minutes, Qt::Key_Up);
    EXPECT_EQ(owner.minutes->text(), u"26"_s);

    // Selecting the old text first makes the typed digits replace it instead of being added to it.
    owner.hours->selectAll();
    QTest::keyClicks(owner.hours, u"24"_s);
    owner.minutes->selectAll();
    QTest::keyClicks(owner.minutes, u"01"_s);
    for (TirButton *b : {owner.hoursMinus, owner.hoursPlus, owner.minutesMinus, owner.minutesPlus})
        EXPECT_FALSE(b->isEnabled());
    QTest::keyClick(owner.minutes, Qt::Key_Down);
    QTest::keyClick(owner.hours, Qt::Key_Down);
    // 60 pixels upwards would be enough for a step, so unchanged texts show that the wheel has no
    // action either.
    sendWheel(owner.minutes, -60, 9000);
    EXPECT_EQ(owner.hours->text(), u"24"_s);
    EXPECT_EQ(owner.minutes->text(), u"01"_s);

    // "24" and "00" is the longest block: only the minus steps remain.
    owner.minutes->selectAll();
    QTest::keyClicks(owner.minutes, u"00"_s);
    EXPECT_TRUE(owner.hoursMinus->isEnabled());
    EXPECT_TRUE(owner.minutesMinus->isEnabled());
    EXPECT_FALSE(owner.hoursPlus->isEnabled());
    EXPECT_FALSE(owner.minutesPlus->isEnabled());
    // 24 h 00 is 1440 minutes; one less is 1439, which is 23 full hours (1380) and 59 minutes, so
    // a minute step also changes the hours.
    QTest::keyClick(owner.minutes, Qt::Key_Down);
    EXPECT_EQ(owner.hours->text(), u"23"_s);
    EXPECT_EQ(owner.minutes->text(), u"59"_s);
}

} // namespace
} // namespace tirven
