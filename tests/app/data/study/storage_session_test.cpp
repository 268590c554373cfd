// The data folder session: one holder of the lock at a time, a second open that changes nothing,
// the former product name's folder adopted once, and the development checkout layout.
#include "data/study/storage_session.h"

#include "base/errors.h"
#include "base/file_steps.h"
#include "domain/disciplines/discipline.h"
#include "support/builders/state_file_fixtures.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

using test::syncWait;

// The same words answer a locked data folder and an adoption in progress, so the tests compare the
// whole message and not just the error type.
const QString kBusy = u"Tirven já está aberto ou a pasta de dados está indisponível."_s;

/** Every entry under `folder` with its content (files) or a mark (folders, links), sorted. */
QStringList snapshot(const QString &folder)
{
    QStringList entries;
    // Hidden and system entries are listed too, so a stray dot file or a dangling link shows up in
    // a comparison. Links are not followed, which keeps content outside the folder out of the
    // result.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // The extra one skips the slash between the folder and the entry: with "/t/a" as the
        // folder, "/t/a/b.txt" becomes "b.txt".
        const QString relative = path.mid(folder.size() + 1);
        // Links are tested first because isDir() looks through a link, and a link to a folder
        // would otherwise be listed as a folder.
        if (info.isSymLink())
            entries.append(relative + u" -> link"_s);
        else if (info.isDir())
            entries.append(relative + u"/"_s);
        else {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            entries.append(relative + u" = "_s + QString::fromUtf8(file.readAll()));
        }
    }
    // The iterator gives no fixed order, so two listings can be compared only after sorting.
    entries.sort();
    return entries;
}

// Each test gets its own temporary folder and waits for the opening to finish, so the assertions
// can read the disk straight after the call.
class StorageSessionTest : public ::testing::Test {
protected:
    // With a folder given, that folder is the data folder. With nullopt the place is worked out
    // from `where`, which the tests point into the temporary folder to stay away from the user's
    // real data.
    std::shared_ptr<StorageSession> open(std::optional<QString> folder, StorageLocations where = {})
    {
        return syncWait(StorageSession::open(std::move(folder), std::move(where)));
    }

    test::TempDir tmp;
};

TEST_F(StorageSessionTest, givenFolderBecomesTheDataFolderWithItsStores)
{
    // Nothing creates "dados" beforehand, so the opening has to make the folder as well as the
    // lock file in it.
    const auto session = open(tmp.file(u"dados"_s));
    EXPECT_EQ(session->directory(), tmp.file(u"dados"_s));
    EXPECT_TRUE(session->isLocked());
    EXPECT_TRUE(QFileInfo(tmp.file(u"dados/session.lock"_s)).isFile());
    EXPECT_EQ(session->repository()->directory(), tmp.file(u"dados"_s));
    EXPECT_EQ(session->folders()->root(), tmp.file(u"dados/disciplinas"_s));
    EXPECT_FALSE(session->folders()->isLegacy());
    // There is no second place for discipline folders here, because they already live inside the
    // data folder.
    EXPECT_EQ(session->previousFolders(), nullptr);
    EXPECT_EQ(session->materialStore()->root(), tmp.file(u"dados/study-materials"_s));
    EXPECT_EQ(session->imageStore()->directory(), tmp.file(u"dados/note-images"_s));
    // The order is part of the check: the data folder comes first, then the discipline folders.
    EXPECT_EQ(session->materialStore()->protectedDirectories(),
              (QStringList{tmp.file(u"dados"_s), tmp.file(u"dados/disciplinas"_s)}));
    syncWait(session->close());
}

TEST_F(StorageSessionTest, secondOpenFailsAndLeavesTheFirstSessionsFilesAlone)
{
    const auto first = open(tmp.path());
    tmp.write(u"study.json"_s, "estado");
    // Taken while the first session is open, so its lock file is part of the listing, and a second
    // open that rewrote or added anything would change it.
    const QStringList before = snapshot(tmp.path());

    // A try block is used instead of EXPECT_THROW because the message and the path are checked as
    // well. ADD_FAILURE covers the case where nothing is thrown.
    try {
        open(tmp.path());
        ADD_FAILURE() << "a second session opened";
    } catch (const FileSystemError &error) {
        EXPECT_EQ(error.message(), kBusy);
        EXPECT_TRUE(error.path().isEmpty());
    }
    EXPECT_EQ(snapshot(tmp.path()), before);
    EXPECT_TRUE(first->isLocked());

    // Closing releases the lock for the next session.
    syncWait(first->close());
    EXPECT_FALSE(first->isLocked());
    const auto next = open(tmp.path());
    EXPECT_TRUE(next->isLocked());
    EXPECT_EQ(tmp.read(u"study.json"_s), "estado");
}

