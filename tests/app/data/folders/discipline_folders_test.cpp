// The discipline folders on a disk shared with the student: names, marker and manifest bytes,
// renames through temporary names, deletions that never follow a link, folders the student
// deleted or renamed, and refusals that leave the disk alone.
#include "data/folders/discipline_folders.h"

#include "base/errors.h"
#include "data/storage_files.h"
#include "support/failures.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

using test::syncWait;

// Compared as a whole string, so opening, syncing and the direct path check must all refuse a link
// with this same wording.
const QString kLinkMessage = u"Links não são permitidos na biblioteca de estudo."_s;

// Sets only the id and the name; the other fields keep their defaults. The id ties a discipline to
// its folder, and the folder's name comes from the discipline's name.
DisciplineRef discipline(const QString &id, const QString &name)
{
    return makeRef<Discipline>(Discipline{.id = id, .name = name});
}

// The exact bytes expected in a marker, with two-space indentation, this key order and no newline
// after the last brace. The id goes in without JSON escaping, so pass only ids that need none.
QByteArray markerBytes(const QString &id)
{
    return u"{\n  \"format\": \"tirven-discipline-folder\",\n  \"version\": 1,\n  \"id\": \""_s.toUtf8()
        + id.toUtf8()
        + u"\",\n  \"aviso\": \"Este arquivo liga a pasta à disciplina no Tirven. Apagar a pasta apaga a disciplina.\"\n}"_s
              .toUtf8();
}

// Makes a link at the second path that points to the first. An ASSERT leaves only the function it
// stands in, so a failure here marks the test as failed but the caller goes on running.
void symlinkTo(const QString &target, const QString &link)
{
    // The encoded temporaries live until the end of this full expression, so both pointers stay
    // valid during the call.
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
}

// Runs the callable and gives the message of the Error it throws. An exception of another type is
// not caught here and fails the test through the framework.
template<class Error, class F>
QString failureOf(F &&run)
{
    try {
        run();
    } catch (const Error &error) {
        return error.message();
    }
    // A value that matches none of the expected messages, so an operation that wrongly succeeds
    // shows up as a failed comparison.
    return u"(no failure)"_s;
}

class DisciplineFoldersTest : public ::testing::Test {
protected:
    [[nodiscard]] QString root() const { return tmp.file(u"disciplinas"_s); }
    [[nodiscard]] QString inRoot(const QString &name) const { return root() + u'/' + name; }
    [[nodiscard]] QByteArray manifest() const { return tmp.read(u"disciplinas/pastas.json"_s); }

    /** The names in the disciplines folder, sorted. */
    [[nodiscard]] QStringList names() const
    {
        // The listing includes names that start with a dot, so leftover temporary folders show up
        // in the comparisons. The sort goes by character code: capitals come before small letters,
        // and "Ótica" comes after "pastas.json".
        QStringList list = storage::listNames(root());
        list.sort();
        return list;
    }

    /** A folder with a marker, as an earlier run would have left it. */
    void markedFolder(const QString &name, const QString &id) const
    {
        // Writing the marker also creates the folder around it, so the result is a folder that
        // holds nothing but its marker.
        tmp.write(u"disciplinas/"_s + name + u"/.tirven-disciplina"_s, markerBytes(id));
    }

    // These three wrappers run the task to its end and let its exception through, which failureOf
    // relies on. They go through the folders member, so after restart() they reach the new
    // instance.
    void sync(const QList<DisciplineRef> &list) { syncWait(folders->sync(list)); }
    QSet<QString> open(const QList<DisciplineRef> &list) { return syncWait(folders->open(list)); }
    QSet<QString> rescan(const QList<DisciplineRef> &list) { return syncWait(folders->rescan(list)); }

    /** A fresh instance on the same disk, as at the next start. */
    void restart() { folders = std::make_shared<DisciplineFolders>(tmp.path()); }

    test::TempDir tmp;
    // Must stay declared after tmp: its initializer reads tmp.path(), and members are initialized
    // in the order of declaration.
    std::shared_ptr<DisciplineFolders> folders = std::make_shared<DisciplineFolders>(tmp.path());
};

TEST_F(DisciplineFoldersTest, openWithoutDisciplinesFolderCreatesNothing)
{
    // A missing disciplines folder is no evidence of a deletion, so the discipline is not reported
    // although nothing on the disk belongs to it.
    EXPECT_TRUE(open({discipline(u"a"_s, u"Artes"_s)}).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(root()));
    EXPECT_TRUE(folders->gone().isEmpty());
}

