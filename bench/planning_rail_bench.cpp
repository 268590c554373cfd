// The notice rail paints on every frame of its animations and of the strings' motion; its glow
// halos are blurred each time. How long one frame's halos take at the board's usual sizes.
#include "ui/pages/planning/notice_rail_painter.h"
#include "ui/pages/planning/planning_blur.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <benchmark/benchmark.h>

namespace {

// Four strings fanning out from the knot to notices 50 px apart, as a board of four notices draws them.
QPainterPath railBenchStrings(double height)
{
    QPainterPath path;
    const QPointF hub(48, height / 2);
    for (int i = 0; i < 4; ++i) {
        const double y = 40 + i * (height - 80) / 3;
        const double end = 150;
        const double bend = hub.x() + 0.62 * (end - hub.x());
        path.moveTo(hub.x() + 3.5, hub.y());
        path.cubicTo(QPointF(bend, hub.y()), QPointF(bend, y), QPointF(end, y));
    }
    return path;
}

void railHaloFrame(benchmark::State &state)
{
    const double ratio = double(state.range(0));
    const double height = double(state.range(1));
    QImage frame((QSizeF(420, height) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(ratio);
    const QPainterPath strings = railBenchStrings(height);
    const QPen pen(QColor(0x6F, 0xD6, 0x9A, 115), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    for (auto _ : state) {
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::Antialiasing);
        tirven::paintBlurred(painter, strings.boundingRect().adjusted(-3, -3, 3, 3),
                             tirven::NoticeRailPainter::kHaloSigma,
                             [&](QPainter &layer) { layer.strokePath(strings, pen); });
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(railHaloFrame)
    ->Args({1, 240})
    ->Args({1, 480})
    ->Args({2, 240})
    ->Args({2, 480})
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
