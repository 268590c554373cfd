// The card manager over a library of 10,000 cards: opening it (rows filtered and sorted, the
// table laid out and painted), one keystroke of its search, and one scrolled frame of the table.
// It should open within 100 ms, filter within 20 ms and paint a scrolled frame within 8 ms.
#include "application/flashcards/flashcard_controller.h"
#include "base/clock.h"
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

class PanelBenchCards final : public FlashcardStore {
public:
    explicit PanelBenchCards(FlashcardLibraryRef library)
        : _library(std::move(library))
    {
    }
    QCoro::Task<FlashcardLibraryRef> load() override { co_return FlashcardLibraryRef(_library); }
    QCoro::Task<> save(FlashcardLibraryRef) override { co_return; }

private:
    FlashcardLibraryRef _library;
};

constexpr int kDisciplines = 8;
constexpr int kTopicsPerDiscipline = 40;
constexpr int kCards = 10'000;

QList<CardPanelDiscipline> panelBenchDisciplines()
{
    static const QString names[] = {u"Biologia"_s,  u"Química"_s,   u"Física"_s,     u"História"_s,
                                    u"Geografia"_s, u"Português"_s, u"Matemática"_s, u"Filosofia"_s};
    QList<CardPanelDiscipline> out;
    for (int d = 0; d < kDisciplines; ++d)
        out.append({u"d"_s + QString::number(d), names[d]});
    return out;
}

// Topics two levels deep; cards spread over the disciplines and their topics, a third studied.
FlashcardLibraryRef panelBenchLibrary(const DateTime &now)
{
    static const QString words[] = {u"Mitose"_s, u"Meiose"_s, u"Células"_s,  u"Genética"_s, u"Ecologia"_s,
                                    u"Ácidos"_s, u"Ondas"_s,  u"Impérios"_s, u"Relevo"_s,   u"Funções"_s};
    FlashcardLibrary library;
    for (int d = 0; d < kDisciplines; ++d) {
        for (int t = 0; t < kTopicsPerDiscipline; ++t) {
            const QString id = u"t"_s + QString::number(d) + u'_' + QString::number(t);
            const std::optional<QString> parent = t < 10
                ? std::nullopt
                : std::optional<QString>(u"t"_s + QString::number(d) + u'_' + QString::number(t % 10));
            library.topics.append(
                makeRef<FlashcardTopic>(FlashcardTopic{.id = id,
                                                       .disciplineId = u"d"_s + QString::number(d),
                                                       .name = words[t % 10] + u' ' + QString::number(t),
                                                       .parentId = parent}));
        }
    }
    for (int i = 0; i < kCards; ++i) {
        const int d = i % kDisciplines;
        Flashcard card;
        card.id = u"c"_s + QString::number(i);
        card.disciplineId = u"d"_s + QString::number(d);
        if (i % 5 != 0)
            card.topicId = u"t"_s + QString::number(d) + u'_'
                + QString::number((i / kDisciplines) % kTopicsPerDiscipline);
        card.front = NoteDocument::plain(u"Pergunta "_s + QString::number(i));
        card.back = NoteDocument::plain(u"Resposta "_s + QString::number(i));
        card.created = (now - Duration::fromDays(30)).toUtc();
        if (i % 3 == 0) {
            card.memory = CardMemory{.phase = i % 2 ? CardPhase::review : CardPhase::learning,
                                     .intervalDays = 3,
                                     .due = (now - Duration::fromHours(i % 48)).toUtc(),
                                     .last = (now - Duration::fromDays(3)).toUtc()};
        }
        library.cards.append(makeRef<Flashcard>(std::move(card)));
    }
    return makeRef<FlashcardLibrary>(std::move(library));
}

struct PanelBench {
    FlashcardController cards{std::make_shared<PanelBenchCards>(panelBenchLibrary(systemClock().now())),
                              systemClock()};
    PanelBench()
    {
        bool loaded = false;
        auto loading = [](FlashcardController &c, bool &done) -> QCoro::Task<> {
            co_await c.load();
            done = true;
        }(cards, loaded);
        while (!loaded)
            QApplication::processEvents();
    }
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
    setReducedMotion(true);
    PanelBench bench;
    QWidget window;
    window.resize(1280, 800);
    window.show();
    QPixmap frame(window.size());
    for (auto _ : state) {
        CardPanel *panel = bench.open(&window);
        QApplication::sendPostedEvents();
        panel->render(&frame);
        state.PauseTiming();
        delete panel;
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
    auto *field = panel->findChild<QLineEdit *>(u"card-panel-search"_s);
    QPixmap frame(panel->size());
    // Growing prefixes: the first letters match every card, the longer ones a few or none.
    const QString typed = u"pergunta 12x"_s;
    qsizetype length = 1;
    for (auto _ : state) {
        field->setText(typed.left(length));
        QApplication::sendPostedEvents();
        panel->render(&frame);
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
    QPixmap frame(table->viewport()->size());
    int step = 0;
    for (auto _ : state) {
        bar->setValue((step * 97) % std::max(1, bar->maximum()));
        table->viewport()->render(&frame);
        ++step;
    }
}
BENCHMARK(scrolledFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
