// The writer on the fake clock: when saves start, which states they write, what the status says.
#include "data/study/coalesced_state_writer.h"

#include "base/async.h"
#include "base/errors.h"
#include "support/builders/state_builders.h"
#include "support/failures.h"
#include "support/fakes/fake_clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Each save takes `saveMs` of fake time; the next `failures` saves fail at their end.
class FakeRepository final : public StudyRepository {
public:
    // Keeps a reference to the clock, so the clock must outlive the repository.
    explicit FakeRepository(test::FakeClock &clock)
        : _clock(clock)
    {
    }

    // One call of save: the fake time at which it began and the state it was given.
    struct Save {
        qint64 atMs;
        StudyStateRef state;
    };

    QCoro::Task<StudyStateRef> load() override { co_return makeRef<StudyState>(); }

    QCoro::Task<> save(StudyStateRef state) override
    {
        // Recorded before the wait, so atMs is the start of the save and failed attempts are
        // listed as well.
        saves.push_back({_clock.elapsedMs(), state});
        // The outcome is settled at the start and uses up one failure at once, so changing the
        // counter during the wait does not alter a save already running.
        bool fail = failures > 0;
        if (fail)
            --failures;
        // Completes only when a test moves the clock on by saveMs, which is what lets tests act in
        // the middle of a save.
        co_await delay(_clock, saveMs);
        if (fail)
            throw FileSystemError(u"Disco cheio."_s, u"study.json.next"_s);
    }

    std::vector<Save> saves;
    qint64 saveMs = 50;
    int failures = 0;

private:
    test::FakeClock &_clock;
};

// Records everything the writer reports. The writer is declared last, so it is destroyed first,
// while the clock, the repository and the lists its callbacks fill still exist.
class WriterTest : public ::testing::Test {
protected:
    test::FakeClock clock;
    FakeRepository repository{clock};
    std::vector<StateSaveStatus> statuses;
    std::vector<QString> errors;
    int savedCalls = 0;
    CoalescedStateWriter writer{
        repository, clock, [this](std::exception_ptr error) { errors.push_back(failureText(error)); },
        [this] { ++savedCalls; }, [this](StateSaveStatus status) { statuses.push_back(status); }};

    // Before the first report the writer has nothing to save, which counts as saved.
    StateSaveStatus status() const { return statuses.empty() ? StateSaveStatus::saved : statuses.back(); }
};

