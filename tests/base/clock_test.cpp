/*
 * Fixes how timers and time readings behave, mainly on the FakeClock, with two tests on the system
 * clock. A Timer is a handle that owns its registration: cancelling or destroying it stops the
 * callback, so the tests keep handles in variables for as long as the timers should live. On the
 * fake clock callbacks run inside advance, and each one reads the time at which it was due, not
 * the time at which the advance ends.
 */
#include "base/clock.h"

#include "support/fakes/fake_clock.h"

#include <QDateTime>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace tirven;
using tirven::test::FakeClock;

namespace {

// Each firing as (name, clock reading in ms at that moment).
struct Firing {
    std::string name;
    qint64 atMs;
    bool operator==(const Firing &) const = default;
};

} // namespace

TEST(FakeClock, firesDueTimersInTimeOrderTiesInStartOrder)
{
    FakeClock clock;
    std::vector<Firing> log;
    // Returns a callback with its own copy of the name, since it runs long after note has
    // returned.
    auto note = [&](std::string name) { return [&, name] { log.push_back({name, clock.elapsedMs()}); }; };
    Timer late = clock.singleShot(300, note("late"));
    Timer firstTie = clock.singleShot(100, note("first-tie"));
    Timer middle = clock.singleShot(200, note("middle"));
    Timer secondTie = clock.singleShot(100, note("second-tie"));
    // Due one millisecond after the advance ends, so it is the one timer left pending.
    Timer beyond = clock.singleShot(301, note("beyond"));

    clock.advance(300);

    const std::vector<Firing> expected{
        {"first-tie", 100}, {"second-tie", 100}, {"middle", 200}, {"late", 300}};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(clock.elapsedMs(), 300);
    EXPECT_FALSE(late.isActive());
    EXPECT_TRUE(beyond.isActive());
    EXPECT_EQ(clock.pendingTimers(), 1);
}

