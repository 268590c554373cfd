/*
 * Drives a debouncer on a fake clock, so each run happens at an exact millisecond without real
 * waiting. Calls made while time advances form a burst, and the tests check when it runs, with and
 * without a cap, and how flush and cancel end it.
 */
#include "base/debouncer.h"

#include "support/fakes/fake_clock.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tirven;
using tirven::test::FakeClock;

TEST(Debouncer, firesAtItsCapWhileCallsKeepComingAndAfterTheQuietDelayAtTheEnd)
{
    FakeClock clock;
    std::vector<qint64> firedAt;
    Debouncer debouncer(clock, 450, 2000, [&] { firedAt.push_back(clock.elapsedMs()); });

    for (qint64 t = 0; t < 5000; t += 100) { // a call every 100 ms, the last at 4900
        clock.advance(t == 0 ? 0 : 100);
        debouncer.call();
    }
    clock.advance(2000);

    // The cap counts from a burst's first call: the one begun at 0 runs at 2000, and the call at
    // 2000 begins the next, which runs at 4000. The last call, at 4900, adds 450 of quiet.
    EXPECT_EQ(firedAt, (std::vector<qint64>{2000, 4000, 5350}));
    EXPECT_FALSE(debouncer.isPending());
}

TEST(Debouncer, flushRunsAPendingBurstAtOnceAndCancelDropsIt)
{
    FakeClock clock;
    int runs = 0;
    Debouncer debouncer(clock, 450, 2000, [&] { ++runs; });

    debouncer.call();
    clock.advance(449);
    EXPECT_TRUE(debouncer.isPending());
    EXPECT_EQ(runs, 0);
    clock.advance(1);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(debouncer.isPending());

    debouncer.call();
    debouncer.flush();
    EXPECT_EQ(runs, 2);
    debouncer.flush(); // nothing pending any more
    EXPECT_EQ(runs, 2);

    debouncer.call();
    debouncer.cancel();
    EXPECT_FALSE(debouncer.isPending());
    clock.advance(5000);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST(Debouncer, withoutACapABurstRunsOnlyAfterItsQuietDelay)
{
    FakeClock clock;
    std::vector<qint64> firedAt;
    Debouncer debouncer(clock, 400, std::nullopt, [&] { firedAt.push_back(clock.elapsedMs()); });

    for (int i = 0; i < 20; ++i) { // a call every 300 ms, the last at 5,700 ms
        debouncer.call();
        clock.advance(300);
    }
    EXPECT_TRUE(firedAt.empty());
    clock.advance(100);
    // The last call came at 5700, so 400 ms of quiet end at 6100; the loop stopped at 6000.
    EXPECT_EQ(firedAt, (std::vector<qint64>{6'100}));
    EXPECT_EQ(clock.pendingTimers(), 0);
}