TEST_F(DisciplineFoldersTest, syncNamesFoldersSafelyAndWritesMarkerAndManifestExactly)
{
    // Each name exercises a rule: "/" and ":" both become "-", the reserved device name "CON" gets
    // a suffix, and the final dot of "a." is dropped. "b" and "c" therefore both want
    // "Física-Química"; "b", first in the list and by id, gets it, and "c" gets " (2)".
    sync({discipline(u"b"_s, u"Física/Química"_s), discipline(u"a"_s, u"CON"_s), discipline(u"d"_s, u"a."_s),
          discipline(u"c"_s, u"Física:Química"_s)});

    EXPECT_EQ(names(),
              (QStringList{u"CON (disciplina)"_s, u"Física-Química"_s, u"Física-Química (2)"_s, u"a"_s,
                           u"pastas.json"_s}));
    EXPECT_EQ(tmp.read(u"disciplinas/CON (disciplina)/.tirven-disciplina"_s), markerBytes(u"a"_s));
    EXPECT_EQ(tmp.read(u"disciplinas/Física-Química (2)/.tirven-disciplina"_s), markerBytes(u"c"_s));
    // Entries stand in id order although the list was given as b, a, d, c. "base" is the wanted
    // name before any number was added, so it differs from "name" only for "c": "Física-Química
    // (2)" against "Física-Química".
    EXPECT_EQ(
        manifest(),
        u"{\n  \"format\": \"tirven-discipline-folders\",\n  \"version\": 2,\n  \"folders\": {\n"
        "    \"a\": {\n      \"name\": \"CON (disciplina)\",\n      \"base\": \"CON (disciplina)\"\n    },\n"
        "    \"b\": {\n      \"name\": \"Física-Química\",\n      \"base\": \"Física-Química\"\n    },\n"
        "    \"c\": {\n      \"name\": \"Física-Química (2)\",\n      \"base\": \"Física-Química\"\n    },\n"
        "    \"d\": {\n      \"name\": \"a\",\n      \"base\": \"a\"\n    }\n  },\n  \"removing\": []\n}"_s
            .toUtf8());
    EXPECT_EQ(folders->folder(u"c"_s), inRoot(u"Física-Química (2)"_s));
}

TEST_F(DisciplineFoldersTest, unchangedDisciplinesTouchNoFileOnTheNextSync)
{
    const QList<DisciplineRef> list{discipline(u"a"_s, u"Artes"_s)};
    sync(list);
    // The missing manifest is the probe: if the second sync wrote anything for an unchanged list,
    // the file would be back.
    ASSERT_TRUE(QFile::remove(inRoot(u"pastas.json"_s)));
    sync(list);
    EXPECT_FALSE(QFileInfo::exists(inRoot(u"pastas.json"_s)));
    // A renamed discipline is a change: the manifest comes back.
    sync({discipline(u"a"_s, u"Artes Visuais"_s)});
    EXPECT_EQ(names(), (QStringList{u"Artes Visuais"_s, u"pastas.json"_s}));
}

TEST_F(DisciplineFoldersTest, renameMovesTheFolderWithItsContent)
{
    sync({discipline(u"f"_s, u"Física"_s)});
    // A file the student added, which has to arrive under the new name together with the marker.
    tmp.write(u"disciplinas/Física/materiais/aula.pdf"_s, "%PDF-1");
    sync({discipline(u"f"_s, u"Física Quântica"_s)});

    EXPECT_EQ(names(), (QStringList{u"Física Quântica"_s, u"pastas.json"_s}));
    EXPECT_EQ(tmp.read(u"disciplinas/Física Quântica/materiais/aula.pdf"_s), "%PDF-1");
    EXPECT_EQ(tmp.read(u"disciplinas/Física Quântica/.tirven-disciplina"_s), markerBytes(u"f"_s));
    EXPECT_TRUE(manifest().contains("\"name\": \"Física Quântica\",\n      \"base\": \"Física Quântica\""));
    EXPECT_EQ(folders->folder(u"f"_s), inRoot(u"Física Quântica"_s));

    // A change of case alone is a new name too.
    sync({discipline(u"f"_s, u"física quântica"_s)});
    // Names are compared without regard to case when looking for a free one, so the folder's own
    // old name must not count as taken; otherwise the result would be "física quântica (2)".
    EXPECT_EQ(names(), (QStringList{u"física quântica"_s, u"pastas.json"_s}));
}

TEST_F(DisciplineFoldersTest, disciplinesThatSwapNamesSwapFoldersWithoutNumbers)
{
    sync({discipline(u"a"_s, u"Química"_s), discipline(u"b"_s, u"Física"_s)});
    tmp.write(u"disciplinas/Química/a.txt"_s, "a");
    // Each discipline now wants the name the other's folder still holds. Both folders have to
    // leave their old names before either gets its new one, or one of them would end with a
    // number.
    sync({discipline(u"a"_s, u"Física"_s), discipline(u"b"_s, u"Química"_s)});

    EXPECT_EQ(names(), (QStringList{u"Física"_s, u"Química"_s, u"pastas.json"_s}));
    // Content follows the id and not the name: "a" owned "Química", so its file is now found in
    // "Física".
    EXPECT_EQ(tmp.read(u"disciplinas/Física/a.txt"_s), "a");
    EXPECT_EQ(tmp.read(u"disciplinas/Física/.tirven-disciplina"_s), markerBytes(u"a"_s));
    EXPECT_EQ(tmp.read(u"disciplinas/Química/.tirven-disciplina"_s), markerBytes(u"b"_s));
}

TEST_F(DisciplineFoldersTest, renameInterruptedBetweenItsTwoStepsIsFinished)
{
    // The last run moved the folder aside and stopped before giving it its new name.
    markedFolder(u".tirven-movendo-f"_s, u"f"_s);
    tmp.write(u"disciplinas/.tirven-movendo-f/notas.txt"_s, "n");
    // The manifest already lists the final name while the disk still has the temporary one. The
    // marker inside the moved folder is what ties it to "f".
    tmp.write(
        u"disciplinas/pastas.json"_s,
        R"({"format": "tirven-discipline-folders", "version": 2, "folders": {"f": {"name": "Física", "base": "Física"}}, "removing": []})");

    // The folder under its temporary name still counts as present, so "f" is not reported as
    // deleted.
    EXPECT_TRUE(open({discipline(u"f"_s, u"Física"_s)}).isEmpty());
    sync({discipline(u"f"_s, u"Física"_s)});

    EXPECT_EQ(names(), (QStringList{u"Física"_s, u"pastas.json"_s}));
    EXPECT_EQ(tmp.read(u"disciplinas/Física/notas.txt"_s), "n");
}

