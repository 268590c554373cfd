// One frame of each ambient effect at its largest size: the simulation step plus the
// painting it feeds. Each must stay well inside its 33 ms beat (a tenth of it, 3.3 ms).
#include "domain/effects/butterfly_flock.h"
#include "domain/effects/ember_drift.h"
#include "domain/effects/fire_field.h"
#include "domain/effects/smoke_mist.h"
#include "domain/effects/smoke_noise.h"
#include "ui/effects/butterfly_brush.h"
#include "ui/effects/moon_butterflies.h"
#include "ui/effects/smoke_painter.h"
#include "ui/effects/spark_brush.h"
#include "ui/effects/tir_embers.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace tirven;

namespace {

constexpr double kBenchStep = 1.0 / 30;

// The smoke on a card that reaches the largest grid (160 × 24 cells, 480 × 72 dye cells),
// its image stretched over the card. Arguments: card width and height.
void smokeFrame(benchmark::State &state)
{
    const QSizeF card(double(state.range(0)), double(state.range(1)));
    SmokeMist mist(SmokeNoise::pixels());
    QImage frame;
    QImage target(card.toSize(), QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::black);
    int i = 0;
    for (auto _ : state) {
        const QPointF pointer(card.width() * (0.5 + 0.4 * std::sin(i * 0.21)), card.height() / 2);
        mist.step(kBenchStep, card, pointer, false);
        mist.publish(QColor(0x7C5CFF), frame);
        QPainter painter(&target);
        SmokePainter::paint(painter, frame, QRectF(QPointF(), card), true);
        ++i;
    }
    benchmark::DoNotOptimize(target.constBits());
}
BENCHMARK(smokeFrame)->Args({1280, 192})->Args({2000, 400})->Unit(benchmark::kMillisecond);

// A full flock of nine butterflies over a 1920 × 1080 window.
void butterflyFrame(benchmark::State &state)
{
    auto flock = ButterflyFlock::alive(true, EffectRandom(3));
    flock.setLedges({{300, 900, 700}, {1100, 1700, 500}});
    while (flock.butterflies().size() < 9)
        flock.step(kBenchStep);
    QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::black);
    ButterflyBrush brush;
    const double scale = 1920.0 / 2000;
    for (auto _ : state) {
        flock.setPointer(QPointF(1000, 560));
        flock.step(kBenchStep);
        QPainter painter(&target);
        for (const Butterfly &b : flock.butterflies())
            brush.paint(painter, b, b.position * scale, b.size / 2 * scale, 1);
    }
    benchmark::DoNotOptimize(target.constBits());
}
BENCHMARK(butterflyFrame)->Unit(benchmark::kMillisecond);

// The flock's step alone, to tell simulation from painting.
void butterflyStep(benchmark::State &state)
{
    auto flock = ButterflyFlock::alive(true, EffectRandom(3));
    flock.setLedges({{300, 900, 700}, {1100, 1700, 500}});
    for (auto _ : state) {
        flock.setPointer(QPointF(1000, 560));
        flock.step(kBenchStep);
    }
    benchmark::DoNotOptimize(flock.butterflies().data());
}
BENCHMARK(butterflyStep)->Unit(benchmark::kMicrosecond);

// The smoke's simulation and publishing alone, without the stretched drawing.
void smokeStep(benchmark::State &state)
{
    const QSizeF card(2000, 400);
    SmokeMist mist(SmokeNoise::pixels());
    QImage frame;
    int i = 0;
    for (auto _ : state) {
        const QPointF pointer(card.width() * (0.5 + 0.4 * std::sin(i * 0.21)), card.height() / 2);
        mist.step(kBenchStep, card, pointer, false);
        mist.publish(QColor(0x7C5CFF), frame);
        ++i;
    }
    benchmark::DoNotOptimize(frame.constBits());
}
BENCHMARK(smokeStep)->Unit(benchmark::kMillisecond);

// The ember drift at its caps (28 embers, 90 sparks, the pointer stirring) over 1920 × 1080,
// its sparks painted.
void emberFrame(benchmark::State &state)
{
    const QSizeF layer(1920, 1080);
    auto drift = EmberDrift::alive(EffectRandom(5));
    drift.setLedges({{300, 900, 600}, {1000, 1600, 400}});
    QImage target(layer.toSize(), QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::black);
    const SparkBrush brush;
    int i = 0;
    for (auto _ : state) {
        drift.setPointer(QPointF(960 + 500 * std::sin(i * 0.3), 700));
        drift.step(layer, kBenchStep);
        QPainter painter(&target);
        for (const Spark &s : drift.sparks())
            brush.paint(painter, s);
        ++i;
    }
    state.counters["sparks"] = double(drift.sparks().size());
    benchmark::DoNotOptimize(target.constBits());
}
BENCHMARK(emberFrame)->Unit(benchmark::kMillisecond);

