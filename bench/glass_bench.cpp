// The glass look at full HD: one frame of a window with the wallpaper and three frosted panels
// (what every repaint costs once the glass is kept), a frame in which the panels must paint
// their glass afresh (they moved: the page scrolled), one capture of the live backdrop after
// the wallpaper changed (blur and saturation at half scale), and the frame after such a capture
// (the panels take the new picture). A frame must stay within 4 ms; so must a frame of the
// sessions page's look: two panels with their shadows and a screen of rows on their glass strips,
// as it stands and after a scroll. The same frames with the liquid glass (the refraction map
// loaded from the built asset bundle): the panels bend the picture near their edges, made again
// after each scroll and each capture.
#include "core/asset_bundle.h"
#include "domain/effects/ember_drift.h"
#include "ui/effects/frosted_backdrop.h"
#include "ui/effects/glass_shadow.h"
#include "ui/effects/liquid_glass.h"
#include "ui/effects/live_backdrop.h"
#include "ui/effects/row_glass.h"
#include "ui/effects/spark_brush.h"
#include "ui/effects/tir_embers.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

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

// The glass turns liquid with the refraction map loaded, and stays plain without one; the map
// ships beside the host program, as in the tests' build.
void useRefractionMap(bool liquid)
{
    LiquidGlass::forget();
    AssetBundle::setRoot(
        liquid ? QDir(QCoreApplication::applicationDirPath() + u"/../src/host/data/bundle"_s).absolutePath()
               : QString());
    if (liquid && LiquidGlass::load().result().isNull())
        qFatal("glass_bench: the refraction map was not built");
}

struct GlassWindow {
    LiveBackdrop backdrop{systemClock()};
    QWidget window;
    BenchWallpaper *wallpaper;
    std::array<FrostedBackdrop *, 3> panels{};

    explicit GlassWindow(bool liquid = false)
        : wallpaper(new BenchWallpaper(&window, backdrop))
    {
        useRefractionMap(liquid);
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

// A session row: its glass strip under a translucent wash, as the tiles paint it (or the wash
// alone, the look before the rows had glass).
class BenchRow final : public QWidget {
public:
    BenchRow(QWidget *parent, bool glass)
        : QWidget(parent)
        , _withGlass(glass)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (_withGlass)
            _glass.paint(p);
        p.fillRect(rect(), QColor(40, 60, 90, 90));
    }
    void showEvent(QShowEvent *) override { _glass.attach(); }
    void hideEvent(QHideEvent *) override { _glass.detach(); }

private:
    bool _withGlass;
    RowGlass _glass{this};
};

struct SessionsLook {
    LiveBackdrop backdrop{systemClock()};
    QWidget window;
    BenchWallpaper *wallpaper;
    std::vector<QWidget *> moving;
    bool shadows = false;

