// A page with 50 images and 50 formulas on the notes page, as the student sees it: each image an
// inline control over its run reading its PNG from the image store, each formula drawn in the
// text. Opening it (the page, its fields, the image controls and the first frame; then also until
// every picture is decoded and drawn) and scrolling it one screen step at a time, each step a
// whole frame of the window. Run the Release build.
#include "application/study/study_controller.h"
#include "data/notes/note_image_store.h"
#include "data/study/study_repository.h"
#include "ui/editor/note_blocks_editor.h"
#include "ui/editor/note_inline_image.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/notes/notes_page.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

constexpr int kObjects = 50;

// Keeps nothing: the benchmarks never wait for a save.
class NullRepository final : public StudyRepository {
public:
    QCoro::Task<StudyStateRef> load() override { co_return makeRef<StudyState>(); }
    QCoro::Task<> save(StudyStateRef) override { co_return; }
};

QString imageId(int i)
{
    return QString::number(i + 1, 16).rightJustified(32, u'0');
}

NoteDocumentRef objectsDocument()
{
    QList<NoteRun> runs;
    for (int i = 0; i < kObjects; ++i) {
        runs.append(NoteRun(u"Parágrafo "_s + QString::number(i)
                            + u" com texto corrido antes da imagem e da fórmula que o acompanham.\n"_s));
        runs.append(NoteRun::ofImage(imageId(i)));
        runs.append(NoteRun(u"\nA razão é "_s));
        const NoteMathKind kind = kNoteMathKinds[size_t(i % 4)];
        runs.append(NoteRun::ofMath({kind, u"a + "_s + QString::number(i), u"b − 1"_s}));
        runs.append(NoteRun(u" no fim da linha.\n"_s));
    }
    return NoteDocument::make(std::move(runs));
}

QByteArray benchPng()
{
    QImage image(480, 270, QImage::Format_ARGB32);
    image.fill(0xFF336699);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The image store with the 50 pictures, written once for every benchmark.
struct Pictures {
    QTemporaryDir folder;
    FileNoteImageStore store{folder.path() + u"/note-images"_s};
    QList<NoteImageRef> records;

    Pictures()
    {
        const QByteArray png = benchPng();
        for (int i = 0; i < kObjects; ++i) {
            QCoro::waitFor(store.write(imageId(i), png));
            records.append(makeRef<NoteImage>(NoteImage{
                .id = imageId(i), .name = u"foto.png"_s, .width = 480, .height = 270, .displayWidth = 360}));
        }
    }
};

Pictures &pictures()
{
    static Pictures shared;
    return shared;
}

StudyStateRef objectsState()
{
    Notebooks notebooks;
    notebooks.insert(u"d"_s,
                     {makeRef<NotePage>(NotePage{.id = u"p"_s,
                                                 .title = u"Objetos"_s,
                                                 .document = objectsDocument(),
                                                 .images = pictures().records})});
    return makeRef<StudyState>(
        StudyState::Fields{.disciplines = {makeRef<Discipline>(
                               Discipline{.id = u"d"_s, .name = u"Física"_s, .color = 0xFF3366CC})},
                           .notebooks = notebooks});
}

struct NotesWindow {
    NullRepository repository;
    StudyController controller{StudyController::Stores{.repository = repository, .images = &pictures().store},
                               objectsState()};
    QWidget window;
    NotesPage *page = nullptr;

    NotesWindow()
    {
        setReducedMotion(true);
        controller.selectDiscipline(u"d"_s);
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        window.resize(1366, 768);
    }
    void open()
    {
        page = new NotesPage(NotesPageArgs{.study = &controller}, &window);
        page->resize(window.size());
        window.show();
        QApplication::sendPostedEvents();
    }
    [[nodiscard]] QList<NoteInlineImage *> images() const { return window.findChildren<NoteInlineImage *>(); }
    [[nodiscard]] bool allShown() const
    {
        const QList<NoteInlineImage *> shown = images();
        return shown.size() == kObjects
            && std::all_of(shown.begin(), shown.end(),
                           [](NoteInlineImage *image) { return image->isLoaded(); });
    }
};

// The pictures still being read and decoded when a measured step ends are waited for, and the
// page closed, outside the measured time: they would slow the next step down.
void openNote(benchmark::State &state)
{
    QImage frame(1366, 768, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto notes = std::make_unique<NotesWindow>();
        notes->open();
        notes->window.render(&frame);
        state.PauseTiming();
        if (notes->images().size() != kObjects) {
            state.SkipWithError("the page does not show 50 image controls");
            return;
        }
        while (!notes->allShown())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        notes.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(openNote)->Unit(benchmark::kMillisecond);

void openNoteUntilEveryPicture(benchmark::State &state)
{
    QImage frame(1366, 768, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto notes = std::make_unique<NotesWindow>();
        notes->open();
        while (!notes->allShown())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QApplication::sendPostedEvents();
        notes->window.render(&frame);
        state.PauseTiming();
        notes.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(openNoteUntilEveryPicture)->Unit(benchmark::kMillisecond);

void scrollNote(benchmark::State &state)
{
    NotesWindow notes;
    notes.open();
    while (!notes.allShown())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    auto *editor = notes.window.findChild<NoteBlocksEditor *>();
    QScrollBar *bar = editor ? editor->findChild<QScrollArea *>()->verticalScrollBar() : nullptr;
    if (!bar || bar->maximum() < 2'000) {
        state.SkipWithError("the page does not scroll");
        return;
    }
    QImage frame(1366, 768, QImage::Format_ARGB32_Premultiplied);
    int position = 0;
    for (auto _ : state) {
        position = position + 120 > bar->maximum() ? 0 : position + 120;
        bar->setValue(position);
        QApplication::sendPostedEvents();
        notes.window.render(&frame);
    }
}
BENCHMARK(scrollNote)->Unit(benchmark::kMillisecond);

} // namespace
