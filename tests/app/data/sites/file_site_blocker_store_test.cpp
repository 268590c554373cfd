// The blocked-site list file: its exact bytes, the strict reading and a refused file left as it is.
#include "data/sites/file_site_blocker_store.h"

#include "base/errors.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>

#include "support/failures.h"

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Runs one store over one file in a temporary folder. Tests put bytes straight into that file to
// check the reading, and read them back raw to check the writing.
class SiteListFileTest : public ::testing::Test {
protected:
    QString path() const { return dir.file(u"site-blocker.json"_s); }

    // The message of the load's failure, or "<loaded>".
    QString loadFailure()
    {
        // Only failures derived from Error become text; any other exception leaves the method and
        // fails the test.
        try {
            (void)test::syncWait(store.load());
        } catch (const Error &error) {
            return error.message();
        }
        // A marker no error message uses, so a single comparison covers both refusal and success.
        return u"<loaded>"_s;
    }

    // Must be declared before store, whose initializer calls path() and so reads dir.
    test::TempDir dir;
    FileSiteBlockerStore store{path()};
};

TEST_F(SiteListFileTest, savesCompactBytesAndReadsThemBack)
{
    const QList<BlockedSite> sites{{.host = u"example.org"_s, .enabled = true},
                                   {.host = u"example.net"_s, .enabled = false}};
    test::syncWait(store.save(sites));
    // Compares the raw text, so key order, the lack of spaces and the order of the sites are all
    // part of the format.
    EXPECT_EQ(dir.read(u"site-blocker.json"_s),
              QByteArray(R"({"version":1,"sites":[{"host":"example.org","enabled":true},)"
                         R"({"host":"example.net","enabled":false}]})"));
    EXPECT_EQ(test::syncWait(store.load()), sites);

    // An empty list is written as a file with an empty array; the file is not removed.
    test::syncWait(store.save({}));
    EXPECT_EQ(dir.read(u"site-blocker.json"_s), QByteArray(R"({"version":1,"sites":[]})"));
    // Nothing is left beside the list.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{u"site-blocker.json"_s});
}

TEST_F(SiteListFileTest, missingFileIsAnEmptyListAndOtherKeysAreIgnored)
{
    // An absent file is a normal first state and not an error.
    EXPECT_TRUE(test::syncWait(store.load()).isEmpty());
    // The keys come in another order than save writes them, and "nota" and "extra" are unknown:
    // neither may matter to the reading.
    dir.write(u"site-blocker.json"_s,
              R"({"sites":[{"enabled":false,"host":"a.co","nota":1}],"version":1,"extra":[]})");
    EXPECT_EQ(test::syncWait(store.load()), (QList<BlockedSite>{{.host = u"a.co"_s, .enabled = false}}));
}

TEST_F(SiteListFileTest, refusedFilesKeepTheirBytes)
{
    // Holds 51 entries, s0.org to s50.org, one more than the limit. The hosts all differ, so the
    // rule against repeats cannot be what refuses them.
    QByteArray fifty;
    for (int i = 0; i < 51; ++i)
        fifty +=
            (i ? "," : "") + QByteArray(R"({"host":"s)") + QByteArray::number(i) + R"(.org","enabled":true})";
    // Each row breaks one rule and names the message it must give. The empty list is 24 bytes
    // long, so padding of 32,769 - 24 spaces makes a file one byte over the limit that is still
    // valid JSON. Version 1.0 is refused although it equals 1 as a number. The repeated host
    // differs in "enabled", so repeats are judged by host alone.
    const struct {
        const char *name;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"tooLarge", QByteArray(R"({"version":1,"sites":[]})") + QByteArray(32'769 - 24, ' '),
         u"Lista muito grande."_s},
        {"version2", R"({"version":2,"sites":[]})", u"Formato da lista não reconhecido."_s},
        {"realVersion", R"({"version":1.0,"sites":[]})", u"Formato da lista não reconhecido."_s},
        {"noSites", R"({"version":1})", u"Formato da lista não reconhecido."_s},
        {"notObject", R"([1])", u"Formato da lista não reconhecido."_s},
        {"fiftyOne", R"({"version":1,"sites":[)" + fifty + "]}", u"Limite de 50 sites."_s},
        {"noEnabled", R"({"version":1,"sites":[{"host":"a.co"}]})", u"Regra inválida."_s},
        {"hostNotText", R"({"version":1,"sites":[{"host":1,"enabled":true}]})", u"Regra inválida."_s},
        {"entryNotObject", R"({"version":1,"sites":["a.co"]})", u"Regra inválida."_s},
        {"upperCase", R"({"version":1,"sites":[{"host":"A.co","enabled":true}]})",
         u"Regra repetida ou não normalizada."_s},
        {"leadingWww", R"({"version":1,"sites":[{"host":"www.a.co","enabled":true}]})",
         u"Regra repetida ou não normalizada."_s},
        {"repeated",
         R"({"version":1,"sites":[{"host":"a.co","enabled":true},{"host":"a.co","enabled":false}]})",
         u"Regra repetida ou não normalizada."_s},
        {"refusedHost", R"({"version":1,"sites":[{"host":"localhost","enabled":true}]})",
         u"Use um domínio público válido, como youtube.com."_s},
    };
    for (const auto &c : cases) {
        dir.write(u"site-blocker.json"_s, c.bytes);
        EXPECT_EQ(loadFailure(), c.message) << c.name;
        // A refused file may still be wanted by the user, so loading must not rewrite, shorten or
        // remove it.
        EXPECT_EQ(dir.read(u"site-blocker.json"_s), c.bytes) << c.name;
    }
    // A file of exactly the limit is read (and refused only for what it holds).
    dir.write(u"site-blocker.json"_s,
              QByteArray(R"({"version":1,"sites":[]})") + QByteArray(32'768 - 24, ' '));
    // 24 bytes of JSON and 32,744 spaces make 32,768, the largest size accepted.
    EXPECT_EQ(loadFailure(), u"<loaded>"_s);
}

TEST_F(SiteListFileTest, syntaxErrorsAndNonUtf8AreRefused)
{
    // The first text stops in the middle of the object; the second holds FF, a byte that never
    // occurs in UTF-8.
    for (const QByteArray &bytes :
         {QByteArray("{\"version\":1,"), QByteArray("{\"version\":1,\"sites\":[\xff]}")}) {
        dir.write(u"site-blocker.json"_s, bytes);
        EXPECT_THROW((void)test::syncWait(store.load()), FormatError);
        EXPECT_EQ(dir.read(u"site-blocker.json"_s), bytes);
    }
}

TEST_F(SiteListFileTest, failedSaveKeepsTheOldFile)
{
    test::syncWait(store.save({{.host = u"a.co"_s, .enabled = true}}));
    const QByteArray before = dir.read(u"site-blocker.json"_s);
    // A folder in the way of the list cannot be replaced by a file.
    FileSiteBlockerStore blocked(dir.path());
    EXPECT_THROW(test::syncWait(blocked.save({})), FileSystemError);
    // The parent folder is missing here, and save is expected to raise and not to create it.
    FileSiteBlockerStore nowhere(dir.file(u"missing/site-blocker.json"_s));
    EXPECT_THROW(test::syncWait(nowhere.save({})), FileSystemError);
    EXPECT_EQ(dir.read(u"site-blocker.json"_s), before);
}

} // namespace
} // namespace tirven