TEST_F(StorageSessionTest, lockHeldByAnotherHolderRefusesTheOpen)
{
    LockFile other;
    // The lock is taken in this same process, so the refusal has to work between two holders in
    // one process and not just between two programs.
    ASSERT_TRUE(other.tryLock(tmp.file(u"session.lock"_s)));
    EXPECT_THROW(open(tmp.path()), FileSystemError);
    other.unlock();
    EXPECT_NO_THROW(open(tmp.path()));
}

// The start-up's opening reads the state in the same worker: the state the repository loads, the
// busy refusal while another session holds the folder, and a refused state that gives the folder
// back (and leaves its file alone) before its error comes.
TEST_F(StorageSessionTest, openingWithTheStateReadsItOrGivesTheFolderBack)
{
    // Written before the opening, since openWithState reads the file as part of the same call.
    tmp.write(u"study.json"_s, test::kStudyFileV6);
    StorageSession::WithState opened = syncWait(StorageSession::openWithState(tmp.path()));
    EXPECT_TRUE(opened.session->isLocked());
    // The fatal checks stop the test before a null state or an empty list is dereferenced below.
    ASSERT_NE(opened.state, nullptr);
    ASSERT_EQ(opened.state->disciplines().size(), 1);
    EXPECT_EQ(opened.state->disciplines().first()->name, u"Biologia"_s);

    try {
        (void)syncWait(StorageSession::openWithState(tmp.path()));
        ADD_FAILURE() << "a second session opened";
    } catch (const FileSystemError &error) {
        EXPECT_EQ(error.message(), kBusy);
    }
    // The folder must be free before the next part, or the opening would fail as busy and the
    // broken file would not be reached.
    syncWait(opened.session->close());

    tmp.write(u"study.json"_s, "{ estragado");
    try {
        (void)syncWait(StorageSession::openWithState(tmp.path()));
        ADD_FAILURE() << "a broken state was read";
    } catch (const FormatError &error) {
        EXPECT_EQ(error.message(),
                  u"O arquivo de estudo não pôde ser lido. Ele foi preservado. "
                  u"Use uma cópia de segurança para recuperar."_s);
    }
    // A fresh lock can be taken only if the failed opening let go of its own, as no session object
    // came back that could be closed.
    LockFile lock;
    EXPECT_TRUE(lock.tryLock(tmp.file(u"session.lock"_s))) << "the folder was given back";
    EXPECT_EQ(tmp.read(u"study.json"_s), "{ estragado");
}

TEST_F(StorageSessionTest, formerProductFolderIsAdoptedOnceWithoutItsLock)
{
    // The former folder lies beside the support folder: "Tirven.Daxo" next to "Tirven".
    const QString former = u"Tirven.Daxo/tirven-daxo-development/"_s;
    tmp.write(former + u"study.json"_s, "antigo");
    // Two files carry the lock's name, one at the top and one in "sub". Only the top one is a
    // lock, so the copy leaves that one out and takes the other as ordinary data.
    tmp.write(former + u"session.lock"_s, "trava antiga");
    tmp.write(former + u"note-images/a.png"_s, "img");
    tmp.write(former + u"sub/session.lock"_s, "não é a trava");
    // An empty folder holds no file that would bring it along, so it shows that folders are copied
    // for themselves.
    QDir().mkpath(tmp.file(former + u"vazia"_s));
    const QString outside = tmp.write(u"fora.txt"_s, "fora");
    // The link points to a file outside the profile. The listing expected below has no "atalho",
    // so links are left behind and not followed.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(tmp.file(former + u"atalho"_s)).constData()),
              0);
    // Kept for comparison after the opening: adoption copies and leaves the former folder as it
    // was.
    const QStringList formerBefore = snapshot(tmp.file(former));

    const auto session = open(std::nullopt, {.supportFolder = tmp.file(u"Tirven"_s), .executable = {}});
    const QString data = tmp.file(u"Tirven/tirven-daxo-development"_s);
    EXPECT_EQ(session->directory(), data);
    // The empty session.lock belongs to the new session. The old text "trava antiga" would appear
    // here if the former lock had been copied.
    EXPECT_EQ(snapshot(data),
              (QStringList{u"note-images/"_s, u"note-images/a.png = img"_s, u"session.lock = "_s,
                           u"study.json = antigo"_s, u"sub/"_s, u"sub/session.lock = não é a trava"_s,
                           u"vazia/"_s}));
    EXPECT_EQ(snapshot(tmp.file(former)), formerBefore);
    // The staging folder is renamed into place, so nothing may remain under its own name.
    EXPECT_FALSE(QFileInfo::exists(data + u".migrating"_s));
    syncWait(session->close());

    // Both present: nothing more is adopted.
    tmp.write(former + u"novo.txt"_s, "novo");
    // The data folder now exists, which is what stops a second adoption. The trailing slash must
    // still lead to the same folder, or the check below would look in the wrong place.
    open(std::nullopt, {.supportFolder = tmp.file(u"Tirven/"_s), .executable = {}});
    EXPECT_FALSE(QFileInfo::exists(data + u"/novo.txt"_s));
}

