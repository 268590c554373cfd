// The state files on disk: load precedence, refusals that leave every file alone, keeping a
// copy, and a save that fails at any step never costing the user both states.
#include "data/study/file_study_repository.h"

#include "base/errors.h"
#include "data/study/coalesced_state_writer.h"
#include "data/study/future_schema_exception.h"
#include "data/study/state_file_codec.h"
#include "support/builders/state_builders.h"
#include "support/fakes/fake_clock.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Takes the place of the folder step in a save. It notes how often it ran and with how many
// disciplines, and fails as many times as a test asks.
class FakeFolderSync final : public DisciplineFolderSync {
public:
    QCoro::Task<> sync(QList<DisciplineRef> disciplines) override
    {
        ++calls;
        lastCount = disciplines.size();
        if (failures > 0) {
            --failures;
            throw FileSystemError(u"Não foi possível criar a pasta da disciplina."_s, u"disciplinas"_s);
        }
        // Makes this a coroutine, so the exception above reaches whoever awaits the task and is
        // not thrown out of the call itself.
        co_return;
    }

    std::atomic<int> calls = 0;
    qsizetype lastCount = -1;
    /** How many of the next syncs fail. */
    int failures = 0;
};

// The points of a save at which FaultySteps can go wrong. With corruptReadBack nothing throws: the
// bytes just come back changed. The values promote, rotate and rename are the three renames, in
// the order a save makes them.
enum class Step { none, create, write, flush, readBack, corruptReadBack, promote, rotate, rename };

// Real file steps, except the one chosen to fail the way the disk or a dying process would.
class FaultySteps final : public FileSteps {
public:
    TempFile create(const QString &target, bool ownerOnly) override
    {
        // Throws before the real step, so no temporary exists in this case.
        if (failAt == Step::create)
            throw FileSystemError(u"Sem espaço."_s, target, 28);
        return FileSteps::create(target, ownerOnly);
    }
    void write(TempFile &file, const QByteArray &bytes) override
    {
        if (failAt != Step::write)
            return FileSteps::write(file, bytes);
        // Half the bytes really reach the temporary before the error, so there is a partial file
        // the save must clean up.
        FileSteps::write(file, bytes.left(bytes.size() / 2)); // the disk filled up halfway
        throw FileSystemError(u"Disco cheio."_s, file.path, 28);
    }
    void flush(TempFile &file) override
    {
        if (failAt == Step::flush)
            throw FileSystemError(u"Falha ao gravar no disco."_s, file.path, 5);
        FileSteps::flush(file);
    }
    QByteArray readBack(const TempFile &file) override
    {
        if (failAt == Step::readBack)
            throw FileSystemError(u"Falha ao ler."_s, file.path, 5);
        QByteArray bytes = FileSteps::readBack(file);
        // The length stays the same, so a check of the size alone would not notice the change.
        if (failAt == Step::corruptReadBack)
            bytes[bytes.size() / 2] = 'X';
        return bytes;
    }
    // The three renames of a save: the checked temporary to "study.json.next", the current file
    // to the previous generation, and "study.json.next" into place.
    void rename(const QString &from, const QString &to) override
    {
        // The renames are told apart by their target alone; a rename to anything but the first two
        // names counts as the last one.
        const Step step = to.endsWith(u"/study.json.next"_s) ? Step::promote
            : to.endsWith(u"/study.previous.json"_s)         ? Step::rotate
                                                             : Step::rename;
        if (failAt == step)
            throw FileSystemError(u"Falha ao renomear."_s, to, 13);
        FileSteps::rename(from, to);
    }

    // Can be changed between two saves of the same repository, which is how the tests let the disk
    // recover.
    std::atomic<Step> failAt = Step::none;
};

const QString kPreserved =
    u"O arquivo de estudo não pôde ser lido. Ele foi preservado. Use uma cópia de segurança para recuperar."_s;

