// The updater against a loopback site: the feed with its limits and messages, the download into
// the private folder with its size and digest checks (nothing stays behind a failure), and the
// launch, which checks the installer again and records the command line instead of running it.
#include "platform/update/app_updater.h"

#include "core/update/update_policy.h"
#include "support/builders/update_feed_builders.h"
#include "support/failures.h"
#include "support/fakes/fake_clock.h"
#include "support/fakes/fake_online_site.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

using test::FakeReply;
using test::TestFeed;

// Follows an update from the feed through the download to the start of the installer, with a fake
// site that serves chosen replies and a clock that moves when a test advances it. The fixture's
// updater gets a launcher that logs the command line, so most tests start no program. Offers are
// signed with the keys made here, built once per process and shared. Failures are compared as text
// from failureOf(), and after a refused download the private folder is listed to see that it is
// empty.
const test::UpdateTestKeys &updaterKeys()
{
    static const test::UpdateTestKeys keys = test::UpdateTestKeys::fromSeed();
    return keys;
}

struct Launch {
    QString program;
    QStringList arguments;
};

// Turns the outcome into one comparable string whose prefix names the kind of exception. The two
// specific types are caught before std::exception, so "other: " means that neither of them was
// thrown.
template<class T>
QString failureOf(QCoro::Task<T> task)
{
    try {
        test::syncWait(std::move(task));
        return u"<no error>"_s;
    } catch (const UpdateException &error) {
        return u"update: "_s + error.message();
    } catch (const FormatError &error) {
        return u"format: "_s + error.message();
    } catch (const std::exception &error) {
        return u"other: "_s + QString::fromUtf8(error.what());
    }
}

class AppUpdaterTest : public ::testing::Test {
protected:
    test::FakeClock clock;
    test::FakeOnlineSite site;
    test::TempDir temp;
    QList<Launch> launches;
    bool launchWorks = true;
    // Declared after the site, the folder, the launch log and the clock, because it is built from
    // them or reaches them through the launcher. The launcher returns launchWorks, so a test can
    // make the start fail without touching the file.
    WindowsAppUpdater updater{site.address().resolved(QUrl(u"/atualizacao/windows-x64.json"_s)),
                              temp.file(u"tmp/tirven-atualizacao"_s),
                              [this](const QString &program, const QStringList &arguments) {
                                  launches.append({program, arguments});
                                  return launchWorks;
                              },
                              clock};
    // 13 bytes repeated 500 times, so 6,500 bytes in all.
    const QByteArray installer = QByteArray("MZ installer ").repeated(500);

