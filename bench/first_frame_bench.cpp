// From the start of main to the first frame: the real program (host and app library, with the
// screenshot development aid, which saves a picture of the first frame with the time it took and
// closes the window) against a bare Qt window of the same size that does the same, started by
// this program. Both run offscreen. Reported: the median time to the first frame and the CPU
// time of a whole run of the child process (start, frame, picture, exit).

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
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

// Starts `program` once per iteration and waits for it to save its first frame and exit.
void runToFirstFrame(benchmark::State &state, const QString &program, const QStringList &arguments)
{
    QTemporaryDir dir;
    const QString shot = dir.filePath(u"first-frame.png"_s);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"TIRVEN_SCREENSHOT"_s, shot);
    environment.insert(u"XDG_RUNTIME_DIR"_s, dir.path());
    double cpuMs = 0;
    std::vector<double> frameMs;
    for (auto _ : state) {
        QFile::remove(shot);
        const double cpuBefore = childrenCpuMs();
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, arguments);
        if (!process.waitForFinished(60'000) || process.exitCode() != 0 || !QFile::exists(shot)) {
            state.SkipWithError("the program did not save its first frame");
            break;
        }
        cpuMs += childrenCpuMs() - cpuBefore;
        bool read = false;
        const qint64 ns = QImageReader(shot, "png").text(u"first-frame-ns"_s).toLongLong(&read);
        if (!read) {
            state.SkipWithError("the picture does not tell the time of the first frame");
            break;
        }
        frameMs.push_back(double(ns) / 1e6);
    }
    if (frameMs.empty())
        return;
    std::sort(frameMs.begin(), frameMs.end());
    state.counters["first_frame_p50_ms"] = frameMs[frameMs.size() / 2];
    state.counters["cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
}

void tirvenFirstFrame(benchmark::State &state)
{
    // TIRVEN_BENCH_PROGRAM names another build of the program, to compare with this one.
    const QString other = qEnvironmentVariable("TIRVEN_BENCH_PROGRAM");
    runToFirstFrame(state, other.isEmpty() ? QStringLiteral(TIRVEN_HOST_PROGRAM) : other,
                    {u"--verify-startup-isolated"_s});
}
BENCHMARK(tirvenFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void bareWindowFirstFrame(benchmark::State &state)
{
    runToFirstFrame(state, QCoreApplication::applicationFilePath(), {u"--bare-window"_s});
}
BENCHMARK(bareWindowFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// A window that fills itself with one colour and notes when its first frame was painted.
class BareWindow final : public QWidget {
public:
    explicit BareWindow(const QElapsedTimer &sinceStart)
        : _sinceStart(sinceStart)
    {
    }

    qint64 firstFrameNs = -1;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), QColor(0x0F, 0x0F, 0x12));
        if (firstFrameNs >= 0)
            return;
        firstFrameNs = _sinceStart.nsecsElapsed();
        // Saved as the program saves its own first frame, then closed.
        QTimer::singleShot(0, this, [this] {
            QImage shot = grab().toImage();
            shot.setText(u"first-frame-ns"_s, QString::number(firstFrameNs));
            if (!shot.save(qEnvironmentVariable("TIRVEN_SCREENSHOT")))
                std::fprintf(stderr, "Screenshot not saved\n");
            close();
        });
    }

private:
    const QElapsedTimer &_sinceStart;
};

int bareWindow(int argc, char **argv, const QElapsedTimer &sinceStart)
{
    QApplication application(argc, argv);
    BareWindow window(sinceStart);
    window.resize(1280, 720);
    window.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    if (argc == 2 && std::strcmp(argv[1], "--bare-window") == 0)
        return bareWindow(argc, argv, sinceStart);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
