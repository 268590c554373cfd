// The insights page's report over a year of use: 5,000 entries of 30 disciplines spread over the
// last 365 days (some across midnight), built for the week, the month and the whole history, in
// the zone of São Paulo and in Berlin's, which crosses two daylight-saving changes in the year.
// Target: the three periods together in under 5 ms.

#include "domain/insights/study_report.h"
#include "domain/insights/study_streak.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <ctime>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

class BenchZone {
public:
    explicit BenchZone(const char *zone)
    {
        qputenv("TZ", zone);
        tzset();
    }
};

StudyState yearOfStudy(const DateTime &now)
{
    QList<DisciplineRef> disciplines;
    for (int i = 0; i < 30; ++i)
        disciplines.append(makeRef<Discipline>(
            Discipline{.id = u"d"_s + QString::number(i), .name = u"Disciplina "_s + QString::number(i)}));
    QList<StudyEntryRef> entries;
    const DateTime first = now.addDays(-365);
    const qint64 spanMs = (now - first).inMs();
    for (int i = 0; i < 5'000; ++i) {
        // Evenly spread starts at odd hours, so that about one in twelve crosses midnight.
        const DateTime start = first + Duration::fromMs(spanMs / 5'000 * i + (i % 7) * 3'600'000);
        entries.append(makeRef<StudyEntry>(StudyEntry{.disciplineId = disciplines[i % 30]->id,
                                                      .startedAt = start.toUtc(),
                                                      .durationMs = 25 * 60'000 + (i % 5) * 20 * 60'000}));
    }
    return StudyState{StudyState::Fields{.disciplines = disciplines, .entries = entries}};
}

void reportOfAYear(benchmark::State &run, const char *zone)
{
    const BenchZone pinned(zone);
    const DateTime now = DateTime::local(2026, 12, 14, 20, 0);
    const StudyState state = yearOfStudy(now);
    for (auto _ : run) {
        for (ReportPeriod period : {ReportPeriod::week, ReportPeriod::month, ReportPeriod::all}) {
            StudyReport report = buildStudyReport(state, now, period);
            benchmark::DoNotOptimize(report);
        }
    }
}

void streakOfAYear(benchmark::State &run, const char *zone)
{
    const BenchZone pinned(zone);
    const DateTime now = DateTime::local(2026, 12, 14, 20, 0);
    const StudyState state = yearOfStudy(now);
    for (auto _ : run) {
        StudyStreak streak = studyStreak(state, now, std::nullopt, {6, 7});
        benchmark::DoNotOptimize(streak);
    }
}

} // namespace

BENCHMARK_CAPTURE(reportOfAYear, saoPaulo, "America/Sao_Paulo")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(reportOfAYear, berlin, "Europe/Berlin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(streakOfAYear, berlin, "Europe/Berlin")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
