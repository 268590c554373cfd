// JSON writing and reading of a document of about 1 MB, shaped like a large state file:
// thousands of small objects with texts, integers, reals and nested arrays.
#include "base/json.h"

#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// Builds the value on the first call and hands out the same const reference afterwards. Each
// benchmark calls it before its loop, so building stays out of the timings and the cases work on
// equal content.
const Json &document()
{
    static const Json doc = [] {
        Json entries = Json::array();
        for (int i = 0; i < 3'800; ++i) {
            Json run = Json::object();
            run["text"] = utf8(u"Revisão de cálculo, página %1"_s.arg(i));
            run["style"] = {{"bold", i % 2 == 0}, {"fontSize", 16.0}, {"color", nullptr}};
            // A braced list whose items are all pairs starting with a string becomes an object,
            // while the three numbers of "tags" become an array. For i = 14 the entry has id
            // "1700000000000014-14", disciplineId "d2", durationMs 1500014, ratio 2.0 and tags
            // [14, 28, 42]. Dividing by 7.0 gives mostly reals with long fractions.
            entries.push_back({
                {"id", utf8(u"%1-%2"_s.arg(1'700'000'000'000'000LL + i).arg(i))},
                {"disciplineId", utf8(u"d%1"_s.arg(i % 12))},
                {"startedAt", "2026-03-07T09:05:03.123Z"},
                {"durationMs", 25 * 60'000 + i},
                {"ratio", i / 7.0},
                {"tags", {i, i * 2, i * 3}},
                {"runs", Json::array({run})},
            });
        }
        return Json{{"format", "tirven-daxo"}, {"schemaVersion", 34}, {"data", entries}};
    }();
    return doc;
}

void encodeCompact(benchmark::State &state)
{
    const Json &doc = document();
    std::int64_t bytes = 0;
    // The text is created and destroyed inside the loop, so its allocation and release are part of
    // the measured time.
    for (auto _ : state) {
        const QByteArray text = toJsonUtf8(doc);
        bytes += text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    // The library expects the total over all iterations here, not the size of one text, and
    // derives the rate from it.
    state.SetBytesProcessed(bytes);
    // Encodes once more after timing has ended, just to report the size of a single text.
    state.counters["docBytes"] = double(toJsonUtf8(doc).size());
}
BENCHMARK(encodeCompact)->Unit(benchmark::kMillisecond);

void encodePretty(benchmark::State &state)
{
    const Json &doc = document();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const QByteArray text = toJsonPrettyUtf8(doc);
        bytes += text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    // The rate counts the bytes of this layout, so compare time per iteration, not bytes per
    // second, with the compact case.
    state.SetBytesProcessed(bytes);
}
BENCHMARK(encodePretty)->Unit(benchmark::kMillisecond);

// The QString form adds the UTF-8 to UTF-16 conversion.
void encodePrettyText(benchmark::State &state)
{
    const Json &doc = document();
    for (auto _ : state) {
        const QString text = toJsonPretty(doc);
        benchmark::DoNotOptimize(text.constData());
    }
}
BENCHMARK(encodePrettyText)->Unit(benchmark::kMillisecond);

// The library's own writer, for comparison (it writes 1.0 as "1.0" too, but not every real).
void encodePrettyNlohmann(benchmark::State &state)
{
    const Json &doc = document();
    for (auto _ : state) {
        const std::string text = doc.dump(2);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(encodePrettyNlohmann)->Unit(benchmark::kMillisecond);

void decodeUtf8(benchmark::State &state)
{
    // Encoded ahead of the loop, so only parsing and destroying the parsed tree are timed.
    const QByteArray text = toJsonUtf8(document());
    for (auto _ : state) {
        const Json doc = parseJson(text);
        benchmark::DoNotOptimize(&doc);
    }
    // The input never changes, so iterations times its size gives the total without a running sum.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * text.size());
    state.counters["docBytes"] = double(text.size());
}
BENCHMARK(decodeUtf8)->Unit(benchmark::kMillisecond);

void decodePrettyUtf8(benchmark::State &state)
{
    const QByteArray text = toJsonPrettyUtf8(document());
    for (auto _ : state) {
        const Json doc = parseJson(text);
        benchmark::DoNotOptimize(&doc);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * text.size());
    state.counters["docBytes"] = double(text.size());
}
BENCHMARK(decodePrettyUtf8)->Unit(benchmark::kMillisecond);

// The QString form adds the UTF-16 to UTF-8 conversion.
void decodeText(benchmark::State &state)
{
    const QString text = toJsonText(document());
    for (auto _ : state) {
        const Json doc = parseJson(text);
        benchmark::DoNotOptimize(&doc);
    }
}
BENCHMARK(decodeText)->Unit(benchmark::kMillisecond);

// The library's own reader without the nesting check, for comparison.
void decodeNlohmann(benchmark::State &state)
{
    const QByteArray text = toJsonUtf8(document());
    for (auto _ : state) {
        // Takes the bytes as a begin and end pointer pair, so no QString conversion enters the
        // comparison.
        const Json doc = Json::parse(text.constData(), text.constData() + text.size());
        benchmark::DoNotOptimize(&doc);
    }
}
BENCHMARK(decodeNlohmann)->Unit(benchmark::kMillisecond);

} // namespace

// Defines main, so it must stand outside the unnamed namespace.
BENCHMARK_MAIN();