TEST_F(DisciplineFoldersTest, takenTemporaryNameFailsTheRenameOnceAndKeepsTheFolder)
{
    sync({discipline(u"f"_s, u"Física"_s), discipline(u"q"_s, u"Química"_s)});
    // A rename goes through ".tirven-movendo-" plus the id. With that name occupied, the first
    // step for "f" cannot be done.
    tmp.write(u"disciplinas/.tirven-movendo-f/alheio.txt"_s, "x");

    sync({discipline(u"f"_s, u"Física Quântica"_s), discipline(u"q"_s, u"Química Orgânica"_s)});
    // The failure stays with "f": sync does not throw, "q" is still renamed, and the foreign
    // folder is neither used nor emptied.
    EXPECT_EQ(names(),
              (QStringList{u".tirven-movendo-f"_s, u"Física"_s, u"Química Orgânica"_s, u"pastas.json"_s}));
    EXPECT_EQ(tmp.read(u"disciplinas/.tirven-movendo-f/alheio.txt"_s), "x");

    // Not tried again in this run, even once the temporary name is free.
    ASSERT_TRUE(QDir(inRoot(u".tirven-movendo-f"_s)).removeRecursively());
    sync({discipline(u"f"_s, u"Física Quântica"_s), discipline(u"q"_s, u"Química Orgânica"_s)});
    EXPECT_EQ(names(), (QStringList{u"Física"_s, u"Química Orgânica"_s, u"pastas.json"_s}));
    // The manifest has to list the name that is really on the disk, not the one the discipline
    // wanted.
    EXPECT_TRUE(manifest().contains("\"name\": \"Física\""));

    // A new name of the discipline is a new attempt.
    sync({discipline(u"f"_s, u"Ótica"_s), discipline(u"q"_s, u"Química Orgânica"_s)});
    EXPECT_EQ(names(), (QStringList{u"Química Orgânica"_s, u"pastas.json"_s, u"Ótica"_s}));
}

TEST_F(DisciplineFoldersTest, folderRenamedByTheStudentKeepsItsNameUntilTheDisciplineIsRenamed)
{
    sync({discipline(u"f"_s, u"Física"_s)});
    ASSERT_TRUE(QDir().rename(inRoot(u"Física"_s), inRoot(u"Minha Física"_s)));

    // The new instance knows nothing of the earlier run and has only the disk to go by, where the
    // manifest says "Física" and the marker sits in "Minha Física".
    restart();
    EXPECT_TRUE(open({discipline(u"f"_s, u"Física"_s)}).isEmpty());
    sync({discipline(u"f"_s, u"Física"_s)});
    EXPECT_EQ(names(), (QStringList{u"Minha Física"_s, u"pastas.json"_s}));

    // Only a change of the discipline's own name moves the folder; from then on it follows the
    // discipline again and the student's name is given up.
    sync({discipline(u"f"_s, u"Física Quântica"_s)});
    EXPECT_EQ(names(), (QStringList{u"Física Quântica"_s, u"pastas.json"_s}));
}

TEST_F(DisciplineFoldersTest, fileWithTheWantedNameGivesTheNextNumber)
{
    // The obstacle is a plain file and differs in case, yet it takes the name: a folder called
    // "Física" could not stand beside it on a disk that ignores case.
    tmp.write(u"disciplinas/FÍSICA"_s, "arquivo do aluno");
    sync({discipline(u"f"_s, u"Física"_s)});
    EXPECT_EQ(names(), (QStringList{u"FÍSICA"_s, u"Física (2)"_s, u"pastas.json"_s}));
}

TEST_F(DisciplineFoldersTest, earlierLayoutFolderIsAdoptedAndRenamed)
{
    // The earlier layout named a folder "d-" plus the id and put no marker in it, so the name
    // alone links this one to "1700-3".
    tmp.write(u"disciplinas/d-1700-3/materiais/x.pdf"_s, "%PDF-x");
    // Writing a file and removing it leaves "d-1700-4" as an empty folder, so the test covers a
    // filled and an empty one.
    tmp.write(u"disciplinas/d-1700-4/.keep"_s, "");
    ASSERT_TRUE(QFile::remove(inRoot(u"d-1700-4/.keep"_s)));
    sync({discipline(u"1700-3"_s, u"História"_s), discipline(u"1700-4"_s, u"Geografia"_s)});

    EXPECT_EQ(names(), (QStringList{u"Geografia"_s, u"História"_s, u"pastas.json"_s}));
    EXPECT_EQ(tmp.read(u"disciplinas/História/materiais/x.pdf"_s), "%PDF-x");
    EXPECT_EQ(tmp.read(u"disciplinas/História/.tirven-disciplina"_s), markerBytes(u"1700-3"_s));
}

