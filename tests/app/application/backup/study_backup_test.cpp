// Export and restore of the whole library through the study controller, on real image and
// material stores in a temporary folder: the round trip, the refusals that write nothing, the
// guards, and edits racing a restore.
#include "application/backup/backup_inventory.h"
#include "application/backup/study_backup_actions.h"
#include "base/base64.h"
#include "base/file_steps.h"
#include "base/json.h"
#include "data/backup/note_backup.h"
#include "data/flashcards/flashcard_codec.h"
#include "data/materials/material_store.h"
#include "data/notes/note_image_store.h"
#include "data/settings/wallpaper_store.h"
#include "data/study/state_file_codec.h"
#include "support/builders/backup_builders.h"
#include "support/builders/controller_fixture.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <mutex>

using namespace Qt::StringLiterals;

namespace tirven::test {
namespace {

const DateTime kBackupNow = DateTime::utc(2026, 3, 5, 14, 7, 9);

// Every file below `root`, relative path -> bytes.
QMap<QString, QByteArray> backupFilesBelow(const QString &root)
{
    QMap<QString, QByteArray> files;
    for (QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            files.insert(QDir(root).relativeFilePath(path), file.readAll());
    }
    return files;
}

QString backupStateText(const StudyState &state)
{
    return StateCodec::encodeAt(state, kBackupNow);
}

// The real steps; while held, a write waits in its worker before its first file.
class HeldWallpaperSteps final : public FileSteps {
public:
    TempFile create(const QString &target, bool ownerOnly) override
    {
        std::unique_lock lock(_mutex);
        _entered = true;
        _released.wait(lock, [this] { return !_held; });
        lock.unlock();
        return FileSteps::create(target, ownerOnly);
    }
    void hold()
    {
        const std::lock_guard lock(_mutex);
        _held = true;
    }
    void release()
    {
        {
            const std::lock_guard lock(_mutex);
            _held = false;
        }
        _released.notify_all();
    }
    [[nodiscard]] bool entered()
    {
        const std::lock_guard lock(_mutex);
        return _entered;
    }

private:
    std::mutex _mutex;
    std::condition_variable _released;
    bool _held = false;
    bool _entered = false;
};

// One installation: stores in its own folder, a controller with its flashcards.
class BackupHome {
public:
    BackupHome(FakeClock &clock, StudyStateRef state, FlashcardLibraryRef cards = makeRef<FlashcardLibrary>())
        : repository(clock)
        , cardStore(std::make_shared<LoggingFlashcardStore>(std::move(cards), log))
        , flashcards(cardStore, clock)
        , controller({.repository = repository,
                      .images = &images,
                      .materials = &materials,
                      .wallpapers = &wallpapers},
                     std::move(state), clock)
    {
        syncWait(folders->sync(controller.state()->disciplines()));
        syncWait(flashcards.load());
        controller.setFlashcards(&flashcards);
    }

    /** Writes every file of `library` into the stores, as the library's own installation has them. */
    void store(const BackupLibrary &library)
    {
        for (const auto &[id, bytes] : library.noteImages)
            syncWait(images.write(id, bytes));
        for (const auto &[id, bytes] : library.cardImages)
            syncWait(images.write(id, bytes));
        for (const StudyMaterialRef &material : library.state->materials())
            syncWait(materials.write(*material, library.materials.value(material->id)));
    }

    [[nodiscard]] QMap<QString, QByteArray> files() const { return backupFilesBelow(temp.path()); }

    TempDir temp;
    QStringList log;
    MemoryRepository repository;
    FileNoteImageStore images{temp.file(u"note-images"_s)};
    std::shared_ptr<DisciplineFolders> folders = std::make_shared<DisciplineFolders>(temp.path());
    FileMaterialStore materials{temp.file(u"study-materials"_s), folders};
    std::shared_ptr<HeldWallpaperSteps> wallpaperSteps = std::make_shared<HeldWallpaperSteps>();
    FileWallpaperStore wallpapers{temp.file(u"wallpaper"_s), wallpaperSteps};
    std::shared_ptr<LoggingFlashcardStore> cardStore;
    FlashcardController flashcards;
    StudyController controller;
};

class BackupTest : public ::testing::Test {
protected:
    void SetUp() override { clock.setNow(kBackupNow); }

