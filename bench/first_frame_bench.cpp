// From the start of main to the first frame: the real program (host and app library, with the
// screenshot development aid, which saves a picture of the first frame with the time it took and
// closes the window) against a bare Qt window of the same size that does the same, started by
// this program. Both run offscreen. Reported: the median time to the first frame and the CPU
// time of a whole run of the child process (start, frame, picture, exit); tirvenToBareWindow
// runs both in turns and gives the ratio of their medians. Both stop their clocks at the same event,
// when the first frame has been painted into the window (host/first_frame_clock.h).

#include "support/bare_window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

double childrenCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1'000 + double(t.tv_usec) / 1'000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct FirstFrameRun {
    QString program;
    QStringList arguments;
};

// Runs a program to its first frame; the child's CPU time goes to `cpuMs`. Nothing on failure.
std::optional<double> firstFrameMs(const FirstFrameRun &run, const QProcessEnvironment &environment,
                                   const QString &shot, double &cpuMs)
{
    QFile::remove(shot);
    const double cpuBefore = childrenCpuMs();
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(run.program, run.arguments);
    if (!process.waitForFinished(60'000) || process.exitCode() != 0 || !QFile::exists(shot))
        return std::nullopt;
    cpuMs += childrenCpuMs() - cpuBefore;
    bool read = false;
    const qint64 ns = QImageReader(shot, "png").text(u"first-frame-ns"_s).toLongLong(&read);
    if (!read)
        return std::nullopt;
    return double(ns) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Starts each of `runs` in turn once per iteration and waits for it to save its first frame and
// exit. Taking turns keeps a change of the machine's load from falling on one program only.
void runToFirstFrame(benchmark::State &state, const std::vector<FirstFrameRun> &runs)
{
    QTemporaryDir dir;
    const QString shot = dir.filePath(u"first-frame.png"_s);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"TIRVEN_SCREENSHOT"_s, shot);
    environment.insert(u"XDG_RUNTIME_DIR"_s, dir.path());
    double cpuMs = 0;
    std::vector<std::vector<double>> frameMs(runs.size());
    bool failed = false;
    for (auto _ : state) {
        for (size_t i = 0; i < runs.size() && !failed; ++i) {
            const std::optional<double> ms = firstFrameMs(runs[i], environment, shot, cpuMs);
            if (ms)
                frameMs[i].push_back(*ms);
            else
                failed = true;
        }
        if (failed) {
            state.SkipWithError("a program did not save its first frame with its time");
            break;
        }
    }
    if (failed || frameMs.front().empty())
        return;
    state.counters["first_frame_p50_ms"] = median(frameMs.front());
    if (runs.size() == 1) {
        state.counters["cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
    } else {
        state.counters["bare_first_frame_p50_ms"] = median(frameMs.back());
        state.counters["ratio_to_bare"] = median(frameMs.front()) / median(frameMs.back());
    }
}

FirstFrameRun tirvenRun()
{
    // TIRVEN_BENCH_PROGRAM names another build of the program, to compare with this one.
    const QString other = qEnvironmentVariable("TIRVEN_BENCH_PROGRAM");
    return {other.isEmpty() ? QStringLiteral(TIRVEN_HOST_PROGRAM) : other, {u"--verify-startup-isolated"_s}};
}

FirstFrameRun bareRun()
{
    return {QCoreApplication::applicationFilePath(), {u"--bare-window"_s}};
}

void tirvenFirstFrame(benchmark::State &state)
{
    runToFirstFrame(state, {tirvenRun()});
}
BENCHMARK(tirvenFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void bareWindowFirstFrame(benchmark::State &state)
{
    runToFirstFrame(state, {bareRun()});
}
BENCHMARK(bareWindowFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The program and the bare window in turns: the ratio of their medians within one run.
void tirvenToBareWindow(benchmark::State &state)
{
    runToFirstFrame(state, {tirvenRun(), bareRun()});
}
BENCHMARK(tirvenToBareWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    if (argc == 2 && std::strcmp(argv[1], "--bare-window") == 0)
        return tirven::bench::bareWindow(argc, argv, sinceStart);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
