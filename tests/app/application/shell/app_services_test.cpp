#include "application/shell/app_services.h"

#include "application/notes/note_symbol_recents.h"
#include "application/study/study_controller.h"
#include "base/files.h"
#include "data/study/file_study_repository.h"
#include "data/study/storage_session.h"
#include "support/failures.h"
#include "support/fakes/fake_clock.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QTimer>

#include <optional>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

struct ServicesFixture {
    test::TempDir data;
    test::FakeClock clock;

    ServicesFixture() { clock.setNow(DateTime::parseIso(u"2026-03-02T09:30:15.000")); }

    std::shared_ptr<AppServices> open()
    {
        return test::syncWait(AppServices::open(AppServicesArgs{
            .verify = true,
            .dataFolder = data.path(),
            .clock = &clock,
        }));
    }

    // The saves wait for their quiet time on the fake clock: let it run while a task is awaited.
    template<class T>
    T run(QCoro::Task<T> task)
    {
        QTimer ticks;
        QObject::connect(&ticks, &QTimer::timeout, [this] { clock.advance(1'000); });
        ticks.start(5);
        return test::syncWait(std::move(task));
    }

    StudyStateRef onDisk() const
    {
        FileStudyRepository repository(data.path(), nullptr);
        return test::syncWait(repository.load());
    }
};

QStringList servicesNames(const StudyStateRef &state)
{
    QStringList names;
    for (const DisciplineRef &discipline : state->disciplines())
        names << discipline->name;
    return names;
}

} // namespace

// An edit made while the exit waits for the saves is on disk when the exit answers, and the data
// folder is free only then.
TEST(AppServices, exitSavesWhatChangedWhileItRanAndReleasesTheFolderLast)
{
    ServicesFixture f;
    std::shared_ptr<AppServices> services = f.open();
    StudyController &study = services->study();
    const QString id = study.createDiscipline(u"Leituras"_s, 0xFF3366CC);
    QCoro::Task<bool> exiting = AppServices::exit(services);
    study.editDiscipline(id, u"Leituras livres"_s, 0, 0xFF3366CC);

    EXPECT_TRUE(f.run(std::move(exiting)));
    EXPECT_TRUE(services->isDisposed());
    EXPECT_FALSE(services->storage().isLocked());
    EXPECT_EQ(servicesNames(f.onDisk()), QStringList{u"Leituras livres"_s});
}

// The symbol recents are written by one holder for the whole app: a use made before the exit is
// on disk when the folder is released, and one made after it never reaches the released folder.
TEST(AppServices, exitEndsTheSymbolRecentsWritesAndLetsTheirFileGo)
{
    ServicesFixture f;
    std::shared_ptr<AppServices> services = f.open();
    const QString file = f.data.file(u"note-symbol-recents.json"_s);
    noteSymbolRecents().remember(u"π"_s);
    EXPECT_TRUE(f.run(AppServices::exit(services)));
    EXPECT_FALSE(services->storage().isLocked());
    const auto fileText = [&] {
        QFile saved(file);
        return saved.open(QIODevice::ReadOnly) ? saved.readAll() : QByteArray();
    };
    EXPECT_TRUE(fileText().contains(u"π"_s.toUtf8()));

    noteSymbolRecents().remember(u"α"_s);
    f.run(noteSymbolRecents().settled());
    EXPECT_FALSE(fileText().contains(u"α"_s.toUtf8()));
}

// Returning to the window after a discipline folder was deleted drops that discipline, but only
// after the same dated copy of the state file that start-up keeps.
TEST(AppServices, rescanKeepsADatedCopyBeforeDroppingDisciplines)
{
    ServicesFixture f;
    std::shared_ptr<AppServices> services = f.open();
    StudyController &study = services->study();
    study.createDiscipline(u"História"_s, 0xFF3366CC);
    study.createDiscipline(u"Geografia"_s, 0xFF33CC66);
    f.run(AppServices::rescanFolders(services, [] { return true; })); // makes the folders
    ASSERT_EQ(study.state()->disciplines().size(), 2);
    const QString historyFolder = f.data.file(u"disciplinas/História"_s);
    ASSERT_TRUE(QDir(historyFolder).exists());

    ASSERT_TRUE(QDir(historyFolder).removeRecursively());
    f.run(AppServices::rescanFolders(services, [] { return true; }));

    EXPECT_EQ(servicesNames(study.state()), QStringList{u"Geografia"_s});
    EXPECT_EQ(study.removedDisciplines().value(), QStringList{u"História"_s});
    const QStringList copies =
        QDir(f.data.path()).entryList({u"study.antes-de-apagar-pastas-20260302-09*.json"_s});
    ASSERT_EQ(copies.size(), 1);
    const QString copy = f.data.file(copies.constFirst());
    QFile kept(copy);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray keptBytes = kept.readAll();
    EXPECT_TRUE(keptBytes.contains(u"História"_s.toUtf8()));
    EXPECT_TRUE(keptBytes.contains("Geografia"));
    f.run(services->dispose());
}

// Nothing is dropped while the window is being torn down, and one rescan runs at a time.
TEST(AppServices, rescanDropsNothingOnceUnmountedAndRunsOneAtATime)
{
    ServicesFixture f;
    std::shared_ptr<AppServices> services = f.open();
    StudyController &study = services->study();
    study.createDiscipline(u"Artes"_s, 0xFF3366CC);
    f.run(AppServices::rescanFolders(services, [] { return true; }));
    ASSERT_TRUE(QDir(f.data.file(u"disciplinas/Artes"_s)).removeRecursively());

    // The second return to the window comes while the first still asks whether the window is
    // there (its scan may finish before it ever waits, so ask from inside it).
    bool firstAsked = false;
    bool secondAsked = false;
    std::optional<QCoro::Task<>> second;
    f.run(AppServices::rescanFolders(services, [&] {
        firstAsked = true;
        EXPECT_TRUE(services->isRescanning());
        second = AppServices::rescanFolders(services, [&] {
            secondAsked = true;
            return true;
        });
        return false;
    }));
    ASSERT_TRUE(firstAsked);
    ASSERT_TRUE(second.has_value());
    EXPECT_TRUE(second->isReady()) << "a rescan while one runs returns at once";
    EXPECT_FALSE(secondAsked);
    EXPECT_FALSE(services->isRescanning());
    EXPECT_EQ(servicesNames(study.state()), QStringList{u"Artes"_s});
    f.run(services->dispose());
}

// A save that fails cancels the exit: the controllers keep running and the folder stays locked,
// and a later exit, once the file can be written, saves the edit and releases it.
TEST(AppServices, aFailedSaveCancelsTheExitAndKeepsTheFolder)
{
    ServicesFixture f;
    std::shared_ptr<AppServices> services = f.open();
    StudyController &study = services->study();
    f.data.write(u"study.json.next/blocked"_s, "x"); // the new state cannot be written
    study.createDiscipline(u"Química"_s, 0xFF3366CC);

    EXPECT_FALSE(f.run(AppServices::exit(services)));
    EXPECT_TRUE(study.saveError().has_value());
    EXPECT_FALSE(services->isDisposed());
    EXPECT_TRUE(services->storage().isLocked());

    ASSERT_TRUE(QDir(f.data.file(u"study.json.next"_s)).removeRecursively());
    EXPECT_TRUE(f.run(AppServices::exit(services)));
    EXPECT_FALSE(services->storage().isLocked());
    EXPECT_EQ(servicesNames(f.onDisk()), QStringList{u"Química"_s});
}
