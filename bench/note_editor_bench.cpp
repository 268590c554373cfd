// The note editor on a long page: 100,000 characters in 20 alignment segments with 500 styled
// runs. A key press must reach the painted frame within 8 ms (p95), opening the page within
// 60 ms, and a search over it within 5 ms. Run the Release build; the p95 is reported as the
// "p95_ms" counter of the key press.
#include "application/editor/note_editing_controller.h"
#include "ui/editor/note_blocks_editor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace tirven;
using namespace Qt::StringLiterals;

namespace {

/** 20 segments of 5,000 characters each (the alignment changes at every segment), 25 runs in
 *  each, every other one bold, italic or coloured. */
NoteDocumentRef longPage()
{
    const NoteAlign aligns[] = {NoteAlign::left, NoteAlign::center, NoteAlign::right, NoteAlign::justify};
    const QString words = u"A mitose divide o núcleo em dois núcleos iguais, e a célula segue. "_s;
    QList<NoteRun> runs;
    for (int segment = 0; segment < 20; ++segment) {
        for (int run = 0; run < 25; ++run) {
            QString text;
            while (text.size() < 200)
                text += words;
            text.truncate(199);
            text += run == 24 && segment < 19 ? u'\n' : (run % 5 == 4 ? u'\n' : u' ');
            NoteStyle style;
            style.align = aligns[segment % 4];
            style.bold = run % 2 == 0;
            style.italic = run % 3 == 0;
            if (run % 4 == 1)
                style.color = 0xFFEAC759;
            runs.append(NoteRun(text, style));
        }
    }
    return NoteDocument::make(std::move(runs));
}

NoteBlocksEditorOptions options()
{
    NoteBlocksEditorOptions o;
    o.font.setPixelSize(16);
    o.minLines = 14;
    return o;
}

void openPage(benchmark::State &state)
{
    const NoteDocumentRef page = longPage();
    for (auto _ : state) {
        NoteEditingController controller(page, nullptr);
        NoteEditorFocus focus;
        QWidget window;
        window.resize(1280, 800);
        auto *editor = new NoteBlocksEditor(controller, focus, options(), &window);
        editor->resize(1280, 800);
        window.show();
        QPixmap frame(window.size());
        window.render(&frame);
        benchmark::DoNotOptimize(editor->fieldCount());
    }
}
BENCHMARK(openPage)->Unit(benchmark::kMillisecond);

void keyToFrame(benchmark::State &state)
{
    NoteEditingController controller(longPage(), nullptr);
    NoteEditorFocus focus;
    QWidget window;
    window.resize(1280, 800);
    auto *editor = new NoteBlocksEditor(controller, focus, options(), &window);
    editor->resize(1280, 800);
    window.show();
    QApplication::processEvents();
    // Typing in the middle of the tenth segment.
    const qsizetype at = controller.segments()[10].start + 2500;
    controller.setSelection(NoteTextSelection::caret(at));
    focus.requestFocus();
    QApplication::processEvents();
    NoteTextField *field = editor->field(10);
    QPixmap frame(field->size());
    std::vector<double> times;
    int i = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool erase = ++i % 2 == 0;
        QKeyEvent press(QEvent::KeyPress, erase ? Qt::Key_Backspace : Qt::Key_X, Qt::NoModifier,
                        erase ? QString() : u"x"_s);
        QApplication::sendEvent(field, &press);
        QApplication::sendPostedEvents();
        field->viewport()->render(&frame);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    if (!times.empty())
        state.counters["p95_ms"] = times[std::min(times.size() - 1, times.size() * 95 / 100)];
}
BENCHMARK(keyToFrame)->Unit(benchmark::kMillisecond);

void findOverPage(benchmark::State &state)
{
    NoteEditingController controller(longPage(), nullptr);
    int i = 0;
    for (auto _ : state) {
        // Alternate queries, so that each is a fresh search.
        controller.search(++i % 2 ? u"núcleo"_s : u"celula"_s);
        benchmark::DoNotOptimize(controller.searchResult().matches.size());
    }
}
BENCHMARK(findOverPage)->Unit(benchmark::kMillisecond);

} // namespace
