/*
 * Exercises the coroutine helpers: the delay on a clock, the chain that runs steps one after
 * another, work sent to another thread, and the counter that marks old requests as stale. Tests of
 * timing and order use a FakeClock, where time passes only through advance, so each check sits
 * between two known instants. The worker tests use real threads, collect the result with syncWait
 * and use semaphores where one side must wait for the other.
 */
#include "base/async.h"

#include "base/errors.h"
#include "support/fakes/fake_clock.h"
#include "support/sync_wait.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::FakeClock;
using tirven::test::syncWait;

TEST(Delay, resumesWhenTheClockReachesItsEnd)
{
    FakeClock clock;
    auto waiting = delay(clock, 250);
    // At 249 of 250 ms the task is still open; the last millisecond completes it inside advance,
    // with no event loop run in between.
    clock.advance(249);
    EXPECT_FALSE(waiting.isReady());
    clock.advance(1);
    EXPECT_TRUE(waiting.isReady());
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST(SerialChain, failedStepFailsOnlyItsCallerAndTheChainGoesOn)
{
    FakeClock clock;
    SerialChain chain;
    std::vector<std::string> log;
    auto step = [&](std::string name, bool fails) {
        // A lambda coroutine reads its captures from the closure object, not from its own frame.
        // The name is used again after the co_await, so the chain has to keep the closure until
        // the step ends.
        return chain.run([&clock, &log, name, fails]() -> QCoro::Task<int> {
            log.push_back(name + " start");
            co_await delay(clock, 100);
            if (fails)
                throw FormatError(u"Passo " + QString::fromStdString(name) + u" falhou."_s);
            log.push_back(name + " end");
            co_return int(log.size());
        });
    };
    auto first = step("1", false);
    auto second = step("2", true);
    auto third = step("3", false);

    // The first step starts inside run itself, before any time passes; the other two wait.
    EXPECT_EQ(log, (std::vector<std::string>{"1 start"}));
    EXPECT_TRUE(chain.isBusy());
    clock.advance(100);
    EXPECT_EQ(log, (std::vector<std::string>{"1 start", "1 end", "2 start"}));
    // Step 2 runs from 100 to 200 ms and step 3 from 200 to 300 ms, so this one advance must also
    // fire the delay that step 3 starts on the way.
    clock.advance(200);
    EXPECT_EQ(log, (std::vector<std::string>{"1 start", "1 end", "2 start", "3 start", "3 end"}));
    EXPECT_FALSE(chain.isBusy());

    // Each step returns the log size at its end. Step 1 ends with two entries; step 2 adds only
    // its start, so step 3 ends with 1 + 1 + 1 + 2 = 5.
    EXPECT_EQ(syncWait(std::move(first)), 2);
    try {
        // The step's exception is kept in its own task and comes out here, so the line after it is
        // reached only if nothing was thrown.
        syncWait(std::move(second));
        ADD_FAILURE() << "the failed step completed";
    } catch (const FormatError &error) {
        EXPECT_EQ(error.message(), u"Passo 2 falhou."_s);
    }
    EXPECT_EQ(syncWait(std::move(third)), 5);
}

TEST(SerialChain, stepQueuedAsAnotherEndsWaitsBehindEarlierOnes)
{
    FakeClock clock;
    SerialChain chain;
    std::vector<std::string> log;
    auto step = [&log](std::string name) {
        return [&log, name]() -> QCoro::Task<> {
            log.push_back(name);
            co_return;
        };
    };
    auto slow = [&]() -> QCoro::Task<> {
        co_await delay(clock, 10);
        log.push_back("A");
    };
    // Queues D the moment B has ended, while C is still waiting.
    auto caller = [&]() -> QCoro::Task<> {
        auto b = step("B");
        co_await chain.run(std::move(b));
        auto d = step("D");
        co_await chain.run(std::move(d));
    };
    // A holds the chain for 10 ms. Meanwhile the caller runs up to its first co_await and queues
    // B, and C is queued after it.
    auto first = chain.run(slow);
    auto callerTask = caller();
    auto third = chain.run(step("C"));

    clock.advance(10);

    // When B ends, C already stands in the queue, so D goes behind it. A chain that let a new step
    // in during the handover would log D before C.
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_TRUE(callerTask.isReady());
}

TEST(SerialChain, longQueueRunsInCallOrderEvenAfterTheChainIsGone)
{
    constexpr int kQueued = 20'000;
    std::vector<int> order;
    // On a small stack: handing the chain from one finished step to the next must not nest.
    std::unique_ptr<QThread> thread(QThread::create([&order] {
        FakeClock clock;
        auto chain = std::make_optional<SerialChain>();
        std::vector<QCoro::Task<>> tasks;
        tasks.push_back(chain->run([&]() -> QCoro::Task<> {
            // This step stays open until the clock moves, so all the later steps pile up behind
            // it.
            co_await delay(clock, 10);
            order.push_back(0);
        }));
        for (int i = 1; i <= kQueued; ++i)
            tasks.push_back(chain->run([&order, i]() -> QCoro::Task<> {
                order.push_back(i);
                co_return;
            }));
        // The chain object goes while step 0 is open and 20,000 steps wait. They must still run,
        // so what they need cannot live in that object alone.
        chain.reset();
        clock.advance(10);
    }));
    // 256 KiB shared by 20,000 handovers is about 13 bytes each, so one nested call per step would
    // overflow the stack. The size has to be set before start.
    thread->setStackSize(256 * 1024);
    thread->start();
    ASSERT_TRUE(thread->wait());

    ASSERT_EQ(order.size(), std::size_t(kQueued + 1));
    for (int i = 0; i <= kQueued; ++i)
        ASSERT_EQ(order[i], i);
}

TEST(RunInWorker, computesOnAnotherThreadWithCopiesInAndTheValueOut)
{
    QThread *const caller = QThread::currentThread();
    std::vector<int> input{1, 2, 3};
    auto task = runInWorker(
        [caller](std::vector<int> values, int factor) {
            // The exception travels back through syncWait, so running on the wrong thread fails
            // the test.
            if (QThread::currentThread() == caller)
                throw StateError(u"Executou na thread de quem chamou."_s);
            for (int &value : values)
                value *= factor;
            // A unique_ptr cannot be copied, so the result has to be moved all the way out.
            return std::make_unique<std::vector<int>>(std::move(values));
        },
        input, 10);
    // Changes the caller's vector while the worker may still be busy. Had the worker shared it,
    // the result could be 70, 70, 70.
    input.assign({7, 7, 7});

    const std::unique_ptr<std::vector<int>> result = syncWait(std::move(task));

    EXPECT_EQ(*result, (std::vector<int>{10, 20, 30}));
}

// Qt's painting scales large pictures in Qt's global pool and waits for its turn there: the
// program's work must never queue behind it, nor hold that pool's threads.
TEST(RunInWorker, runsOutsideQtsOwnPoolAndWhileThatPoolIsFull)
{
    QThreadPool *qtPool = QThreadPool::globalInstance();
    const int was = qtPool->maxThreadCount();
    qtPool->setMaxThreadCount(1);
    // The global pool belongs to the whole process, so its limit is put back on every way out of
    // the test.
    const auto restore = qScopeGuard([&] {
        qtPool->waitForDone();
        qtPool->setMaxThreadCount(was);
    });
    // If the worker were queued in the full pool, tryAcquire would give up after 5 s and return
    // false, so the test would fail rather than hang.
    QSemaphore workerRan;
    std::atomic<bool> qtWorkSawTheWorker{false};
    // Qt's own work holds the global pool's only thread until the program's worker has run.
    QFuture<void> qtWork =
        QtConcurrent::run(qtPool, [&] { qtWorkSawTheWorker = workerRan.tryAcquire(1, 5'000); });

    const bool ranInQtsPool = syncWait(runInWorker([&workerRan] {
        workerRan.release();
        return QThreadPool::globalInstance()->contains(QThread::currentThread());
    }));
    qtWork.waitForFinished();

    EXPECT_FALSE(ranInQtsPool);
    EXPECT_TRUE(qtWorkSawTheWorker.load());
}

TEST(RunInWorker, takesAStringBuilderAsTheStringItBuilds)
{
    // The worker waits until the caller's expression, and its temporaries, are gone.
    QSemaphore callerDone;
    auto echo = [&callerDone](const auto &text) {
        callerDone.acquire();
        return QString(text);
    };
    // The % operator gives a builder that only refers to its operands, and both are temporaries
    // that die with this statement. The worker reads the text after the release, so it must have
    // been given a finished string.
    auto task = runInWorker(echo, QString(u"disciplinas/"_s) % QString::number(42));
    callerDone.release();
    EXPECT_EQ(syncWait(std::move(task)), u"disciplinas/42"_s);
}

TEST(RunInWorker, rethrowsTheWorkersErrorWithItsKind)
{
    try {
        syncWait(runInWorker([] { throw FormatError(u"Arquivo inválido."_s); }));
        ADD_FAILURE() << "no error";
    } catch (const FormatError &error) {
        // The catch also accepts derived types; typeid compares the exact type of the object that
        // arrived.
        EXPECT_EQ(typeid(error), typeid(FormatError));
        EXPECT_EQ(error.message(), u"Arquivo inválido."_s);
    }
    try {
        // This worker returns int where the one above returns void, so both kinds of result are
        // covered, along with the error's extra fields.
        syncWait(runInWorker([](QString path) -> int { throw FileSystemError(u"Sem acesso."_s, path, 13); },
                             u"/dados/study.json"_s));
        ADD_FAILURE() << "no error";
    } catch (const FileSystemError &error) {
        EXPECT_EQ(error.path(), u"/dados/study.json"_s);
        EXPECT_EQ(error.osError(), 13);
    }
    EXPECT_THROW(syncWait(runInWorker([] { throw std::out_of_range("index"); })), std::out_of_range);
}

TEST(Generation, dropsTheReplyOfASupersededRequest)
{
    FakeClock clock;
    Generation generation;
    QStringList shown;
    auto search = [&](QString query, qint64 latencyMs) -> QCoro::Task<> {
        const quint64 mine = generation.next();
        co_await delay(clock, latencyMs);
        // The order of the requests decides, not that of the replies: "mat" answers at 300 ms, but
        // "matemática" has taken a newer number since, so it is dropped.
        if (generation.isCurrent(mine))
            shown.append(query);
    };

    // The older request answers last, then first: dropped both times.
    auto slowOld = search(u"mat"_s, 300);
    auto fastNew = search(u"matemática"_s, 100);
    clock.advance(300);
    auto fastOld = search(u"his"_s, 100);
    auto slowNew = search(u"história"_s, 300);
    clock.advance(300);

    EXPECT_EQ(shown, (QStringList{u"matemática"_s, u"história"_s}));
}