TEST_F(WriterTest, typingEveryHundredMsForFiveSeconds)
{
    // Keystrokes fall at 0, 100 and so on up to 4,900 ms. None leaves a pause of 450 ms, so
    // without the cap nothing would be written until the typing ended.
    std::vector<StudyStateRef> states;
    for (int i = 0; i < 50; ++i) {
        states.push_back(test::markedState(QString::number(i)));
        writer.schedule(states.back(), true);
        clock.advance(100);
    }
    clock.advance(2'000);

    // The cap saves at 2 s and, counted from the first keystroke after that save started, at 4 s;
    // the pause after the last keystroke (4,900 ms) saves at 5,350 ms.
    ASSERT_EQ(repository.saves.size(), 3u);
    EXPECT_EQ(repository.saves[0].atMs, 2'000);
    // The advance from 1,900 to 2,000 ms fires the cap before keystroke 20 is scheduled, so state
    // 19 is the newest. Keystroke 20, at 2,000 ms, opens the next window, which ends at 4,000 ms
    // with state 39.
    EXPECT_TRUE(same(repository.saves[0].state, states[19]));
    EXPECT_EQ(repository.saves[1].atMs, 4'000);
    EXPECT_TRUE(same(repository.saves[1].state, states[39]));
    EXPECT_EQ(repository.saves[2].atMs, 5'350);
    EXPECT_TRUE(same(repository.saves[2].state, states[49]));
    EXPECT_EQ(status(), StateSaveStatus::saved);
    EXPECT_EQ(savedCalls, 3);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(WriterTest, keystrokeDuringASaveLeavesItPendingForItsOwnTimer)
{
    writer.schedule(test::markedState(u"a"_s), false);
    // Advancing by zero runs what is due now: an edit that is not typing is saved on the next
    // turn, not inside schedule.
    clock.advance(0);
    ASSERT_EQ(repository.saves.size(), 1u);
    StudyStateRef typed = test::markedState(u"b"_s);
    clock.advance(20);
    writer.schedule(typed, true);
    clock.advance(30); // the first save ends at 50 ms

    // The end of the first save does not pull the typed state along: it still waits for its pause,
    // and the status goes to pending instead of saved.
    EXPECT_EQ(repository.saves.size(), 1u);
    EXPECT_EQ(status(), StateSaveStatus::pending);
    clock.advance(420); // 450 ms after the keystroke at 20 ms
    ASSERT_EQ(repository.saves.size(), 2u);
    EXPECT_EQ(repository.saves[1].atMs, 470);
    EXPECT_TRUE(same(repository.saves[1].state, typed));
    clock.advance(50);
    EXPECT_EQ(status(), StateSaveStatus::saved);
}

TEST_F(WriterTest, otherEditDuringTypingSavesAtOnceAndStopsTheTimers)
{
    writer.schedule(test::markedState(u"typed"_s), true);
    clock.advance(100);
    StudyStateRef edit = test::markedState(u"edit"_s);
    writer.schedule(edit, false);
    EXPECT_TRUE(repository.saves.empty()) << "the save must not run inside schedule";
    clock.advance(0);

    ASSERT_EQ(repository.saves.size(), 1u);
    EXPECT_EQ(repository.saves[0].atMs, 100);
    EXPECT_TRUE(same(repository.saves[0].state, edit));
    // Long enough for both the pause and the cap of the earlier keystroke to have fired, had they
    // not been stopped. The typed state is never written, since the edit replaced it.
    clock.advance(5'000);
    EXPECT_EQ(repository.saves.size(), 1u);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(WriterTest, savesRequestedDuringASaveWriteOnlyTheNewest)
{
    StudyStateRef first = test::markedState(u"1"_s);
    StudyStateRef second = test::markedState(u"2"_s);
    StudyStateRef third = test::markedState(u"3"_s);
    writer.schedule(first, false);
    clock.advance(10);
    // The first save runs from 0 to 50 ms, so both of these wait behind it at 10 ms and the later
    // one takes the place of the earlier.
    writer.schedule(second, false);
    writer.schedule(third, false);
    clock.advance(500);

    ASSERT_EQ(repository.saves.size(), 2u);
    EXPECT_TRUE(same(repository.saves[0].state, first));
    EXPECT_TRUE(same(repository.saves[1].state, third));
    // Exactly the end of the first save: a waiting edit follows at once, with no pause timer.
    EXPECT_EQ(repository.saves[1].atMs, 50);
    EXPECT_EQ(status(), StateSaveStatus::saved);
}

TEST_F(WriterTest, statusFollowsTheWork)
{
    writer.schedule(test::markedState(u"a"_s), false);
    // Pending is reported from within schedule, before the clock moves.
    EXPECT_EQ(statuses, (std::vector{StateSaveStatus::pending}));
    clock.advance(0);
    EXPECT_EQ(status(), StateSaveStatus::saving);
    clock.advance(50);
    // Compares the whole list, so a status reported twice would fail here.
    EXPECT_EQ(statuses,
              (std::vector{StateSaveStatus::pending, StateSaveStatus::saving, StateSaveStatus::saved}));
    EXPECT_EQ(toString(StateSaveStatus::failed), u"StateSaveStatus.failed"_s);
}

TEST_F(WriterTest, failedSaveKeepsTheStateForTheRetry)
{
    StudyStateRef state = test::markedState(u"a"_s);
    repository.failures = 1;
    writer.schedule(state, false);
    clock.advance(100);

    // The save ended in failure at 50 ms. The writer keeps the state but does not report it as
    // saved.
    EXPECT_EQ(status(), StateSaveStatus::failed);
    EXPECT_EQ(errors, (std::vector{u"Disco cheio."_s}));
    EXPECT_EQ(savedCalls, 0);

    // A flush writes the kept state again and stays unfinished until that second save has ended.
    QCoro::Task<> flush = writer.flush();
    EXPECT_FALSE(flush.isReady());
    clock.advance(100);
    EXPECT_TRUE(flush.isReady());
    ASSERT_EQ(repository.saves.size(), 2u);
    EXPECT_TRUE(same(repository.saves[1].state, state));
    EXPECT_EQ(status(), StateSaveStatus::saved);
    EXPECT_EQ(savedCalls, 1);
}

TEST_F(WriterTest, newerStateReplacesAFailedOne)
{
    repository.failures = 1;
    writer.schedule(test::markedState(u"old"_s), false);
    clock.advance(100);
    StudyStateRef newer = test::markedState(u"new"_s);
    writer.schedule(newer, true);
    // The newer state was typed, but a flush does not wait for the 450 ms pause: the 100 ms below
    // are enough for the whole save.
    QCoro::Task<> flush = writer.flush();
    clock.advance(100);
    EXPECT_TRUE(flush.isReady());

    ASSERT_EQ(repository.saves.size(), 2u);
    EXPECT_TRUE(same(repository.saves[1].state, newer));
    // Nothing is left to write, neither the newer state nor the failed one, so this flush adds no
    // save.
    QCoro::Task<> again = writer.flush();
    clock.advance(100);
    EXPECT_TRUE(again.isReady());
    EXPECT_EQ(repository.saves.size(), 2u);
}

TEST_F(WriterTest, flushWithNothingToDoCompletesAtOnce)
{
    QCoro::Task<> flush = writer.flush();
    EXPECT_TRUE(flush.isReady());
    EXPECT_TRUE(repository.saves.empty());
}

TEST_F(WriterTest, disposeWritesWhatWaitsAndTakesNothingNew)
{
    StudyStateRef typed = test::markedState(u"typed"_s);
    writer.schedule(typed, true);
    // Starts the save of the typed state at once, at 0 ms, and closes the writer, so the schedule
    // below is ignored.
    writer.dispose();
    writer.schedule(test::markedState(u"late"_s), false);
    clock.advance(1'000);

    EXPECT_TRUE(writer.isDisposed());
    ASSERT_EQ(repository.saves.size(), 1u);
    EXPECT_TRUE(same(repository.saves[0].state, typed));
    EXPECT_EQ(repository.saves[0].atMs, 0);
}

TEST_F(WriterTest, disposeThenDestructionStillWritesTheNewestState)
{
    // The natural teardown: dispose, then the owner goes at once. Each case leaves the newest
    // state in another place when dispose is called.
    struct Case {
        const char *name;
        // Brings a new writer to the situation the row names; written then lists the goals of all
        // save attempts in order.
        std::function<void(CoalescedStateWriter &)> before;
        std::vector<QString> written;
    };
    const Case cases[] = {
        {"typed, waiting for the pause",
         [](CoalescedStateWriter &w) { w.schedule(test::markedState(u"typed"_s), true); },
         {u"typed"_s}},
        {"edited, waiting for the next turn",
         [](CoalescedStateWriter &w) { w.schedule(test::markedState(u"edited"_s), false); },
         {u"edited"_s}},
        {"newer behind a running save",
         [this](CoalescedStateWriter &w) {
             w.schedule(test::markedState(u"first"_s), false);
             // Leaves the first save running, with 40 ms to go, so the second state has to wait
             // behind it.
             clock.advance(10);
             w.schedule(test::markedState(u"second"_s), false);
         },
         {u"first"_s, u"second"_s}},
        {"failed, kept for the retry",
         [this](CoalescedStateWriter &w) {
             repository.failures = 1;
             w.schedule(test::markedState(u"failed"_s), false);
             // By now the first attempt has failed. It was recorded too, which is why the goal is
             // expected twice: the failure, then the write made by dispose.
             clock.advance(100);
         },
         {u"failed"_s, u"failed"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The repository is shared by the cases and would still hold the saves of the last one.
        repository.saves.clear();
        auto owned = std::make_unique<CoalescedStateWriter>(repository, clock, nullptr, nullptr, nullptr);
        c.before(*owned);
        // The order matters: the task is kept, the writer is destroyed, and only then does the
        // clock move. Whatever is still to be written must therefore go on without the writer
        // object.
        QCoro::Task<> last = owned->dispose();
        owned.reset();
        clock.advance(1'000);
        EXPECT_TRUE(last.isReady());
        std::vector<QString> written;
        for (const auto &save : repository.saves)
            written.push_back(save.state->goal());
        EXPECT_EQ(written, c.written);
    }
}

TEST_F(WriterTest, disposeCompletesWhenTheLastSaveHasEndedEvenWithoutTheWriter)
{
    auto owned = std::make_unique<CoalescedStateWriter>(repository, clock, nullptr, nullptr, nullptr);
    owned->schedule(test::markedState(u"a"_s), true);
    QCoro::Task<> last = owned->dispose();
    owned.reset();
    // The save has begun before the clock moves, so destroying the writer right after dispose
    // cannot lose it.
    ASSERT_EQ(repository.saves.size(), 1u);
    EXPECT_FALSE(last.isReady());
    clock.advance(repository.saveMs);
    EXPECT_TRUE(last.isReady());
}

TEST_F(WriterTest, destroyingTheWriterReleasesAWaitingFlush)
{
    auto owned = std::make_unique<CoalescedStateWriter>(repository, clock, nullptr, nullptr, nullptr);
    owned->schedule(test::markedState(u"a"_s), false);
    QCoro::Task<> flush = owned->flush();
    clock.advance(10);
    // Destroyed without dispose while the save still has 40 ms to run. The flush must end now, or
    // whoever awaits it would hang.
    owned.reset();
    EXPECT_TRUE(flush.isReady());
    clock.advance(100); // the running save ends without touching the writer
    EXPECT_EQ(repository.saves.size(), 1u);
}

} // namespace
} // namespace tirven
