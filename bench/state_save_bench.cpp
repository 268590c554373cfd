// Saving the state of a year of heavy use (5,000 study entries, 200 blocks, 30 disciplines with
// 10 note pages of 2,000 characters each) through the real repository: encode, write, flush,
// read back and decode, rotate, rename. Also the encode and decode on their own.
#include "base/file_steps.h"
#include "data/folders/discipline_folder_sync.h"
#include "data/study/file_study_repository.h"
#include "data/study/state_file_codec.h"
#include "support/study_year.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// The real file steps, timing the ones that wait for the disk.
class TimedSteps final : public FileSteps {
public:
    void flush(TempFile &file) override
    {
        timed(flushUs, [&] { FileSteps::flush(file); });
    }
    void rename(const QString &from, const QString &to) override
    {
        timed(renameUs, [&] { FileSteps::rename(from, to); });
    }
    void syncFolder(const QString &folder) override
    {
        timed(renameUs, [&] { FileSteps::syncFolder(folder); });
    }

    std::atomic<qint64> flushUs = 0;
    std::atomic<qint64> renameUs = 0;

private:
    template<class F>
    static void timed(std::atomic<qint64> &total, F step)
    {
        QElapsedTimer timer;
        timer.start();
        step();
        total += timer.nsecsElapsed() / 1000;
    }
};

class NoFolders final : public DisciplineFolderSync {
public:
    QCoro::Task<> sync(QList<DisciplineRef>) override { co_return; }
};

const StudyStateRef &yearState()
{
    static const StudyStateRef state = bench::oneYearState();
    return state;
}

void saveOneYearState(benchmark::State &state)
{
    QTemporaryDir dir;
    auto steps = std::make_shared<TimedSteps>();
    FileStudyRepository repository(dir.path(), std::make_shared<NoFolders>(), systemClock(), steps);
    const StudyStateRef &year = yearState();
    QCoro::waitFor(repository.save(year)); // the first save has no generation to rotate
    steps->flushUs = 0;
    steps->renameUs = 0;
    for (auto _ : state)
        QCoro::waitFor(repository.save(year));
    state.counters["bytes"] = double(QFileInfo(repository.stateFile()).size());
    // Time spent waiting for the disk to confirm, per save (renames with the folder syncs).
    state.counters["fsync_ms"] = double(steps->flushUs) / 1000.0 / double(state.iterations());
    state.counters["renames_ms"] = double(steps->renameUs) / 1000.0 / double(state.iterations());
}
BENCHMARK(saveOneYearState)->Unit(benchmark::kMillisecond)->UseRealTime();

// Loading that state at start-up: read the file and decode it, as the repository does it.
void loadOneYearState(benchmark::State &state)
{
    QTemporaryDir dir;
    FileStudyRepository repository(dir.path(), std::make_shared<NoFolders>());
    QCoro::waitFor(repository.save(yearState()));
    for (auto _ : state)
        benchmark::DoNotOptimize(QCoro::waitFor(repository.load()));
}
BENCHMARK(loadOneYearState)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two halves of the CPU work of a save, as the save does them (UTF-8 bytes, no UTF-16 text):
// straight between the state and the bytes, and through a whole JSON document as the codec did
// before (the document reader still reads every file of another schema or layout).
void encodeOneYearState(benchmark::State &state)
{
    const StudyStateRef &year = yearState();
    const DateTime now = DateTime::fromUs(systemClock().nowUs(), true);
    for (auto _ : state)
        benchmark::DoNotOptimize(StateCodec::encodeUtf8At(*year, now));
}
BENCHMARK(encodeOneYearState)->Unit(benchmark::kMillisecond);

void decodeOneYearState(benchmark::State &state)
{
    const QByteArray bytes =
        StateCodec::encodeUtf8At(*yearState(), DateTime::fromUs(systemClock().nowUs(), true));
    for (auto _ : state)
        benchmark::DoNotOptimize(StateCodec::decodeUtf8(bytes));
}
BENCHMARK(decodeOneYearState)->Unit(benchmark::kMillisecond);

void encodeOneYearStateThroughDocument(benchmark::State &state)
{
    const StudyStateRef &year = yearState();
    const DateTime now = DateTime::fromUs(systemClock().nowUs(), true);
    for (auto _ : state)
        benchmark::DoNotOptimize(StateCodec::encodeDocumentUtf8At(*year, now));
}
BENCHMARK(encodeOneYearStateThroughDocument)->Unit(benchmark::kMillisecond);

void decodeOneYearStateThroughDocument(benchmark::State &state)
{
    const QByteArray bytes =
        StateCodec::encodeUtf8At(*yearState(), DateTime::fromUs(systemClock().nowUs(), true));
    for (auto _ : state)
        benchmark::DoNotOptimize(StateCodec::decodeDocumentUtf8(bytes));
}
BENCHMARK(decodeOneYearStateThroughDocument)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
