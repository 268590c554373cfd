// Backup files: the safe write (checked text, destination checked twice, nothing left behind),
// the read with its limits, and the save and open flows around the dialogs.
#include "application/backup/backup_files.h"

#include "base/errors.h"
#include "data/backup/note_backup.h"
#include "support/builders/backup_builders.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "support/failures.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tirven::test {
namespace {

// Built once, on first use, and shared by the tests. The library has no cards, hence the null
// flashcard section.
QString backupFileText()
{
    static const QString text = [] {
        const BackupLibrary library = backupLibrary({.cards = 0});
        return encodeNoteBackup(*library.state, library.noteImages, {}, nullptr, library.materials,
                                DateTime::utc(2026, 3, 5, 14, 7, 9));
    }();
    return text;
}

// Turns a refusal into its message, so that a test can compare it directly. When nothing is thrown
// the marker text makes the comparison fail readably; exceptions other than Error pass through to
// the test framework.
template<class F>
QString backupFileRefusal(F &&run)
{
    try {
        run();
    } catch (const Error &error) {
        return error.message();
    }
    return u"(no failure)"_s;
}

// Takes the value by copy, so the task's frame owns it and later changes to the caller's variable
// do not reach it.
template<class T>
QCoro::Task<T> backupFileReady(T value)
{
    co_return value;
}

class BackupFilesTest : public ::testing::Test {
protected:
    /** The names in the folder, so that a temporary folder left behind shows. */
    QStringList names() const
    {
        return QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    TempDir temp;
};

TEST_F(BackupFilesTest, aCheckedTextIsWrittenAndNothingElseStays)
{
    // The folder listing shows that the write's temporary file is gone, and reading back sends the
    // text through the reader's own checks as well.
    const QString file = temp.file(u"copia.json"_s);
    syncWait(writeBackupFile(file, backupFileText(), false));
    EXPECT_EQ(temp.read(u"copia.json"_s), backupFileText().toUtf8());
    EXPECT_EQ(names(), QStringList{u"copia.json"_s});
    EXPECT_EQ(syncWait(readBackupFile(file)), backupFileText());
}

TEST_F(BackupFilesTest, theDestinationIsKeptWhenTheWriteIsRefused)
{
    const QString existing = temp.file(u"antigo.json"_s);
    temp.write(u"antigo.json"_s, "anterior");
    QDir(temp.path()).mkdir(u"pasta.json"_s);
    ASSERT_EQ(::symlink(existing.toUtf8().constData(), temp.file(u"atalho.json"_s).toUtf8().constData()), 0);
    // Listed after the file, the folder and the link are in place, so that any further name is
    // something a refused write left behind.
    const QStringList before = names();

    struct Case {
        const char *name;
        QString file;
        QString text;
        bool overwrite;
        QString message;
    };
    // The folder and the link are tried with overwrite allowed, which shows that the permission
    // does not extend to them. The last two cases name a file that does not exist, so a refusal
    // must not create it.
    const std::vector<Case> cases{
        {"existing file, no overwrite", existing, backupFileText(), false,
         u"O backup existente não foi substituído."_s},
        {"a folder", temp.file(u"pasta.json"_s), backupFileText(), true,
         u"Destino inválido: escolha um arquivo comum."_s},
        {"a link", temp.file(u"atalho.json"_s), backupFileText(), true,
         u"Destino inválido: escolha um arquivo comum."_s},
        {"a text that would not restore", temp.file(u"novo.json"_s), u"{}"_s, false,
         u"Este arquivo não é um backup Tirven."_s},
        {"a text above 64 Mi characters", temp.file(u"novo.json"_s), QString(kMaxBackupChars + 1, u' '),
         false, u"Backup maior que o limite de 64 Mi caracteres."_s},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(backupFileRefusal([&] { syncWait(writeBackupFile(c.file, c.text, c.overwrite)); }),
                  c.message)
            << c.name;
        EXPECT_EQ(names(), before) << c.name;
        // The link points to this file, so a write that followed the link would show here.
        EXPECT_EQ(temp.read(u"antigo.json"_s), "anterior") << c.name;
    }

    // The same destination that was refused in the first case is now accepted, so only the
    // overwrite flag made the difference.
    syncWait(writeBackupFile(existing, backupFileText(), true));
    EXPECT_EQ(temp.read(u"antigo.json"_s), backupFileText().toUtf8());
    EXPECT_EQ(names(), before);
}

TEST_F(BackupFilesTest, readRefusesLargeOrMalformedFilesAndTextsThatWouldNotRestore)
{
    const QString big = temp.file(u"grande.json"_s);
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Sparse: the size alone must refuse it.
        ASSERT_TRUE(file.resize(kMaxBackupFileBytes + 1));
    }
    EXPECT_EQ(backupFileRefusal([&] { (void)syncWait(readBackupFile(big)); }),
              u"Arquivo de backup muito grande."_s);
    // The byte 0xFF never occurs in valid UTF-8, so this has to fail at decoding, before the JSON
    // is looked at.
    temp.write(u"quebrado.json"_s, "{\"a\": \"\xff\"}");
    EXPECT_EQ(backupFileRefusal([&] { (void)syncWait(readBackupFile(temp.file(u"quebrado.json"_s))); }),
              u"Texto UTF-8 inválido."_s);
    // Valid UTF-8 and valid JSON, so only the check of the backup's own format can refuse it.
    temp.write(u"vazio.json"_s, "{}");
    EXPECT_EQ(backupFileRefusal([&] { (void)syncWait(readBackupFile(temp.file(u"vazio.json"_s))); }),
              u"Este arquivo não é um backup Tirven."_s);
    // Nobody writes to the FIFO: a read that waited for a writer, or read without end, would hang.
    const QString fifo = temp.file(u"fila.json"_s);
    // Opening a FIFO for reading normally blocks until a writer opens it. The reader has to refuse
    // it without that wait.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(backupFileRefusal([&] { (void)syncWait(readBackupFile(fifo)); }),
              u"Não foi possível ler o arquivo de backup."_s);
}

