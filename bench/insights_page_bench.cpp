// The studied-time tab on a year of heavy use: how long the whole page takes to build and lay
// out, and how long one frame of the timeline's chart takes to paint, as bars and as lines.
#include "application/study/study_controller.h"
#include "data/study/study_repository.h"
#include "support/fakes/fake_clock.h"
#include "support/study_year.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/insights/insights_page.h"
#include "ui/pages/insights/study_calendar_panel.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <memory>

#include <benchmark/benchmark.h>

namespace {

using namespace tirven;

// Keeps nothing: the page never saves, but a controller needs somewhere to write.
class NullRepository final : public StudyRepository {
public:
    QCoro::Task<StudyStateRef> load() override { co_return makeRef<StudyState>(); }
    QCoro::Task<> save(StudyStateRef) override { co_return; }
};

// The page reads the time from a clock stopped the day after the year's last entry, so every
// period is full and the whole history stays a year of daily buckets whatever the date of the run.
struct YearPage {
    YearPage()
        : clock(stoppedClock())
        , controller(StudyController::Stores{.repository = repository}, bench::oneYearState(), *clock)
    {
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        window.resize(1280, 2400);
    }
    static std::unique_ptr<test::FakeClock> stoppedClock()
    {
        auto clock = std::make_unique<test::FakeClock>();
        clock->setNowUs(DateTime::utc(2026, 3, 1, 12).ms() * 1'000);
        return clock;
    }
    std::unique_ptr<test::FakeClock> clock;
    NullRepository repository;
    StudyController controller;
    QWidget window;
};

// A benchmark of an empty chart measures nothing: stop when the shown period has no study.
bool hasStudy(benchmark::State &state, InsightsPage &page)
{
    if (page.report()->totalMs() > 0)
        return true;
    state.SkipWithError("the shown period has no study");
    return false;
}

void insightsPageBuild(benchmark::State &state)
{
    setReducedMotion(true);
    YearPage year;
    {
        InsightsPage probe(year.controller, *year.clock, 1, nullptr, &year.window);
        if (!hasStudy(state, probe))
            return;
    }
    for (auto _ : state) {
        auto *page = new InsightsPage(year.controller, *year.clock, 1, nullptr, &year.window);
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
    auto *page = new InsightsPage(year.controller, *year.clock, 1, nullptr, &year.window);
    page->resize(1200, 2400);
    page->setPeriod(state.range(0) ? ReportPeriod::all : ReportPeriod::month);
    if (!hasStudy(state, *page))
        return;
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

// One frame of the year calendar's grid: the squares of a whole studied year, the month names and
// the outlines. The clock stands early in March, so the year before is the year of study.
void calendarFrame(benchmark::State &state)
{
    setReducedMotion(true);
    YearPage year;
    auto *panel = new StudyCalendarPanel(year.controller, *year.clock, 1, &year.window);
    panel->resize(600, 440);
    panel->changeYear(-1);
    year.window.show();
    QApplication::processEvents();
    if (panel->calendar().studiedDays() < 300) {
        state.SkipWithError("the shown year is not a year of study");
        return;
    }
    StudyCalendarGrid *grid = panel->grid();
    QImage frame(grid->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        grid->paintGrid(painter);
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(calendarFrame)->Unit(benchmark::kMillisecond);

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
