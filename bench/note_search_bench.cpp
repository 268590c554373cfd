// Searching a whole notebook: 200 pages of 5,000 UTF-16 units of accented Portuguese text, in
// a few styled runs, for a word typed without accents. The find bar searches one page at a time;
// the notebook-wide loop is the upper bound of what a search over every page costs.
#include "domain/notes/note_document.h"
#include "domain/notes/note_search.h"

#include <benchmark/benchmark.h>

#include <QList>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

constexpr int kPages = 200;
constexpr qsizetype kPageLength = 5'000;

// About one hit per 250 units: a realistic density for a common word of the notes.
QString pageText(int page)
{
    static const QString words[] = {
        u"Revisão"_s,  u"de"_s,       u"cálculo"_s, u"diferencial"_s,  u"e"_s,
        u"integral"_s, u"ÇÃO"_s,      u"período"_s, u"análise"_s,      u"gráfico"_s,
        u"limite"_s,   u"derivada"_s, u"série"_s,   u"convergência"_s, u"Função"_s,
        u"número"_s,   u"página"_s,   u"questão"_s, u"exercício"_s,    u"média"_s,
    };
    QString text;
    text.reserve(kPageLength + 32);
    int i = page * 7;
    while (text.size() < kPageLength) {
        text += words[i % std::size(words)];
        text += (i % 13 == 12) ? QChar(u'\n') : QChar(u' ');
        i += 3;
    }
    text.truncate(kPageLength);
    return text;
}

QList<NoteDocumentRef> notebook(bool withFormulas)
{
    QList<NoteDocumentRef> pages;
    for (int p = 0; p < kPages; ++p) {
        const QString text = pageText(p);
        QList<NoteRun> runs;
        // A few styled runs per page, as a note with some bold and coloured words has.
        for (qsizetype start = 0; start < text.size(); start += 500) {
            const NoteStyle style{.bold = (start / 500) % 2 == 1,
                                  .color = (start / 500) % 3 == 0 ? std::optional<quint32>(0xFF3366CC)
                                                                  : std::nullopt};
            runs << NoteRun(text.sliced(start, std::min<qsizetype>(500, text.size() - start)), style);
            if (withFormulas)
                runs << NoteRun::ofMath(
                    NoteMath{.kind = NoteMathKind::fraction, .top = u"função"_s, .bottom = u"x + 1"_s});
        }
        pages << NoteDocument::make(runs);
    }
    return pages;
}

void searchNotebook(benchmark::State &state, bool withFormulas)
{
    const QList<NoteDocumentRef> pages = notebook(withFormulas);
    qsizetype units = 0;
    for (const auto &page : pages)
        units += page->length();
    qsizetype hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const auto &page : pages)
            hits += findNoteDocumentMatches(*page, u"funcao").matches.size();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["units"] = double(units);
    state.counters["hits"] = double(hits);
}

void searchNotebookText(benchmark::State &state)
{
    searchNotebook(state, false);
}
BENCHMARK(searchNotebookText)->Unit(benchmark::kMillisecond);

// Every page holds ten formulas, so each page is searched through its linear form and offset maps.
void searchNotebookWithFormulas(benchmark::State &state)
{
    searchNotebook(state, true);
}
BENCHMARK(searchNotebookWithFormulas)->Unit(benchmark::kMillisecond);

// One page, as the find bar searches it on every keystroke.
void searchOnePage(benchmark::State &state)
{
    const NoteDocumentRef page = notebook(false).first();
    for (auto _ : state) {
        const auto result = findNoteDocumentMatches(*page, u"funcao");
        benchmark::DoNotOptimize(result.matches.size());
    }
}
BENCHMARK(searchOnePage)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
