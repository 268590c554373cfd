// The notes page on 200 pages of 2,000 characters (20 disciplines of the year of heavy use with
// their notebooks): moving between two pages of a notebook through their tabs until the frame is
// painted, and one keystroke of the search across every note, from the key to the listed results
// after the pause the search waits for. Run the Release build.
#include "application/study/study_controller.h"
#include "data/study/study_repository.h"
#include "support/fakes/fake_clock.h"
#include "support/study_year.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/notes/notes_page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>

#include <memory>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

using namespace tirven;

constexpr int kDisciplines = 20;
// The pause after the last key before the search runs.
constexpr qint64 kSearchPauseMs = 180;

// Keeps nothing: the benchmarks never wait for a save.
class NullRepository final : public StudyRepository {
public:
    QCoro::Task<StudyStateRef> load() override { co_return makeRef<StudyState>(); }
    QCoro::Task<> save(StudyStateRef) override { co_return; }
};

// The year's state cut down to its first 20 disciplines, each with its 10 pages.
StudyStateRef twoHundredPages()
{
    StudyState::Fields fields = bench::oneYearState()->fields();
    fields.disciplines.resize(kDisciplines);
    QSet<QString> kept;
    for (const DisciplineRef &d : fields.disciplines)
        kept.insert(d->id);
    fields.blocks.removeIf([&](const StudyBlockRef &b) { return !kept.contains(b->disciplineId); });
    fields.entries.removeIf([&](const StudyEntryRef &e) { return !kept.contains(e->disciplineId); });
    Notebooks notebooks;
    for (const DisciplineRef &d : fields.disciplines)
        notebooks.insert(d->id, fields.notebooks.value(d->id));
    fields.notebooks = notebooks;
    return makeRef<StudyState>(std::move(fields));
}

struct NotesWindow {
    NotesWindow()
        : controller(StudyController::Stores{.repository = repository}, twoHundredPages(), clock)
    {
        setReducedMotion(true);
        controller.selectDiscipline(bench::yearDisciplineId(0));
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        page = new NotesPage(NotesPageArgs{.study = &controller, .clock = &clock}, &window);
        window.resize(1366, 900);
        page->resize(window.size());
        window.show();
        settle();
    }
    void settle()
    {
        for (int round = 0; round < 4; ++round) {
            clock.advance(0);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    [[nodiscard]] int pageCount() const
    {
        int count = 0;
        for (const auto &[id, pages] : controller.state()->notebooks())
            count += int(pages.size());
        return count;
    }
    template<class T = QWidget>
    T *find(const QString &key) const
    {
        return window.findChild<T *>(key);
    }

    test::FakeClock clock;
    NullRepository repository;
    StudyController controller;
    QWidget window;
    NotesPage *page = nullptr;
};

// A benchmark on fewer pages, or without the controls it drives, measures nothing.
bool ready(benchmark::State &state, NotesWindow &notes, std::initializer_list<QString> keys)
{
    if (notes.pageCount() != kDisciplines * 10) {
        state.SkipWithError("the notebooks do not hold 200 pages");
        return false;
    }
    for (const QString &key : keys) {
        if (!notes.find(key)) {
            state.SkipWithError(qPrintable(u"no control "_s + key));
            return false;
        }
    }
    return true;
}

void switchPage(benchmark::State &state)
{
    NotesWindow notes;
    if (!ready(state, notes, {u"note-tab-p0"_s, u"note-tab-p1"_s}))
        return;
    QImage frame(notes.window.size(), QImage::Format_ARGB32_Premultiplied);
    int i = 0;
    for (auto _ : state) {
        const QString target = ++i % 2 ? u"p1"_s : u"p0"_s;
        // The tabs are rebuilt with the page, so each switch looks its tab up again.
        notes.find<QAbstractButton>(u"note-tab-"_s + target)->click();
        notes.settle();
        notes.window.render(&frame);
        if (notes.controller.selectedNotePage()->id != target) {
            state.SkipWithError("the tab did not open its page");
            return;
        }
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(switchPage)->Unit(benchmark::kMillisecond);

void searchKeystroke(benchmark::State &state)
{
    NotesWindow notes;
    if (!ready(state, notes, {u"notes-search-toggle"_s, u"notes-search"_s, u"notes-search-count"_s}))
        return;
    notes.find<QAbstractButton>(u"notes-search-toggle"_s)->click();
    notes.settle();
    auto *query = notes.find<QLineEdit>(u"notes-search"_s);
    auto *count = notes.find<QLabel>(u"notes-search-count"_s);
    // Every page holds the word, so each keystroke lists the most rows the panel shows.
    const QString word = u"deslocamento"_s;
    QImage frame(notes.window.size(), QImage::Format_ARGB32_Premultiplied);
    int i = 0;
    for (auto _ : state) {
        // One more or one fewer letter, so that each run is a fresh search.
        query->setText(++i % 2 ? word : word.chopped(1));
        notes.clock.advance(kSearchPauseMs);
        notes.settle();
        notes.window.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    if (count->text() != u"200 página(s) encontrada(s)"_s)
        state.SkipWithError("the search did not find every page");
}
BENCHMARK(searchKeystroke)->Unit(benchmark::kMillisecond);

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
