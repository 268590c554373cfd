// Reading a pasted card text and planning its import, as the import dialog's preview does after
// each pause in typing: 10,000 and 20,000 cards in 20 disciplines with topic paths, against a
// library of 2,000 cards. Also the text export of 10,000 cards, which reads every block back.

#include "application/flashcards/flashcard_controller.h"
#include "base/clock.h"
#include "domain/flashcards/flashcard_text_export.h"
#include "domain/flashcards/flashcard_text_format.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// Gives the controller the store it needs while keeping disk work out of the timings: a load
// yields an empty library and a save drops what it is given.
class ImportBenchStore final : public FlashcardStore {
public:
    QCoro::Task<FlashcardLibraryRef> load() override { co_return makeRef<FlashcardLibrary>(); }
    QCoro::Task<> save(FlashcardLibraryRef) override { co_return; }
};

QString importBenchText(int cards)
{
    QString text;
    for (int i = 0; i < cards; ++i) {
        // One pair of heading lines goes before each run of 50 cards, so 10,000 cards carry 200
        // pairs.
        if (i % 50 == 0) {
            text +=
                u"#DISCIPLINA Disciplina %1\n#ASSUNTO Assunto %2 > Parte %3\n\n"_s.arg(i % 20).arg(i % 7).arg(
                    i % 3);
        }
        // A single arg() fills all three %1 marks, so card 7 has 7 in its question, answer and
        // hint and no two cards read alike. The answer spans two lines, so the parser also meets
        // continuation lines.
        text +=
            u"P: Qual é a **ideia** número %1 deste assunto?\nR: A resposta %1, com uma segunda\nlinha de "
            u"texto.\nD: dica %1\n\n"_s.arg(i);
    }
    return text;
}

FlashcardLibraryRef importBenchLibrary(int cards)
{
    FlashcardLibrary library;
    for (int i = 0; i < cards; ++i) {
        Flashcard card;
        card.id = u"card-%1"_s.arg(i);
        // Card 23 lands in d3. exportText builds its names for the same d0 to d19, so a change of
        // the 20 here must be made there too.
        card.disciplineId = u"d%1"_s.arg(i % 20);
        card.front = NoteDocument::plain(u"Pergunta existente %1"_s.arg(i));
        card.back = NoteDocument::plain(u"Resposta %1"_s.arg(i));
        library.cards.append(makeRef<Flashcard>(std::move(card)));
    }
    return makeRef<FlashcardLibrary>(std::move(library));
}

void parseAndPlan(benchmark::State &state)
{
    const QString text = importBenchText(int(state.range(0)));
    FlashcardController controller(std::make_shared<ImportBenchStore>(), systemClock());
    // The library is put in directly; load() on this store would give an empty one.
    controller.restore(importBenchLibrary(2'000));
    // Stands in for the lookup of a discipline's id: a name X becomes "new:X", and a card without
    // one gets "none:".
    const auto disciplineFor = [](const std::optional<QString> &name) {
        return name ? u"new:"_s + *name : u"none:"_s;
    };
    // The plan is dropped after each pass and not applied, so each pass plans against the same
    // 2,000 cards.
    for (auto _ : state) {
        const ParsedFlashcards parsed = parseFlashcardText(text);
        const FlashcardImportPlan plan = controller.planImport(parsed, disciplineFor, std::nullopt);
        benchmark::DoNotOptimize(plan.cards.size());
        // A parser or planner that lost cards would look faster, so a short plan counts as an
        // error.
        if (plan.cards.size() != state.range(0))
            state.SkipWithError("not every card was planned");
    }
    // Makes the rate cards per second, which lets the two sizes be compared.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(parseAndPlan)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

// Uses the same text as parseAndPlan at 10,000 cards, so the gap between the two times is roughly
// the planning.
void parseOnly(benchmark::State &state)
{
    const QString text = importBenchText(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(parseFlashcardText(text).cards.size());
}
BENCHMARK(parseOnly)->Arg(10'000)->Unit(benchmark::kMillisecond);

void exportText(benchmark::State &state)
{
    const FlashcardLibraryRef library = importBenchLibrary(int(state.range(0)));
    QHash<QString, QString> names;
    for (int i = 0; i < 20; ++i)
        names.insert(u"d%1"_s.arg(i), u"Disciplina %1"_s.arg(i));
    for (auto _ : state)
        benchmark::DoNotOptimize(buildFlashcardTextExport(*library, names).count);
}
BENCHMARK(exportText)->Arg(10'000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
