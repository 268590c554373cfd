// The glass look at full HD: one frame of a window with the wallpaper and three frosted panels
// (what every repaint costs once the glass is kept), a frame in which the panels must paint
// their glass afresh (they moved: the page scrolled), one capture of the live backdrop after
// the wallpaper changed (blur and saturation at half scale), and the frame after such a capture
// (the panels take the new picture). A frame must stay within 4 ms. The same frames with the
// liquid glass (the refraction map loaded from the built asset bundle): the panels bend the
// picture near their edges, made again after each scroll and each capture.
#include "core/asset_bundle.h"
#include "ui/effects/frosted_backdrop.h"
#include "ui/effects/liquid_glass.h"
#include "ui/effects/live_backdrop.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <array>

using namespace tirven;
using namespace Qt::StringLiterals;

namespace {

constexpr QSize kWindow(1920, 1080);

// The wallpaper layer as the shell draws it: the picture scaled to the window once, then copied.
class BenchWallpaper final : public QWidget {
public:
    BenchWallpaper(QWidget *parent, LiveBackdrop &backdrop)
        : QWidget(parent)
    {
        _picture = QImage(2560, 1440, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&_picture);
        QLinearGradient g(0, 0, 2560, 1440);
        g.setColorAt(0, QColor(0x1B2A4A));
        g.setColorAt(0.5, QColor(0x8A4FFF));
        g.setColorAt(1, QColor(0x0E5E6F));
        p.fillRect(_picture.rect(), g);
        for (int i = 0; i < 40; ++i)
            p.fillRect(QRect(i * 64, (i * 97) % 1300, 40, 140), QColor::fromHsv((i * 37) % 360, 200, 230));
        p.end();
        backdrop.addSource(
            this,
            {.layer = 0,
             .paint = [this](QPainter &painter, const QSizeF &size) { paintLayer(painter, size); },
             .keep = true});
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (_scaled.size() != size()) {
            _scaled = QImage(size(), QImage::Format_ARGB32_Premultiplied);
            QPainter layer(&_scaled);
            paintLayer(layer, size());
        }
        QPainter p(this);
        p.drawImage(event->rect(), _scaled, event->rect());
    }

private:
    void paintLayer(QPainter &p, const QSizeF &size) const
    {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(QPointF(0, 0), size), _picture);
    }

    QImage _picture;
    QImage _scaled;
};

struct GlassWindow {
    LiveBackdrop backdrop{systemClock()};
    QWidget window;
    BenchWallpaper *wallpaper;
    std::array<FrostedBackdrop *, 3> panels{};

    explicit GlassWindow(bool liquid = false)
        : wallpaper(new BenchWallpaper(&window, backdrop))
    {
        // The map ships beside the host program, as in the tests' build.
        LiquidGlass::forget();
        AssetBundle::setRoot(
            liquid
                ? QDir(QCoreApplication::applicationDirPath() + u"/../src/host/data/bundle"_s).absolutePath()
                : QString());
        if (liquid && LiquidGlass::load().result().isNull())
            qFatal("glass_bench: the refraction map was not built");
        LiveBackdrop::provide(&window, &backdrop);
        window.resize(kWindow);
        wallpaper->setGeometry(window.rect());
        const std::array<QRect, 3> places{QRect(300, 80, 1000, 260), QRect(300, 380, 1000, 600),
                                          QRect(1340, 80, 520, 900)};
        for (size_t i = 0; i < panels.size(); ++i) {
            panels[i] = new FrostedBackdrop(
                QImage(),
                [](const QRectF &r) {
                    QPainterPath path;
                    path.addRoundedRect(r, 16, 16);
                    return path;
                },
                nullptr, &window);
            panels[i]->setGeometry(places[i]);
        }
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.show();
        backdrop.afterFrame();
        frame();
    }
    void frame() { window.render(&target); }
    QImage target{kWindow, QImage::Format_ARGB32_Premultiplied};
};

void glassFrame(benchmark::State &state)
{
    GlassWindow w;
    for (auto _ : state)
        w.frame();
    benchmark::DoNotOptimize(w.target.constBits());
}
BENCHMARK(glassFrame)->Unit(benchmark::kMillisecond);

void glassFrameAfterScroll(benchmark::State &state)
{
    GlassWindow w;
    int step = 0;
    for (auto _ : state) {
        for (FrostedBackdrop *panel : w.panels)
            panel->move(panel->x(), panel->y() + ((step % 2) != 0 ? 3 : -3));
        ++step;
        w.frame();
    }
    benchmark::DoNotOptimize(w.target.constBits());
}
BENCHMARK(glassFrameAfterScroll)->Unit(benchmark::kMillisecond);

void backdropCapture(benchmark::State &state)
{
    GlassWindow w;
    for (auto _ : state) {
        w.backdrop.sourceChanged(w.wallpaper);
        w.backdrop.afterFrame();
    }
    benchmark::DoNotOptimize(w.backdrop.published().constBits());
}
BENCHMARK(backdropCapture)->Unit(benchmark::kMillisecond);

void glassFrameAfterCapture(benchmark::State &state)
{
    GlassWindow w;
    for (auto _ : state) {
        w.backdrop.sourceChanged(w.wallpaper);
        w.backdrop.afterFrame();
        w.frame();
    }
    benchmark::DoNotOptimize(w.target.constBits());
}
BENCHMARK(glassFrameAfterCapture)->Unit(benchmark::kMillisecond);

void liquidGlassFrame(benchmark::State &state)
{
    GlassWindow w(true);
    for (auto _ : state)
        w.frame();
    benchmark::DoNotOptimize(w.target.constBits());
}
BENCHMARK(liquidGlassFrame)->Unit(benchmark::kMillisecond);

void liquidGlassFrameAfterScroll(benchmark::State &state)
{
    GlassWindow w(true);
    int step = 0;
    for (auto _ : state) {
        for (FrostedBackdrop *panel : w.panels)
            panel->move(panel->x(), panel->y() + ((step % 2) != 0 ? 3 : -3));
        ++step;
        w.frame();
    }
    benchmark::DoNotOptimize(w.target.constBits());
}
BENCHMARK(liquidGlassFrameAfterScroll)->Unit(benchmark::kMillisecond);

void liquidGlassFrameAfterCapture(benchmark::State &state)
{
    GlassWindow w(true);
    for (auto _ : state) {
        w.backdrop.sourceChanged(w.wallpaper);
        w.backdrop.afterFrame();
        w.frame();
    }
    benchmark::DoNotOptimize(w.target.constBits());
}
BENCHMARK(liquidGlassFrameAfterCapture)->Unit(benchmark::kMillisecond);

} // namespace