    /** Runs the event loop, `stepMs` of fake time a turn, until the task has ended. */
    template<class T>
    T drive(Started<T> &started, qint64 stepMs = 0)
    {
        while (!started.done()) {
            clock.advance(stepMs);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return started.value();
    }

    QString exportOf(BackupHome &home)
    {
        Started<QString> exported(StudyBackupActions::exportBackup(home.controller));
        return drive(exported);
    }

    static QCoro::Task<bool> flushTask(StudyController &c)
    {
        co_await c.flush();
        co_return true;
    }

    /** Flushes the controller while fake time runs, so that any save still due lands. */
    void settleSaves(StudyController &c)
    {
        Started<bool> flushed(flushTask(c));
        drive(flushed, 100);
        clock.advance(10'000);
        Started<bool> again(flushTask(c));
        drive(again, 100);
    }

    static QCoro::Task<bool> wallpaperTask(StudyController &c, WallpaperFiles files)
    {
        co_await c.setCustomWallpaper(std::move(files));
        co_return true;
    }

    static QCoro::Task<bool> restoreTask(StudyController &c, QString text, qint64 revision,
                                         std::function<bool()> isCurrent)
    {
        co_await StudyBackupActions::restoreBackup(c, std::move(text), revision, std::move(isCurrent));
        co_return true;
    }

    /** The restore's refusal, or "(restored)". */
    QString restoreOf(BackupHome &home, const QString &text, std::optional<qint64> revision = std::nullopt,
                      std::function<bool()> isCurrent = {})
    {
        StudyController &c = home.controller;
        Started<bool> restored(
            restoreTask(c, text, revision.value_or(c.dataRevision()), std::move(isCurrent)));
        try {
            drive(restored);
        } catch (const Error &error) {
            return error.message();
        }
        return u"(restored)"_s;
    }

    /** The backup of `library`, encoded straight from its values. */
    static QString backupOf(const BackupLibrary &library)
    {
        const Json section = toJson(*library.cards);
        return encodeNoteBackup(*library.state, library.noteImages, library.cardImages, &section,
                                library.materials, kBackupNow);
    }

    FakeClock clock;
};

TEST_F(BackupTest, aStudyYearRoundTripsThroughAnEmptiedFolder)
{
    const BackupLibrary library = backupLibrary(studyYear());
    QString text;
    QMap<QString, QByteArray> originalFiles;
    {
        BackupHome original(clock, library.state, library.cards);
        original.store(library);
        originalFiles = original.files();
        text = exportOf(original);
    }
    ASSERT_GT(originalFiles.size(), 40);

    // A fresh installation (the old folder is gone with its home).
    BackupHome fresh(clock, makeRef<StudyState>());
    EXPECT_EQ(restoreOf(fresh, text), u"(restored)"_s);
    EXPECT_EQ(backupStateText(*fresh.controller.state()), backupStateText(*library.state));
    ASSERT_NE(fresh.repository.lastSaved(), nullptr);
    EXPECT_TRUE(same(fresh.repository.lastSaved(), fresh.controller.state()));
    EXPECT_EQ(flashcardsText(*fresh.cardStore->library()), flashcardsText(*library.cards));
    // Every image and material file is the same file with the same bytes. The folders' own
    // bookkeeping (the manifest, the markers) is compared too.
    EXPECT_EQ(fresh.files(), originalFiles);
    EXPECT_EQ(fresh.controller.dataRevision(), 1);
    EXPECT_EQ(fresh.controller.selectedDisciplineId(), u"d0"_s);
}

TEST_F(BackupTest, restoringTheOpenLibraryWritesOnlyTheStateFile)
{
    const BackupLibrary library = backupLibrary();
    BackupHome home(clock, library.state, library.cards);
    home.store(library);
    const QString text = exportOf(home);
    const QMap<QString, QByteArray> before = home.files();
    const qsizetype saves = qsizetype(home.repository.saves.size());

    // Any file written again would fail: the folders are read-only.
    for (const QString &folder : {home.images.directory(), home.folders->root(), home.materials.root()})
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_EQ(restoreOf(home, text), u"(restored)"_s);
    for (const QString &folder : {home.images.directory(), home.folders->root(), home.materials.root()})
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(home.files(), before);
    EXPECT_EQ(qsizetype(home.repository.saves.size()), saves + 1);
}

TEST_F(BackupTest, everyRefusalLeavesStateRevisionFilesAndCardsAsTheyWere)
{
    const BackupLibrary library = backupLibrary();
    const QString good = backupOf(library);
    const auto changedText = [&](const std::function<void(Json &)> &change) {
        Json root = parseJson(good);
        change(root);
        return toJsonText(root);
    };

    // The installation holds another library, with an image and a material under the backup's ids.
    BackupLibrary other = backupLibrary({.disciplines = 1, .days = 1, .pages = 1, .cards = 2});

    struct Case {
        const char *name;
        QString text;
        QString message;
        bool clash = false;
    };
    const std::vector<Case> cases{
        {"card images without cards", changedText([](Json &r) { r.erase("flashcards"); }),
         u"As imagens dos cards estão incompletas ou não correspondem ao backup."_s},
        {"a card image missing", changedText([](Json &r) { r["flashcardAttachments"].erase("card-0"); }),
         u"As imagens dos cards estão incompletas ou não correspondem ao backup."_s},
        {"an extra card image", changedText([](Json &r) {
             r["flashcardAttachments"]["card-extra"] = r["flashcardAttachments"]["card-0"];
         }),
         u"As imagens dos cards estão incompletas ou não correspondem ao backup."_s},
        {"an extra note image",
         changedText([](Json &r) { r["attachments"]["img-extra"] = r["attachments"]["img-0"]; }),
         u"As imagens do backup estão incompletas ou não correspondem às páginas."_s},
        {"attachments as a list", changedText([](Json &r) { r["attachments"] = Json::array(); }),
         u"Anexos inválidos."_s},
        {"card images as a list", changedText([](Json &r) { r["flashcardAttachments"] = Json::array(); }),
         u"Imagens dos cards inválidas."_s},
        {"an image of another size than its record",
         changedText([](Json &r) { r["attachments"]["img-0"] = utf8(toBase64(backupPng(5, 5))); }),
         u"Dimensões da imagem não correspondem ao backup."_s},
        {"an oversize text", QString(kMaxBackupChars + 1, u' '),
         u"Backup maior que o limite inicial de 64 MB."_s},
        {"an existing image with other bytes", good,
         u"Imagem existente diverge do backup; nada foi substituído."_s, true},
    };
    for (const Case &c : cases) {
        BackupHome home(clock, other.state, other.cards);
        home.store(other);
        // img-3 (12 × 12) belongs to the backup only; here it has other bytes.
        if (c.clash)
            syncWait(home.images.write(u"img-3"_s, backupPng(12, 12, 999)));
        const QMap<QString, QByteArray> files = home.files();
        const StudyStateRef state = home.controller.state();
        const qsizetype saves = qsizetype(home.repository.saves.size());
        EXPECT_EQ(restoreOf(home, c.text), c.message) << c.name;
        EXPECT_TRUE(same(home.controller.state(), state)) << c.name;
        EXPECT_EQ(home.controller.dataRevision(), 0) << c.name;
        EXPECT_FALSE(home.controller.isRestoring()) << c.name;
        EXPECT_EQ(home.files(), files) << c.name;
        EXPECT_EQ(qsizetype(home.repository.saves.size()), saves) << c.name;
        EXPECT_FALSE(home.log.contains(u"cards-saved"_s)) << c.name;
    }
}

TEST_F(BackupTest, anExistingMaterialWithOtherBytesStopsTheRestore)
{
    const BackupLibrary library = backupLibrary({.cards = 0});
    BackupHome home(clock, library.state);
    const StudyMaterialRef first = library.state->materials().first();
    const QByteArray other = backupPdf(first->size, 4242);
    syncWait(home.materials.write(*first, other));
    const QMap<QString, QByteArray> files = home.files();
    EXPECT_EQ(restoreOf(home, backupOf(library)),
              u"Material existente diverge do backup; nada foi substituído."_s);
    EXPECT_EQ(home.files(), files);
    EXPECT_TRUE(home.repository.saves.empty());
}

TEST_F(BackupTest, staleAndConcurrentRestoresAreRefusedWithoutTouchingAnything)
{
    const BackupLibrary library = backupLibrary();
    const QString text = backupOf(library);
    BackupHome home(clock, makeRef<StudyState>());
    StudyController &c = home.controller;
    const QString stale = u"A biblioteca mudou. Abra a restauração novamente."_s;

    EXPECT_EQ(restoreOf(home, text, 1), stale);
    EXPECT_EQ(restoreOf(home, text, 0, [] { return false; }), stale);

    // A second restore while the first one waits.
    Started<bool> first(restoreTask(c, text, 0, {}));
    ASSERT_TRUE(c.isRestoring());
    EXPECT_EQ(restoreOf(home, text), u"Já existe uma restauração em andamento."_s);
    drive(first);
    EXPECT_FALSE(c.isRestoring());

    // The revision moved with the first restore: a dialog opened before it is stale.
    const qsizetype saves = qsizetype(home.repository.saves.size());
    EXPECT_EQ(restoreOf(home, text, 0), stale);
    EXPECT_EQ(qsizetype(home.repository.saves.size()), saves);

    // The caller's page went away while the restore checked the files: nothing is written.
    // The page is there when the restore starts and gone at every later check, however soon the
    // workers answer (a worker done before its wait lets the restore run on without yielding).
    BackupHome other(clock, makeRef<StudyState>());
    int checks = 0;
    Started<bool> late(restoreTask(other.controller, text, 0, [&] { return ++checks == 1; }));
    try {
        drive(late);
        ADD_FAILURE() << "restored for a page that is gone";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), stale);
    }
    EXPECT_FALSE(other.files().contains(u"note-images/img-0.png"_s));
    EXPECT_TRUE(other.repository.saves.empty());
    EXPECT_FALSE(other.controller.isRestoring());
}

TEST_F(BackupTest, aRunningBlockIsPausedWithItsTimeBeforeTheLibraryIsReplaced)
{
    const BackupLibrary library = backupLibrary();
    BackupHome home(clock, library.state, library.cards);
    home.store(library);
    StudyController &c = home.controller;
    c.selectDiscipline(u"d1"_s);
    c.selectNotePage(u"d1-p1"_s);
    ASSERT_FALSE(c.selectedPageIds().isEmpty());
    c.start(u"b1"_s);
    clock.advance(90'000);

    // The export carries the time studied so far.
    const StudyStateRef exported = decodeNoteBackup(exportOf(home)).state;
    EXPECT_EQ(exported->entries().size(), library.state->entries().size() + 1);

    clock.advance(30'000);
    EXPECT_EQ(restoreOf(home, backupOf(library)), u"(restored)"_s);
    EXPECT_EQ(c.activeBlockId(), std::nullopt);
    // The former library's last save holds the two minutes of the run.
    const auto studied = [](const StudyState &state) {
        qint64 ms = 0;
        for (const StudyEntryRef &entry : state.entries())
            ms += entry->durationMs;
        return ms;
    };
    const StudyStateRef former = home.repository.saves.at(home.repository.saves.size() - 2);
    EXPECT_EQ(former->entries().size(), library.state->entries().size() + 1);
    EXPECT_EQ(studied(*former), studied(*library.state) + 120'000);
    EXPECT_EQ(backupStateText(*c.state()), backupStateText(*library.state));
    EXPECT_TRUE(c.selectedPageIds().isEmpty());
    EXPECT_EQ(c.lastBlockId(), std::nullopt);
    EXPECT_EQ(c.selectedDisciplineId(), u"d0"_s);
}

TEST_F(BackupTest, editsRacingEveryStepOfARestoreAreRefusedAndNothingLandsOverIt)
{
    const BackupLibrary library = backupLibrary();
    const QString text = backupOf(library);
    BackupHome home(clock, sampleState());
    StudyController &c = home.controller;
    // Saves take fake time, so that the edits also meet the restore's waits for the state file.
    home.repository.saveMs = 3;
    c.start(u"A"_s);
    clock.advance(10'000);

    int refused = 0;
    int edits = 0;
    const QList<std::function<void()>> kinds{
        [&] { c.start(u"B"_s); },
        [&] { c.pause(); },
        [&] { (void)c.addStudyBlock(5, u"a"_s, c.dataRevision(), std::nullopt); },
        [&] { c.removeBlock(u"C"_s); },
        [&] { c.completeBlock(u"A"_s); },
        [&] { (void)c.createDiscipline(u"Nova %1"_s.arg(edits), 1); },
        [&] { c.editDiscipline(u"a"_s, u"Química %1"_s.arg(edits), 30, 1); },
        [&] { c.addNotePage(u"Página"_s); },
        [&] { c.setNoteDocument(u"a"_s, u"main"_s, NoteDocument::plain(u"digitado %1"_s.arg(edits))); },
        [&] { c.setGoal(u"Meta %1"_s.arg(edits), std::nullopt); },
        [&] { c.addMilestone(u"Marco"_s, DateTime::local(2026, 5, 1)); },
        [&] { c.setLocalProfile(u"Outro %1"_s.arg(edits), QString(), std::nullopt, false); },
        [&] { c.setDailyGoal(30 + edits % 60); },
        [&] { c.setEmbers(edits % 2 == 0); },
        // The cards: the former library's are about to be replaced, the restored ones are written
        // at the restore's own step.
        [&] {
            (void)home.flashcards.addCard(CardScope{u"a"_s, std::nullopt},
                                          NoteDocument::plain(u"Nova %1"_s.arg(edits)), nullptr, nullptr, {});
        },
        [&] { (void)home.flashcards.addTopic(u"a"_s, u"Tópico %1"_s.arg(edits)); },
        [&] { (void)home.flashcards.setNewPerDay(edits); },
        [&] { (void)home.flashcards.deleteCard(u"c1"_s); },
        [&] {
            if (const FlashcardRef card = home.flashcards.cardById(u"c2"_s))
                (void)home.flashcards.answer(card, CardRating::good);
        },
    };
    Started<bool> restored(restoreTask(c, text, c.dataRevision(), {}));
    ASSERT_TRUE(home.flashcards.isRestoring());
    ASSERT_TRUE(c.isRestoring());
    // A rename says that it was refused instead of passing for saved.
    EXPECT_THROW(c.editDiscipline(u"a"_s, u"Química"_s, 0, 0xFF73D2EA), StateError);
    while (!restored.done()) {
        for (const auto &edit : kinds) {
            const StudyStateRef before = c.state();
            const FlashcardLibraryRef cardsBefore = home.flashcards.library();
            try {
                edit();
            } catch (const Error &) {
                ++refused;
            }
            ++edits;
            if (!same(c.state(), before))
                ADD_FAILURE() << "an edit changed the state during the restore";
            if (!same(home.flashcards.library(), cardsBefore))
                ADD_FAILURE() << "an edit changed the cards during the restore";
        }
        clock.advance(1);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    ASSERT_TRUE(restored.value());
    home.repository.saveMs = 0;
    EXPECT_GT(edits, int(kinds.size()) * 5);
    EXPECT_GT(refused, 0);

    // Memory and disk hold the restored library, and nothing is written after it.
    EXPECT_EQ(backupStateText(*c.state()), backupStateText(*library.state));
    const qsizetype saves = qsizetype(home.repository.saves.size());
    settleSaves(c);
    EXPECT_EQ(qsizetype(home.repository.saves.size()), saves);
    EXPECT_TRUE(same(home.repository.lastSaved(), c.state()));

    // The cards in memory and in their store are the backup's, and nothing was written after them.
    EXPECT_FALSE(home.flashcards.isRestoring());
    EXPECT_EQ(flashcardsText(*home.flashcards.library()), flashcardsText(*library.cards));
    const FlashcardLibraryRef storedCards = home.cardStore->library();
    EXPECT_EQ(flashcardsText(*storedCards), flashcardsText(*library.cards));
    clock.advance(FlashcardController::kSaveDelayMs * 2);
    syncWait(home.flashcards.flush());
    EXPECT_TRUE(same(home.cardStore->library(), storedCards));

    // Afterwards the controllers take edits again.
    c.setGoal(u"Depois"_s, std::nullopt);
    settleSaves(c);
    EXPECT_EQ(home.repository.lastSaved()->goal(), u"Depois"_s);
    EXPECT_TRUE(home.flashcards.addTopic(u"d0"_s, u"Depois"_s).has_value());
}

TEST_F(BackupTest, aFailedWriteOfTheRestoredCardsIsReportedWithTheRestoredStateInPlace)
{
    const BackupLibrary library = backupLibrary();
    BackupHome home(clock, sampleState());
    StudyController &c = home.controller;
    home.cardStore->failures = 1;
    EXPECT_EQ(restoreOf(home, backupOf(library)), FlashcardController::kSaveError);
    // The state file holds the restored library, and memory follows it.
    EXPECT_EQ(backupStateText(*c.state()), backupStateText(*library.state));
    EXPECT_TRUE(same(home.repository.lastSaved(), c.state()));
    EXPECT_EQ(c.dataRevision(), 1);
    EXPECT_EQ(c.selectedDisciplineId(), u"d0"_s);
    EXPECT_FALSE(c.isRestoring());
    EXPECT_FALSE(home.flashcards.isRestoring());
    // The restored cards wait in their controller, whose next save writes them.
    EXPECT_EQ(home.flashcards.saveError(), FlashcardController::kSaveError);
    EXPECT_EQ(flashcardsText(*home.flashcards.library()), flashcardsText(*library.cards));
    EXPECT_EQ(home.log, QStringList{u"cards-failed"_s});
    EXPECT_TRUE(home.cardStore->library()->cards.isEmpty());
    syncWait(home.flashcards.flush());
    EXPECT_EQ(flashcardsText(*home.cardStore->library()), flashcardsText(*library.cards));
    EXPECT_EQ(home.flashcards.saveError(), std::nullopt);
}

TEST_F(BackupTest, aCustomWallpaperIsRefusedWhileARestoreRunsAndWritesNoFile)
{
    const BackupLibrary library = backupLibrary();
    BackupHome home(clock, sampleState());
    StudyController &c = home.controller;
    const WallpaperFiles files = WallpaperFiles::make(backupPng(8, 8, 1), backupPng(6, 6, 2));
    const auto refusalOf = [&](Started<bool> &started) {
        try {
            drive(started);
        } catch (const Error &error) {
            return error.message();
        }
        return u"(chosen)"_s;
    };
    // The restore's save of the state waits for the clock, so that it is still running below.
    home.repository.saveMs = 50;

    // Chosen while the restore runs: refused before anything is written.
    Started<bool> restored(restoreTask(c, backupOf(library), c.dataRevision(), {}));
    ASSERT_TRUE(c.isRestoring());
    Started<bool> during(wallpaperTask(c, files));
    EXPECT_EQ(refusalOf(during), StudyController::kRestoringText);
    EXPECT_FALSE(QFile::exists(home.wallpapers.imagePath()));
    drive(restored, 10);

    // Chosen just before a restore: the restore begins while the files are written, and the
    // choice, which it would drop, is refused.
    Started<bool> before(wallpaperTask(c, files));
    Started<bool> again(restoreTask(c, backupOf(library), c.dataRevision(), {}));
    ASSERT_TRUE(c.isRestoring());
    EXPECT_EQ(refusalOf(before), StudyController::kRestoringText);
    drive(again, 10);
    EXPECT_EQ(c.wallpaperRevision(), 0);
    EXPECT_EQ(c.state()->preferences().wallpaper, library.state->preferences().wallpaper);

    // Once the restore has ended the wallpaper is chosen.
    Started<bool> after(wallpaperTask(c, files));
    EXPECT_EQ(refusalOf(after), u"(chosen)"_s);
    EXPECT_EQ(c.wallpaperRevision(), 1);
    EXPECT_EQ(c.state()->preferences().wallpaper, Wallpaper::custom);
}

// A restore that begins and ends while the wallpaper's files are written replaced the state the
// choice was made on: the choice is refused, and the restored preferences stay as they came.
TEST_F(BackupTest, aWallpaperWhoseWriteAWholeRestoreRanDuringIsRefused)
{
    const BackupLibrary library = backupLibrary();
    ASSERT_NE(library.state->preferences().wallpaper, Wallpaper::custom);
    BackupHome home(clock, sampleState());
    StudyController &c = home.controller;
    const WallpaperFiles files = WallpaperFiles::make(backupPng(8, 8, 1), backupPng(6, 6, 2));

    home.wallpaperSteps->hold();
    Started<bool> chosen(wallpaperTask(c, files));
    ASSERT_TRUE(waitFor([&] { return home.wallpaperSteps->entered(); }));
    Started<bool> restored(restoreTask(c, backupOf(library), c.dataRevision(), {}));
    EXPECT_TRUE(drive(restored));
    ASSERT_FALSE(c.isRestoring());
    const StudyStateRef afterRestore = c.state();
    home.wallpaperSteps->release();

    QString refusal = u"(chosen)"_s;
    try {
        drive(chosen);
    } catch (const Error &error) {
        refusal = error.message();
    }
    EXPECT_EQ(refusal, StudyController::kRestoringText);
    EXPECT_EQ(c.wallpaperRevision(), 0);
    EXPECT_TRUE(same(c.state(), afterRestore));
    EXPECT_EQ(c.state()->preferences().wallpaper, library.state->preferences().wallpaper);
}

TEST_F(BackupTest, aFailedSaveOfTheFormerLibraryIsNotRetriedOverTheRestoredOne)
{
    const BackupLibrary library = backupLibrary();
    BackupHome home(clock, sampleState());
    StudyController &c = home.controller;
    home.repository.failures = 100;
    c.setGoal(u"Antes"_s, std::nullopt);
    settleSaves(c);
    ASSERT_EQ(c.saveError(), StudyController::kSaveErrorText);
    // The restore's own flush fails once more; its save of the restored state succeeds.
    home.repository.failures = 1;

    EXPECT_EQ(restoreOf(home, backupOf(library)), u"(restored)"_s);
    EXPECT_EQ(c.saveError(), std::nullopt);
    EXPECT_EQ(c.saveStatus().value(), StateSaveStatus::saved);
    settleSaves(c);
    EXPECT_TRUE(same(home.repository.lastSaved(), c.state()));
    EXPECT_EQ(backupStateText(*home.repository.lastSaved()), backupStateText(*library.state));
}

TEST_F(BackupTest, aRemovalWaitingForItsSaveKeepsTheFolderOfARestoredDiscipline)
{
    BackupHome home(clock, sampleState());
    StudyController &c = home.controller;
    QStringList deleted;
    c.setDeleteDisciplineFolder([&deleted](const QString &id) -> QCoro::Task<> {
        deleted.append(id);
        co_return;
    });
    home.repository.saveMs = 50;
    Started<bool> removal(c.removeDiscipline(u"u"_s, c.dataRevision()));
    // The restore brings the discipline back while the removal waits for its save.
    const BackupLibrary library{.state = sampleState(), .cards = makeRef<FlashcardLibrary>()};
    const QString text = encodeNoteBackup(*library.state, {}, {}, nullptr, {}, kBackupNow);
    Started<bool> restored(restoreTask(c, text, c.dataRevision(), {}));
    drive(restored, 10);
    drive(removal, 10);
    EXPECT_TRUE(deleted.isEmpty());
    EXPECT_TRUE(c.state()->discipline(u"u"_s));
}

TEST_F(BackupTest, theExportRefusesAnImageOfAnotherSizeThanItsRecord)
{
    const BackupLibrary library = backupLibrary({.cards = 0});
    BackupHome home(clock, library.state);
    home.store(library);
    // img-0 on disk is replaced behind the store's back.
    QFile file(home.images.directory() + u"/img-0.png"_s);
    ASSERT_TRUE(QFile::remove(file.fileName()));
    syncWait(home.images.write(u"img-0"_s, backupPng(3, 3)));
    Started<QString> exported(StudyBackupActions::exportBackup(home.controller));
    try {
        drive(exported);
        ADD_FAILURE() << "exported";
    } catch (const FormatError &error) {
        EXPECT_EQ(error.message(), u"Dimensões da imagem não correspondem ao backup."_s);
    }
}

TEST_F(BackupTest, theInventoryCountsWhatTheDialogCompares)
{
    const BackupLibrary library =
        backupLibrary({.disciplines = 2, .days = 5, .pages = 3, .materials = 2, .cards = 0});
    Started<BackupInventory> inspected(inspectBackup(backupOf(library)));
    const BackupInventory inventory = drive(inspected);
    EXPECT_EQ(inventory,
              (BackupInventory{.profileName = u"Ana"_s,
                               .goal = u"ENEM"_s,
                               .hasPhoto = false,
                               .disciplines = 2,
                               .notePages = 6,
                               .noteImages = 7,
                               .disciplineMaterials = 4,
                               .planningDocuments = 1,
                               .blocks = 2,
                               .entries = 5}));
    EXPECT_EQ(BackupInventory::of(*library.state), inventory);
}

} // namespace
} // namespace tirven::test
