/*
 * Exercises three ways of copying stored materials out: one copy written to a given target, a save
 * that goes through a picker and a confirmation, and a batch copied into a new temporary folder
 * that is then opened. The write tests lean on the order of the work: the target is judged, the
 * caller is asked whether the selection still holds, and it is asked again just before a rename
 * puts the copy in place. That callback doubles as a hook for changing things midway, and refusals
 * are followed by checks for leftovers and untouched targets.
 */
#include "platform/materials/material_copy.h"
#include "platform/materials/material_export_files.h"
#include "platform/materials/material_folder_files.h"

#include "support/failures.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::syncWait;
using tirven::test::TempDir;

namespace {

QByteArray copyPdfBytes(char fill = 'x', qsizetype size = 64)
{
    QByteArray bytes("%PDF-1.7\n");
    bytes.resize(size, fill);
    return bytes;
}

// The default size equals the default length of copyPdfBytes, so the two match unless a test wants
// otherwise. An empty id becomes 32 letters a; selections of several materials need distinct ids,
// since a repeat is refused.
StudyMaterial copyMaterial(QString name, QString extension = u"pdf"_s, qint64 size = 64, QString id = {})
{
    return StudyMaterial{.id = id.isEmpty() ? QString(32, u'a') : id,
                         .name = std::move(name),
                         .extension = std::move(extension),
                         .disciplineId = u"d1"_s,
                         .scope = MaterialScope::discipline,
                         .size = size,
                         .category = MaterialCategory::lesson};
}

/** The message of whatever `task` fails with; "<no error>" when it completes. */
template<class T>
QString copyFailureOf(QCoro::Task<T> task)
{
    try {
        (void)syncWait(std::move(task));
    } catch (const Error &e) {
        return e.message();
    }
    return u"<no error>"_s;
}

// Names of private working folders still present next to a target. Hidden entries are listed too,
// so an empty result means that nothing matching the pattern was left behind.
QStringList copyLeftovers(const QString &folder)
{
    return QDir(folder).entryList({u"tirven-material-copy-*"_s}, QDir::AllEntries | QDir::Hidden);
}

TEST(MaterialCopyName, cleansTheNameAndKeepsTheExtension)
{
    // One character, but two UTF-16 units. Eighty of them are 160 units and stay whole below,
    // while 150 letters are cut to 100, so the limit counts characters and not units.
    const QString emoji = u"\U0001F600"_s;
    struct Case {
        QString name;
        QString extension;
        QString copy;
    };
    // The extension is taken off the name in any letter case and put back from the record.
    // Forbidden characters become a dash, runs of spaces shrink to one, trailing dots and spaces
    // go, and a name with nothing left becomes "material".
    const Case cases[] = {
        {u"Aula 1: Revisão.PDF"_s, u"pdf"_s, u"Tirven-Aula 1- Revisão.pdf"_s},
        {u"Resumo. ."_s, u"png"_s, u"Tirven-Resumo.png"_s},
        {u".pdf"_s, u"pdf"_s, u"Tirven-material.pdf"_s},
        {QString(150, u'a'), u"pdf"_s, u"Tirven-"_s + QString(100, u'a') + u".pdf"_s},
        {emoji.repeated(80), u"pdf"_s, u"Tirven-"_s + emoji.repeated(80) + u".pdf"_s},
        {u"a|b   c"_s, u"pdf"_s, u"Tirven-a-b c.pdf"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(materialCopyName(copyMaterial(c.name, c.extension)), c.copy) << c.name.toStdString();
}

// Holds a matching record and bytes as members, so a test can swap either before calling write(),
// which reports the outcome as a message.
class MaterialCopyWrite : public ::testing::Test {
protected:
    TempDir dir;
    StudyMaterial material = copyMaterial(u"Aula.pdf"_s);
    QByteArray bytes = copyPdfBytes();

    QString write(
        const QString &target, MaterialCopyOptions options = {}, StillValid valid = [] { return true; })
    {
        return copyFailureOf(
            writeMaterialCopy(target, material, bytes, std::move(valid), std::move(options)));
    }
};

TEST_F(MaterialCopyWrite, writesTheBytesAndLeavesNoPrivateFolder)
{
    const QString target = dir.file(u"CÓPIA.PDF"_s);
    EXPECT_EQ(write(target), u"<no error>"_s);
    EXPECT_EQ(dir.read(u"CÓPIA.PDF"_s), bytes);
    EXPECT_TRUE(copyLeftovers(dir.path()).isEmpty());
}

TEST_F(MaterialCopyWrite, refusesBadTargetsBeforeWriting)
{
    QDir(dir.path()).mkpath(u"data/inner"_s);
    QDir(dir.path()).mkpath(u"folder.pdf"_s);
    dir.write(u"real.pdf"_s, "old");
    QFile::link(dir.file(u"real.pdf"_s), dir.file(u"link.pdf"_s));
    // Leads into the protected folder through a link, so comparing the path text with the
    // protected directory would not be enough to refuse it.
    QFile::link(dir.file(u"data"_s), dir.file(u"into-data"_s));
    const MaterialCopyOptions guarded{.protectedDirectories = {dir.file(u"data"_s)}};
    struct Case {
        QString target;
        MaterialCopyOptions options;
        QString message;
    };
    // Most rows break a rule about the target itself. The last two concern replacing: real.pdf
    // exists but overwriting was not asked for, and new.pdf does not exist although the options
    // carry the status of an earlier file.
    const Case cases[] = {
        {dir.file(u"copy.png"_s), {}, u"Salve com a extensão .pdf."_s},
        {dir.file(u"folder.pdf"_s), {}, u"Escolha um arquivo comum, não uma pasta ou link."_s},
        {dir.file(u"link.pdf"_s), {}, u"Escolha um arquivo comum, não uma pasta ou link."_s},
        {dir.file(u"data/inner/a.pdf"_s), guarded,
         u"Escolha uma pasta fora da biblioteca privada do Tirven."_s},
        {dir.file(u"into-data/a.pdf"_s), guarded,
         u"Escolha uma pasta fora da biblioteca privada do Tirven."_s},
        {dir.file(u"real.pdf"_s), {}, u"O arquivo existente não foi substituído."_s},
        {dir.file(u"new.pdf"_s),
         {.expectedExisting = MaterialFileStatus{}, .overwrite = true},
         u"O destino mudou. Escolha o arquivo novamente."_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(write(c.target, c.options), c.message) << c.target.toStdString();
    EXPECT_EQ(dir.read(u"real.pdf"_s), "old");
    EXPECT_TRUE(copyLeftovers(dir.path()).isEmpty());
}

TEST_F(MaterialCopyWrite, replacesOnlyTheFileThatWasConfirmed)
{
    const QString target = dir.write(u"old.pdf"_s, "old");
    // The status stands for what the user saw when confirming. Appending then grows the file from
    // 3 to 10 bytes, so the status no longer fits and the replacement is refused; a status taken
    // afresh lets the same call through.
    const MaterialFileStatus seen = materialFileStatus(target);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("changed");
    // Closing flushes the buffered write, so the change is on disk before the copy compares the
    // status.
    file.close();
    EXPECT_EQ(write(target, {.expectedExisting = seen, .overwrite = true}),
              u"O destino foi alterado. Nenhum arquivo foi substituído."_s);
    EXPECT_EQ(dir.read(u"old.pdf"_s), "oldchanged");

    EXPECT_EQ(write(target, {.expectedExisting = materialFileStatus(target), .overwrite = true}),
              u"<no error>"_s);
    EXPECT_EQ(dir.read(u"old.pdf"_s), bytes);
    EXPECT_TRUE(copyLeftovers(dir.path()).isEmpty());
}

TEST_F(MaterialCopyWrite, aSavedCopyGetsTheUsualModeNotThePrivateOne)
{
    // Shared with other programs and users as any file the user saves; only the umask narrows it.
    const mode_t before = ::umask(022);
    const QString error = write(dir.file(u"shared.pdf"_s));
    ::umask(before);
    ASSERT_EQ(error, u"<no error>"_s);
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(dir.file(u"shared.pdf"_s)).constData(), &st), 0);
    // A file created as 0666 under the umask 022 ends up as 0644. A mode kept from a private file,
    // such as 0600, would fail here.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(MaterialCopyWrite, aStaleSelectionStopsTheWriteAndCleansUp)
{
    int asked = 0;
    // Valid for the first guard, stale for the one just before the rename.
    EXPECT_EQ(write(dir.file(u"a.pdf"_s), {}, [&] { return ++asked < 2; }),
              u"A seleção ou a biblioteca mudou. Salve novamente o arquivo desejado."_s);
    // The first call answers true with the counter at 1, the second false at 2. The next test
    // relies on this count as well, because it acts on the second call; adding or removing a guard
    // means changing both.
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(QFile::exists(dir.file(u"a.pdf"_s)));
    EXPECT_TRUE(copyLeftovers(dir.path()).isEmpty());
}

TEST_F(MaterialCopyWrite, aFileCreatedJustBeforeTheRenameIsNeverReplaced)
{
    const QString target = dir.file(u"late.pdf"_s);
    int asked = 0;
    // The last look before the rename sees a free target; the file appears right after it.
    const auto valid = [&] {
        if (++asked == 2)
            dir.write(u"late.pdf"_s, "theirs");
        return true;
    };
    // An ordinary POSIX rename would silently replace the new file, so the last step itself has to
    // refuse an existing target. The checks made before it have already passed by then.
    EXPECT_EQ(write(target, {}, valid), u"O destino mudou. Nenhum arquivo foi substituído."_s);
    EXPECT_EQ(dir.read(u"late.pdf"_s), "theirs");
    EXPECT_TRUE(copyLeftovers(dir.path()).isEmpty());
}

TEST_F(MaterialCopyWrite, bytesThatDoNotMatchTheRecordWriteNothing)
{
    // Cut to the 64 bytes that the record states, so the size fits and the missing PDF signature
    // is what makes the write fail.
    bytes = "not a pdf at all, but long enough to be 64 bytes............................";
    bytes.resize(64);
    EXPECT_NE(write(dir.file(u"a.pdf"_s)), u"<no error>"_s);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(MaterialExportFiles, asksBeforeReplacingAndWritesNothingWhenDeclined)
{
    TempDir dir;
    const QString existing = dir.write(u"x.pdf"_s, "keep");
    QString suggested;
    QString asked;
    bool answer = false;
    const FileSelectorMaterialExportFiles files(
        [&](QString name, QString) -> QCoro::Task<std::optional<QString>> {
            suggested = name;
            co_return existing;
        });
    // Reads answer by reference when it runs, so setting answer to true below turns the same
    // callback from declining into accepting.
    const auto confirm = [&](QString path) -> QCoro::Task<bool> {
        asked = path;
        co_return answer;
    };
    const StudyMaterial material = copyMaterial(u"Aula.pdf"_s);
    // Declining yields false, as does closing the picker without a choice further down; neither
    // counts as a failure.
    EXPECT_FALSE(syncWait(files.save(material, copyPdfBytes(), confirm, [] { return true; }, {})));
    EXPECT_EQ(suggested, u"Tirven-Aula.pdf"_s);
    EXPECT_EQ(asked, existing);
    EXPECT_EQ(dir.read(u"x.pdf"_s), "keep");

    answer = true;
    EXPECT_TRUE(syncWait(files.save(material, copyPdfBytes(), confirm, [] { return true; }, {})));
    EXPECT_EQ(dir.read(u"x.pdf"_s), copyPdfBytes());

    const FileSelectorMaterialExportFiles cancelled(
        [](QString, QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
    EXPECT_FALSE(syncWait(cancelled.save(material, copyPdfBytes(), confirm, [] { return true; }, {})));
}

TEST(MaterialFolderSelection, limitsCountRepeatsAndSize)
{
    const auto many = [](int n, qint64 size) {
        QList<StudyMaterialRef> list;
        for (int i = 0; i < n; ++i)
            list << makeRef<StudyMaterial>(
                copyMaterial(u"a.pdf"_s, u"pdf"_s, size, QString::number(i).rightJustified(32, u'0')));
        return list;
    };
    // Eight times 16 MiB is 134,217,728 bytes, exactly the 128 MiB limit, which is still accepted;
    // the total is the return value.
    EXPECT_EQ(validateFolderSelection(many(8, 16 * 1024 * 1024)), 134'217'728);
    QList<StudyMaterialRef> over = many(8, 16 * 1024 * 1024);
    // Brings the total to 134,217,736 bytes. Its id of 32 letters f cannot equal a numbered one,
    // so the size is refused and not a repeat.
    over << makeRef<StudyMaterial>(copyMaterial(u"b.pdf"_s, u"pdf"_s, 8, QString(32, u'f')));
    QList<StudyMaterialRef> twice = many(2, 100);
    twice << twice.first();
    struct Case {
        const char *name;
        QList<StudyMaterialRef> list;
        QString message;
    };
    // The 101 materials add up to 10,100 bytes and the repeated selection to 300, so neither comes
    // near the size limit and each is refused for its own reason.
    const Case cases[] = {
        {"none", {}, u"Abra entre 1 e 100 arquivos por vez."_s},
        {"101", many(101, 100), u"Abra entre 1 e 100 arquivos por vez."_s},
        {"twice", twice, u"Material repetido na seleção."_s},
        {"one byte over", over,
         u"A pasta de cópias aceita até 128 MiB por vez. Abra uma categoria menor ou use Salvar cópia… para cada arquivo."_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(test::formatErrorOf([&] { (void)validateFolderSelection(c.list); }), c.message) << c.name;
}

TEST(MaterialFolderFiles, copiesInOrderThenOpensTheFolder)
{
    TempDir dir;
    QStringList opened;
    const TemporaryMaterialFolderFiles folder([&] { return dir.path(); },
                                              [&](const QString &path) {
                                                  opened << path;
                                                  return true;
                                              });
    QList<StudyMaterialRef> materials;
    for (int i = 0; i < 3; ++i)
        materials << makeRef<StudyMaterial>(
            copyMaterial(u"Aula %1.pdf"_s.arg(i), u"pdf"_s, 64, QString::number(i).rightJustified(32, u'0')));
    // Fills each file with a letter taken from the last digit of its id: 0 gives a, 1 gives b, 2
    // gives c. Contents swapped between files would therefore show.
    const auto read = [](StudyMaterial m) -> QCoro::Task<QByteArray> {
        co_return copyPdfBytes(char('a' + m.id.back().digitValue()));
    };
    EXPECT_EQ(syncWait(folder.open(materials, read, [] { return true; }, {})), 3);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(QFileInfo(opened[0]).fileName().startsWith(u"Tirven-materiais-"_s));
    // The mask 0x0077 covers Qt's permission flags for group and others, so the folder must be
    // closed to everyone but its owner.
    EXPECT_EQ(QFile::permissions(opened[0]) & 0x0077, QFileDevice::Permissions());
    // The three-digit prefix makes the sorted listing follow the order of the selection, whatever
    // the materials are called.
    EXPECT_EQ(
        QDir(opened[0]).entryList(QDir::Files),
        (QStringList{u"001-Tirven-Aula 0.pdf"_s, u"002-Tirven-Aula 1.pdf"_s, u"003-Tirven-Aula 2.pdf"_s}));
    QFile second(opened[0] + u"/002-Tirven-Aula 1.pdf"_s);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), copyPdfBytes('b'));
}

TEST(MaterialFolderFiles, staleSelectionKeepsCopiesMadeAndOpensNothing)
{
    TempDir dir;
    bool opened = false;
    const TemporaryMaterialFolderFiles folder([&] { return dir.path(); },
                                              [&](const QString &) { return opened = true; });
    QList<StudyMaterialRef> materials;
    for (int i = 0; i < 3; ++i)
        materials << makeRef<StudyMaterial>(
            copyMaterial(u"A%1.pdf"_s.arg(i), u"pdf"_s, 64, QString::number(i).rightJustified(32, u'0')));
    int reads = 0;
    const auto read = [&](StudyMaterial) -> QCoro::Task<QByteArray> {
        ++reads;
        co_return copyPdfBytes();
    };
    // The selection holds while fewer than two reads have happened. The first file is read and
    // written with the counter at 1; reading the second raises it to 2, so the next check stops
    // the run before that file is written.
    EXPECT_EQ(copyFailureOf(folder.open(materials, read, [&] { return reads < 2; }, {})),
              u"A seleção ou a biblioteca mudou. Salve novamente o arquivo desejado."_s);
    EXPECT_FALSE(opened);
    // The folder and its finished copy stay on disk after the failure; there is no clean-up as
    // with a single copy.
    const QStringList made = QDir(dir.path()).entryList({u"Tirven-materiais-*"_s}, QDir::Dirs);
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(QDir(dir.file(made[0])).entryList(QDir::Files), QStringList{u"001-Tirven-A0.pdf"_s});
}

TEST(MaterialFolderFiles, aRefusedOpenIsReportedNotIgnored)
{
    TempDir dir;
    const TemporaryMaterialFolderFiles folder([&] { return dir.path(); },
                                              [](const QString &) { return false; });
    const QList<StudyMaterialRef> one{makeRef<StudyMaterial>(copyMaterial(u"a.pdf"_s))};
    const auto read = [](StudyMaterial) -> QCoro::Task<QByteArray> { co_return copyPdfBytes(); };
    EXPECT_EQ(copyFailureOf(folder.open(one, read, [] { return true; }, {})),
              u"Não foi possível abrir a pasta de cópias."_s);
}

TEST(MaterialFolderFiles, refusesATemporaryFolderBehindALinkOrInTheProfile)
{
    TempDir dir;
    QDir(dir.path()).mkpath(u"real"_s);
    QDir(dir.path()).mkpath(u"data/tmp"_s);
    QFile::link(dir.file(u"real"_s), dir.file(u"linked"_s));
    const QList<StudyMaterialRef> one{makeRef<StudyMaterial>(copyMaterial(u"a.pdf"_s))};
    const auto read = [](StudyMaterial) -> QCoro::Task<QByteArray> { co_return copyPdfBytes(); };
    // Builds a folder writer for the given temporary root, with the data folder protected. The
    // writer is local, which works because copyFailureOf waits for the task before returning.
    const auto openIn = [&](QString temporary) {
        const TemporaryMaterialFolderFiles folder([temporary] { return temporary; },
                                                  [](const QString &) { return true; });
        return copyFailureOf(folder.open(one, read, [] { return true; }, {dir.file(u"data"_s)}));
    };
    EXPECT_EQ(openIn(dir.file(u"linked"_s)), u"Link não permitido na pasta de cópias."_s);
    EXPECT_EQ(openIn(dir.file(u"data/tmp"_s)), u"Pasta de cópias não pode ficar no perfil privado."_s);
}

} // namespace
