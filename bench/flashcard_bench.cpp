// Libraries of 10,000 and 100,000 cards in 10 disciplines: 1,000 review answers through the
// controller (the next card, the answer and today's counts, as the review screen does them),
// reported with their p50, p95 and slowest times; loading the library from its card files, and
// the review index the controller builds over it.

#include "application/flashcards/flashcard_controller.h"
#include "base/clock.h"
#include "base/files.h"
#include "data/flashcards/discipline_flashcard_store.h"
#include "data/flashcards/flashcard_store.h"
#include "data/folders/discipline_folders.h"
#include "domain/flashcards/card_panel_rows.h"
#include "domain/flashcards/card_review_index.h"
#include "support/study_year.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// Runs a task to its end on a local event loop.
template<class T>
T await(QCoro::Task<T> task)
{
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    auto run = [&](QCoro::Task<T> t) -> QCoro::Task<> {
        try {
            value.emplace(co_await t);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto runner = run(std::move(task));
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

void await(QCoro::Task<> task)
{
    bool done = false;
    std::exception_ptr error;
    QEventLoop loop;
    auto run = [&](QCoro::Task<> t) -> QCoro::Task<> {
        try {
            co_await t;
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto runner = run(std::move(task));
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
}

void answerNextAndCount(benchmark::State &state)
{
    auto store = std::make_shared<MemoryFlashcardStore>(
        bench::flashcardLibrary(systemClock().now(), int(state.range(0))));
    FlashcardController controller(store, systemClock());
    await(controller.load());
    const CardRating ratings[] = {CardRating::good, CardRating::easy, CardRating::hard, CardRating::again};
    std::vector<double> ms;
    ms.reserve(1'000);
    int answer = 0;
    for (auto _ : state) {
        const CardScope scope{bench::yearDisciplineId(answer % bench::kLibraryDisciplines), std::nullopt};
        const auto start = std::chrono::steady_clock::now();
        const FlashcardRef card = controller.next(scope);
        if (card)
            controller.answer(card, ratings[answer % 4]);
        const CardOverview overview = controller.overview();
        benchmark::DoNotOptimize(overview.of(scope));
        const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(spent.count() / 1'000);
        ms.push_back(spent.count());
        if (!card)
            state.SkipWithError("no card to answer");
        ++answer;
    }
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[ms.size() * 95 / 100];
    state.counters["max_ms"] = ms.back();
    controller.dispose();
}
BENCHMARK(answerNextAndCount)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Iterations(1'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void loadLibrary(benchmark::State &state)
{
    const QString base = makeTempFolder(u"tirven-flashcard-bench-"_s);
    const FlashcardLibraryRef library = bench::flashcardLibrary(systemClock().now(), int(state.range(0)));
    {
        DisciplineFlashcardStore writer(base, std::make_shared<DisciplineFolders>(base));
        await(writer.save(library));
    }
    qsizetype cards = 0;
    for (auto _ : state) {
        auto store =
            std::make_unique<DisciplineFlashcardStore>(base, std::make_shared<DisciplineFolders>(base));
        FlashcardLibraryRef loaded = await(store->load());
        // Letting go of the library is no part of loading it.
        state.PauseTiming();
        cards = loaded->cards.size();
        loaded.reset();
        store.reset();
        state.ResumeTiming();
    }
    if (cards != state.range(0))
        state.SkipWithError("the library did not load whole");
    state.counters["cards"] = double(cards);
    QDir(base).removeRecursively();
}
// The files are read in workers: the CPU column counts every thread of the process.
BENCHMARK(loadLibrary)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// What the controller adds to a load: the review index built over the library read.
void indexLibrary(benchmark::State &state)
{
    const DateTime now = systemClock().now();
    const FlashcardLibraryRef library = bench::flashcardLibrary(now, int(state.range(0)));
    for (auto _ : state) {
        CardReviewIndex index;
        index.rebuild(*library, now);
        benchmark::DoNotOptimize(index.overview());
        state.PauseTiming();
        index.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(indexLibrary)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// For measuring a load's peak memory in a process of its own (`/usr/bin/time -v`):
// `--write-library FOLDER N` writes a library of N cards into FOLDER, `--load-library FOLDER`
// loads it once and prints the cards read and the wall time. `--load-library FOLDER --use` loads
// it through the controller and then walks it as a first review and the card manager do: the
// counts, ten answers (their disciplines' files written again), a search of every side and a
// sort by each column.
int libraryProcess(const QStringList &args)
{
    const QString folder = args.value(2);
    if (args.value(1) == u"--write-library"_s) {
        DisciplineFlashcardStore writer(folder, std::make_shared<DisciplineFolders>(folder));
        await(writer.save(bench::flashcardLibrary(systemClock().now(), args.value(3).toInt())));
        return 0;
    }
    if (args.value(3) == u"--use"_s) {
        auto store =
            std::make_shared<DisciplineFlashcardStore>(folder, std::make_shared<DisciplineFolders>(folder));
        FlashcardController controller(store, systemClock());
        const auto start = std::chrono::steady_clock::now();
        await(controller.load());
        qint64 counted = 0;
        for (int answer = 0; answer < 10; ++answer) {
            const CardScope scope{bench::yearDisciplineId(answer % bench::kLibraryDisciplines), std::nullopt};
            if (const FlashcardRef card = controller.next(scope))
                controller.answer(card, CardRating::good);
            counted += controller.overview().of(scope).review;
        }
        await(controller.flush());
        QList<CardPanelDiscipline> disciplines;
        for (int d = 0; d < bench::kLibraryDisciplines; ++d)
            disciplines.append({bench::yearDisciplineId(d), u"Disciplina "_s + QString::number(d)});
        CardPanelRows rows;
        qsizetype found =
            rows.shown(controller.library(), disciplines, {.search = u"ausente"_s}, controller.now()).size();
        for (CardColumn column : kCardColumns)
            found += rows.shown(controller.library(), disciplines, {.sortColumn = column}, controller.now())
                         .size();
        const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
        std::printf("%lld cards, %lld counted, %lld rows in %.1f ms\n",
                    static_cast<long long>(controller.library()->cards.size()),
                    static_cast<long long>(counted), static_cast<long long>(found), spent.count());
        controller.dispose();
        return 0;
    }
    DisciplineFlashcardStore store(folder, std::make_shared<DisciplineFolders>(folder));
    const auto start = std::chrono::steady_clock::now();
    const FlashcardLibraryRef loaded = await(store.load());
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    std::printf("%lld cards in %.1f ms\n", static_cast<long long>(loaded->cards.size()), spent.count());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 3 && (args.at(1) == u"--write-library"_s || args.at(1) == u"--load-library"_s))
        return libraryProcess(args);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