    [[nodiscard]] QStringList folderEntries() const
    {
        // Hidden entries are listed too, so that no leftover escapes the check. A folder that does
        // not exist gives an empty list, the same as an empty one.
        return QDir(updater.folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    void serveFeed(const QByteArray &body, int status = 200)
    {
        site.on(u"GET /atualizacao/windows-x64.json"_s, FakeReply{.status = status, .body = body});
    }
    void serveInstaller(const QByteArray &body, int status = 200)
    {
        site.on(u"GET /baixar/Tirven-1.0.1-setup.exe"_s, FakeReply{.status = status, .body = body});
    }
    UpdateOffer installerOffer() const
    {
        // Size and digest come from installer, whatever the site serves, so a test can serve other
        // bytes against an honest offer.
        return UpdateOffer::parse(TestFeed::forInstaller(installer).signedJson(updaterKeys()));
    }
};

TEST_F(AppUpdaterTest, feedRowsAgainstTheSite)
{
    const TestFeed good;
    TestFeed changed = good;
    changed.versao = u"1.0.2"_s;
    const QByteArray signedGood = good.signedJson(updaterKeys());
    QByteArray exact = signedGood;
    // Trailing spaces are legal around JSON, so the padding brings the body to exactly
    // kMaxFeedBytes without changing what it says. One more space then tests the limit alone.
    exact.append(QByteArray(UpdateOffer::kMaxFeedBytes - exact.size(), ' '));
    QByteArray oneMore = exact + ' ';
    QByteArray real = signedGood;
    // The same number written as a real: equal in value, yet the parser must refuse it.
    real.replace("\"bytes\":1000", "\"bytes\":1000.0");
    struct Row {
        const char *name;
        int status;
        QByteArray body;
        QString failure;
        std::optional<UpdateVerdict> verdict;
    };
    // The row with the old signature is fetched without an error: fetchOffer() reads the feed, and
    // judgeOffer() is what rejects the signature. Rows with an empty verdict fail before there is
    // an offer to judge.
    const Row rows[] = {
        {"signed feed", 200, signedGood, u"<no error>"_s, UpdateVerdict::install},
        {"changed field, old signature", 200, changed.json(updaterKeys().sign(good.signedText())),
         u"<no error>"_s, UpdateVerdict::rejected},
        {"size as a real", 200, real, u"format: Campo inválido: bytes"_s, {}},
        {"exactly 65,536 bytes", 200, exact, u"<no error>"_s, UpdateVerdict::install},
        {"one byte more", 200, oneMore, u"update: Resposta grande demais."_s, {}},
        {"not found", 404, signedGood, u"update: O site respondeu 404. Tente mais tarde."_s, {}},
        {"redirect", 302, "", u"update: O site respondeu 302. Tente mais tarde."_s, {}},
        {"HTML page", 200, "<html></html>", u"format: Resposta de atualização inválida."_s, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        serveFeed(row.body, row.status);
        EXPECT_EQ(failureOf(updater.fetchOffer()), row.failure);
        if (row.verdict) {
            // Fetched a second time because failureOf() has used up the first result.
            const UpdateOffer offer = test::syncWait(updater.fetchOffer());
            EXPECT_EQ(judgeOffer(offer, std::nullopt, updaterKeys().publicHex()), *row.verdict);
        }
    }
    const test::FakeRequest request = site.requests().last();
    EXPECT_EQ(request.headers.value("user-agent"), "Tirven");
    // Nothing but the feed was asked for, and nothing was written.
    for (const test::FakeRequest &each : site.requests())
        EXPECT_EQ(each.path, u"/atualizacao/windows-x64.json"_s);
    EXPECT_FALSE(QFileInfo::exists(updater.folder()));
}

TEST_F(AppUpdaterTest, feedTransportFailures)
{
    site.on(u"GET /atualizacao/windows-x64.json"_s, FakeReply{.stall = true});
    auto task = updater.fetchOffer();
    ASSERT_TRUE(test::waitFor([&] { return !site.requests().isEmpty(); }));
    // One millisecond short of the limit the task must still wait; the next one ends it. The
    // request has to reach the site first, hence the wait above.
    clock.advance(WindowsAppUpdater::kWaitLimitMs - 1);
    EXPECT_FALSE(task.isReady());
    clock.advance(1);
    EXPECT_EQ(failureOf(std::move(task)), u"update: O site demorou para responder."_s);

    site.close();
    EXPECT_EQ(failureOf(updater.fetchOffer()), u"update: Sem conexão com a internet."_s);
}

TEST_F(AppUpdaterTest, onlyHttpsOrTheLoopbackSite)
{
    const auto launcher = [](const QString &, const QStringList &) { return true; };
    EXPECT_THROW(WindowsAppUpdater(QUrl(u"http://example.org/atualizacao/windows-x64.json"_s), temp.path(),
                                   launcher, clock),
                 ArgumentError);
    // The loopback address alone is not enough: the scheme counts as well.
    EXPECT_THROW(WindowsAppUpdater(QUrl(u"ftp://127.0.0.1/x.json"_s), temp.path(), launcher, clock),
                 ArgumentError);
    const WindowsAppUpdater https(QUrl(u"https://example.org/atualizacao/windows-x64.json"_s), temp.path(),
                                  launcher, clock);
    // The installer's address keeps the feed's scheme and host and swaps the path for /baixar/ and
    // the file name.
    EXPECT_EQ(https.downloadUri(u"Tirven-1.0.1-setup.exe"_s).toString(),
              u"https://example.org/baixar/Tirven-1.0.1-setup.exe"_s);
}

TEST_F(AppUpdaterTest, verifiedDownloadLandsInThePrivateFolder)
{
    serveInstaller(installer);
    QList<double> fractions;
    const VerifiedInstaller file =
        test::syncWait(updater.download(installerOffer(), [&](double f) { fractions.append(f); }));
    EXPECT_EQ(file.path, QDir(updater.folder()).filePath(u"Tirven-1.0.1-setup.exe"_s));
    EXPECT_EQ(folderEntries(), QStringList{u"Tirven-1.0.1-setup.exe"_s});
    QFile saved(file.path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), installer);
    // A private folder, and a program only its owner may run.
    for (const QString &path : {updater.folder(), file.path}) {
        // The mask keeps the nine permission bits; 0700 leaves group and others with none.
        struct stat status { };
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u) << path.toStdString();
    }
    ASSERT_FALSE(fractions.isEmpty());
    EXPECT_EQ(fractions.last(), 1.0);
    // Progress may repeat a value but not go back, and it ends at exactly 1.
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_EQ(site.requests().last().headers.value("user-agent"), "Tirven");
}

TEST_F(AppUpdaterTest, failedDownloadsLeaveNoFileBehind)
{
    QByteArray changedByte = installer;
    // The length stays at 6,500 bytes, so the size check passes and the digest has to catch the
    // change.
    changedByte[10] = 'x';
    struct Row {
        const char *name;
        int status;
        QByteArray body;
        QString failure;
    };
    const Row rows[] = {
        {"one byte too many", 200, installer + 'x', u"update: Arquivo maior que o esperado."_s},
        {"digest differs", 200, changedByte,
         u"update: O arquivo baixado não confere com a assinatura. Nada foi instalado."_s},
        {"one byte short", 200, installer.chopped(1),
         u"update: O arquivo baixado não confere com a assinatura. Nada foi instalado."_s},
        {"refused", 404, "missing", u"update: Download recusado (404)."_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        serveInstaller(row.body, row.status);
        EXPECT_EQ(failureOf(updater.download(installerOffer(), {})), row.failure);
        EXPECT_EQ(folderEntries(), QStringList());
    }
}

TEST_F(AppUpdaterTest, stalledDownloadTimesOutAndLeavesNoFile)
{
    site.on(u"GET /baixar/Tirven-1.0.1-setup.exe"_s, FakeReply{.body = installer, .stallAfterBytes = 100});
    auto task = updater.download(installerOffer(), {});
    ASSERT_TRUE(test::waitFor(
        [&] { return QFileInfo::exists(updater.folder() + u"/Tirven-1.0.1-setup.exe.baixando"_s); }));
    // Gives the first 100 bytes a chance to be handled before the clock moves, so that the pause
    // measured next starts from a download that is already quiet.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    clock.advance(WindowsAppUpdater::kDownloadPauseLimitMs - 1);
    EXPECT_FALSE(task.isReady());
    clock.advance(1);
    EXPECT_EQ(failureOf(std::move(task)), u"update: O download parou de responder."_s);
    EXPECT_EQ(folderEntries(), QStringList());

    site.on(u"GET /baixar/Tirven-1.0.1-setup.exe"_s, FakeReply{.drop = true});
    EXPECT_EQ(failureOf(updater.download(installerOffer(), {})),
              u"update: A conexão caiu durante o download."_s);
    EXPECT_EQ(folderEntries(), QStringList());
}

TEST_F(AppUpdaterTest, folderThatIsNotPrivateIsRefused)
{
    // Someone else's folder, or one behind a link, is never written into.
    QDir().mkpath(temp.file(u"elsewhere"_s));
    QDir().mkpath(temp.file(u"tmp"_s));
    ASSERT_TRUE(QFile::link(temp.file(u"elsewhere"_s), updater.folder()));
    serveInstaller(installer);
    // This refusal is neither an UpdateException nor a FormatError, hence the "other: " prefix.
    EXPECT_TRUE(failureOf(updater.download(installerOffer(), {})).startsWith(u"other: "_s));
    EXPECT_TRUE(QDir(temp.file(u"elsewhere"_s)).isEmpty());

    // Removes the link itself and not the folder it points to, which makes room for a real folder
    // with open permissions.
    QFile::remove(updater.folder());
    ASSERT_TRUE(QDir().mkpath(updater.folder()));
    ::chmod(QFile::encodeName(updater.folder()).constData(), 0777);
    EXPECT_TRUE(failureOf(updater.download(installerOffer(), {})).startsWith(u"other: "_s));
    EXPECT_EQ(folderEntries(), QStringList());
}

TEST_F(AppUpdaterTest, launchChecksAgainDeletesTheNoteAndStartsWithTheArguments)
{
    serveInstaller(installer);
    const VerifiedInstaller file = test::syncWait(updater.download(installerOffer(), {}));
    const QString note = QDir(updater.folder()).filePath(u"falhou.txt"_s);
    // An empty file is enough: the note's presence is what lastAttemptFailed() reports, and
    // launch() removes it.
    QFile(note).open(QIODevice::WriteOnly);
    EXPECT_TRUE(updater.lastAttemptFailed());

    test::syncWait(updater.launch(file));
    EXPECT_FALSE(updater.lastAttemptFailed());
    ASSERT_EQ(launches.size(), 1);
    EXPECT_EQ(launches[0].program, file.path);
    EXPECT_EQ(launches[0].arguments,
              (QStringList{u"/VERYSILENT"_s, u"/SUPPRESSMSGBOXES"_s, u"/NORESTART"_s,
                           u"/LOG="_s + QDir(updater.folder()).filePath(u"instalacao.log"_s)}));

    // A file changed after the download is deleted, never started.
    QFile changed(file.path);
    // ReadWrite keeps the content, so the write replaces the byte at offset 3 and the size still
    // matches.
    ASSERT_TRUE(changed.open(QIODevice::ReadWrite));
    changed.seek(3);
    changed.write("X");
    changed.close();
    EXPECT_EQ(failureOf(updater.launch(file)),
              u"update: O arquivo baixado não confere com a assinatura. Nada foi instalado."_s);
    EXPECT_EQ(launches.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(file.path));

    // A launcher that cannot start the program is a failure.
    test::syncWait(updater.download(installerOffer(), {}));
    // The changed file was deleted above, so it had to be downloaded again; the new copy has the
    // same path and content, and file still describes it.
    launchWorks = false;
    EXPECT_TRUE(failureOf(updater.launch(file)).startsWith(u"other: "_s));
}

TEST_F(AppUpdaterTest, theSystemLauncherRunsTheVerifiedInstaller)
{
    // The installer as it comes from the site, run for real: it writes down what it was given.
    const QByteArray script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.ran\"\n";
    site.on(u"GET /baixar/Tirven-1.0.1-setup.exe"_s, FakeReply{.body = script});
    // Shares the feed address and folder of the fixture's updater but starts programs for real.
    WindowsAppUpdater real(updater.feedUri(), updater.folder(), WindowsAppUpdater::detachedLauncher(), clock);
    const VerifiedInstaller file = test::syncWait(
        real.download(UpdateOffer::parse(TestFeed::forInstaller(script).signedJson(updaterKeys())), {}));
    EXPECT_EQ(failureOf(real.launch(file)), u"<no error>"_s);

    // Read afresh on each poll, since the script runs in its own process and writes the file at
    // some later moment; until then this is an empty string.
    const auto ranWith = [&] {
        QFile ran(file.path + u".ran"_s);
        return ran.open(QIODevice::ReadOnly) ? QString::fromUtf8(ran.readAll()) : QString();
    };
    // The script prints a newline after each argument, the last one included, so the expected text
    // ends with one too.
    const QString arguments = real.installerArguments().join(u'\n') + u'\n';
    EXPECT_TRUE(test::waitFor([&] { return ranWith() == arguments; })) << ranWith().toStdString();
}

} // namespace
} // namespace tirven
