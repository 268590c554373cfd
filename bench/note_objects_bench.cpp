// A long note with 50 images and 50 formulas in the block editor: opening it (fields, styles,
// object sizes, the first layout and frame, and closing it again) and scrolling it one screen step at a time,
// each step a whole frame of the visible part.
#include "application/editor/note_editing_controller.h"
#include "ui/editor/note_blocks_editor.h"
#include "ui/kit/motion.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

NoteDocumentRef objectsDocument()
{
    QList<NoteRun> runs;
    for (int i = 0; i < 50; ++i) {
        runs.append(NoteRun(u"Parágrafo "_s + QString::number(i)
                            + u" com texto corrido antes da imagem e da fórmula que o acompanham.\n"_s));
        runs.append(NoteRun::ofImage(QString::number(i, 16).rightJustified(32, u'0')));
        runs.append(NoteRun(u"\nA razão é "_s));
        const NoteMathKind kind = kNoteMathKinds[size_t(i % 4)];
        runs.append(NoteRun::ofMath({kind, u"a + "_s + QString::number(i), u"b − 1"_s}));
        runs.append(NoteRun(u" no fim da linha.\n"_s));
    }
    return NoteDocument::make(std::move(runs));
}

QImage benchPicture()
{
    QImage image(480, 270, QImage::Format_ARGB32_Premultiplied);
    image.fill(0xFF336699);
    return image;
}

struct Note {
    NoteEditingController controller{objectsDocument(), [](const NoteDocumentRef &) {}};
    NoteEditorFocus focus;
    QWidget window;
    NoteBlocksEditor *editor = nullptr;

    Note()
    {
        window.resize(900, 720);
        NoteBlocksEditorOptions options;
        options.font.setPixelSize(16);
        editor = new NoteBlocksEditor(controller, focus, options, &window);
        const QImage picture = benchPicture();
        editor->setImageSource([picture](const QString &) { return picture; });
        editor->setGeometry(window.rect());
        window.show();
    }
};

void openNote(benchmark::State &state)
{
    setReducedMotion(true);
    QPixmap frame(900, 720);
    for (auto _ : state) {
        Note note;
        QApplication::sendPostedEvents();
        note.editor->render(&frame);
        benchmark::DoNotOptimize(note.editor->fieldCount());
    }
}
BENCHMARK(openNote)->Unit(benchmark::kMillisecond);

void scrollNote(benchmark::State &state)
{
    setReducedMotion(true);
    Note note;
    QApplication::sendPostedEvents();
    QScrollBar *bar = note.editor->findChild<QScrollArea *>()->verticalScrollBar();
    QPixmap frame(900, 720);
    int position = 0;
    for (auto _ : state) {
        position = position + 120 > bar->maximum() ? 0 : position + 120;
        bar->setValue(position);
        QApplication::sendPostedEvents();
        note.editor->render(&frame);
    }
}
BENCHMARK(scrollNote)->Unit(benchmark::kMillisecond);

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
