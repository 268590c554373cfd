// The card manager over a library of 10,000 cards: opening it (rows filtered and sorted, the
// table laid out and painted), one keystroke of its search, and one scrolled frame of the table.
// It should open within 100 ms, filter within 20 ms and paint a scrolled frame within 8 ms.
#include "application/flashcards/flashcard_controller.h"
#include "base/clock.h"
#include "support/card_shelf.h"
#include "ui/kit/motion.h"
#include "ui/pages/flashcards/card_panel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QScrollBar>
#include <QTableView>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// Ids run d0, d1 and so on, each paired with the shelf's name for the same index.
QList<CardPanelDiscipline> panelBenchDisciplines()
{
    QList<CardPanelDiscipline> out;
    for (int d = 0; d < bench::kShelfDisciplines; ++d)
        out.append({u"d"_s + QString::number(d), bench::shelfDisciplineName(d)});
    return out;
}

// Owns the controller that the panels point to. The benchmarks declare it before their window, so
// the window and its child panels are destroyed first.
struct PanelBench {
    FlashcardController cards{
        std::make_shared<bench::ShelfCardStore>(bench::shelfLibrary(systemClock().now())), systemClock()};
    PanelBench()
    {
        // The coroutine takes the controller and flag as parameters, not captures, because
        // captures would die with the temporary lambda while the coroutine may still be suspended.
        // The flag itself lives until the wait below ends.
        bool loaded = false;
        auto loading = [](FlashcardController &c, bool &done) -> QCoro::Task<> {
            co_await c.load();
            done = true;
        }(cards, loaded);
        while (!loaded)
            QApplication::processEvents();
    }
    // The parent owns the returned panel. A caller may delete it earlier, as panelOpens does.
    CardPanel *open(QWidget *parent)
    {
        auto *panel = new CardPanel(CardPanelArgs{.cards = &cards,
                                                  .study = nullptr,
                                                  .readDisciplines = panelBenchDisciplines,
                                                  .place = std::nullopt,
                                                  .onClose = {},
                                                  .onEdit = {},
                                                  .sideEditor = {}},
                                    parent);
        panel->setGeometry(0, 0, 1280, 800);
        panel->show();
        return panel;
    }
};

void panelOpens(benchmark::State &state)
{
    // Set before a panel exists, so each one is built under the same motion setting.
    setReducedMotion(true);
    PanelBench bench;
    QWidget window;
    window.resize(1280, 800);
    // Shown before the loop, so that showing a child panel makes it visible at once within the
    // timed part.
    window.show();
    QPixmap frame(window.size());
    for (auto _ : state) {
        CardPanel *panel = bench.open(&window);
        // Delivers queued events such as layout requests, so their work is timed and done before
        // the panel is painted.
        QApplication::sendPostedEvents();
        panel->render(&frame);
        // Tearing the panel down is kept out of the opening time.
        state.PauseTiming();
        delete panel;
        // Asks for deferred deletions by type, so objects left to deleteLater are gone before the
        // next pass.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(panelOpens)->Unit(benchmark::kMillisecond);

void searchKeystroke(benchmark::State &state)
{
    setReducedMotion(true);
    PanelBench bench;
    QWidget window;
    window.resize(1280, 800);
    CardPanel *panel = bench.open(&window);
    window.show();
    QApplication::processEvents();
    // Looked up by object name; the string must match the one the panel gives its search field, or
    // findChild returns null.
    auto *field = panel->findChild<QLineEdit *>(u"card-panel-search"_s);
    QPixmap frame(panel->size());
    // Growing prefixes: the first letters match every card, the longer ones a few or none.
    const QString typed = u"pergunta 12x"_s;
    qsizetype length = 1;
    for (auto _ : state) {
        field->setText(typed.left(length));
        QApplication::sendPostedEvents();
        panel->render(&frame);
        // Cycles through 1 to 12, the text's length: 11 leads to 12, and 12 % 12 + 1 returns to 1.
        // The wrap also measures going from the narrowest search back to the broadest.
        length = length % typed.size() + 1;
    }
}
BENCHMARK(searchKeystroke)->Unit(benchmark::kMillisecond);

void scrolledFrame(benchmark::State &state)
{
    setReducedMotion(true);
    PanelBench bench;
    QWidget window;
    window.resize(1280, 800);
    CardPanel *panel = bench.open(&window);
    window.show();
    QApplication::processEvents();
    QTableView *table = panel->table();
    QScrollBar *bar = table->verticalScrollBar();
    // Sized to the viewport, so the table's headers and scroll bars are not part of the measured
    // frame.
    QPixmap frame(table->viewport()->size());
    int step = 0;
    for (auto _ : state) {
        // Jumps 97 units a pass and wraps: with a maximum of 1000, step 10 gives 970 and step 11
        // gives 67. The lower bound of 1 avoids a remainder by zero when there is nothing to
        // scroll.
        bar->setValue((step * 97) % std::max(1, bar->maximum()));
        // Paints directly into the pixmap, so the cost falls inside this pass and does not wait
        // for a paint event.
        table->viewport()->render(&frame);
        ++step;
    }
}
BENCHMARK(scrolledFrame)->Unit(benchmark::kMillisecond);

} // namespace
