// Importing a photograph as the wallpaper: a 7000 × 5000 JPEG (35 million pixels, under the
// decode cap) read, scaled to the stored size and encoded with its glass copy, as the settings
// page does it. Reported: the whole import, and the longest the event loop went without a turn
// while it ran (the window's responsiveness: the work belongs on a worker).

#include "platform/settings/wallpaper_import.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

using namespace tirven;

namespace {

QByteArray photograph()
{
    static const QByteArray bytes = [] {
        QImage image(7000, 5000, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient sky(0, 0, 7000, 5000);
        sky.setColorAt(0, QColor(40, 60, 110));
        sky.setColorAt(0.6, QColor(200, 140, 90));
        sky.setColorAt(1, QColor(30, 30, 40));
        painter.fillRect(image.rect(), sky);
        // Some detail, so the encoder and the decoder have more than a gradient to do.
        for (int i = 0; i < 400; ++i)
            painter.fillRect((i * 7919) % 7000, (i * 104729) % 5000, 120, 80,
                             QColor::fromHsv(i % 360, 120, 200));
        painter.end();
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 90);
        return out;
    }();
    return bytes;
}

QCoro::Task<> importOnce(QByteArray bytes, bool *done)
{
    (void)co_await prepareWallpaper(std::move(bytes));
    *done = true;
}

void BM_ImportLargePhotograph(benchmark::State &bench)
{
    const QByteArray bytes = photograph();
    qint64 longestGap = 0;
    for (auto _ : bench) {
        bool done = false;
        QElapsedTimer turn;
        turn.start();
        QCoro::Task<> task = importOnce(bytes, &done);
        qint64 gap = turn.restart();
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            gap = std::max(gap, turn.restart());
        }
        longestGap = std::max(longestGap, gap);
    }
    bench.counters["longest_loop_gap_ms"] = double(longestGap);
    bench.counters["source_mib"] = double(bytes.size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ImportLargePhotograph)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
