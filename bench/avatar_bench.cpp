// One frame of the desktop avatar in each of its pictures: it must stay well inside the 33 ms
// period of its timer (the aim is 2 ms a frame).
#include "host/avatar_drawing.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

using namespace tirven::avatar;

namespace {

QImage canvasOf(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Builds a synthetic picture with varied colour and alpha. The seed shifts only red, so frames
// with different seeds differ: pixel (10, 20) with seed 1 has red 31, green 100, blue 120 and
// alpha 30 before premultiplying.
QImage figureFrame(int w, int h, int seed)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y,
                           qPremultiply(qRgba((x * 3 + seed) % 256, (y * 5) % 256, 120, (x + y) % 256)));
    return image;
}

void crystalFrame(benchmark::State &state)
{
    QImage canvas = canvasOf(kSceneSide, kSceneSide);
    double t = 0;
    for (auto _ : state) {
        drawCrystal(canvas, 3, t, true);
        // Advances by one timer period, so each pass draws a later moment, not the same picture
        // again.
        t += 0.033;
        // Keeps the drawing observable to the optimizer; constBits reads the pixels without
        // detaching the image.
        benchmark::DoNotOptimize(canvas.constBits());
    }
}
BENCHMARK(crystalFrame);

void bookFrame(benchmark::State &state)
{
    QImage canvas = canvasOf(kSceneSide, kSceneSide);
    // Prepared outside the loop, so the layout cost is not part of the frame time.
    const QImage book = layoutBookImage(figureFrame(64, 64, 1));
    qint64 a = 0;
    for (auto _ : state) {
        drawBookScene(canvas, book, a, true);
        a += 50;
        benchmark::DoNotOptimize(canvas.constBits());
    }
}
BENCHMARK(bookFrame);

// The idle sway at the largest window (120 x 90), masks built once as the window does.
void characterIdleFrame(benchmark::State &state)
{
    const int w = 120;
    const int h = 90;
    QImage canvas = canvasOf(w, h);
    const QImage frame0 = figureFrame(w, h, 0);
    const QImage detail = figureFrame(w, h, 7);
    const WarpMasks masks = warpMasks(Figure::mage, w, h);
    double t = 10;
    for (auto _ : state) {
        // The sway is computed inside the timed loop, so its cost counts towards the frame.
        drawIdle(canvas, Figure::mage, frame0, &detail, masks, swayAt(t, 24, 48));
        t += 0.033;
        benchmark::DoNotOptimize(canvas.constBits());
    }
}
BENCHMARK(characterIdleFrame);

// Nothing advances here: each pass blends the same two frames at the same fraction.
void characterActionFrame(benchmark::State &state)
{
    QImage canvas = canvasOf(120, 90);
    const QImage a = figureFrame(120, 90, 0);
    const QImage b = figureFrame(120, 90, 9);
    for (auto _ : state) {
        blendFrames(canvas, a, b, 0.37);
        benchmark::DoNotOptimize(canvas.constBits());
    }
}
BENCHMARK(characterActionFrame);

} // namespace

int main(int argc, char **argv)
{
    // Must precede the application object, which picks its platform plugin on construction. It
    // replaces a value already set in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The BENCHMARK lines registered their functions during static initialization; they run only
    // here.
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
