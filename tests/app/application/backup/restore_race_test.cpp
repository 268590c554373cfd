// A restore against work that overlaps it: a flush of the former library while the restored one
// is saved, and a backup export whose reads a restore comes between.
#include "application/backup/study_backup_actions.h"
#include "base/json.h"
#include "data/backup/note_backup.h"
#include "data/flashcards/flashcard_codec.h"
#include "data/materials/material_store.h"
#include "data/notes/note_image_store.h"
#include "support/builders/backup_builders.h"
#include "support/builders/controller_fixture.h"
#include "support/failures.h"
#include "support/temp_dir.h"

#include <QCoreApplication>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven::test {
namespace {

// Saves take `saveMs` of fake time; every state handed in is recorded when its save starts.
class RaceRepository final : public StudyRepository {
public:
    explicit RaceRepository(FakeClock &clock)
        : _clock(clock)
    {
    }
    QCoro::Task<StudyStateRef> load() override { co_return makeRef<StudyState>(); }
    QCoro::Task<> save(StudyStateRef state) override
    {
        // `started` is filled before the wait and `saves` after it, so a test can tell a save that
        // is under way from one that has landed.
        started.push_back(state);
        // The outcome is settled when the save starts. Counting down before the wait keeps two
        // overlapping saves from using up the same failure.
        const bool fail = failures > 0;
        if (fail)
            --failures;
        // Only the fake clock ends this wait, so a test has to advance it while a save with a
        // non-zero `saveMs` is pending. A failing save takes just as long as a good one.
        co_await delay(_clock, saveMs);
        if (fail)
            throw FileSystemError(u"Disco cheio."_s, u"study.json.next"_s);
        saves.push_back(state);
    }
    std::vector<StudyStateRef> started;
    std::vector<StudyStateRef> saves;
    int failures = 0;
    qint64 saveMs = 0;

private:
    FakeClock &_clock;
};

// Returns a value so that Started<bool> can hold the task; the other wrappers follow the same
// pattern.
QCoro::Task<bool> raceFlush(StudyController &c)
{
    co_await c.checkpointAndFlush();
    co_return true;
}

// Passes the controller's current revision, so the restore is not refused as stale, and an empty
// function in place of the check that the caller is still there.
QCoro::Task<bool> raceRestore(StudyController &c, QString text)
{
    co_await StudyBackupActions::restoreBackup(c, std::move(text), c.dataRevision(), {});
    co_return true;
}

QCoro::Task<QString> raceExport(StudyController &c)
{
    co_return co_await StudyBackupActions::exportBackup(c);
}

} // namespace

