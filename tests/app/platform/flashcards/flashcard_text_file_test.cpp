// Card text files: the 32 MiB reading limit, lenient UTF-8, and an export write that replaces a
// plain file whole but refuses a folder or a link and leaves it as it was.
#include "platform/flashcards/flashcard_text_file.h"

#include "base/errors.h"
#include "support/failures.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

/** The message of the failure of `call`, "<no error>" when none. */
template<class F>
QString cardFileFailure(F &&call)
{
    try {
        call();
    } catch (const Error &e) {
        return e.message();
    }
    return u"<no error>"_s;
}

} // namespace

TEST(FlashcardTextFile, readsUpTo32MiBWithMalformedUtf8Replaced)
{
    const test::TempDir dir;
    const QString limit = dir.write(u"limit.txt"_s, QByteArray(kMaxFlashcardFileBytes, 'a'));
    EXPECT_EQ(test::syncWait(readFlashcardTextFileInWorker(limit)).size(), kMaxFlashcardFileBytes);
    const QString over = dir.write(u"over.txt"_s, QByteArray(kMaxFlashcardFileBytes + 1, 'a'));
    EXPECT_EQ(cardFileFailure([&] { (void)readFlashcardTextFile(over); }), u"Arquivo grande demais."_s);

    const QString broken = dir.write(u"broken.txt"_s, QByteArray("P: a\xff\xfe b\nR: \xc3\xa9"));
    EXPECT_EQ(readFlashcardTextFile(broken), u"P: a\uFFFD\uFFFD b\nR: é"_s);
    EXPECT_EQ(cardFileFailure([&] { (void)readFlashcardTextFile(dir.file(u"missing.txt"_s)); }),
              u"Não foi possível ler esse arquivo."_s);
}

TEST(FlashcardTextFile, writesAPlainFileWholeAndRefusesFoldersAndLinks)
{
    const test::TempDir dir;
    const QString file = dir.write(u"cards.txt"_s, "antigo");
    test::syncWait(writeFlashcardTextFileInWorker(file, u"P: é\nR: b\n"_s));
    EXPECT_EQ(dir.read(u"cards.txt"_s), QByteArray("P: \xc3\xa9\nR: b\n"));

    const QString refused = u"Escolha um arquivo comum, não uma pasta ou link."_s;
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"pasta.txt"_s));
    EXPECT_EQ(cardFileFailure([&] { writeFlashcardTextFile(dir.file(u"pasta.txt"_s), u"x"_s); }), refused);
    const QString link = dir.file(u"link.txt"_s);
    ASSERT_TRUE(QFile::link(file, link));
    EXPECT_EQ(cardFileFailure([&] { writeFlashcardTextFile(link, u"x"_s); }), refused);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(dir.read(u"cards.txt"_s), QByteArray("P: \xc3\xa9\nR: b\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
}

// The size limit is the first test's; these are the entries that are no regular file.
TEST(FlashcardTextFile, readsOnlyARegularFile)
{
    const test::TempDir dir;
    const QString normal = dir.write(u"cards.txt"_s, "P: a\nR: b\n");
    const QString link = dir.file(u"atalho.txt"_s);
    ASSERT_TRUE(QFile::link(normal, link));
    const QString fifo = dir.file(u"fila.txt"_s);
    // Nobody writes to the FIFO: opening it the plain way would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"pasta.txt"_s));

    const QString unreadable = u"Não foi possível ler esse arquivo."_s;
    const struct {
        const char *name;
        QString path;
        QString outcome;
    } cases[] = {
        {"normal file", normal, u"P: a\nR: b\n"_s},
        {"link to a card file", link, u"P: a\nR: b\n"_s},
        {"FIFO", fifo, unreadable},
        {"directory", dir.file(u"pasta.txt"_s), unreadable},
    };
    for (const auto &c : cases) {
        QString outcome;
        try {
            outcome = test::syncWait(readFlashcardTextFileInWorker(c.path));
        } catch (const Error &e) {
            outcome = e.message();
        }
        EXPECT_EQ(outcome, c.outcome) << c.name;
    }
}
