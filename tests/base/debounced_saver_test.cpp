// The delayed saver on the fake clock, with saves held open by the test: one save at a time,
// the newest value only, the failed value kept for the retry, and nothing reaching a saver that
// is gone. The state writer's timeline tests show the typing pause and its cap.
#include "base/debounced_saver.h"

#include "base/errors.h"
#include "support/fakes/fake_clock.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QPromise>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Saves that stay open until the test lets them end, and may fail when they do.
class HeldSaves {
public:
    QCoro::Task<> save(int value)
    {
        values.push_back(value);
        mostRunning = std::max(mostRunning, ++running);
        auto gate = std::make_shared<QPromise<bool>>();
        gate->start();
        _gates.push_back(gate);
        QFuture<bool> opened = gate->future();
        const bool fail = co_await opened;
        --running;
        if (fail)
            throw FileSystemError(u"Disco cheio."_s, {});
    }

    /** Ends the oldest open save. */
    void finish(bool fail = false)
    {
        std::shared_ptr<QPromise<bool>> gate = _gates.front();
        _gates.erase(_gates.begin());
        gate->addResult(fail);
        gate->finish();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

    std::vector<int> values;
    int running = 0;
    int mostRunning = 0;

private:
    std::vector<std::shared_ptr<QPromise<bool>>> _gates;
};

class SaverTest : public ::testing::Test {
protected:
    test::FakeClock clock;
    HeldSaves saves;
    std::vector<SaveStatus> statuses;
    int failures = 0;
    std::unique_ptr<DebouncedSaver<int>> saver = std::make_unique<DebouncedSaver<int>>(
        clock, SaveTiming{.quietMs = 400}, [this](int value) { return saves.save(value); },
        SaveHooks{.status = [this](SaveStatus status) { statuses.push_back(status); },
                  .saved = {},
                  .failed = [this](std::exception_ptr) { ++failures; }});

    static constexpr auto atOnce = DebouncedSaverBase::Start::atOnce;
};

TEST_F(SaverTest, valuesThatArriveDuringASaveAreWrittenOnceTheNewestOnly)
{
    saver->schedule(1, atOnce);
    saver->schedule(2, atOnce);
    saver->schedule(3, atOnce);
    QCoro::Task<> flush = saver->flush();
    EXPECT_EQ(saves.values, (std::vector{1}));

    saves.finish();
    EXPECT_EQ(saves.values, (std::vector{1, 3}));
    EXPECT_FALSE(flush.isReady()) << "the flush waits for the save that started after it";
    saves.finish();
    EXPECT_TRUE(flush.isReady());
    EXPECT_EQ(saves.mostRunning, 1);
    EXPECT_EQ(statuses.back(), SaveStatus::saved);
    EXPECT_FALSE(saver->hasUnsaved());
}

TEST_F(SaverTest, failedValueWaitsForTheNextFlushUnlessANewerOneCame)
{
    saver->schedule(1, atOnce);
    saves.finish(true);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(statuses.back(), SaveStatus::failed);
    EXPECT_TRUE(saver->hasUnsaved());
    EXPECT_EQ(clock.pendingTimers(), 0) << "a failed save is not retried behind the user's back";

    QCoro::Task<> retry = saver->flush();
    saves.finish();
    EXPECT_TRUE(retry.isReady());
    EXPECT_EQ(saves.values, (std::vector{1, 1}));

    saver->schedule(2, atOnce);
    saves.finish(true);
    saver->schedule(3); // waits for its pause, and replaces the failed 2
    QCoro::Task<> flush = saver->flush();
    saves.finish();
    EXPECT_TRUE(flush.isReady());
    EXPECT_EQ(saves.values, (std::vector{1, 1, 2, 3}));
}

TEST_F(SaverTest, discardDropsWhatWaitsAndStopTimersKeepsItForTheFlush)
{
    saver->schedule(1);
    saver->stopTimers();
    clock.advance(1'000);
    EXPECT_TRUE(saves.values.empty());
    QCoro::Task<> flush = saver->flush();
    saves.finish();
    EXPECT_EQ(saves.values, (std::vector{1}));

    saver->schedule(2);
    saver->discard();
    clock.advance(1'000);
    EXPECT_TRUE(saver->flush().isReady());
    EXPECT_EQ(saves.values, (std::vector{1}));
    EXPECT_FALSE(saver->hasUnsaved());
}

TEST_F(SaverTest, aSaverThatGoesAwayReleasesItsFlushesAndHearsNothingMore)
{
    saver->schedule(1, atOnce);
    QCoro::Task<> flush = saver->flush();
    const std::size_t reported = statuses.size();
    saver.reset();
    EXPECT_TRUE(flush.isReady());
    saves.finish(true); // the running save ends without touching the saver or its hooks
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(statuses.size(), reported);
}

} // namespace
} // namespace tirven
