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
#include "domain/flashcards/card_review_index.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

constexpr int kDisciplines = 10;
constexpr int kTopicsPerDiscipline = 10;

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

QString disciplineId(int d)
{
    return u"disciplina-"_s + QString::number(d);
}

// New cards, learning steps and reviews due over the coming weeks; a fifth with styled fronts.
FlashcardLibraryRef makeLibrary(const DateTime &now, int cardCount)
{
    FlashcardLibrary library;
    for (int d = 0; d < kDisciplines; ++d) {
        for (int t = 0; t < kTopicsPerDiscipline; ++t) {
            FlashcardTopic topic{.id = u"topic-%1-%2"_s.arg(d).arg(t),
                                 .disciplineId = disciplineId(d),
                                 .name = u"Assunto %1"_s.arg(t)};
            if (t % 3 != 0)
                topic.parentId = u"topic-%1-%2"_s.arg(d).arg(t - t % 3);
            library.topics.append(makeRef<FlashcardTopic>(std::move(topic)));
        }
    }
    NoteStyle bold;
    bold.bold = true;
    for (int i = 0; i < cardCount; ++i) {
        const int d = i % kDisciplines;
        const int kind = (i / kDisciplines) % 10; // 0-3 new, 4-8 review, 9 learning
        const int spread = (i / kDisciplines) % 40;
        Flashcard card;
        card.id = u"card-%1-%2"_s.arg(1'767'225'600'000'000LL + i, 0, 36).arg(i, 0, 36);
        card.disciplineId = disciplineId(d);
        if (i % 4 != 0)
            card.topicId = u"topic-%1-%2"_s.arg(d).arg(i % kTopicsPerDiscipline);
        if (i % 5 == 0) {
            card.front = NoteDocument::make({NoteRun(u"Qual é a fórmula de "_s), NoteRun(u"Bhaskara"_s, bold),
                                             NoteRun(u" para o caso %1?"_s.arg(i))});
        } else {
            card.front = NoteDocument::plain(u"Pergunta número %1 sobre a matéria da semana"_s.arg(i));
        }
        card.back = NoteDocument::plain(u"Resposta da pergunta %1, com uma explicação curta."_s.arg(i));
        card.created = (now - Duration::fromDays(60) + Duration::fromSeconds(i)).toUtc();
        if (kind >= 4) {
            const bool learning = kind == 9;
            const DateTime due = learning ? now - Duration::fromMinutes(spread % 30)
                                          : now + Duration::fromHours(spread * 12 - 24);
            card.memory =
                CardMemory{.phase = learning ? CardPhase::learning : CardPhase::review,
                           .intervalDays = learning ? std::nullopt : std::optional<qint64>(1 + i % 30),
                           .due = due.toUtc(),
                           .last = (due - Duration::fromDays(3)).toUtc()};
            for (int a = 0; a < 3; ++a) {
                card.answers.append(CardAnswer{.time = (due - Duration::fromDays(3 + a)).toUtc(),
                                               .rating = kCardRatings[std::size_t((i + a) % 4)]});
            }
        }
        library.cards.append(makeRef<Flashcard>(std::move(card)));
    }
    library.newPerDay = 200;
    return makeRef<FlashcardLibrary>(std::move(library));
}

void answerNextAndCount(benchmark::State &state)
{
    auto store =
        std::make_shared<MemoryFlashcardStore>(makeLibrary(systemClock().now(), int(state.range(0))));
    FlashcardController controller(store, systemClock());
    await(controller.load());
    const CardRating ratings[] = {CardRating::good, CardRating::easy, CardRating::hard, CardRating::again};
    std::vector<double> ms;
    ms.reserve(1'000);
    int answer = 0;
    for (auto _ : state) {
        const CardScope scope{disciplineId(answer % kDisciplines), std::nullopt};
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
    const FlashcardLibraryRef library = makeLibrary(systemClock().now(), int(state.range(0)));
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
    const FlashcardLibraryRef library = makeLibrary(now, int(state.range(0)));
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