// Sets up a repository with a fake folder step and breakable file steps. The fixture shares
// ownership of both, so a test can switch failures on and off after the repository was built.
class RepositoryTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::FakeClock clock;
    std::shared_ptr<FakeFolderSync> folders = std::make_shared<FakeFolderSync>();
    std::shared_ptr<FaultySteps> steps = std::make_shared<FaultySteps>();
    FileStudyRepository repository{dir.file(u"dados"_s), folders, clock, steps};

    QString file(const QString &name) const { return dir.file(u"dados/"_s + name); }
    QByteArray bytesOf(const QString &name) const { return dir.read(u"dados/"_s + name); }
    bool exists(const QString &name) const { return QFile::exists(file(name)); }
    void put(const QString &name, const QByteArray &bytes) const { dir.write(u"dados/"_s + name, bytes); }
    // Gives the bytes of a valid state file with this goal. The clock stands still unless a test
    // advances it, so two calls can be compared byte for byte.
    QByteArray fileOf(const QString &goal) const
    {
        return StateCodec(clock).encode(*test::markedState(goal)).toUtf8();
    }

    // The goal of what a fresh repository (plain file steps) loads.
    QString loadedGoal()
    {
        // Uses neither the breakable steps nor the shared folder fake, so a failure still switched
        // on cannot affect what is read.
        FileStudyRepository fresh(dir.file(u"dados"_s), std::make_shared<FakeFolderSync>(), clock);
        return test::syncWait(fresh.load())->goal();
    }
    QString loadMessage()
    {
        try {
            (void)test::syncWait(repository.load());
        } catch (const Error &error) {
            return error.message();
        }
        return u"(loaded)"_s;
    }
};

TEST_F(RepositoryTest, saveWritesTheFileAndKeepsThePreviousGeneration)
{
    test::syncWait(repository.save(test::markedState(u"first"_s, 2)));
    EXPECT_EQ(folders->calls, 1);
    // The second argument of markedState gave the state two disciplines, and the folder step
    // received both.
    EXPECT_EQ(folders->lastCount, 2);
    EXPECT_TRUE(exists(u"study.json"_s));
    // The first save has no current file to move aside, so no previous generation appears.
    EXPECT_FALSE(exists(u"study.previous.json"_s));
    EXPECT_FALSE(exists(u"study.json.next"_s));

    QByteArray first = bytesOf(u"study.json"_s);
    test::syncWait(repository.save(test::markedState(u"second"_s)));
    // The former file is kept byte for byte, not encoded again.
    EXPECT_EQ(bytesOf(u"study.previous.json"_s), first);
    EXPECT_FALSE(exists(u"study.json.next"_s));
    EXPECT_EQ(test::syncWait(repository.load())->goal(), u"second"_s);
    EXPECT_TRUE(StateCodec::decode(QString::fromUtf8(bytesOf(u"study.json"_s)))->goal() == u"second"_s);
}