TEST_F(DisciplineFoldersTest, emptyEarlierLayoutFolderBesideTheCurrentOneIsDropped)
{
    sync({discipline(u"g"_s, u"Geo"_s), discipline(u"h"_s, u"Hist"_s)});
    // Both disciplines already have a current folder, so these "d-" folders are leftovers. The
    // empty one may go; "d-h" holds a file and has to stay, unmerged, beside "História".
    QDir().mkpath(inRoot(u"d-g"_s));
    tmp.write(u"disciplinas/d-h/guardado.txt"_s, "fica");
    sync({discipline(u"g"_s, u"Geografia"_s), discipline(u"h"_s, u"História"_s)});
    EXPECT_EQ(names(), (QStringList{u"Geografia"_s, u"História"_s, u"d-h"_s, u"pastas.json"_s}));
}

TEST_F(DisciplineFoldersTest, folderFoundByMarkerWhateverItsName)
{
    markedFolder(u"Pasta Qualquer"_s, u"m"_s);
    markedFolder(u"Outra"_s, u"m"_s);
    EXPECT_TRUE(open({discipline(u"m"_s, u"Matemática"_s)}).isEmpty());
    const QString found = folders->folder(u"m"_s);
    // Two folders carry the same id and no manifest favours either, so the choice depends on the
    // order of the listing; the test accepts both.
    EXPECT_TRUE(found == inRoot(u"Pasta Qualquer"_s) || found == inRoot(u"Outra"_s));
    sync({discipline(u"m"_s, u"Matemática"_s)});
    // One of the two became "Matemática"; the other is neither adopted nor deleted.
    EXPECT_EQ(names().size(), 3);
    EXPECT_TRUE(names().contains(u"Matemática"_s));
}

TEST_F(DisciplineFoldersTest, folderThatLostItsMarkerIsAdoptedThroughTheManifest)
{
    sync({discipline(u"f"_s, u"Física"_s)});
    // Without its marker, only the manifest entry for "f" still links the folder to its
    // discipline.
    ASSERT_TRUE(QFile::remove(inRoot(u"Física/.tirven-disciplina"_s)));
    // Neither marked nor listed, this folder must not be claimed: it keeps its name and gets no
    // marker.
    QDir().mkpath(inRoot(u"Sem Dono"_s));

    restart();
    EXPECT_TRUE(open({discipline(u"f"_s, u"Física"_s)}).isEmpty());
    sync({discipline(u"f"_s, u"Física"_s)});
    EXPECT_EQ(tmp.read(u"disciplinas/Física/.tirven-disciplina"_s), markerBytes(u"f"_s));
    EXPECT_EQ(names(), (QStringList{u"Física"_s, u"Sem Dono"_s, u"pastas.json"_s}));
    EXPECT_FALSE(QFileInfo::exists(inRoot(u"Sem Dono/.tirven-disciplina"_s)));
}

TEST_F(DisciplineFoldersTest, folderDeletedByTheStudentIsGoneAtOpenAndAtRescan)
{
    const QList<DisciplineRef> list{discipline(u"a"_s, u"Artes"_s), discipline(u"b"_s, u"Biologia"_s)};
    sync(list);
    ASSERT_TRUE(QDir(inRoot(u"Artes"_s)).removeRecursively());
    // The rescan returns the missing ids and also keeps them for gone(). "a" counts as deleted
    // because the manifest lists its folder and the disk no longer has it.
    EXPECT_EQ(rescan(list), QSet<QString>{u"a"_s});
    EXPECT_EQ(folders->gone(), QSet<QString>{u"a"_s});
    // The controller drops the discipline; the next save's sync lists only what is left.
    sync({list[1]});
    EXPECT_FALSE(manifest().contains("\"a\""));
    EXPECT_TRUE(manifest().contains("\"b\""));

    ASSERT_TRUE(QDir(inRoot(u"Biologia"_s)).removeRecursively());
    restart();
    // Listed but no longer in the state: dropped from the listing without being reported.
    EXPECT_EQ(open({discipline(u"a"_s, u"Artes"_s)}), QSet<QString>());
    sync({discipline(u"a"_s, u"Artes"_s)});
    EXPECT_FALSE(manifest().contains("\"b\""));
}

// Saves run between the rescan and the drop of the discipline (a settings switch, a running
// block's checkpoint, the rescan's own flush), with a state that still lists it.
TEST_F(DisciplineFoldersTest, saveBeforeTheDropDoesNotMakeADeletedFolderAgain)
{
    const QList<DisciplineRef> list{discipline(u"a"_s, u"Artes"_s), discipline(u"b"_s, u"Biologia"_s)};
    sync(list);
    ASSERT_TRUE(QDir(inRoot(u"Artes"_s)).removeRecursively());
    ASSERT_EQ(rescan(list), QSet<QString>{u"a"_s});
    // A new discipline in the same save still gets its folder; the deleted one does not.
    sync({list[0], list[1], discipline(u"c"_s, u"Cálculo"_s)});
    // This list leaves out "a", as the save after the drop does. That ends the holding back: the
    // sync before it named "a" and made no folder, while a later one that names "a" again does.
    sync({list[1], discipline(u"c"_s, u"Cálculo"_s)});
    EXPECT_EQ(names(), (QStringList{u"Biologia"_s, u"Cálculo"_s, u"pastas.json"_s}));
    EXPECT_FALSE(manifest().contains("\"a\""));
    EXPECT_TRUE(manifest().contains("\"c\""));
    // The start-up reads the cards after the drop's save: they still learn what the open found.
    EXPECT_EQ(folders->gone(), QSet<QString>{u"a"_s});
    // Once dropped, the discipline that comes back (a restored copy holds it) gets its folder.
    sync({list[0], list[1], discipline(u"c"_s, u"Cálculo"_s)});
    EXPECT_TRUE(names().contains(u"Artes"_s));
    EXPECT_TRUE(manifest().contains("\"a\""));

    // Never dropped (the window went away first): the next rescan no longer reports it, and it
    // gets a folder again.
    restart();
    sync(list);
    ASSERT_TRUE(QDir(inRoot(u"Artes"_s)).removeRecursively());
    ASSERT_EQ(rescan(list), QSet<QString>{u"a"_s});
    // A deletion is reported once. The first rescan gives "a" and the second gives nothing, after
    // which sync treats "a" like a discipline that has no folder yet.
    EXPECT_TRUE(rescan(list).isEmpty());
    sync(list);
    EXPECT_TRUE(names().contains(u"Artes"_s));
}

