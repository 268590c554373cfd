// The session timer over a whole day: a 1,440-minute block runs to its end on a state of one
// year of use (5,000 entries, 200 blocks, 30 disciplines with 10 note pages of 2,000 characters
// each): 345,600 ticks of 250 ms, with a checkpoint and a save request every 5 s. The clock is
// the fake one, so the day passes as fast as the ticks run; the repository keeps the states in
// memory, so the figures are the controller's own work on the UI thread.

#include "application/study/study_controller.h"
#include "support/fakes/fake_clock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

constexpr qint64 kDayMs = 86'400'000;
// 86,400,000 ms at 250 ms a tick gives the 345,600 ticks that one iteration must run for the block
// to reach its end.
constexpr qint64 kTicks = kDayMs / StudyController::kTickMs;

// Both coroutines finish without suspending, so a save costs the tick no wait and needs no event
// loop. load gives a null reference until something has been saved.
class MemoryRepository final : public StudyRepository {
public:
    QCoro::Task<StudyStateRef> load() override { co_return last; }
    QCoro::Task<> save(StudyStateRef state) override
    {
        last = std::move(state);
        ++saves;
        co_return;
    }

    StudyStateRef last;
    qint64 saves = 0;
};

// The n added to the long number and repeated after the dash keeps ids with the same prefix apart:
// "b" and 1 give b1767225600000001-1. The LL suffix matters, as the sum does not fit in 32 bits.
QString idOf(const char *prefix, int n)
{
    return QString::fromLatin1(prefix) + QString::number(1'767'225'600'000'000LL + n) + u'-'
        + QString::number(n);
}

// The id number is discipline * 100 + page, so discipline 3, page 7 gets 307; ids stay unique only
// while a discipline has fewer than 100 pages.
NotePageRef notePage(int discipline, int page)
{
    NoteStyle bold;
    bold.bold = true;
    const QString words = u"Fotossíntese converte energia luminosa em química. "_s;
    QList<NoteRun> runs;
    for (int i = 0; i < 10; ++i) {
        QString text;
        // The sentence has 51 characters, so four copies (204) are cut to 199 and the separator
        // makes 200; ten runs give the 2,000 of a page. Bold alternates, so no two neighbouring
        // runs share a style.
        while (text.size() < 199)
            text += words;
        text.truncate(199);
        text += (i % 3 == 2) ? u"\n"_s : u" "_s;
        runs.append(NoteRun(text, i % 2 ? bold : NoteStyle{}));
    }
    return makeRef<NotePage>(NotePage{.id = idOf("p", discipline * 100 + page),
                                      .title = u"Página %1"_s.arg(page + 1),
                                      .document = NoteDocument::make(runs)});
}

// The block that runs all day comes first; the other 199 follow.
StudyStateRef yearOfUse()
{
    StudyStateFields f;
    for (int d = 0; d < 30; ++d) {
        const QString id = idOf("d", d);
        f.disciplines.append(makeRef<Discipline>(Discipline{
            .id = id, .name = u"Disciplina %1"_s.arg(d), .color = 0xFF000000u + d, .plannedMinutes = 600}));
        Notebook pages;
        for (int p = 0; p < 10; ++p)
            pages.append(notePage(d, p));
        f.notebooks.insert(id, pages);
    }
    // It must stay first, because the benchmark starts whichever block heads the list, and its
    // planned time must equal kDayMs for the end check to hold.
    f.blocks.append(makeRef<StudyBlock>(StudyBlock{idOf("b", 0), f.disciplines[0]->id, kDayMs, 0}));
    // The remainder keeps the time spent below the 1,500,000 ms planned: block 199 gives
    // 1,575,881, which wraps to 75,881.
    for (int b = 1; b < 200; ++b)
        f.blocks.append(makeRef<StudyBlock>(
            StudyBlock{idOf("b", b), f.disciplines[b % 30]->id, 1'500'000, (b * 7'919) % 1'500'000}));
    const DateTime start = DateTime::utc(2025, 1, 1, 8);
    // Starts 105 minutes apart put the last entry about 364.5 days after the first, and durations
    // of some 25 minutes never overlap the next start.
    for (int e = 0; e < 5'000; ++e)
        f.entries.append(makeRef<StudyEntry>(
            StudyEntry{f.disciplines[e % 30]->id, start + Duration::fromMinutes(e * 105), 1'500'000 + e}));
    for (int m = 0; m < 12; ++m)
        f.milestones.append(makeRef<Milestone>(
            Milestone{idOf("m", m), u"Simulado %1"_s.arg(m + 1), DateTime::local(2025, m + 1, 15), m < 6}));
    return makeRef<StudyState>(std::move(f));
}

void BM_DayOfTicks(benchmark::State &bench)
{
    const StudyStateRef initial = yearOfUse();
    const QString blockId = initial->blocks().first()->id;
    // 5,000 / 250 = 20, so every twentieth tick is counted as a checkpoint.
    constexpr qint64 ticksPerCheckpoint = StudyController::kCheckpointMs / StudyController::kTickMs;
    std::vector<double> plainUs;
    std::vector<double> checkpointUs;
    plainUs.reserve(size_t(kTicks));
    checkpointUs.reserve(size_t(kTicks / ticksPerCheckpoint));
    double totalUs = 0;
    qint64 days = 0;
    qint64 notifications = 0;
    qint64 saves = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        // Each day gets a fresh clock, repository and controller, built off the timer. The
        // controller is declared last so that it is destroyed before the two objects it was given.
        test::FakeClock clock;
        MemoryRepository repository;
        StudyController controller({.repository = repository}, initial, clock);
        controller.addListener([&] { ++notifications; });
        controller.start(blockId);
        bench.ResumeTiming();

        // Counting from 1 makes i * 250 ms the time elapsed after the tick, so tick 20 is the
        // first checkpoint. The last tick, 345,600, is also a multiple of 20, which puts the end
        // of the block among the checkpoint samples.
        for (qint64 i = 1; i <= kTicks; ++i) {
            const auto before = std::chrono::steady_clock::now();
            clock.advance(StudyController::kTickMs);
            const double us =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - before).count();
            // The sample is stored after the clock reading, so growth of the vectors, which gather
            // all the days, stays out of the per-tick figures.
            totalUs += us;
            (i % ticksPerCheckpoint == 0 ? checkpointUs : plainUs).push_back(us);
        }

        bench.PauseTiming();
        // A session that stopped early or was split would leave cheap idle ticks and flattering
        // averages, so the day counts only if it added exactly one entry of the full length.
        if (controller.activeBlockId() || !controller.completion().value()
            || controller.state()->entries().size() != initial->entries().size() + 1
            || controller.state()->entries().last()->durationMs != kDayMs)
            bench.SkipWithError("the block did not run to its end as one entry");
        ++days;
        saves += repository.saves;
        bench.ResumeTiming();
    }
    // Sorts the caller's samples in place and takes the rank rounded down: of 51,840 checkpoint
    // samples, 0.99 picks index 51,320, and 1.0 picks the largest.
    const auto percentile = [](std::vector<double> &values, double p) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[size_t(p * double(values.size() - 1))];
    };
    const auto mean = [](const std::vector<double> &values) {
        double sum = 0;
        for (double v : values)
            sum += v;
        return values.empty() ? 0.0 : sum / double(values.size());
    };
    bench.counters["ticks_per_day"] = double(kTicks);
    bench.counters["avg_tick_us"] = totalUs / double(days * kTicks);
    bench.counters["avg_plain_tick_us"] = mean(plainUs);
    bench.counters["avg_checkpoint_tick_us"] = mean(checkpointUs);
    bench.counters["p99_checkpoint_tick_us"] = percentile(checkpointUs, 0.99);
    // Each tick is in just one of the two lists, so the larger of their maxima is the slowest tick
    // overall.
    bench.counters["max_tick_us"] = std::max(percentile(plainUs, 1.0), percentile(checkpointUs, 1.0));
    bench.counters["saves_per_day"] = double(saves) / double(days);
    bench.counters["notifications_per_day"] = double(notifications) / double(days);
}
BENCHMARK(BM_DayOfTicks)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