TEST_F(BackupFilesTest, saveFollowsTheChoiceTheExtensionAndTheOverwriteAnswer)
{
    QString chosen;
    QString suggested;
    int questions = 0;
    bool answer = false;
    // Plain lambdas handing over ready tasks: a coroutine lambda would keep its captures only
    // as long as the function object that runs it.
    const auto choice = [&] {
        // An empty `chosen` stands for a dialog that was cancelled. The lambdas capture by
        // reference, so each later assignment changes what the next dialog answers.
        return chosen.isEmpty() ? std::optional<QString>() : std::optional<QString>(chosen);
    };
    const FileSelectorBackupFiles files(
        [&](QString name) {
            suggested = name;
            return backupFileReady(choice());
        },
        [&] { return backupFileReady(choice()); }, [] { return DateTime::local(2026, 3, 5, 14, 7, 9); });
    // Counts the overwrite questions and replies with whatever `answer` holds at that moment.
    const auto ask = [&](QString) {
        ++questions;
        return backupFileReady(answer);
    };

    // The dialog is cancelled: save reports false without an error, although the suggested name
    // was already made from the fixed clock, with dashes in place of the time's colons.
    EXPECT_FALSE(syncWait(files.save(backupFileText(), ask)));
    EXPECT_EQ(suggested, u"Tirven-backup-2026-03-05T14-07-09.json"_s);
    EXPECT_EQ(syncWait(files.read()), std::nullopt);

    chosen = temp.file(u"copia.txt"_s);
    EXPECT_EQ(backupFileRefusal([&] { (void)syncWait(files.save(backupFileText(), ask)); }),
              u"Salve o backup com a extensão .json."_s);

    // The extension is accepted in capitals. No file of that name exists yet, so the overwrite
    // question must not come up.
    chosen = temp.file(u"COPIA.JSON"_s);
    EXPECT_TRUE(syncWait(files.save(backupFileText(), ask)));
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(syncWait(files.read()), backupFileText());

    // The file now holds other text, so save has to ask. A no keeps the old bytes and gives false;
    // a yes replaces them.
    temp.write(u"COPIA.JSON"_s, "anterior");
    EXPECT_FALSE(syncWait(files.save(backupFileText(), ask)));
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(temp.read(u"COPIA.JSON"_s), "anterior");
    answer = true;
    EXPECT_TRUE(syncWait(files.save(backupFileText(), ask)));
    EXPECT_EQ(temp.read(u"COPIA.JSON"_s), backupFileText().toUtf8());
}

} // namespace
} // namespace tirven::test