// A deletion is believed only when a manifest lists the folder and the folder is missing. With the
// manifest gone, or the whole disciplines folder gone, that evidence is lost too, so open reports
// nothing and no discipline is dropped.
TEST_F(DisciplineFoldersTest, deletingTheWholeFolderOrTheManifestLosesNoDiscipline)
{
    const QList<DisciplineRef> list{discipline(u"a"_s, u"Artes"_s)};
    sync(list);
    ASSERT_TRUE(QFile::remove(inRoot(u"pastas.json"_s)));
    ASSERT_TRUE(QDir(inRoot(u"Artes"_s)).removeRecursively());
    restart();
    EXPECT_TRUE(open(list).isEmpty());

    ASSERT_TRUE(QDir(root()).removeRecursively());
    restart();
    EXPECT_TRUE(open(list).isEmpty());
}

TEST_F(DisciplineFoldersTest, deleteGoesThroughTheTemporaryNameAndNeverFollowsALink)
{
    sync({discipline(u"a"_s, u"Artes"_s), discipline(u"b"_s, u"Biologia"_s)});
    const QString outside = tmp.write(u"fora/importante.txt"_s, "do aluno");
    // One link leads to a folder and the next to a file. The deletion has to remove the links
    // themselves and leave what they point to.
    symlinkTo(tmp.file(u"fora"_s), inRoot(u"Artes/atalho"_s));
    symlinkTo(outside, inRoot(u"Artes/arquivo-atalho"_s));
    tmp.write(u"disciplinas/Artes/materiais/x.pdf"_s, "%PDF-");
    // An empty folder of the earlier layout for the same id has to go in the same deletion, or it
    // could later be adopted as the folder of "a".
    QDir().mkpath(inRoot(u"d-a"_s));

    syncWait(folders->deleteFolder(u"a"_s));

    EXPECT_EQ(names(), (QStringList{u"Biologia"_s, u"pastas.json"_s}));
    EXPECT_EQ(tmp.read(u"fora/importante.txt"_s), "do aluno");
    EXPECT_FALSE(manifest().contains("\"a\""));
    EXPECT_TRUE(manifest().contains("\"removing\": []"));
}

TEST_F(DisciplineFoldersTest, deletionTheDiskRefusesStaysPendingAndIsFinishedLater)
{
    sync({discipline(u"a"_s, u"Artes"_s)});
    // Something already holds the temporary name, so the first rename step fails.
    tmp.write(u"disciplinas/.tirven-excluindo-a/preso.txt"_s, "x");

    // A refused deletion does not throw. The folder stays whole, marker included, and the id is
    // kept under "removing" so that a later run can try again.
    syncWait(folders->deleteFolder(u"a"_s));
    EXPECT_TRUE(QFileInfo::exists(inRoot(u"Artes/.tirven-disciplina"_s)));
    EXPECT_TRUE(manifest().contains("\"removing\": [\n    \"a\"\n  ]"));

    ASSERT_TRUE(QDir(inRoot(u".tirven-excluindo-a"_s)).removeRecursively());
    restart();
    // The list passed in is empty, so it is the pending entry in the manifest alone that makes
    // open finish the deletion.
    EXPECT_TRUE(open({}).isEmpty());
    EXPECT_EQ(names(), QStringList{u"pastas.json"_s});
    sync({});
    EXPECT_TRUE(manifest().contains("\"removing\": []"));
}

TEST_F(DisciplineFoldersTest, deletionInterruptedAfterTheMarkerWentIsFinishedByOpen)
{
    // The last run renamed the folder, deleted its marker and stopped.
    tmp.write(u"disciplinas/.tirven-excluindo-a/materiais/x.pdf"_s, "%PDF-");
    // With the marker gone, only the manifest shows what the folder is: it lists the temporary
    // name for "a" and has "a" under "removing".
    tmp.write(
        u"disciplinas/pastas.json"_s,
        R"({"format": "tirven-discipline-folders", "version": 2, "folders": {"a": {"name": ".tirven-excluindo-a", "base": "Artes"}}, "removing": ["a"]})");
    EXPECT_TRUE(open({}).isEmpty());
    EXPECT_EQ(names(), QStringList{u"pastas.json"_s});
}

TEST_F(DisciplineFoldersTest, deleteBeforeOpenOrInTheLegacyLayoutDoesNothing)
{
    QDir().mkpath(inRoot(u"d-a"_s));
    // No open or sync has run on this instance, so it has not read the disk and must not delete by
    // guessing the earlier layout's name.
    syncWait(folders->deleteFolder(u"a"_s));
    const auto legacy = DisciplineFolders::legacy(tmp.path());
    syncWait(legacy->deleteFolder(u"a"_s));
    EXPECT_EQ(names(), QStringList{u"d-a"_s});
}