TEST(FakeClock, periodicTimerFiresAtEveryPeriodUntilCancelled)
{
    FakeClock clock;
    std::vector<qint64> at;
    Timer tick = clock.periodic(250, [&] { at.push_back(clock.elapsedMs()); });

    // 1100 ms holds four periods of 250 ms and leaves 100 over; the fifth firing would come at
    // 1250.
    clock.advance(1100);
    EXPECT_EQ(at, (std::vector<qint64>{250, 500, 750, 1000}));
    EXPECT_TRUE(tick.isActive());

    tick.cancel();
    clock.advance(1000);
    EXPECT_EQ(at.size(), 4u);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST(FakeClock, timerCancelledFromAnotherCallbackDoesNotFire)
{
    FakeClock clock;
    int laterRuns = 0;
    int tieRuns = 0;
    Timer later = clock.singleShot(200, [&] { ++laterRuns; });
    Timer tie; // due at the same instant as the canceller, but started after it
    Timer canceller = clock.singleShot(100, [&] {
        later.cancel();
        tie.cancel();
    });
    // Assigned only now so that it starts after the canceller, which can still refer to the
    // variable declared above. Both are due at 100 ms, so the clock must notice a cancellation
    // made within the same instant.
    tie = clock.singleShot(100, [&] { ++tieRuns; });

    clock.advance(500);

    EXPECT_EQ(laterRuns, 0);
    EXPECT_EQ(tieRuns, 0);
    EXPECT_FALSE(later.isActive());
}

TEST(FakeClock, callbacksMayDropTheirOwnTimerAndStartNewOnes)
{
    FakeClock clock;
    std::vector<Firing> log;
    std::optional<Timer> tick;
    Timer followUp;
    Timer tooLate;
    int ticks = 0;
    tick.emplace(clock.periodic(100, [&] {
        // The first two ticks do nothing; the third comes at 300 ms.
        if (++ticks < 3)
            return;
        tick.reset(); // destroys the handle, and with it this callback's timer
        // The closure goes on using its captures after its handle is gone, so the clock must keep
        // it alive until it returns. The new timer is due at 300 + 50 = 350 ms, still inside the
        // running advance to 400.
        followUp = clock.singleShot(50, [&] { log.push_back({"follow-up", clock.elapsedMs()}); });
        // Due at 300 + 500 = 800 ms, which only the second advance of 400 reaches.
        tooLate = clock.singleShot(500, [&] { log.push_back({"too-late", clock.elapsedMs()}); });
    }));

    clock.advance(400);

    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(log, (std::vector<Firing>{{"follow-up", 350}}));
    EXPECT_EQ(clock.pendingTimers(), 1);
    clock.advance(400);
    EXPECT_EQ(log.back(), (Firing{"too-late", 800}));
}

TEST(FakeClock, droppedHandleCancelsAndWallTimeMovesApartFromTimers)
{
    FakeClock clock;
    int runs = 0;
    {
        // The handle dies at the closing brace, before any time has passed.
        Timer dropped = clock.singleShot(10, [&] { ++runs; });
    }
    Timer kept = clock.singleShot(1000, [&] { ++runs; });

    EXPECT_EQ(clock.nowUs(), FakeClock::kStartNowUs);
    // Timers count elapsed time, so the one kept above is still due after 1000 ms. The wall time
    // goes on from its new value: 999 ms add 999,000 µs.
    clock.setNowUs(FakeClock::kStartNowUs - 3'600'000'000); // the user turns the clock back an hour
    clock.advance(999);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(clock.nowUs(), FakeClock::kStartNowUs - 3'600'000'000 + 999'000);
    clock.advance(1);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(clock.elapsedUs(), 1'000'000);
}

TEST(SystemClock, firesOnTheEventLoopAndHonoursCancellation)
{
    Clock &clock = systemClock();
    int cancelledRuns = 0;
    int selfDroppedRuns = 0;
    bool done = false;
    Timer cancelled = clock.singleShot(0, [&] { ++cancelledRuns; });
    std::optional<Timer> selfDropped;
    selfDropped.emplace(clock.periodic(1, [&] {
        ++selfDroppedRuns;
        selfDropped.reset();
    }));
    Timer last = clock.singleShot(0, [&] { done = true; });
    cancelled.cancel();

    // qWaitFor runs the event loop, which the timers need in order to fire, and gives up after 5 s
    // so that a lost callback fails the test instead of hanging it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done && selfDroppedRuns > 0; }, 5000));
    EXPECT_EQ(cancelledRuns, 0);
    EXPECT_EQ(selfDroppedRuns, 1);
    EXPECT_FALSE(last.isActive());
}

TEST(SystemClock, readsWallTimeAndAMonotonicStopwatch)
{
    Clock &clock = systemClock();
    const qint64 wallMs = QDateTime::currentMSecsSinceEpoch();
    // The two readings are taken at slightly different moments, hence the tolerance of one second.
    EXPECT_NEAR(double(clock.nowUs() / 1000), double(wallMs), 1000.0);
    const qint64 first = clock.elapsedUs();
    const qint64 second = clock.elapsedUs();
    // Two readings in a row may fall within the same microsecond, so equal values are allowed.
    EXPECT_GE(second, first);
}

TEST(FakeClockDates, nowFollowsTheWallTimeInBothZones)
{
    tirven::test::FakeClock clock;
    clock.setNow(tirven::DateTime::utc(2026, 3, 7, 9, 5, 3));
    EXPECT_EQ(clock.nowUtc().toIso(), QStringLiteral("2026-03-07T09:05:03.000Z"));
    EXPECT_FALSE(clock.now().isUtc());
    // 1500 ms take 09:05:03.000 to 09:05:04.500; the wall time that was set moves with the timers.
    clock.advance(1500);
    EXPECT_EQ(clock.nowUtc().toIso(), QStringLiteral("2026-03-07T09:05:04.500Z"));
}
