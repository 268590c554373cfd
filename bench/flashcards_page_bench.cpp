// The flashcards page over a library of 10,000 cards: building and showing the page (the tree's
// counts, rows and place actions, laid out and painted), and one keystroke of the tree's filter,
// which keeps the rows that still show and builds those it brings back. The page should show
// within 100 ms and filter within 20 ms.
#include "application/flashcards/flashcard_controller.h"
#include "application/study/study_controller.h"
#include "base/clock.h"
#include "data/study/study_repository.h"
#include "support/card_shelf.h"
#include "ui/kit/motion.h"
#include "ui/pages/flashcards/flashcards_page.h"
#include "ui/shell/flashcards_page_args.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPixmap>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

class PageBenchRepository final : public StudyRepository {
public:
    QCoro::Task<StudyStateRef> load() override { co_return makeRef<StudyState>(); }
    QCoro::Task<> save(StudyStateRef) override { co_return; }
};

StudyStateRef pageBenchState()
{
    QList<DisciplineRef> disciplines;
    QList<StudyBlockRef> blocks;
    for (int d = 0; d < bench::kShelfDisciplines; ++d) {
        const QString id = u"d"_s + QString::number(d);
        disciplines.append(makeRef<Discipline>(
            Discipline{.id = id, .name = bench::shelfDisciplineName(d), .color = 0xFF73D2EA}));
        if (d % 2 == 0)
            blocks.append(makeRef<StudyBlock>(
                StudyBlock{.id = u"b"_s + QString::number(d), .disciplineId = id, .plannedMs = 60'000}));
    }
    return makeRef<StudyState>(StudyState::Fields{.disciplines = disciplines, .blocks = blocks});
}

struct PageBench {
    PageBenchRepository repository;
    StudyController study{{.repository = repository}, pageBenchState()};
    FlashcardController cards{
        std::make_shared<bench::ShelfCardStore>(bench::shelfLibrary(systemClock().now())), systemClock()};
    PageBench()
    {
        bool loaded = false;
        auto loading = [](FlashcardController &c, bool &done) -> QCoro::Task<> {
            co_await c.load();
            done = true;
        }(cards, loaded);
        while (!loaded)
            QApplication::processEvents();
        study.setFlashcards(&cards);
    }
};

void pageShows(benchmark::State &state)
{
    setReducedMotion(true);
    PageBench bench;
    QWidget window;
    window.resize(1280, 800);
    window.show();
    QPixmap frame(window.size());
    for (auto _ : state) {
        auto *page = new FlashcardsPage(flashcardsPageArgs(bench.study), &window);
        page->setGeometry(0, 0, 1280, 800);
        page->show();
        QApplication::sendPostedEvents();
        page->render(&frame);
        state.PauseTiming();
        delete page;
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(pageShows)->Unit(benchmark::kMillisecond);

void filterKeystroke(benchmark::State &state)
{
    setReducedMotion(true);
    PageBench bench;
    QWidget window;
    window.resize(1280, 800);
    auto *page = new FlashcardsPage(flashcardsPageArgs(bench.study), &window);
    page->setGeometry(0, 0, 1280, 800);
    window.show();
    QApplication::processEvents();
    page->findChild<QAbstractButton *>(u"cards-tree-search"_s)->click();
    auto *field = page->findChild<QLineEdit *>(u"cards-tree-filter"_s);
    QPixmap frame(page->size());
    // Growing prefixes: the first letters match many topics, the longer ones a few or none.
    const QString typed = u"meiose 1x"_s;
    qsizetype length = 1;
    for (auto _ : state) {
        field->setText(typed.left(length));
        QApplication::sendPostedEvents();
        page->render(&frame);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        length = length % typed.size() + 1;
    }
    delete page;
}
BENCHMARK(filterKeystroke)->Unit(benchmark::kMillisecond);

} // namespace