TEST_F(DisciplineFoldersTest, newerManifestStopsTheOpenAndChangesNothing)
{
    // Version 3 is above the 2 that this code writes. The "removing" entry would condemn "d-x" if
    // it were acted on, so that folder's survival shows the refusal comes before any change.
    const QByteArray newer =
        R"({"format": "tirven-discipline-folders", "version": 3, "folders": {}, "removing": ["x"]})";
    tmp.write(u"disciplinas/pastas.json"_s, newer);
    QDir().mkpath(inRoot(u"d-x"_s));

    EXPECT_EQ(failureOf<FileSystemError>([&] { open({discipline(u"a"_s, u"Artes"_s)}); }),
              u"A pasta de disciplinas é de uma versão mais nova do Tirven."_s);
    // The sync must refuse as well: going on after the failed open would overwrite the newer
    // manifest with the older format.
    EXPECT_EQ(failureOf<FileSystemError>([&] { sync({discipline(u"a"_s, u"Artes"_s)}); }),
              u"A pasta de disciplinas é de uma versão mais nova do Tirven."_s);
    EXPECT_EQ(manifest(), newer);
    EXPECT_EQ(names(), (QStringList{u"d-x"_s, u"pastas.json"_s}));
}

TEST_F(DisciplineFoldersTest, failedReReadKeepsTheFoldersKnownSoFar)
{
    sync({discipline(u"a"_s, u"Artes"_s)});
    ASSERT_EQ(folders->folder(u"a"_s), inRoot(u"Artes"_s));
    // The byte 0xFF cannot occur in UTF-8, so decoding fails before the text is looked at as JSON.
    tmp.write(u"disciplinas/pastas.json"_s, QByteArray("{\xff}"));
    const QString notUtf8 = u"A lista de pastas das disciplinas não está em UTF-8."_s;
    // The failed read must not clear what the instance already knows; folder() would otherwise
    // fall back to the earlier layout's path.
    EXPECT_EQ(failureOf<FileSystemError>([&] { open({discipline(u"a"_s, u"Artes"_s)}); }), notUtf8);
    // Files of the discipline still go to its real folder, never to "d-a".
    EXPECT_EQ(folders->folder(u"a"_s), inRoot(u"Artes"_s));
    EXPECT_EQ(names(), (QStringList{u"Artes"_s, u"pastas.json"_s}));
}

TEST_F(DisciplineFoldersTest, manifestThatIsNotOursIsRewrittenAndPartsOfItAreSkipped)
{
    markedFolder(u"Artes"_s, u"a"_s);
    tmp.write(u"disciplinas/Biologia/x.txt"_s, "b");
    // "a" has a base of the wrong kind but is found by its marker. "b" has no marker, so finding
    // its folder proves that the good entry was read despite the faulty parts around it.
    tmp.write(
        u"disciplinas/pastas.json"_s,
        R"({"format": "tirven-discipline-folders", "folders": {"a": {"name": "Artes", "base": 5}, "b": {"name": "Biologia", "base": "Biologia"}}, "removing": {"x": 1}})");
    // No version, a bad entry and a removal list of the wrong kind: the rest is still read.
    EXPECT_TRUE(open({discipline(u"a"_s, u"Artes"_s), discipline(u"b"_s, u"Biologia"_s)}).isEmpty());
    EXPECT_EQ(folders->folder(u"b"_s), inRoot(u"Biologia"_s));

    tmp.write(u"disciplinas/pastas.json"_s, "não é json");
    restart();
    // Text that is not JSON counts as having no manifest, and the next sync writes a new one. A
    // newer version or bytes that are not UTF-8 stop the open instead.
    EXPECT_TRUE(open({discipline(u"a"_s, u"Artes"_s)}).isEmpty());
    sync({discipline(u"a"_s, u"Artes"_s)});
    EXPECT_TRUE(manifest().startsWith("{\n  \"format\": \"tirven-discipline-folders\""));
}

