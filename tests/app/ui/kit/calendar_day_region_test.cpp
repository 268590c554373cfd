// The day region rebuilds its content at local midnight, on resume and on every notification of
// its controller, with one midnight timer at most and none once it is gone.
#include "ui/kit/calendar_day_region.h"

#include "support/failures.h"
#include "support/fakes/fake_clock.h"
#include "support/system_zone.h"

#include <QGuiApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Checks when a day region rebuilds by counting the runs of its builder under a fake clock and a
// hand-fired notifier. Each run raises builds and records the clock's date, so the tests read the
// region's behaviour from builds, days and the clock's count of pending timers. The clock is set
// before region() is called, because construction builds at once and arms the timer from that
// time. After that, advance() runs timers as time passes, while setNow() only moves the wall
// clock.
class DayRegionNotifier final : public ChangeNotifier {
public:
    void notify() { notifyListeners(); }
};

class CalendarDayRegionTest : public ::testing::TestWithParam<const char *> {
protected:
    // Declared first, so that it is constructed with the parameter's zone before the clock and
    // destroyed after it.
    test::SystemZone zone{GetParam()};
    test::FakeClock clock;
    DayRegionNotifier controller;
    int builds = 0;
    QStringList days;

    std::unique_ptr<CalendarDayRegion> region(ChangeNotifier *notifier)
    {
        return std::make_unique<CalendarDayRegion>(
            notifier,
            [this] {
                ++builds;
                days.append(clock.now().toIso().left(10));
                return new QLabel(clock.now().toIso());
            },
            clock);
    }
};

// On 29 March 2026 Berlin skips from 02:00 to 03:00, and on 4 November 2018 São Paulo's day began
// at 01:00, so both have 23 hours left.
TEST_P(CalendarDayRegionTest, nextMidnightRollsOverMonthsYearsAndDaylightSaving)
{
    struct Case {
        DateTime now;
        qint64 ms;
    };
    const Case cases[] = {
        {DateTime::local(2026, 3, 7, 23, 59, 59, 500), 500},
        {DateTime::local(2026, 12, 31, 23, 0), 3'600'000},
        {DateTime::local(2026, 2, 28, 12, 0), 12 * 3'600'000},
        {DateTime::local(2026, 3, 7, 23, 59, 59, 999, 1), 1}, // rounded up, never early
    };
    for (const Case &c : cases)
        EXPECT_EQ(CalendarDayRegion::msToNextMidnight(c.now), c.ms) << c.now.toIso().toStdString();
    // Berlin's spring night and São Paulo's last spring gap at midnight: a short day.
    if (QByteArray(GetParam()) == "Europe/Berlin")
        EXPECT_EQ(CalendarDayRegion::msToNextMidnight(DateTime::local(2026, 3, 29, 0, 0)), 23 * 3'600'000);
    else
        EXPECT_EQ(CalendarDayRegion::msToNextMidnight(DateTime::local(2018, 11, 4, 1, 0)), 23 * 3'600'000);
}

TEST_P(CalendarDayRegionTest, rebuildsAtMidnightAndArmsTheNextOne)
{
    clock.setNow(DateTime::local(2026, 3, 7, 23, 59, 59, 500));
    const auto shown = region(&controller);
    ASSERT_EQ(builds, 1);
    const QWidget *first = shown->content();
    EXPECT_EQ(clock.pendingTimers(), 1);

    clock.advance(499);
    EXPECT_EQ(builds, 1);
    clock.advance(1);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(days, (QStringList{u"2026-03-07"_s, u"2026-03-08"_s}));
    // The old pointer is only compared, never dereferenced: its widget may be gone by now.
    EXPECT_NE(shown->content(), first);
    EXPECT_EQ(clock.pendingTimers(), 1);
    clock.advance(24 * 3'600'000 - 1);
    EXPECT_EQ(builds, 2);
    clock.advance(1);
    EXPECT_EQ(days.last(), u"2026-03-09"_s);
}

TEST_P(CalendarDayRegionTest, notificationsRebuildWithoutTouchingTheTimer)
{
    clock.setNow(DateTime::local(2026, 3, 7, 22, 0));
    const auto shown = region(&controller);
    controller.notify();
    controller.notify();
    // One build at construction and one for each notification; the timer, still due in two hours,
    // gives the fourth.
    EXPECT_EQ(builds, 3);
    EXPECT_EQ(clock.pendingTimers(), 1);
    clock.advance(2 * 3'600'000);
    EXPECT_EQ(builds, 4);
}

TEST_P(CalendarDayRegionTest, resumeCatchesUpAMissedMidnightAndReplacesTheTimer)
{
    clock.setNow(DateTime::local(2026, 3, 7, 22, 0));
    const auto shown = region(&controller);
    // The machine slept through midnight: the wall clock jumped, the timers did not run.
    clock.setNow(DateTime::local(2026, 3, 8, 7, 0));
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(days.last(), u"2026-03-08"_s);
    EXPECT_EQ(clock.pendingTimers(), 1);
    // The old timer (two hours away) is gone; the new one waits for the next midnight.
    clock.advance(2 * 3'600'000);
    EXPECT_EQ(builds, 2);
    // 07:00 plus 2 and 15 hours is exactly midnight.
    clock.advance(15 * 3'600'000);
    EXPECT_EQ(builds, 3);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(builds, 3);
}

TEST_P(CalendarDayRegionTest, anotherControllerIsFollowedAndARemovedRegionLeavesNothing)
{
    clock.setNow(DateTime::local(2026, 3, 7, 22, 0));
    auto shown = region(&controller);
    DayRegionNotifier other;
    shown->setController(&other);
    EXPECT_EQ(builds, 2);
    controller.notify();
    EXPECT_EQ(builds, 2);
    other.notify();
    EXPECT_EQ(builds, 3);
    EXPECT_EQ(clock.pendingTimers(), 1);

    shown.reset();
    EXPECT_EQ(clock.pendingTimers(), 0);
    // A region still registered would be notified after its death, and a timer still armed would
    // fire within these three hours.
    other.notify();
    clock.advance(3 * 3'600'000);
    EXPECT_EQ(builds, 3);
}

// The rollover test treats every zone but Berlin as São Paulo, so a third zone here needs its own
// branch there.
INSTANTIATE_TEST_SUITE_P(Zones, CalendarDayRegionTest,
                         ::testing::Values("America/Sao_Paulo", "Europe/Berlin"));

} // namespace
} // namespace tirven
