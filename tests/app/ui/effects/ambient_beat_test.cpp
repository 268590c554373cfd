// The effect clock on the fake clock: one timer only while someone listens and the app
// runs, elapsed time banked across stops, late beats that jump whole periods, and
// listeners that come and go during a beat.
#include "ui/effects/ambient_beat.h"

#include "support/fakes/fake_clock.h"
#include "ui/kit/motion.h"

#include <gtest/gtest.h>

#include <vector>

namespace tirven {
namespace {

using std::chrono::milliseconds;

class AmbientBeatTest : public ::testing::Test {
protected:
    // A listener under `key` that records what it receives into `log`.
    AmbientBeat::Listener recorder(std::vector<qint64> &log)
    {
        return [&log](milliseconds elapsed) { log.push_back(elapsed.count()); };
    }

    test::FakeClock clock;
    AmbientBeat beat{clock};
    int a = 0, b = 0, c = 0; // listener keys
    std::vector<qint64> seenA, seenB, seenC;
};

TEST_F(AmbientBeatTest, sameKeyTwiceSubscribesOnceAndOneRemoveStopsTheTimer)
{
    EXPECT_FALSE(beat.isRunning());
    beat.add(&a, recorder(seenA));
    beat.add(&a, recorder(seenA));
    EXPECT_EQ(clock.pendingTimers(), 1);
    clock.advance(99);
    EXPECT_EQ(seenA, (std::vector<qint64>{33, 66, 99}));
    beat.remove(&a);
    EXPECT_FALSE(beat.isRunning());
    EXPECT_EQ(clock.pendingTimers(), 0);
    beat.remove(&b); // never added: nothing changes
    EXPECT_FALSE(beat.isRunning());
}

TEST_F(AmbientBeatTest, stoppedTimeIsNotCountedAndThePartialPeriodIsDropped)
{
    beat.add(&a, recorder(seenA));
    clock.advance(80); // two beats, 14 ms into the third period
    beat.remove(&a);
    clock.advance(10'000);
    beat.add(&a, recorder(seenA));
    clock.advance(33);
    EXPECT_EQ(seenA, (std::vector<qint64>{33, 66, 99}));
}

TEST_F(AmbientBeatTest, aBlockedEventLoopJumpsWholePeriods)
{
    beat.add(&a, recorder(seenA));
    clock.advance(33);
    clock.stall(200);
    clock.advance(0);
    ASSERT_EQ(seenA.size(), 2U);
    EXPECT_EQ(seenA[1] - seenA[0], 198);
    clock.advance(33);
    EXPECT_GT(seenA.back(), seenA[1]);
}

TEST_F(AmbientBeatTest, listenersRemovedDuringABeatAreSkippedAddedOnesWaitForTheNext)
{
    beat.add(&a, [&](milliseconds elapsed) {
        seenA.push_back(elapsed.count());
        beat.remove(&b);
        beat.add(&c, recorder(seenC));
    });
    beat.add(&b, recorder(seenB));
    clock.advance(33);
    EXPECT_EQ(seenA, std::vector<qint64>{33});
    EXPECT_TRUE(seenB.empty());
    EXPECT_TRUE(seenC.empty());
    clock.advance(33);
    EXPECT_EQ(seenC, std::vector<qint64>{66});
}

TEST_F(AmbientBeatTest, listenerRemovingItselfStopsTheClockFromInsideItsBeat)
{
    beat.add(&a, [&](milliseconds elapsed) {
        seenA.push_back(elapsed.count());
        beat.remove(&a);
    });
    clock.advance(200);
    EXPECT_EQ(seenA, std::vector<qint64>{33});
    EXPECT_FALSE(beat.isRunning());
}

TEST_F(AmbientBeatTest, hiddenOrSuspendedAppStopsTheBeatInactiveKeepsIt)
{
    beat.add(&a, recorder(seenA));
    struct Row {
        Qt::ApplicationState state;
        bool runs;
    } const rows[] = {{Qt::ApplicationHidden, false},
                      {Qt::ApplicationActive, true},
                      {Qt::ApplicationInactive, true},
                      {Qt::ApplicationSuspended, false}};
    for (const Row &row : rows) {
        beat.setAppState(row.state);
        EXPECT_EQ(beat.isRunning(), row.runs) << row.state;
    }
    beat.setAppState(Qt::ApplicationActive);
    clock.advance(33);
    EXPECT_EQ(seenA.size(), 1U);
}

TEST_F(AmbientBeatTest, reducedMotionKeepsEveryEffectStill)
{
    const bool was = reducedMotion();
    setReducedMotion(true);
    beat.add(&a, recorder(seenA));
    clock.advance(200);
    EXPECT_FALSE(beat.isRunning());
    EXPECT_TRUE(seenA.empty());
    setReducedMotion(false);
    beat.refresh();
    clock.advance(33);
    EXPECT_EQ(seenA, std::vector<qint64>{33});
    setReducedMotion(true); // switched on while running: the next beat stops the clock
    clock.advance(33);
    EXPECT_FALSE(beat.isRunning());
    EXPECT_EQ(seenA.size(), 1U);
    setReducedMotion(was);
}

} // namespace
} // namespace tirven