TEST_F(DisciplineFoldersTest, markerRulesDecideWhoOwnsAFolder)
{
    // The marker is kept as raw bytes and not as a QString, so that a case can hold text that is
    // not valid UTF-8.
    struct Case {
        const char *marker;
        bool owned;
    };
    // A marker counts when its format matches exactly, its version is a number no higher than 1
    // and its id is a non-empty string. So 0 and -4 pass while 2 and the string "1" do not, and
    // unknown keys are ignored.
    const QList<Case> cases{
        {R"({"format": "tirven-discipline-folder", "version": 0, "id": "m"})", true},
        {R"({"format": "tirven-discipline-folder", "version": -4, "id": "m", "extra": 1})", true},
        {R"({"format": "tirven-discipline-folder", "version": 2, "id": "m"})", false},
        {R"({"format": "tirven-discipline-folder", "version": "1", "id": "m"})", false},
        {R"({"format": "tirven-discipline-folder", "id": "m"})", false},
        {R"({"format": "tirven-discipline-folder", "version": 1, "id": ""})", false},
        {R"({"format": "tirven-discipline-folder", "version": 1, "id": 7})", false},
        {R"({"format": "tirven-discipline-folder", "version": 1})", false},
        {R"({"format": "outro", "version": 1, "id": "m"})", false},
        {R"(["tirven-discipline-folder"])", false},
        {"não é json", false},
        {"{\"format\": \"tirven-discipline-folder\", \"version\": 1, \"id\": \"m\xff\"}", false},
    };
    for (const Case &c : cases) {
        tmp.write(u"disciplinas/Pasta/.tirven-disciplina"_s, c.marker);
        // A new instance for each case, so that ownership found through an earlier marker cannot
        // carry over to the next.
        restart();
        ASSERT_NO_THROW(open({}));
        // Without a valid marker folder() gives another path for "m", so comparing with "Pasta"
        // tells whether the folder was taken as its own. The marker is printed to show which case
        // failed.
        EXPECT_EQ(folders->folder(u"m"_s) == inRoot(u"Pasta"_s), c.owned) << c.marker;
    }

    // A folder or a link of the marker's name is no marker.
    ASSERT_TRUE(QFile::remove(inRoot(u"Pasta/.tirven-disciplina"_s)));
    QDir().mkpath(inRoot(u"Pasta/.tirven-disciplina"_s));
    restart();
    open({});
    EXPECT_NE(folders->folder(u"m"_s), inRoot(u"Pasta"_s));
    // The target holds a fully valid marker for "m", so being a link is the only reason left to
    // reject it.
    const QString real = tmp.write(u"marcador"_s, markerBytes(u"m"_s));
    QDir(inRoot(u"Pasta/.tirven-disciplina"_s)).removeRecursively();
    symlinkTo(real, inRoot(u"Pasta/.tirven-disciplina"_s));
    restart();
    open({});
    EXPECT_NE(folders->folder(u"m"_s), inRoot(u"Pasta"_s));
}

TEST_F(DisciplineFoldersTest, folderGivesTheEarlierLayoutUntilOpenThenAllocatesAName)
{
    // Knows "m2" alone; the empty result for other ids is what makes folder() fall back to the
    // earlier layout's path further down.
    folders->setNameLookup([](const QString &id) -> std::optional<QString> {
        if (id == u"m2")
            return u"Matemática"_s;
        return std::nullopt;
    });
    EXPECT_EQ(folders->folder(u"m2"_s), inRoot(u"d-m2"_s));

    markedFolder(u"matemática"_s, u"m1"_s);
    open({discipline(u"m1"_s, u"Matemática I"_s), discipline(u"m2"_s, u"Matemática"_s)});
    // "m1" owns "matemática", which takes the name "Matemática" whatever its case, so "m2" is
    // given the number. folder() only reserves the name: the next check shows that nothing is
    // created.
    EXPECT_EQ(folders->folder(u"m2"_s), inRoot(u"Matemática (2)"_s));
    EXPECT_FALSE(QFileInfo::exists(inRoot(u"Matemática (2)"_s)));
    EXPECT_EQ(folders->folder(u"unknown"_s), inRoot(u"d-unknown"_s));

    // The next sync creates, marks and lists what was only allocated.
    sync({discipline(u"m1"_s, u"Matemática I"_s), discipline(u"m2"_s, u"Matemática"_s)});
    EXPECT_EQ(tmp.read(u"disciplinas/Matemática (2)/.tirven-disciplina"_s), markerBytes(u"m2"_s));
}

TEST_F(DisciplineFoldersTest, nameLookupOfTheStartUpReadsTheCurrentState)
{
    StudyStateRef state =
        makeRef<StudyState>(StudyState::Fields{.disciplines = {discipline(u"a"_s, u"Artes"_s)}});
    // The lambda captures the variable by reference and is called at each lookup. Replacing the
    // state below is therefore seen without building a new lookup, which a copy taken here would
    // miss.
    const auto lookup = disciplineNamesOf([&state] { return state; });
    EXPECT_EQ(lookup(u"a"_s), u"Artes"_s);
    // An unknown id gives no value, which is distinct from a discipline whose name is empty.
    EXPECT_EQ(lookup(u"b"_s), std::nullopt);
    state = makeRef<StudyState>(StudyState::Fields{.disciplines = {discipline(u"a"_s, u"Artes Visuais"_s)}});
    EXPECT_EQ(lookup(u"a"_s), u"Artes Visuais"_s);
}

TEST_F(DisciplineFoldersTest, linksOnThePathFailWithTheLibraryMessage)
{
    const QString elsewhere = tmp.file(u"elsewhere"_s);
    QDir().mkpath(elsewhere + u"/disciplinas"_s);
    // The data folder itself is the link here, and its target already holds a real "disciplinas"
    // folder, so an operation that followed the link would find a place to write.
    symlinkTo(elsewhere, tmp.file(u"base"_s));
    DisciplineFolders linked(tmp.file(u"base"_s));
    EXPECT_EQ(failureOf<FileSystemError>([&] { syncWait(linked.open({})); }), kLinkMessage);
    EXPECT_EQ(failureOf<FileSystemError>([&] { syncWait(linked.sync({discipline(u"a"_s, u"Artes"_s)})); }),
              kLinkMessage);
    // The refusal has to come before the first write: nothing may appear behind the link.
    EXPECT_TRUE(storage::listNames(elsewhere + u"/disciplinas"_s).isEmpty());

    // A path that does not exist passes; a link anywhere above it fails.
    EXPECT_NO_THROW(refuseStorageLinks(tmp.file(u"nada/aqui"_s), {tmp.path()}));
    EXPECT_EQ(failureOf<FileSystemError>([&] { refuseStorageLinks(tmp.file(u"base/x/y"_s), {tmp.path()}); }),
              kLinkMessage);
    // Outside every root the whole way up is looked at.
    EXPECT_EQ(failureOf<FileSystemError>(
                  [&] { refuseStorageLinks(tmp.file(u"base/x/y"_s), {tmp.file(u"outra"_s)}); }),
              kLinkMessage);
}

