// The start-up decision on discipline folders the student deleted while the app was closed:
// a dated copy of the state file first, then the state without them, saved.
#include "data/study/discipline_folder_startup.h"

#include "base/errors.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

using test::syncWait;

DisciplineRef startupDiscipline(const QString &id, const QString &name)
{
    return makeRef<Discipline>(Discipline{.id = id, .name = name, .color = 0xFF112233, .plannedMinutes = 30});
}

// Block k1 belongs to discipline c and k2 to b, while a has none. Dropping a and c must therefore
// take k1 along and leave k2.
StudyStateRef threeDisciplines()
{
    return makeRef<StudyState>(StudyState::Fields{
        .disciplines = {startupDiscipline(u"a"_s, u"Artes"_s), startupDiscipline(u"b"_s, u"Biologia"_s),
                        startupDiscipline(u"c"_s, u"Química"_s)},
        .blocks = {
            makeRef<StudyBlock>(StudyBlock{.id = u"k1"_s, .disciplineId = u"c"_s, .plannedMs = 60'000}),
            makeRef<StudyBlock>(StudyBlock{.id = u"k2"_s, .disciplineId = u"b"_s, .plannedMs = 60'000})}});
}

class DisciplineFolderStartupTest : public ::testing::Test {
protected:
    /** A fresh session's objects over the same data folder. */
    void restart()
    {
        // New objects forget what the old ones held in memory, so later results come from the
        // files. The repository gets the same folders object that start() passes on, so both work
        // from one record of the folders.
        folders = std::make_shared<DisciplineFolders>(tmp.path());
        repository = std::make_shared<FileStudyRepository>(tmp.path(), folders);
    }

    DisciplineFolderStart start(StudyStateRef state)
    {
        return syncWait(openDisciplineFolders(*repository, *folders, std::move(state), now));
    }

    // Lists only files directly in the data folder. The discipline folders do not appear, but a
    // dated copy of the state would, so the tests use this to show that none was made.
    [[nodiscard]] QStringList dataFiles() const
    {
        QStringList names = QDir(tmp.path()).entryList(QDir::Files, QDir::Name);
        return names;
    }

    test::TempDir tmp;
    std::shared_ptr<DisciplineFolders> folders;
    std::shared_ptr<FileStudyRepository> repository;
    // Fixed, because the name of the dated copy is built from it: 20260304-050607.
    DateTime now = DateTime::local(2026, 3, 4, 5, 6, 7, 0, 0);

    void SetUp() override { restart(); }
};

TEST_F(DisciplineFolderStartupTest, firstStartMakesEveryFolderAndDropsNothing)
{
    const StudyStateRef state = threeDisciplines();
    const DisciplineFolderStart result = start(state);

    EXPECT_TRUE(same(result.state, state));
    EXPECT_TRUE(result.removedNames.isEmpty());
    for (const QString &name : {u"Artes"_s, u"Biologia"_s, u"Química"_s})
        EXPECT_TRUE(QFileInfo::exists(tmp.file(u"disciplinas/"_s + name + u"/.tirven-disciplina"_s)))
            << name.toStdString();
    EXPECT_TRUE(QFileInfo::exists(tmp.file(u"disciplinas/pastas.json"_s)));
    // Nothing was dropped, so there is neither a copy nor a saved state file.
    EXPECT_TRUE(dataFiles().isEmpty());
}

TEST_F(DisciplineFolderStartupTest, vanishedFoldersDropTheirDisciplinesAfterADatedCopy)
{
    // This first save also makes the discipline folders and their manifest, which the next session
    // compares with what is on disk.
    syncWait(repository->save(threeDisciplines()));
    const QByteArray before = tmp.read(u"study.json"_s);
    ASSERT_TRUE(QDir(tmp.file(u"disciplinas/Química"_s)).removeRecursively());
    ASSERT_TRUE(QDir(tmp.file(u"disciplinas/Artes"_s)).removeRecursively());

    restart();
    const DisciplineFolderStart result = start(syncWait(repository->load()));

    // The names come in the order of the state, not in that of the deletions above, where Química
    // went first.
    EXPECT_EQ(result.removedNames, (QStringList{u"Artes"_s, u"Química"_s}));
    ASSERT_EQ(result.state->disciplines().size(), 1);
    EXPECT_EQ(result.state->disciplines().first()->id, u"b"_s);
    ASSERT_EQ(result.state->blocks().size(), 1);
    EXPECT_EQ(result.state->blocks().first()->id, u"k2"_s);
    // The folders object goes by id, while the result for the user carries names.
    EXPECT_EQ(folders->gone(), (QSet<QString>{u"a"_s, u"c"_s}));

    // Holds the bytes from before the start, so the copy was taken before the reduced state
    // replaced the file.
    EXPECT_EQ(tmp.read(u"study.antes-de-apagar-pastas-20260304-050607.json"_s), before);
    // A third session reads from disk, which shows that the reduced state was saved and not just
    // returned.
    restart();
    const StudyStateRef saved = syncWait(repository->load());
    ASSERT_EQ(saved->disciplines().size(), 1);
    EXPECT_EQ(saved->disciplines().first()->name, u"Biologia"_s);
}

TEST_F(DisciplineFolderStartupTest, deletedDisciplinesFolderOrManifestDropsNothing)
{
    syncWait(repository->save(threeDisciplines()));
    // Without the manifest there is no record that the folder of Artes was ever made, so its
    // absence is no sign of a deletion. The start makes the folder again and keeps the discipline.
    ASSERT_TRUE(QFile::remove(tmp.file(u"disciplinas/pastas.json"_s)));
    ASSERT_TRUE(QDir(tmp.file(u"disciplinas/Artes"_s)).removeRecursively());
    restart();
    EXPECT_TRUE(start(syncWait(repository->load())).removedNames.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(tmp.file(u"disciplinas/Artes/.tirven-disciplina"_s)));

    // The same holds when the whole parent folder is gone: that must not be read as every
    // discipline having been deleted.
    ASSERT_TRUE(QDir(tmp.file(u"disciplinas"_s)).removeRecursively());
    restart();
    EXPECT_TRUE(start(syncWait(repository->load())).removedNames.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(tmp.file(u"disciplinas/Química/.tirven-disciplina"_s)));
    EXPECT_EQ(dataFiles(), QStringList{u"study.json"_s});
}

TEST_F(DisciplineFolderStartupTest, newerManifestStopsTheStartWithTheDataUntouched)
{
    syncWait(repository->save(threeDisciplines()));
    // One folder really is missing, so a start that went past the version check would have
    // something to drop.
    ASSERT_TRUE(QDir(tmp.file(u"disciplinas/Artes"_s)).removeRecursively());
    tmp.write(
        u"disciplinas/pastas.json"_s,
        R"({"format": "tirven-discipline-folders", "version": 3, "folders": {"a": {"name": "Artes", "base": "Artes"}}})");
    const QByteArray before = tmp.read(u"study.json"_s);
    restart();

    try {
        start(syncWait(repository->load()));
        // Records the failure without leaving the test, so the files are still checked below.
        ADD_FAILURE() << "the start went on";
    } catch (const FileSystemError &error) {
        EXPECT_EQ(error.message(), u"A pasta de disciplinas é de uma versão mais nova do Tirven."_s);
    }
    EXPECT_EQ(tmp.read(u"study.json"_s), before);
    // No dated copy either: the start stopped before its first write.
    EXPECT_EQ(dataFiles(), (QStringList{u"study.json"_s}));
}

} // namespace
} // namespace tirven