TEST_F(StorageSessionTest, leftoverStagingFolderIsRebuiltFromScratch)
{
    tmp.write(u"Tirven.Daxo/tirven-daxo-development/study.json"_s, "antigo");
    // Stands for a copy that was cut short. Its file is not in the former folder, so it would show
    // up in the result if the staging folder were reused.
    tmp.write(u"Tirven/tirven-daxo-development.migrating/meio.txt"_s, "interrompido");
    open(std::nullopt, {.supportFolder = tmp.file(u"Tirven/"_s), .executable = {}});
    EXPECT_EQ(snapshot(tmp.file(u"Tirven/tirven-daxo-development"_s)),
              (QStringList{u"session.lock = "_s, u"study.json = antigo"_s}));
}

TEST_F(StorageSessionTest, anotherFirstStartAdoptingMakesTheOpenWaitItsTurn)
{
    tmp.write(u"Tirven.Daxo/tirven-daxo-development/study.json"_s, "antigo");
    const QString data = tmp.file(u"Tirven/tirven-daxo-development"_s);
    QDir().mkpath(tmp.file(u"Tirven"_s));
    LockFile other;
    // Holding this lock plays another start in the middle of its adoption.
    ASSERT_TRUE(other.tryLock(adoptionLockOf(data)));
    try {
        open(std::nullopt, {.supportFolder = tmp.file(u"Tirven"_s), .executable = {}});
        ADD_FAILURE() << "opened while another start adopts";
    } catch (const FileSystemError &error) {
        EXPECT_EQ(error.message(), kBusy);
    }
    // The refusal comes before any copying: neither the data folder nor its staging folder was
    // begun.
    EXPECT_FALSE(QFileInfo::exists(data));
    EXPECT_FALSE(QFileInfo::exists(data + u".migrating"_s));

    other.unlock();
    // The same call succeeds once the lock is free, so the refused attempt left nothing that
    // blocks a later one.
    open(std::nullopt, {.supportFolder = tmp.file(u"Tirven"_s), .executable = {}});
    EXPECT_EQ(tmp.read(u"Tirven/tirven-daxo-development/study.json"_s), "antigo");
}

// Records the durable steps of an adoption, by path below the temporary folder.
class AdoptionSteps final : public FileSteps {
public:
    explicit AdoptionSteps(QString base)
        : _base(std::move(base))
    {
    }
    void flush(TempFile &file) override
    {
        FileSteps::flush(file);
        // The target is noted, not the temporary name, so the expected events can be written out
        // in advance.
        events.append(u"file "_s + relative(file.target));
    }
    void renameNoReplace(const QString &from, const QString &to) override
    {
        FileSteps::renameNoReplace(from, to);
        events.append(u"rename "_s + relative(from) + u" -> "_s + relative(to));
    }
    void syncFolder(const QString &folder) override
    {
        FileSteps::syncFolder(folder);
        events.append(u"folder "_s + relative(folder));
    }

    QStringList events;

private:
    [[nodiscard]] QString relative(const QString &path) const { return path.mid(_base.size() + 1); }
    QString _base;
};

