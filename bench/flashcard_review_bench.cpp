// The review on screen over libraries of 10,000 and 100,000 cards: from a rating to the next
// card painted (the answer through the controller, the review's rebuild of the heading and the
// card face, and a frame of the whole review), reported with its p50, p95 and slowest times.
// The target is 16 ms at the 95th percentile.
#include "application/flashcards/flashcard_controller.h"
#include "base/clock.h"
#include "data/flashcards/flashcard_store.h"
#include "support/study_year.h"
#include "ui/kit/motion.h"
#include "ui/pages/flashcards/flashcard_review.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1'000 + double(t.tv_nsec) / 1'000'000;
}

void answerToNextCardPainted(benchmark::State &state)
{
    setReducedMotion(true);
    auto store = std::make_shared<MemoryFlashcardStore>(
        bench::flashcardLibrary(systemClock().now(), int(state.range(0))));
    FlashcardController controller(store, systemClock());
    bool loaded = false;
    auto loading = [](FlashcardController &c, bool &done) -> QCoro::Task<> {
        co_await c.load();
        done = true;
    }(controller, loaded);
    while (!loaded)
        QApplication::processEvents();

    QWidget window;
    window.resize(1280, 800);
    auto *review = new FlashcardReview(
        FlashcardReviewArgs{
            .controller = &controller,
            .scope = CardScope{bench::yearDisciplineId(0), std::nullopt},
            .title = u"Disciplina"_s,
            .readImage = [](QString) -> QCoro::Task<QByteArray> { co_return QByteArray(); },
            .glass = true,
            .onGlass = {},
            .onClose = {},
            .onManage = [] {},
            .onAdd = [](const CardScope &) {},
            .onEdit = [](const FlashcardRef &) {},
        },
        &window);
    review->setGeometry(0, 0, 1280, 800);
    window.show();
    QApplication::processEvents();
    review->start();
    QApplication::processEvents();
    // The review's own render() rebuilds it; a frame is painted through the widget's.
    QWidget *painted = review;
    QPixmap frame(review->size());
    painted->render(&frame);

    // Answers that keep cards in today's learning steps, so that the place does not run dry.
    const CardRating ratings[] = {CardRating::good, CardRating::again, CardRating::hard, CardRating::again};
    std::vector<double> ms;
    std::vector<double> cpuMs;
    ms.reserve(size_t(state.max_iterations));
    cpuMs.reserve(size_t(state.max_iterations));
    int answer = 0;
    for (auto _ : state) {
        review->flip();
        QApplication::sendPostedEvents();
        painted->render(&frame);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        const double cpuStart = threadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        review->answer(ratings[answer % 4]);
        QApplication::sendPostedEvents();
        painted->render(&frame);
        const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(spent.count() / 1'000);
        ms.push_back(spent.count());
        cpuMs.push_back(threadCpuMs() - cpuStart);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!review->currentCard())
            state.SkipWithError("the place ran out of cards");
        ++answer;
    }
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[ms.size() * 95 / 100];
    state.counters["max_ms"] = ms.back();
    // The UI thread's own time, apart from waiting for a core on a busy machine.
    std::sort(cpuMs.begin(), cpuMs.end());
    state.counters["cpu_p50_ms"] = cpuMs[cpuMs.size() / 2];
    state.counters["cpu_p95_ms"] = cpuMs[cpuMs.size() * 95 / 100];
    delete review;
    controller.dispose();
}
BENCHMARK(answerToNextCardPainted)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
