// The whole start-up of the real program on a student's data, as a user starts it: from the exec
// of the program to the first frame in which the sessions page painted (the preview, the state
// load, the folders, the stores, the controllers and the shell all behind it), on a data folder
// with a year of heavy use (the state of state_save_bench) and 10,000 flashcards. Run in turns
// with a bare Qt window of the same size, both offscreen, so that a change of the machine's load
// falls on both; reported are both medians and their ratio. Also the resident memory of the
// program once the page is shown and the program has been idle for a second and a half.
//
// The data folder lives in a temporary XDG_DATA_HOME: the user's own folder is never touched.

#include "base/clock.h"
#include "data/flashcards/discipline_flashcard_store.h"
#include "data/study/file_study_repository.h"
#include "data/study/storage_session.h"
#include "support/bare_window.h"
#include "support/study_year.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

constexpr int kStartupCards = 10'000;
constexpr int kStartupIdleMs = 1'500;

// A temporary XDG data home holding the data folder of a year of heavy use, written through the
// program's own storage session and stores, as the program itself would have left it.
class YearDataHome {
public:
    YearDataHome()
    {
        if (!_home.isValid())
            return;
        const QByteArray before = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(_home.path()));
        try {
            const std::shared_ptr<StorageSession> session = QCoro::waitFor(StorageSession::open());
            QCoro::waitFor(session->repository()->save(bench::oneYearState()));
            QCoro::waitFor(
                session->flashcardStore()->save(bench::flashcardLibrary(systemClock().now(), kStartupCards)));
            QCoro::waitFor(session->close());
            _ready = true;
        } catch (...) {
            _ready = false;
        }
        if (before.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", before);
    }

    [[nodiscard]] bool ready() const { return _ready; }
    [[nodiscard]] QString path() const { return _home.path(); }

private:
    QTemporaryDir _home;
    bool _ready = false;
};

const YearDataHome &yearDataHome()
{
    static const YearDataHome home;
    return home;
}

struct StartupRun {
    QString program;
    QStringList arguments;
};

StartupRun programRun()
{
    // TIRVEN_BENCH_PROGRAM names another build of the program, to compare with this one.
    const QString other = qEnvironmentVariable("TIRVEN_BENCH_PROGRAM");
    return {other.isEmpty() ? QStringLiteral(TIRVEN_HOST_PROGRAM) : other, {}};
}

StartupRun bareRun()
{
    return {QCoreApplication::applicationFilePath(), {u"--bare-window"_s}};
}

QProcessEnvironment startupEnvironment(const QTemporaryDir &scratch, const QString &shot)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"XDG_DATA_HOME"_s, yearDataHome().path());
    environment.insert(u"XDG_RUNTIME_DIR"_s, scratch.path());
    environment.insert(u"TIRVEN_SCREENSHOT"_s, shot);
    environment.insert(u"TIRVEN_SCREENSHOT_OF"_s, u"sessions-page"_s);
    return environment;
}

// Runs a program to the frame it times and saves; nothing when it fails or does not save it.
std::optional<double> startupMs(const StartupRun &run, const QProcessEnvironment &environment,
                                const QString &shot)
{
    QFile::remove(shot);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(run.program, run.arguments);
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0 || !QFile::exists(shot))
        return std::nullopt;
    bool read = false;
    const qint64 ns = QImageReader(shot, "png").text(u"first-frame-ns"_s).toLongLong(&read);
    if (!read)
        return std::nullopt;
    return double(ns) / 1e6;
}

double startupMedian(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void programToBareWindow(benchmark::State &state)
{
    if (!yearDataHome().ready()) {
        state.SkipWithError("the data folder of the year could not be written");
        return;
    }
    QTemporaryDir scratch;
    const QString shot = scratch.filePath(u"sessions-page.png"_s);
    const QProcessEnvironment environment = startupEnvironment(scratch, shot);
    const std::vector<StartupRun> runs{programRun(), bareRun()};
    std::vector<std::vector<double>> frameMs(runs.size());
    for (auto _ : state) {
        for (size_t i = 0; i < runs.size(); ++i) {
            const std::optional<double> ms = startupMs(runs[i], environment, shot);
            if (!ms) {
                state.SkipWithError("a program did not save its sessions page (or bare window) frame");
                return;
            }
            frameMs[i].push_back(*ms);
        }
    }
    const double program = startupMedian(frameMs[0]);
    const double bare = startupMedian(frameMs[1]);
    state.counters["sessions_page_p50_ms"] = program;
    state.counters["bare_first_frame_p50_ms"] = bare;
    state.counters["ratio_to_bare"] = program / bare;
}
BENCHMARK(programToBareWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// VmRSS of a running process, in kB; nothing when it cannot be read.
std::optional<double> residentKb(qint64 pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    static const QRegularExpression line(uR"(^VmRSS:\s+(\d+)\s+kB$)"_s, QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromLatin1(status.readAll()));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toDouble();
}

// The program is started, shows the sessions page, stays idle, and its resident memory is read.
void programIdleMemory(benchmark::State &state)
{
    if (!yearDataHome().ready()) {
        state.SkipWithError("the data folder of the year could not be written");
        return;
    }
    QTemporaryDir scratch;
    const QString shot = scratch.filePath(u"sessions-page.png"_s);
    QProcessEnvironment environment = startupEnvironment(scratch, shot);
    // Open long enough after the picture for the read below.
    environment.insert(u"TIRVEN_SCREENSHOT_HOLD_MS"_s, QString::number(kStartupIdleMs + 3'000));
    std::vector<double> rssMb;
    for (auto _ : state) {
        QFile::remove(shot);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(programRun().program, programRun().arguments);
        process.waitForStarted(60'000);
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(shot) && process.state() == QProcess::Running && waited.elapsed() < 60'000)
            process.waitForFinished(10);
        std::optional<double> kb;
        if (QFile::exists(shot) && process.state() == QProcess::Running) {
            QThread::msleep(kStartupIdleMs);
            kb = residentKb(process.processId());
        }
        const bool finished = process.waitForFinished(60'000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
        if (!kb || !finished) {
            state.SkipWithError("the program did not show its sessions page and stay idle");
            return;
        }
        rssMb.push_back(*kb / 1024.0);
    }
    state.counters["idle_rss_p50_mb"] = startupMedian(rssMb);
}
BENCHMARK(programIdleMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    if (argc == 2 && std::strcmp(argv[1], "--bare-window") == 0)
        return bench::bareWindow(argc, argv, sinceStart);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