    // `effects`: the rows' glass and the panels' shadows; without them, the look before both.
    // `liquid`: the panels' glass is liquid.
    explicit SessionsLook(bool effects, bool liquid = false)
        : wallpaper(new BenchWallpaper(&window, backdrop))
    {
        useRefractionMap(liquid);
        LiveBackdrop::provide(&window, &backdrop);
        window.resize(kWindow);
        wallpaper->setGeometry(window.rect());
        const auto rounded = [](const QRectF &r) {
            QPainterPath path;
            path.addRoundedRect(r, 16, 16);
            return path;
        };
        std::vector<FrostedBackdrop *> panels;
        for (const QRect place : {QRect(300, 80, 1000, 200), QRect(1340, 80, 520, 900)}) {
            auto *panel = new FrostedBackdrop(QImage(), rounded, nullptr, &window);
            panel->setGeometry(place);
            panels.push_back(panel);
            moving.push_back(panel);
        }
        for (int i = 0; i < 11; ++i) {
            auto *row = new BenchRow(&window, effects);
            row->setGeometry(300, 300 + i * 72, 1000, 64);
            moving.push_back(row);
        }
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.show();
        backdrop.afterFrame();
        frame();
        if (effects)
            QCoreApplication::processEvents(); // the shadows come after the first frame
        frame();
        shadows =
            std::all_of(panels.begin(), panels.end(), [](auto *p) { return GlassShadow::of(p) != nullptr; });
    }
    void frame() { window.render(&target); }
    QImage target{kWindow, QImage::Format_ARGB32_Premultiplied};
};

void sessionsGlassFrame(benchmark::State &state)
{
    SessionsLook w(true);
    if (!w.shadows)
        state.SkipWithError("the panels have no shadows");
    for (auto _ : state)
        w.frame();
    benchmark::DoNotOptimize(w.target.constBits());
}
BENCHMARK(sessionsGlassFrame)->Unit(benchmark::kMillisecond);

void sessionsFrameAfterScroll(benchmark::State &state, bool effects, bool liquid)
{
    SessionsLook w(effects, liquid);
    if (effects && !w.shadows)
        state.SkipWithError("the panels have no shadows");
    int step = 0;
    for (auto _ : state) {
        for (QWidget *moved : w.moving)
            moved->move(moved->x(), moved->y() + ((step % 2) != 0 ? 3 : -3));
        ++step;
        w.frame();
    }
    benchmark::DoNotOptimize(w.target.constBits());
}
BENCHMARK_CAPTURE(sessionsFrameAfterScroll, glass, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sessionsFrameAfterScroll, plainRows, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sessionsFrameAfterScroll, liquidGlass, true, true)->Unit(benchmark::kMillisecond);

// The ember layer behind the pages as the live backdrop sees it: every third step of the drift
// (at its caps, 28 embers and up to 90 sparks) tells the glass the squares around the embers
// behind the panels, the capture follows, and the frame after it repaints the glass where the
// picture changed. One iteration is one such capture step; `frame` 0 leaves the glass's frame
// out to show the capture alone.
void emberCaptureStep(benchmark::State &state)
{
    GlassWindow w;
    auto *embers = new QWidget(&w.window);
    embers->setGeometry(w.window.rect());
    embers->show();
    embers->lower();
    w.wallpaper->lower();
    auto drift = EmberDrift::alive(EffectRandom(5));
    drift.setLedges({{300, 1300, 80}, {1340, 1860, 80}});
    const QSizeF layer(kWindow);
    const SparkBrush brush;
    w.backdrop.addSource(
        embers,
        {.layer = 2,
         .paint = [&](QPainter &painter,
                      const QSizeF &size) { TirEmbers::paintSeenByGlass(painter, drift, size, brush); },
         .animated = true,
         .margin = TirEmbers::kGlassMargin});
    int i = 0;
    const auto step = [&] {
        drift.setPointer(QPointF(960 + 500 * std::sin(i * 0.3), 700));
        drift.step(layer, 1.0 / 30);
        ++i;
    };
    for (int warm = 0; warm < 300; ++warm)
        step();
    std::vector<QRectF> told;
    w.backdrop.afterFrame();
    w.backdrop.sourceStepped(embers);
    const bool frame = state.range(0) != 0;
    std::size_t areas = 0;
    for (auto _ : state) {
        for (int s = 0; s < 3; ++s)
            step();
        std::vector<QRectF> now = TirEmbers::glassAreas(drift);
        std::vector<QRectF> changed = std::exchange(told, now);
        changed.insert(changed.end(), now.begin(), now.end());
        areas += changed.size();
        w.backdrop.sourceStepped(embers);
        w.backdrop.sourceChanged(embers, std::move(changed));
        w.backdrop.afterFrame();
        w.backdrop.sourceStepped(embers);
        if (frame)
            w.frame();
    }
    state.counters["areas"] = benchmark::Counter(double(areas), benchmark::Counter::kAvgIterations);
    state.counters["captures"] = double(w.backdrop.captureCount());
    state.counters["partial"] = double(w.backdrop.partialCaptureCount());
    benchmark::DoNotOptimize(w.target.constBits());
}
BENCHMARK(emberCaptureStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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