// One frame of the tir character's ember layer over a 1920 × 1080 window with the drift at its
// caps: the step, both layers painted where they changed (as the widgets repaint them), the
// areas told to the glass and the back layer drawn for the glass's half-scale capture.
void emberLayerFrame(benchmark::State &state)
{
    const QSizeF layer(1920, 1080);
    auto drift = EmberDrift::alive(EffectRandom(5));
    drift.setLedges({{300, 900, 600}, {1000, 1600, 400}});
    for (int i = 0; i < 300; ++i) {
        drift.setPointer(QPointF(960 + 500 * std::sin(i * 0.3), 700));
        drift.step(layer, kBenchStep);
    }
    QImage back(layer.toSize(), QImage::Format_ARGB32_Premultiplied);
    QImage front(layer.toSize(), QImage::Format_ARGB32_Premultiplied);
    QImage glass((layer / 2).toSize(), QImage::Format_ARGB32_Premultiplied);
    back.fill(Qt::black);
    front.fill(Qt::black);
    const SparkBrush brush;
    int i = 0;
    std::size_t areas = 0;
    for (auto _ : state) {
        drift.setPointer(QPointF(960 + 500 * std::sin(i * 0.3), 700));
        drift.step(layer, kBenchStep);
        for (const auto &[image, isFront] : {std::pair{&back, false}, std::pair{&front, true}}) {
            QRegion region;
            for (const QRect &r : TirEmbers::paintedAreas(drift, layer, isFront))
                region += r;
            QPainter painter(image);
            painter.setClipRegion(region);
            TirEmbers::paintDrift(painter, drift, layer, isFront, brush);
        }
        areas += TirEmbers::glassAreas(drift).size();
        glass.fill(Qt::transparent);
        QPainter painter(&glass);
        painter.scale(0.5, 0.5);
        TirEmbers::paintSeenByGlass(painter, drift, layer, brush);
        ++i;
    }
    state.counters["embers"] = double(drift.embers().size());
    state.counters["sparks"] = double(drift.sparks().size());
    benchmark::DoNotOptimize(areas);
    benchmark::DoNotOptimize(back.constBits());
}
BENCHMARK(emberLayerFrame)->Unit(benchmark::kMillisecond);

// One frame of the mage character's butterfly layer over a 1920 × 1080 window with the flock at
// its cap: the step, both layers painted where they changed (as the widgets repaint them), the
// areas told to the glass and the back layer drawn for the glass's half-scale capture.
void moonLayerFrame(benchmark::State &state)
{
    const QSizeF layer(1920, 1080);
    auto flock = ButterflyFlock::alive(true, EffectRandom(3));
    flock.setLedges({{300, 900, 700}, {1100, 1700, 500}});
    while (flock.butterflies().size() < std::size_t(ButterflyFlock::kAliveCap))
        flock.step(kBenchStep);
    QImage back(layer.toSize(), QImage::Format_ARGB32_Premultiplied);
    QImage front(layer.toSize(), QImage::Format_ARGB32_Premultiplied);
    QImage glass((layer / 2).toSize(), QImage::Format_ARGB32_Premultiplied);
    back.fill(Qt::black);
    front.fill(Qt::black);
    ButterflyBrush backBrush;
    ButterflyBrush frontBrush;
    ButterflyBrush glassBrush;
    int i = 0;
    std::size_t areas = 0;
    for (auto _ : state) {
        flock.setPointer(QPointF(1000 + 500 * std::sin(i * 0.3), 700));
        flock.step(kBenchStep);
        for (const auto &[image, isFront] : {std::pair{&back, false}, std::pair{&front, true}}) {
            QRegion region;
            for (const QRect &r : MoonButterflies::paintedAreas(flock, layer, isFront))
                region += r;
            QPainter painter(image);
            painter.setClipRegion(region);
            MoonButterflies::paintFlock(painter, flock, layer, isFront, isFront ? frontBrush : backBrush);
        }
        areas += MoonButterflies::glassAreas(flock, layer).size();
        glass.fill(Qt::transparent);
        QPainter painter(&glass);
        painter.scale(0.5, 0.5);
        MoonButterflies::paintSeenByGlass(painter, flock, layer, glassBrush);
        ++i;
    }
    state.counters["butterflies"] = double(flock.butterflies().size());
    benchmark::DoNotOptimize(areas);
    benchmark::DoNotOptimize(back.constBits());
}
BENCHMARK(moonLayerFrame)->Unit(benchmark::kMillisecond);

// One frame of the session fire around a card 1600 × 400 in a 1920 × 1080 window (the paint area
// 1632 × 448): the field computed on its coarse grid and drawn stretched into the band around the
// card, as the fire's layer repaints it.
void fireFrame(benchmark::State &state)
{
    const QSizeF area(1632, 448);
    QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::black);
    QImage field;
    const QPointF at(144, 300);
    QRegion band;
    band += QRect(0, 0, 1632, 36);
    band += QRect(0, 448 - 20, 1632, 20);
    band += QRect(0, 0, 20, 448);
    band += QRect(1632 - 20, 0, 20, 448);
    band.translate(at.toPoint());
    double t = 0;
    for (auto _ : state) {
        t += kBenchStep;
        SessionFireField::render(SessionFireField::uniforms(area, t, 1), field);
        QPainter painter(&target);
        painter.setClipRegion(band);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(at, QSizeF(field.size() * SessionFireField::kCell)), field);
    }
    benchmark::DoNotOptimize(target.constBits());
}
BENCHMARK(fireFrame)->Unit(benchmark::kMillisecond);

// The spark brush at the drift's cap: 90 fresh streaks in every direction.
void sparkPaint(benchmark::State &state)
{
    std::vector<Spark> sparks(EmberDrift::kMaxSparks);
    for (std::size_t i = 0; i < sparks.size(); ++i) {
        const double a = double(i) * 0.7;
        sparks[i].position = QPointF(100 + double(i % 15) * 110, 100 + double(i / 15) * 140);
        sparks[i].velocity = QPointF(std::cos(a), std::sin(a)) * 160;
        sparks[i].life = 1;
        sparks[i].age = double(i % 10) / 10;
    }
    QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::black);
    const SparkBrush brush;
    for (auto _ : state) {
        QPainter painter(&target);
        for (const Spark &s : sparks)
            brush.paint(painter, s);
    }
    benchmark::DoNotOptimize(target.constBits());
}
BENCHMARK(sparkPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
