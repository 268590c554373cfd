// Encoding and decoding a study state of one year of use: 5,000 entries, 200 blocks and 30
// disciplines with 10 note pages of 2,000 characters each. Decoding includes every check.

#include "base/json.h"
#include "data/study/state_record_codec.h"
#include "domain/study/study_state.h"

#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

QString idOf(const char *prefix, int n)
{
    return QString::fromLatin1(prefix) + QString::number(1'767'225'600'000'000LL + n) + u'-'
        + QString::number(n);
}

// A page of about 2,000 characters in ten runs: plain and bold text, line breaks, one centred
// paragraph, so that both passes of the document's normal form have work to do.
NotePageRef notePage(int discipline, int page)
{
    NoteStyle bold;
    bold.bold = true;
    NoteStyle centred;
    centred.align = NoteAlign::center;
    const QString words = u"Fotossíntese converte energia luminosa em química. "_s;
    QList<NoteRun> runs;
    for (int i = 0; i < 10; ++i) {
        QString text;
        while (text.size() < 195)
            text += words;
        text.truncate(195);
        text += (i % 3 == 2) ? u"\n"_s : u" "_s;
        runs.append(NoteRun(text, i % 2 ? bold : (i == 4 ? centred : NoteStyle{})));
    }
    return makeRef<NotePage>(NotePage{.id = idOf("p", discipline * 100 + page),
                                      .title = u"Página %1"_s.arg(page + 1),
                                      .document = NoteDocument::make(runs)});
}

StudyState yearOfUse()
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
    for (int b = 0; b < 200; ++b) {
        f.blocks.append(makeRef<StudyBlock>(
            StudyBlock{idOf("b", b), f.disciplines[b % 30]->id, 1'500'000, (b * 7'919) % 1'500'000}));
    }
    const DateTime start = DateTime::utc(2025, 1, 1, 8);
    for (int e = 0; e < 5'000; ++e) {
        f.entries.append(makeRef<StudyEntry>(
            StudyEntry{f.disciplines[e % 30]->id, start + Duration::fromMinutes(e * 105), 1'500'000 + e}));
    }
    f.goal = u"Aprovação no vestibular"_s;
    f.goalDate = DateTime::local(2026, 11, 8);
    for (int m = 0; m < 12; ++m)
        f.milestones.append(makeRef<Milestone>(
            Milestone{idOf("m", m), u"Simulado %1"_s.arg(m + 1), DateTime::local(2025, m + 1, 15), m < 6}));
    return StudyState(std::move(f));
}

void BM_EncodeState(benchmark::State &bench)
{
    const StudyState state = yearOfUse();
    for (auto _ : bench) {
        QByteArray text = toJsonUtf8(toJson(state));
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_EncodeState)->Unit(benchmark::kMillisecond);

void BM_DecodeState(benchmark::State &bench)
{
    const QByteArray text = toJsonUtf8(toJson(yearOfUse()));
    bench.counters["bytes"] = double(text.size());
    for (auto _ : bench) {
        StudyState state = studyStateFromJson(parseJson(text));
        benchmark::DoNotOptimize(state);
    }
}
BENCHMARK(BM_DecodeState)->Unit(benchmark::kMillisecond);

// The records' share of decoding, checks included: the JSON tree is already parsed.
void BM_StateFromJson(benchmark::State &bench)
{
    const Json json = toJson(yearOfUse());
    for (auto _ : bench) {
        StudyState state = studyStateFromJson(json);
        benchmark::DoNotOptimize(state);
    }
}
BENCHMARK(BM_StateFromJson)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