TEST_F(StorageSessionTest, adoptionSyncsEveryCopyBeforeTheRenameAndTheNameAfterIt)
{
    tmp.write(u"antigo/study.json"_s, "estado");
    tmp.write(u"antigo/note-images/a.png"_s, "img");
    QDir().mkpath(tmp.file(u"antigo/vazia/funda"_s));
    AdoptionSteps steps(tmp.path());
    // The destination comes first and the source second. The steps object is lent by pointer and
    // must outlive the call.
    adoptPreviousProfile(tmp.file(u"Tirven/dados"_s), tmp.file(u"antigo"_s), &steps);

    // indexOf gives -1 when no such rename happened. The fatal check below stops there, because
    // first() must not get a negative count, and prints the events that were seen.
    const qsizetype rename = steps.events.indexOf(u"rename Tirven/dados.migrating -> Tirven/dados"_s);
    ASSERT_GE(rename, 0) << steps.events.join(u"; "_s).toStdString();
    const QStringList before = steps.events.first(rename);
    // Only membership is checked, as the copies may be made durable in any order among themselves.
    // They must all come before the rename: an existing data folder ends adoption, so a folder
    // that got its name with content still unwritten would pass for complete after a power cut.
    for (const QString &durable :
         {u"file Tirven/dados.migrating/study.json"_s, u"file Tirven/dados.migrating/note-images/a.png"_s,
          u"folder Tirven/dados.migrating/note-images"_s, u"folder Tirven/dados.migrating/vazia"_s,
          u"folder Tirven/dados.migrating"_s})
        EXPECT_TRUE(before.contains(durable)) << durable.toStdString();
    // The rename changes the parent folder, so the parent is synced last to make the new name
    // itself durable.
    EXPECT_EQ(steps.events.last(), u"folder Tirven"_s);
    EXPECT_EQ(tmp.read(u"Tirven/dados/note-images/a.png"_s), "img");
}

TEST_F(StorageSessionTest, previousProfileFollowsTheSupportFolderName)
{
    // The last part of the path must be exactly "Tirven", with a trailing slash ignored.
    // "OutroTirven" shows that a matching ending is not enough, and "tirven" that case counts.
    EXPECT_EQ(previousProfile(u"/home/a/.local/share/Tirven"_s),
              u"/home/a/.local/share/Tirven.Daxo/tirven-daxo-development"_s);
    EXPECT_EQ(previousProfile(u"/home/a/.local/share/Tirven/"_s),
              u"/home/a/.local/share/Tirven.Daxo/tirven-daxo-development"_s);
    EXPECT_EQ(previousProfile(u"/home/a/.local/share/OutroTirven"_s), std::nullopt);
    EXPECT_EQ(previousProfile(u"/home/a/.local/share/tirven"_s), std::nullopt);
    EXPECT_TRUE(StorageLocations::system().supportFolder.endsWith(u"/Tirven"));
}

TEST_F(StorageSessionTest, developmentCheckoutKeepsTheDisciplineFoldersInTheProject)
{
    const QString project = tmp.file(u"checkout"_s);
    tmp.write(u"checkout/CMakeLists.txt"_s, "");
    // The program file is not created: the project is recognised from the shape of this path and
    // from the files in the checkout.
    const QString executable = project + u"/dist/Tirven-1.0.0/tirven"_s;
    // CMakeLists.txt alone is not enough; the shortcut script must be there too, as the next lines
    // show.
    EXPECT_EQ(localWindowsProject(executable), std::nullopt);
    tmp.write(u"checkout/scripts/update_dev_shortcut.ps1"_s, "");
    EXPECT_EQ(localWindowsProject(executable), project);
    // The folder under "dist" may carry either product name, but another name or another parent
    // such as "build" is refused.
    EXPECT_EQ(localWindowsProject(project + u"/dist/Tirven.Daxo-2/tirven"_s), project);
    EXPECT_EQ(localWindowsProject(project + u"/dist/Outro-1/tirven"_s), std::nullopt);
    EXPECT_EQ(localWindowsProject(project + u"/build/Tirven-1/tirven"_s), std::nullopt);

    // In a checkout the discipline folders move to the project while the data folder stays under
    // the support folder. The earlier place inside the data folder is still offered through
    // previousFolders().
    const auto session =
        open(std::nullopt, {.supportFolder = tmp.file(u"Tirven"_s), .executable = executable});
    EXPECT_EQ(session->folders()->root(), project + u"/disciplinas"_s);
    ASSERT_NE(session->previousFolders(), nullptr);
    EXPECT_TRUE(session->previousFolders()->isLegacy());
    EXPECT_EQ(session->previousFolders()->root(), tmp.file(u"Tirven/tirven-daxo-development/disciplinas"_s));
    // The flashcard store keeps its index beside the discipline folders, in the project.
    syncWait(session->flashcardStore()->load());
    // Loading alone creates the index, though no card was added.
    EXPECT_TRUE(QFileInfo::exists(project + u"/disciplinas/flashcards-index.json"_s));

    // A given folder never looks for a checkout.
    const auto isolated =
        open(tmp.file(u"isolada"_s), {.supportFolder = tmp.file(u"Tirven"_s), .executable = executable});
    // This session opens while the first is still held. The two have different data folders, so
    // their locks do not meet.
    EXPECT_EQ(isolated->folders()->root(), tmp.file(u"isolada/disciplinas"_s));
    EXPECT_EQ(isolated->previousFolders(), nullptr);
}

} // namespace
} // namespace tirven