TEST(RestoreRace, aFlushWhileTheRestoredLibraryIsSavedNeverWritesTheFormerOneOverIt)
{
    FakeClock clock;
    clock.setNow(DateTime::utc(2026, 3, 5, 14, 7, 9));
    RaceRepository repository(clock);
    StudyController c({.repository = repository}, sampleState(), clock);
    // Moves fake time by one millisecond a turn and lets the event loop resume the waiting tasks;
    // without both, the save would never end.
    const auto run = [&](auto &started) {
        while (!started.done()) {
            clock.advance(1);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        }
    };
    repository.failures = 100; // the former library could not be saved
    // Gives the controller a change to save, so that the flush below really reaches the failing
    // repository.
    c.setGoal(u"Antes"_s, std::nullopt);
    Started<bool> failed(raceFlush(c));
    run(failed);
    ASSERT_TRUE(c.saveError().has_value());
    // Replaces what is left of the 100: one more save fails, and the next one, of the restored
    // state, goes through.
    repository.failures = 1; // the restore's own flush fails once more
    // From here each save stays open for 50 ms of fake time, which leaves room for the closing
    // flush to overlap it.
    repository.saveMs = 50;
    StudyStateFields fields;
    fields.disciplines = sampleState()->disciplines();
    // The goal marks the restored library, so that the loop and the final checks can tell its
    // saves from those of the former one.
    fields.goal = u"Restaurada"_s;
    const StudyStateRef backup = makeRef<StudyState>(StudyState::make(std::move(fields)));
    const QString text = encodeNoteBackup(*backup, {}, {}, nullptr, {}, clock.nowUtc());
    Started<bool> restored(raceRestore(c, text));
    std::optional<Started<bool>> closing; // the window closes while the restored state is saved
    while (!restored.done()) {
        // Looks at saves that have started, not finished, so the closing flush begins while the
        // restored state is still being written.
        const bool restoredSaveRuns =
            std::any_of(repository.started.cbegin(), repository.started.cend(),
                        [](const StudyStateRef &s) { return s->goal() == u"Restaurada"_s; });
        // The optional is empty only until the first hit, so a single flush is started however
        // many turns the save lasts.
        if (restoredSaveRuns && !closing)
            closing.emplace(raceFlush(c));
        clock.advance(1);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    ASSERT_TRUE(restored.value());
    // Fails the test if the overlap never happened, since the checks below would then prove
    // nothing.
    ASSERT_TRUE(closing.has_value());
    run(*closing);
    // Gives a late save time to land: 200 ms is four times the 50 ms that one save takes.
    clock.advance(200);
    QCoreApplication::processEvents();
    EXPECT_EQ(c.state()->goal(), u"Restaurada"_s);
    ASSERT_FALSE(repository.saves.empty());
    // The last save to finish decides what is on disk, so a former state written after the
    // restored one would show here.
    EXPECT_EQ(repository.saves.back()->goal(), u"Restaurada"_s);
}

TEST(RestoreRace, anExportThatARestoreComesBetweenIsRefused)
{
    FakeClock clock;
    clock.setNow(DateTime::utc(2026, 3, 5, 14, 7, 9));
    // The library has images and materials, so the export has files to read and the restore can
    // come in between.
    const BackupLibrary library = backupLibrary({.pages = 6, .cards = 2});
    TempDir temp;
    QStringList log;
    MemoryRepository repository(clock);
    FileNoteImageStore images{temp.file(u"note-images"_s)};
    auto folders = std::make_shared<DisciplineFolders>(temp.path());
    FileMaterialStore materials{temp.file(u"study-materials"_s), folders};
    auto cardStore = std::make_shared<LoggingFlashcardStore>(library.cards, log);
    FlashcardController flashcards(cardStore, clock);
    StudyController c({.repository = repository, .images = &images, .materials = &materials}, library.state,
                      clock);
    // The order matters: the discipline folders are set up before the materials that belong in
    // them are written, and the cards are loaded before the controller gets them.
    syncWait(folders->sync(library.state->disciplines()));
    syncWait(flashcards.load());
    c.setFlashcards(&flashcards);
    for (const auto &[id, bytes] : library.noteImages)
        syncWait(images.write(id, bytes));
    for (const auto &[id, bytes] : library.cardImages)
        syncWait(images.write(id, bytes));
    for (const StudyMaterialRef &material : library.state->materials())
        syncWait(materials.write(*material, library.materials.value(material->id)));
    // Nothing in this library matches the open one, so the restore truly replaces what the export
    // was reading.
    StudyStateFields fields; // another library: one discipline, one card
    fields.disciplines = {discipline(u"x"_s, u"Outra"_s)};
    const StudyStateRef otherState = makeRef<StudyState>(StudyState::make(std::move(fields)));
    const FlashcardLibrary otherCards =
        FlashcardLibrary::assemble({}, {backupCard(u"zz"_s, u"x"_s)}, std::nullopt);
    const Json otherSection = toJson(otherCards);
    const QString otherText = encodeNoteBackup(*otherState, {}, {}, &otherSection, {}, clock.nowUtc());

    // The export is started first and is still waiting when the restore begins. Both are then
    // driven by the same event loop until they have ended.
    Started<QString> exported(raceExport(c));
    Started<bool> restored(raceRestore(c, otherText));
    while (!exported.done() || !restored.done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(restored.value());
    QString refusal;
    // Asking for the value throws the export's error again. If the export had succeeded, `refusal`
    // would stay empty and the comparison would fail.
    try {
        (void)exported.value();
    } catch (const Error &e) {
        refusal = e.message();
    }
    EXPECT_EQ(refusal, StudyController::kRestoringText);
}

} // namespace tirven::test