TEST_F(RepositoryTest, loadPrecedence)
{
    // The order shown by the rows: the current file wins; without it comes a "study.json.next"
    // that decodes, then the previous generation, then an empty state. A half-written next file is
    // passed over without an error.
    struct Case {
        const char *name;
        QByteArray current, next, previous; // empty: absent
        QString goal;
    } cases[] = {
        {"nothing", {}, {}, {}, u""_s},
        {"current", fileOf(u"current"_s), {}, fileOf(u"previous"_s), u"current"_s},
        {"only previous", {}, {}, fileOf(u"previous"_s), u"previous"_s},
        {"next is ignored beside current", fileOf(u"current"_s), fileOf(u"next"_s), {}, u"current"_s},
        // A save that died between its two renames: the checked new file is the newest state.
        {"next of an interrupted save", {}, fileOf(u"next"_s), fileOf(u"previous"_s), u"next"_s},
        {"next of a first save", {}, fileOf(u"next"_s), {}, u"next"_s},
        {"half-written next", {}, fileOf(u"next"_s).left(200), fileOf(u"previous"_s), u"previous"_s},
        {"half-written next alone", {}, "{", {}, u""_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // With an empty name, file() is the data folder itself, so each row starts with no files.
        QDir(file({})).removeRecursively();
        if (!c.current.isEmpty())
            put(u"study.json"_s, c.current);
        if (!c.next.isEmpty())
            put(u"study.json.next"_s, c.next);
        if (!c.previous.isEmpty())
            put(u"study.previous.json"_s, c.previous);
        EXPECT_EQ(test::syncWait(repository.load())->goal(), c.goal);
        // Loading changes no file.
        EXPECT_EQ(bytesOf(u"study.json"_s), c.current);
        EXPECT_EQ(bytesOf(u"study.json.next"_s), c.next);
        EXPECT_EQ(bytesOf(u"study.previous.json"_s), c.previous);
    }
}

TEST_F(RepositoryTest, damagedCurrentFileIsPreservedAndThePreviousOneNotUsed)
{
    // A perfectly good older state. Loading it silently would hide the damage, and later saves
    // would build on old data.
    const QByteArray previous = fileOf(u"previous"_s);
    const QByteArray notValidUtf8("{\"format\": \"tirven-daxo\xff\"}");
    // Still well-formed JSON, refused for what it says. The replacement relies on the spacing the
    // codec writes; were that to change, nothing would be replaced and the file would load.
    QByteArray inconsistent = fileOf(u"x"_s).replace("\"avatar\": \"mage\"", "\"avatar\": \"book\"");
    // An existing but empty file counts as damaged, unlike an absent one, which lets the load go
    // on to the other files.
    for (const QByteArray &damaged :
         {QByteArray("{"), QByteArray(""), notValidUtf8, inconsistent,
          QByteArray("{\"format\": \"outro\", \"schemaVersion\": 34, \"data\": {}}")}) {
        SCOPED_TRACE(damaged.left(40).constData());
        put(u"study.json"_s, damaged);
        put(u"study.previous.json"_s, previous);
        EXPECT_EQ(loadMessage(), kPreserved);
        EXPECT_EQ(bytesOf(u"study.json"_s), damaged);
        EXPECT_EQ(bytesOf(u"study.previous.json"_s), previous);
    }
}

TEST_F(RepositoryTest, newerVersionIsRefusedAndLeftByteIdentical)
{
    // One above the version the codec writes here, so the smallest step into the future is already
    // refused.
    QByteArray newer = fileOf(u"x"_s).replace("\"schemaVersion\": 34", "\"schemaVersion\": 35");
    put(u"study.json"_s, newer);
    try {
        (void)test::syncWait(repository.load());
        FAIL() << "loaded";
    } catch (const FutureSchemaException &error) {
        EXPECT_EQ(error.schemaVersion(), 35);
        EXPECT_EQ(
            error.message(),
            u"Estes dados usam o formato 35. Abra uma versão mais recente do Tirven; nenhum arquivo foi substituído."_s);
    }
    EXPECT_EQ(bytesOf(u"study.json"_s), newer);
    EXPECT_FALSE(exists(u"study.previous.json"_s));
}

TEST_F(RepositoryTest, damagedPreviousFailsWithItsOwnMessage)
{
    // With no current file, a damaged previous one raises the decoder's own message and not the
    // one about a preserved file.
    put(u"study.previous.json"_s, fileOf(u"x"_s).replace("\"format\": \"tirven-daxo\"", "\"format\": \"x\""));
    EXPECT_EQ(loadMessage(), u"Este arquivo não é um backup Tirven."_s);
}

TEST_F(RepositoryTest, stateThatWouldNotReadBackNeverReplacesTheFile)
{
    test::syncWait(repository.save(test::markedState(u"good"_s)));
    const QByteArray good = bytesOf(u"study.json"_s);
    // A notebook for a discipline the state does not have encodes, but is refused on reading.
    Notebooks notebooks;
    notebooks.insert(u"ghost"_s, {defaultNotePage()});
    auto broken = makeRef<StudyState>(StudyState::Fields{.notebooks = notebooks});
    try {
        // The save decodes what it encoded before it replaces anything, so a state that could not
        // be loaded again is refused while the good file is still in place.
        test::syncWait(repository.save(broken));
        FAIL() << "saved";
    } catch (const FormatError &error) {
        EXPECT_EQ(error.message(), u"Dados de estudo inconsistentes."_s);
    }
    EXPECT_EQ(bytesOf(u"study.json"_s), good);
    // The good file was not moved aside either, so the check comes before the renames.
    EXPECT_FALSE(exists(u"study.previous.json"_s));
}

TEST_F(RepositoryTest, failedFolderSyncWritesNothing)
{
    // The folder step runs before the file steps: when it fails, not even the next file may exist.
    folders->failures = 1;
    EXPECT_THROW(test::syncWait(repository.save(test::markedState(u"a"_s))), FileSystemError);
    EXPECT_FALSE(exists(u"study.json.next"_s));
    EXPECT_FALSE(exists(u"study.json"_s));
}

TEST_F(RepositoryTest, failedSaveDoesNotStopTheNextOne)
{
    folders->failures = 1;
    QCoro::Task<> failing = repository.save(test::markedState(u"a"_s));
    // Asked for while the first save may still be running. Saves run in the order they were asked
    // for, so the single failure falls on the first.
    QCoro::Task<> later = repository.save(test::markedState(u"b"_s));
    EXPECT_NO_THROW(test::syncWait(std::move(later)));
    // The error stays in the task of the first save until that task is awaited, even though the
    // later save has already ended well.
    EXPECT_THROW(test::syncWait(std::move(failing)), FileSystemError);
    EXPECT_EQ(loadedGoal(), u"b"_s);
}

// For every step of a save: the failure shows in the writer's status and error, and what loads
// afterwards is the old state or the new one, never neither and never an empty state.
TEST_F(RepositoryTest, saveFailingAtAnyStepKeepsOldOrNewState)
{
    // The folderSync flag picks the one failure that lies outside the file steps; loads is the
    // goal a fresh repository must find after the failed save.
    struct Case {
        const char *name;
        Step step;
        bool folderSync;
        QString loads;
    } cases[] = {
        {"folder sync", Step::none, true, u"old"_s},
        {"create the temporary", Step::create, false, u"old"_s},
        {"write", Step::write, false, u"old"_s},
        {"flush", Step::flush, false, u"old"_s},
        {"read-back", Step::readBack, false, u"old"_s},
        {"read-back gives other bytes", Step::corruptReadBack, false, u"old"_s},
        {"rename to study.json.next", Step::promote, false, u"old"_s},
        {"rotate", Step::rotate, false, u"old"_s},
        // Dying between the two renames is the same as the last rename failing.
        {"rename", Step::rename, false, u"new"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(file({})).removeRecursively();
        // The goals "older", "old" and "new" stand for three generations, so each check can tell
        // which one it found.
        put(u"study.previous.json"_s, fileOf(u"older"_s));
        put(u"study.json"_s, fileOf(u"old"_s));
        steps->failAt = c.step;
        folders->failures = c.folderSync ? 1 : 0;
        std::vector<StateSaveStatus> statuses;
        std::vector<QString> errors;
        CoalescedStateWriter writer(
            repository, clock, [&](std::exception_ptr error) { errors.push_back(failureText(error)); },
            nullptr, [&](StateSaveStatus status) { statuses.push_back(status); });

        StudyStateRef fresh = test::markedState(u"new"_s);
        writer.schedule(fresh, false);
        QCoro::Task<> flush = writer.flush();
        // Starts the save on the fake clock; the file work itself is then waited for by syncWait.
        clock.advance(0);
        // A flush ends without throwing even when its save fails. The failure is seen only through
        // the status and error callbacks.
        test::syncWait(std::move(flush));

        ASSERT_FALSE(statuses.empty());
        EXPECT_EQ(statuses.back(), StateSaveStatus::failed);
        EXPECT_EQ(errors.size(), 1u);
        // When the rotation fails, the old file is still current and the next file beside it is
        // ignored. When the last rename fails, the old file has already become the previous
        // generation, so the load takes the checked next file and finds the new state.
        EXPECT_EQ(loadedGoal(), c.loads);

        // The failed state is kept and written by the next flush once the disk behaves.
        steps->failAt = Step::none;
        QCoro::Task<> retry = writer.flush();
        clock.advance(0);
        test::syncWait(std::move(retry));
        EXPECT_EQ(statuses.back(), StateSaveStatus::saved);
        EXPECT_EQ(loadedGoal(), u"new"_s);
        // No temporary of the failed save is left behind.
        EXPECT_EQ(QDir(file({})).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                  (QStringList{u"study.json"_s, u"study.previous.json"_s}));
        // The generation before the new file is still kept.
        EXPECT_EQ(StateCodec::decode(QString::fromUtf8(bytesOf(u"study.previous.json"_s)))->goal(),
                  c.loads == u"new"_s ? u"new"_s : u"old"_s);
    }
}

TEST_F(RepositoryTest, saveAfterAnInterruptedOneKeepsItsStateAsThePreviousGeneration)
{
    // What a save leaves when it dies between its last two renames: a next file and a previous
    // one, but no current file.
    put(u"study.previous.json"_s, fileOf(u"older"_s));
    put(u"study.json.next"_s, fileOf(u"interrupted"_s));
    test::syncWait(repository.save(test::markedState(u"newest"_s)));

    EXPECT_EQ(loadedGoal(), u"newest"_s);
    // The interrupted state is what a load would have given, so it takes the place of "older" and
    // is not overwritten by the new save.
    EXPECT_EQ(StateCodec::decode(QString::fromUtf8(bytesOf(u"study.previous.json"_s)))->goal(),
              u"interrupted"_s);
}

TEST_F(RepositoryTest, newerVersionLeftByAnInterruptedSaveIsNeitherPassedOverNorOverwritten)
{
    QByteArray newer = fileOf(u"newer"_s).replace("\"schemaVersion\": 34", "\"schemaVersion\": 40");
    put(u"study.previous.json"_s, fileOf(u"older"_s));
    put(u"study.json.next"_s, newer);
    // A next file that is only half written is passed over, but one from a newer version is whole.
    // Falling back to "older" would hide the newest data.
    EXPECT_THROW((void)test::syncWait(repository.load()), FutureSchemaException);
    // The save must refuse too, because its own first rename would replace that file.
    EXPECT_THROW(test::syncWait(repository.save(test::markedState(u"mine"_s))), FutureSchemaException);
    EXPECT_EQ(bytesOf(u"study.json.next"_s), newer);
    EXPECT_FALSE(exists(u"study.json"_s));
}

TEST_F(RepositoryTest, keepCopyNamesTheCopyAfterTheLocalTime)
{
    // With no state file at all there is nothing to copy, and the result is empty instead of an
    // error.
    EXPECT_FALSE(test::syncWait(repository.keepCopy(DateTime::local(2026, 3, 7, 9, 5, 3, 0, 0))).has_value());

    put(u"study.json"_s, fileOf(u"kept"_s));
    // A copy made in the same second has the same name; the new copy replaces it.
    put(u"study.antes-de-apagar-pastas-20260307-090503.json"_s, "older copy");
    std::optional<QString> copy =
        test::syncWait(repository.keepCopy(DateTime::local(2026, 3, 7, 9, 5, 3, 0, 0)));
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(*copy, file(u"study.antes-de-apagar-pastas-20260307-090503.json"_s));
    EXPECT_EQ(bytesOf(u"study.antes-de-apagar-pastas-20260307-090503.json"_s), fileOf(u"kept"_s));
    // The original stays in place: this is a copy and not a rename.
    EXPECT_EQ(bytesOf(u"study.json"_s), fileOf(u"kept"_s));
}

// Without "study.json" the state was loaded from another file; the copy must hold that state,
// or the save that follows leaves it only in a generation the next save overwrites.
TEST_F(RepositoryTest, keepCopyWithoutCurrentFileCopiesWhatLoadRead)
{
    const DateTime time = DateTime::local(2026, 3, 7, 9, 5, 3, 0, 0);
    const QString copyName = u"study.antes-de-apagar-pastas-20260307-090503.json"_s;
    struct Case {
        const char *name;
        QByteArray next, previous; // empty: absent
        QByteArray copied;
    } cases[] = {
        {"only previous", {}, fileOf(u"previous"_s), fileOf(u"previous"_s)},
        {"interrupted save", fileOf(u"next"_s), fileOf(u"previous"_s), fileOf(u"next"_s)},
        {"half-written next", fileOf(u"next"_s).left(200), fileOf(u"previous"_s), fileOf(u"previous"_s)},
    };
    // The source follows the precedence of load: the next file if it decodes, otherwise the
    // previous one. A next file cut off after 200 bytes must not become the copy.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Also removes the copy of the last row, which has the same name and could otherwise pass
        // for a new one.
        QDir(file({})).removeRecursively();
        if (!c.next.isEmpty())
            put(u"study.json.next"_s, c.next);
        if (!c.previous.isEmpty())
            put(u"study.previous.json"_s, c.previous);
        std::optional<QString> copy = test::syncWait(repository.keepCopy(time));
        ASSERT_TRUE(copy.has_value());
        EXPECT_EQ(*copy, file(copyName));
        EXPECT_EQ(bytesOf(copyName), c.copied);
        EXPECT_EQ(bytesOf(u"study.json.next"_s), c.next);
        EXPECT_EQ(bytesOf(u"study.previous.json"_s), c.previous);
    }
}

TEST_F(RepositoryTest, loadCreatesTheDataFolder)
{
    EXPECT_EQ(test::syncWait(repository.load())->disciplines().size(), 0);
    // The folder is made even though no state was found, so the first load leaves a place for
    // later files.
    EXPECT_TRUE(QDir(file({})).exists());
}

} // namespace
} // namespace tirven
