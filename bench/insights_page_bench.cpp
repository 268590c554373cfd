// The studied-time tab on a year of heavy use: how long the whole page takes to build and lay
// out, and how long one frame of the timeline's chart takes to paint, as bars and as lines.
#include "application/study/study_controller.h"
#include "data/study/study_repository.h"
#include "support/study_year.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/insights/insights_page.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using namespace tirven;

// Keeps nothing: the page never saves, but a controller needs somewhere to write.
class NullRepository final : public StudyRepository {
public:
    QCoro::Task<StudyStateRef> load() override { co_return makeRef<StudyState>(); }
    QCoro::Task<> save(StudyStateRef) override { co_return; }
};

struct YearPage {
    YearPage()
        : controller(StudyController::Stores{.repository = repository}, bench::oneYearState())
    {
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        window.resize(1280, 2400);
    }
    NullRepository repository;
    StudyController controller;
    QWidget window;
};

void insightsPageBuild(benchmark::State &state)
{
    setReducedMotion(true);
    YearPage year;
    for (auto _ : state) {
        auto *page = new InsightsPage(year.controller, systemClock(), 1, &year.window);
        page->resize(1200, 2400);
        page->ensurePolished();
        page->grab(QRect(0, 0, 1200, 1200));
        delete page;
    }
}
BENCHMARK(insightsPageBuild)->Unit(benchmark::kMillisecond);

void timelineFrame(benchmark::State &state)
{
    setReducedMotion(true);
    YearPage year;
    auto *page = new InsightsPage(year.controller, systemClock(), 1, &year.window);
    page->resize(1200, 2400);
    page->setPeriod(state.range(0) ? ReportPeriod::all : ReportPeriod::month);
    page->timeline()->setLines(state.range(1) != 0);
    year.window.show();
    QApplication::processEvents();
    // A frame paints what the chart's viewport shows, not the whole scrolled content.
    QWidget *chart = page->timeline()->chart();
    const QRect shown(
        QPoint(),
        QSize(std::min(chart->width(), chart->parentWidget()->parentWidget()->width()), chart->height()));
    QImage frame(shown.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        frame.fill(Qt::transparent);
        chart->render(&frame, QPoint(), QRegion(shown));
        benchmark::DoNotOptimize(frame.constBits());
    }
}
// (whole history, lines)
BENCHMARK(timelineFrame)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
