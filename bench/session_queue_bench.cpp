// The block queue of the sessions page at 200 blocks in a scrolling reorder area: one frame
// painted through the window's backing store, with or without laying every tile out again at a
// new width first. The aim is well inside a 16 ms frame (under 8 ms).
#include "application/study/study_controller.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/sessions/block_tile.h"
#include "ui/pages/sessions/session_reorder.h"

#include <QApplication>
#include <QImage>
#include <QScrollArea>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

using namespace tirven;

namespace {

class QueueBenchRepository final : public StudyRepository {
public:
    QCoro::Task<StudyStateRef> load() override { co_return makeRef<StudyState>(); }
    QCoro::Task<> save(StudyStateRef) override { co_return; }
};

StudyStateRef queueBenchState(int blocks)
{
    StudyState::Fields fields;
    for (int d = 0; d < 8; ++d) {
        fields.disciplines.append(
            makeRef<Discipline>(Discipline{.id = QStringLiteral("d%1").arg(d),
                                           .name = QStringLiteral("Disciplina %1").arg(d),
                                           .color = 0xFF406080u + quint32(d) * 0x001A0C05u}));
    }
    for (int i = 0; i < blocks; ++i) {
        fields.blocks.append(
            makeRef<StudyBlock>(StudyBlock{.id = QStringLiteral("b%1").arg(i),
                                           .disciplineId = QStringLiteral("d%1").arg(i % 8),
                                           .plannedMs = 25 * 60'000,
                                           .spentMs = i % 5 == 0 ? 25 * 60'000 : (i % 7) * 60'000}));
    }
    return makeRef<StudyState>(std::move(fields));
}

// One frame, kept out of line so that a profiler can measure it apart from the building.
[[gnu::noinline]] void queueBenchFrame(QWidget &window, QImage &frame, bool relayout, int &i)
{
    if (relayout) {
        // A new width makes every row lay itself out again.
        window.resize(960 + (i++ % 2) * 40, 800);
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    // The whole window drawn as the student sees it, every visible tile included. A repaint of
    // an unchanged offscreen window may flush the backing store without painting anything.
    frame.fill(Qt::transparent);
    window.render(&frame);
}

// Builds the queue once, then each iteration lays it out at a new width and paints it.
void queueFrames(benchmark::State &state, bool compact)
{
    const int count = int(state.range(0));
    QueueBenchRepository repository;
    StudyController controller(StudyController::Stores{.repository = repository}, queueBenchState(count));
    controller.start(QStringLiteral("b1"));

    QWidget window;
    setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setSpacing(8);
    for (const StudyBlockRef &block : controller.state()->blocks())
        column->addWidget(new BlockTile(controller, block, {.compact = compact}));
    // As on the page: the queue scrolls inside the window.
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(new SessionReorderArea(controller, false, list));
    auto *outer = new QVBoxLayout(&window);
    outer->addWidget(scroll);
    window.resize(1000, 800);
    window.show();
    QApplication::processEvents();

    const bool relayout = state.range(1) != 0;
    const qreal ratio = window.devicePixelRatioF();
    QImage frame(QSize(1000, 800) * ratio, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(ratio);
    int i = 0;
    for (auto _ : state) {
        queueBenchFrame(window, frame, relayout, i);
    }
    controller.pause();
}

void queueLayoutAndPaint(benchmark::State &state)
{
    queueFrames(state, false);
}

// The same with the small controls of wide windows, whose titles may wrap.
void compactQueueLayoutAndPaint(benchmark::State &state)
{
    queueFrames(state, true);
}

} // namespace

// Arguments: blocks, and whether each frame lays the queue out again at a new width (1) or only
// paints it (0).
BENCHMARK(queueLayoutAndPaint)->Args({200, 0})->Args({200, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(compactQueueLayoutAndPaint)->Args({200, 0})->Args({200, 1})->Unit(benchmark::kMillisecond);