TEST_F(DisciplineFoldersTest, linkAboveTheDataFolderIsTheSystemsAndPasses)
{
    // A home behind "/home -> /var/home" (or a linked XDG data folder).
    QDir().mkpath(tmp.file(u"var/home/aluno"_s));
    symlinkTo(tmp.file(u"var/home"_s), tmp.file(u"home"_s));
    // The link is above the data folder and not part of it. The folder does not exist yet, so the
    // first sync has to create it through the link.
    const QString data = tmp.file(u"home/aluno/dados"_s);
    DisciplineFolders linked(data);
    EXPECT_TRUE(syncWait(linked.open({discipline(u"a"_s, u"Artes"_s)})).isEmpty());
    syncWait(linked.sync({discipline(u"a"_s, u"Artes"_s)}));
    // The path is given as it was passed in, with "home" left unresolved, while the next check
    // reads the same marker through the real location.
    EXPECT_EQ(linked.folder(u"a"_s), data + u"/disciplinas/Artes"_s);
    EXPECT_EQ(tmp.read(u"var/home/aluno/dados/disciplinas/Artes/.tirven-disciplina"_s), markerBytes(u"a"_s));
    EXPECT_NO_THROW(refuseStorageLinks(data + u"/disciplinas/Artes/x"_s, {data}));

    // Below the data folder a link still fails.
    symlinkTo(tmp.file(u"var"_s), data + u"/disciplinas/Artes/atalho"_s);
    EXPECT_EQ(failureOf<FileSystemError>(
                  [&] { refuseStorageLinks(data + u"/disciplinas/Artes/atalho/x"_s, {data}); }),
              kLinkMessage);
}

TEST_F(DisciplineFoldersTest, idsWithSeparatorsNeverNameATemporaryPathOutsideTheFolder)
{
    // The folder is named after the discipline, so the "../" in the id does no harm here. It
    // matters at a rename or a deletion, whose temporary names contain the id.
    sync({discipline(u"../fora"_s, u"Artes"_s)});
    EXPECT_EQ(names(), (QStringList{u"Artes"_s, u"pastas.json"_s}));
    sync({discipline(u"../fora"_s, u"Artes Visuais"_s)});
    // The rename cannot go through a temporary name, so the folder keeps its name.
    EXPECT_EQ(names(), (QStringList{u"Artes"_s, u"pastas.json"_s}));
    EXPECT_FALSE(QFileInfo::exists(tmp.file(u"fora"_s)));
    EXPECT_FALSE(QFileInfo::exists(tmp.file(u".tirven-movendo-"_s)));
}

TEST_F(DisciplineFoldersTest, legacyLayoutMakesEachOldFolderOnceAndNothingElse)
{
    const auto legacy = DisciplineFolders::legacy(tmp.path());
    // The id "a" gives "d-a". "Ab", with its capital, is written as four hex digits per character,
    // 0041 for "A" and 0062 for "b", which makes "u-00410062". No manifest and no marker is
    // written.
    syncWait(legacy->sync({discipline(u"a"_s, u"Artes"_s), discipline(u"Ab"_s, u"Bio"_s)}));
    EXPECT_EQ(names(), (QStringList{u"d-a"_s, u"u-00410062"_s}));
    ASSERT_TRUE(QDir(inRoot(u"d-a"_s)).removeRecursively());
    // This instance has already made the folder of "a" once, so it does not make it again, and the
    // rescan below does not report it either.
    syncWait(legacy->sync({discipline(u"a"_s, u"Artes"_s)}));
    EXPECT_EQ(names(), QStringList{u"u-00410062"_s});
    EXPECT_TRUE(syncWait(legacy->rescan({discipline(u"a"_s, u"Artes"_s)})).isEmpty());
    // The path follows from the id alone, so it is given even while the folder does not exist.
    EXPECT_EQ(legacy->folder(u"a"_s), inRoot(u"d-a"_s));
}

TEST_F(DisciplineFoldersTest, rescanBeforeAnyOpenGivesNothing)
{
    // Nothing has been read from the disk yet, so a folder that is not there cannot be taken for a
    // deleted one.
    EXPECT_TRUE(rescan({discipline(u"a"_s, u"Artes"_s)}).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(root()));
}

TEST_F(DisciplineFoldersTest, guardRunsOperationsInOrderAndAFailureBlocksNothing)
{
    QStringList order;
    // Both operations are handed over before either is waited for, so the recorded order is the
    // guard's own. They write to "order" by reference, which is why it is declared before them.
    auto first = folders->guard([&]() -> QCoro::Task<> {
        order.append(u"first"_s);
        throw FileSystemError(u"falhou"_s, QString());
        co_return;
    });
    auto second = folders->guard([&]() -> QCoro::Task<int> {
        order.append(u"second"_s);
        co_return 2;
    });
    // The exception reaches whoever waits for the first task and nobody else; the second still
    // runs and gives its own result.
    EXPECT_EQ(failureOf<FileSystemError>([&] { syncWait(std::move(first)); }), u"falhou"_s);
    EXPECT_EQ(syncWait(std::move(second)), 2);
    EXPECT_EQ(order, (QStringList{u"first"_s, u"second"_s}));
}

} // namespace
} // namespace tirven
