// Export and restore of a study year: 365 days of entries, 6 disciplines with 5 note pages each
// (31 distinct images of about 64 × 64), 19 materials of 48 KiB and 1,000 cards (40 with an image). The image
// and material stores work on real files in a temporary folder; the state file is kept in memory.
// Export reads and checks every file and encodes the text; a restore into an empty folder decodes
// and checks the whole backup, then writes every file; a restore of the open library finds every
// file in place and writes only the state.

#include "application/backup/study_backup_actions.h"
#include "application/flashcards/flashcard_controller.h"
#include "application/study/study_controller.h"
#include "data/flashcards/flashcard_store.h"
#include "data/materials/material_store.h"
#include "data/notes/note_image_store.h"
#include "support/builders/backup_builders.h"
#include "support/sync_wait.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

class BackupBenchRepository final : public StudyRepository {
public:
    QCoro::Task<StudyStateRef> load() override { co_return last; }
    QCoro::Task<> save(StudyStateRef state) override
    {
        last = std::move(state);
        co_return;
    }
    StudyStateRef last;
};

// One installation in its own temporary folder.
struct BackupBenchHome {
    explicit BackupBenchHome(const test::BackupLibrary &library)
        : cards(std::make_shared<MemoryFlashcardStore>(library.cards), systemClock())
        , controller({.repository = repository, .images = &images, .materials = &materials}, library.state)
    {
        test::syncWait(folders->sync(library.state->disciplines()));
        test::syncWait(cards.load());
        controller.setFlashcards(&cards);
    }

    void store(const test::BackupLibrary &library)
    {
        for (const auto &[id, bytes] : library.noteImages)
            test::syncWait(images.write(id, bytes));
        for (const auto &[id, bytes] : library.cardImages)
            test::syncWait(images.write(id, bytes));
        for (const StudyMaterialRef &material : library.state->materials())
            test::syncWait(materials.write(*material, library.materials.value(material->id)));
    }

    QTemporaryDir temp;
    BackupBenchRepository repository;
    FileNoteImageStore images{temp.filePath(u"note-images"_s)};
    std::shared_ptr<DisciplineFolders> folders = std::make_shared<DisciplineFolders>(temp.path());
    FileMaterialStore materials{temp.filePath(u"study-materials"_s), folders};
    FlashcardController cards;
    StudyController controller;
};

const test::BackupLibrary &studyYearLibrary()
{
    static const test::BackupLibrary library = test::backupLibrary(test::studyYear());
    return library;
}

void BM_ExportStudyYear(benchmark::State &bench)
{
    BackupBenchHome home(studyYearLibrary());
    home.store(studyYearLibrary());
    qsizetype chars = 0;
    for (auto _ : bench) {
        const QString text = test::syncWait(StudyBackupActions::exportBackup(home.controller));
        chars = text.size();
        benchmark::DoNotOptimize(chars);
    }
    bench.counters["backup_chars"] = double(chars);
}
BENCHMARK(BM_ExportStudyYear)->Unit(benchmark::kMillisecond)->Iterations(5);

QString studyYearText()
{
    BackupBenchHome home(studyYearLibrary());
    home.store(studyYearLibrary());
    return test::syncWait(StudyBackupActions::exportBackup(home.controller));
}

void BM_RestoreStudyYearIntoEmptyFolder(benchmark::State &bench)
{
    const QString text = studyYearText();
    const test::BackupLibrary empty{.state = makeRef<StudyState>(), .cards = makeRef<FlashcardLibrary>()};
    for (auto _ : bench) {
        bench.PauseTiming();
        auto home = std::make_unique<BackupBenchHome>(empty);
        bench.ResumeTiming();
        StudyController &c = home->controller;
        test::syncWait(StudyBackupActions::restoreBackup(c, text, c.dataRevision(), {}));
        bench.PauseTiming();
        if (c.state()->entries().size() != 365 || home->cards.library()->cards.size() != 1'000)
            bench.SkipWithError("the restored library is not the study year");
        home.reset();
        bench.ResumeTiming();
    }
}
BENCHMARK(BM_RestoreStudyYearIntoEmptyFolder)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RestoreOpenStudyYear(benchmark::State &bench)
{
    const QString text = studyYearText();
    BackupBenchHome home(studyYearLibrary());
    home.store(studyYearLibrary());
    StudyController &c = home.controller;
    for (auto _ : bench)
        test::syncWait(StudyBackupActions::restoreBackup(c, text, c.dataRevision(), {}));
}
BENCHMARK(BM_RestoreOpenStudyYear)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
