// A note page popped out into a floating window, with the host's note windows and relay and a
// second engine running the app's floating-note entry, in one process (offscreen):
// - openToFirstFrame: from the notes page asking the windows controller to open the page to the
//   first frame in which the window's editor painted the page's text;
// - saveRoundTrip: from a save leaving the window (once its typing pause is over) to its reply
//   being in the window's session, through the host to the main engine's controller and back.
// Run the Release build.
#include "application/notes/floating_note_session.h"
#include "application/study/note_windows_controller.h"
#include "application/study/study_controller.h"
#include "base/messenger_link.h"
#include "data/notes/floating_note_codec.h"
#include "data/study/study_repository.h"
#include "host/engine_view_controller.h"
#include "host/note_window_manager.h"
#include "support/fakes/fake_clock.h"
#include "ui/editor/note_text_field.h"
#include "ui/shell/app_main.h"
#include "ui/shell/floating_note_app.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

using namespace tirven;

test::FakeClock *noteClock = nullptr;

void floatingEntry(Engine *engine, const char *const *, int)
{
    (void)floatingNoteMain(*engine, *noteClock);
}

class NullRepository final : public StudyRepository {
public:
    QCoro::Task<StudyStateRef> load() override { co_return makeRef<StudyState>(); }
    QCoro::Task<> save(StudyStateRef) override { co_return; }
};

QCoro::Task<std::optional<ImportedNoteImage>> noClipboardImage()
{
    co_return std::nullopt;
}

// A page of about 2,000 characters in twenty paragraphs.
StudyStateRef onePage()
{
    QString text;
    for (int i = 0; i < 20; ++i)
        text +=
            u"Parágrafo %1: a velocidade média é o deslocamento dividido pelo tempo gasto no percurso.\n"_s
                .arg(i);
    Notebooks notebooks;
    notebooks.insert(u"a"_s,
                     {makeRef<NotePage>(NotePage{
                         .id = u"p1"_s, .title = u"Resumo"_s, .document = NoteDocument::plain(text)})});
    return makeRef<StudyState>(StudyState::Fields{
        .disciplines = {makeRef<Discipline>(Discipline{.id = u"a"_s, .name = u"Física"_s})},
        .notebooks = notebooks});
}

// Spots a paint of the floating window's editor (its field or the field's viewport).
class EditorPaintSpotter final : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            const QObject *field =
                watched->objectName() == u"floating-note-editor"_s ? watched : watched->parent();
            painted = field && field->objectName() == u"floating-note-editor"_s;
        }
        return false;
    }
};

struct FloatingNotes {
    FloatingNotes()
        : study(StudyController::Stores{.repository = repository}, onePage(), clock)
    {
        noteClock = &clock;
        manager.setEntryPoint(&floatingEntry);
        EngineProject project;
        project.assetFolder =
            QDir(QCoreApplication::applicationDirPath() + u"/../src/host/data/bundle"_s).absolutePath();
        manager.setUp(link.hostSide(), nullptr, project);
    }
    ~FloatingNotes()
    {
        manager.shutdown();
        windows.dispose();
        noteClock = nullptr;
    }
    /** Runs events until `done` holds; false after 20 s. */
    static bool until(const std::function<bool()> &done)
    {
        QElapsedTimer waited;
        waited.start();
        while (!done()) {
            if (waited.elapsed() > 20'000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }
    [[nodiscard]] FloatingNoteApp *app() const
    {
        FloatingNoteWindow *window = manager.window(floatingNoteKey(u"a"_s, u"p1"_s));
        return window && window->engine() ? qobject_cast<FloatingNoteApp *>(window->engine()->rootView())
                                          : nullptr;
    }
    bool close()
    {
        if (FloatingNoteWindow *window = manager.window(floatingNoteKey(u"a"_s, u"p1"_s)))
            window->requestClose();
        return until([&] { return manager.windowCount() == 0 && windows.windowCount() == 0; });
    }

    test::FakeClock clock;
    NullRepository repository;
    StudyController study;
    MessengerLink link;
    NoteWindowManager manager;
    NoteWindowsController windows{study, link.appSide(), [] { return noClipboardImage(); }, clock};
};

void openToFirstFrame(benchmark::State &state)
{
    FloatingNotes notes;
    EditorPaintSpotter spotter;
    QCoreApplication::instance()->installEventFilter(&spotter);
    for (auto _ : state) {
        spotter.painted = false;
        QElapsedTimer clock;
        clock.start();
        (void)notes.windows.open(u"a"_s, u"p1"_s);
        if (!FloatingNotes::until([&] { return spotter.painted; })) {
            state.SkipWithError("the window never painted its page");
            break;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        FloatingNoteApp *app = notes.app();
        if (!app || !app->session().snapshot()) {
            state.SkipWithError("the window shows no page");
            break;
        }
        if (!notes.close()) {
            state.SkipWithError("the window did not close");
            break;
        }
    }
    QCoreApplication::instance()->removeEventFilter(&spotter);
}
BENCHMARK(openToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void saveRoundTrip(benchmark::State &state)
{
    FloatingNotes notes;
    (void)notes.windows.open(u"a"_s, u"p1"_s);
    FloatingNoteApp *app = nullptr;
    if (!FloatingNotes::until([&] {
            app = notes.app();
            return app && app->session().snapshot();
        })) {
        state.SkipWithError("the window never showed its page");
        return;
    }
    FloatingNoteSession &session = app->session();
    int i = 0;
    for (auto _ : state) {
        const NoteDocumentRef typed =
            NoteDocument::plain(session.snapshot()->document->text() + ((++i % 2) ? u"a"_s : u"b"_s));
        session.edited(typed);
        QElapsedTimer clock;
        // The typing pause is over: the save goes out now.
        clock.start();
        notes.clock.advance(FloatingNoteSession::kSaveDelayMs);
        if (!FloatingNotes::until([&] { return !session.hasPending() && !session.isSaving(); })) {
            state.SkipWithError("the save got no reply");
            break;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (notes.study.state()->notebooks().page(u"a"_s, u"p1"_s)->document->text() != typed->text()) {
            state.SkipWithError("the main engine does not hold the typed text");
            break;
        }
    }
}
BENCHMARK(saveRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
