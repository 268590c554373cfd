// The update controller's stages against a loopback site on the fake clock: the watch timer,
// quiet and user checks, the download with its progress, the launch and exit request, failed
// downloads that keep the offer and leave no file, and the installer's failure note.
#include "application/update/update_controller.h"

#include "platform/update/app_updater.h"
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

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

using test::FakeReply;
using test::TestFeed;

// The fake site looks replies up by method and path. This path must match the feed address given
// to the updater below, or the prepared replies are never served.
const QString kFeedRoute = u"GET /atualizacao/windows-x64.json"_s;
const QString kInstallerRoute = u"GET /baixar/Tirven-1.0.1-setup.exe"_s;

// Builds the key pair once, on first use, and shares it. Feeds are signed with it and the
// controller judges offers by its public half, so both sides must take it from here.
const test::UpdateTestKeys &controllerKeys()
{
    static const test::UpdateTestKeys keys = test::UpdateTestKeys::fromSeed();
    return keys;
}

// Wires a real updater and controller to a local site, a temporary folder and a fake clock.
// Launching and quitting are replaced by recorders, so tests can see that they happened without
// running a program or ending the process.
class UpdateControllerTest : public ::testing::Test {
protected:
    UpdateControllerTest()
    {
        // Records the stage at each notification, and the progress while downloading, so tests can
        // check the whole path and not just the final state.
        controller.addListener([this] {
            ++notifications;
            stages.append(controller.stage());
            if (controller.stage() == UpdateStage::downloading)
                progressSeen.append(controller.progress());
        });
    }
    // Runs before the members are destroyed, so the controller lets go of its timers while the
    // clock, the site and the recording lists still exist.
    ~UpdateControllerTest() override { controller.dispose(); }

    void serveFeed(const TestFeed &feed) { site.onJson(kFeedRoute, feed.signedJson(controllerKeys())); }
    // The feed describes the installer bytes held by this fixture, so a download of exactly those
    // bytes passes the size and digest checks.
    void serveOffer() { serveFeed(TestFeed::forInstaller(installer)); }
    // Serves a properly signed feed that offers nothing newer, which a user check answers with
    // upToDate.
    void serveCurrentVersion()
    {
        TestFeed feed;
        feed.versao = u"1.0.0"_s;
        feed.build = 343;
        serveFeed(feed);
    }
    /** Runs the event loop until no check or download is under way. */
    void settle()
    {
        // The fake clock drives the timers, but requests to the local site need the real event
        // loop, so this waits for the stage to leave the two busy ones.
        EXPECT_TRUE(test::waitFor([&] {
            const UpdateStage stage = controller.stage();
            return stage != UpdateStage::checking && stage != UpdateStage::downloading;
        }));
        // The stage may change before the last queued events are handled; a few short rounds let
        // those run too.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // Hidden files are listed as well, so a leftover partial download cannot go unnoticed. A
    // folder that does not exist gives an empty list.
    [[nodiscard]] QStringList folderEntries() const
    {
        return QDir(updater.folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    [[nodiscard]] qsizetype feedRequests() const { return site.requestsTo(kFeedRoute).size(); }

    // Declaration order matters here: the updater uses the site's address, the temporary folder
    // and the clock, and the controller uses the updater. Members are destroyed in reverse, so
    // each one outlives those that refer to it.
    test::FakeClock clock;
    test::FakeOnlineSite site;
    test::TempDir temp;
    QStringList launched;
    int quits = 0;
    int notifications = 0;
    QList<UpdateStage> stages;
    QList<double> progressSeen;
    // Nine bytes repeated 40'000 times, 360'000 in all, which gives the download some length to
    // report progress on.
    const QByteArray installer = QByteArray("MZ setup ").repeated(40'000);
    WindowsAppUpdater updater{site.address().resolved(QUrl(u"/atualizacao/windows-x64.json"_s)),
                              temp.file(u"tirven-atualizacao"_s),
                              [this](const QString &program, const QStringList &arguments) {
                                  launched = QStringList{program} + arguments;
                                  return true;
                              },
                              clock};
    // The judge is passed in so that offers are verified against the test key.
    UpdateController controller{updater, [this] { ++quits; }, clock,
                                [](const UpdateOffer &offer) {
                                    return judgeOffer(offer, std::nullopt, controllerKeys().publicHex());
                                }};
};

TEST_F(UpdateControllerTest, watchChecksAfterTwentySecondsThenEverySixHours)
{
    serveCurrentVersion();
    controller.watch();
    // One millisecond short of the first check, so a timer that fires early is caught.
    clock.advance(UpdateController::kFirstCheckMs - 1);
    EXPECT_EQ(feedRequests(), 0);
    // Watching again restarts the wait.
    controller.watch();
    // Almost two full waits have passed since the first watch(). Had the second call left the old
    // timer running, a request would have gone out by now.
    clock.advance(UpdateController::kFirstCheckMs - 1);
    EXPECT_EQ(feedRequests(), 0);
    clock.advance(1);
    settle();
    EXPECT_EQ(feedRequests(), 1);
    // A quiet check from idle that finds nothing new stays idle.
    EXPECT_EQ(controller.stage(), UpdateStage::idle);
    EXPECT_EQ(controller.message(), std::nullopt);

    // The repeat interval is tested from both sides in the same way: nothing a millisecond before,
    // one request on time.
    clock.advance(UpdateController::kCheckEveryMs - 1);
    EXPECT_EQ(feedRequests(), 1);
    clock.advance(1);
    settle();
    EXPECT_EQ(feedRequests(), 2);

    // A quiet check that finds an offer makes it available; later quiet checks skip.
    serveOffer();
    clock.advance(UpdateController::kCheckEveryMs);
    settle();
    EXPECT_EQ(controller.stage(), UpdateStage::available);
    ASSERT_TRUE(controller.offer());
    EXPECT_EQ(controller.offer()->versionLabel(), u"1.0.1"_s);
    // With an offer already available, another interval passes without a request: the count stays
    // at the three checks made so far.
    clock.advance(UpdateController::kCheckEveryMs);
    settle();
    EXPECT_EQ(feedRequests(), 3);

    controller.dispose();
    EXPECT_FALSE(controller.watching());
    // Disposing also cancels the repeating timer, which would otherwise still be pending.
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(UpdateControllerTest, userChecksMoveThroughTheStages)
{
    serveCurrentVersion();
    test::syncWait(controller.check());
    // The initial idle stage is not in the list, because stages are recorded on notifications.
    EXPECT_EQ(stages, (QList{UpdateStage::checking, UpdateStage::upToDate}));

    // A failing user check after "up to date" keeps that stage and shows the failure.
    site.on(kFeedRoute, FakeReply{.status = 500, .body = "oops"});
    // This check was asked for by the user, so its failure must be shown, although the earlier
    // result still stands.
    test::syncWait(controller.check());
    EXPECT_EQ(controller.stage(), UpdateStage::upToDate);
    EXPECT_EQ(controller.message(), u"O site respondeu 500. Tente mais tarde."_s);

    // A quiet failure goes back to the stage before and keeps the message as it was.
    site.on(kFeedRoute, FakeReply{.status = 200, .body = "{\"formato\":1,\"bytes\":5.0}"});
    test::syncWait(controller.check(true));
    EXPECT_EQ(controller.stage(), UpdateStage::upToDate);
    EXPECT_EQ(controller.message(), u"O site respondeu 500. Tente mais tarde."_s);
    // Anything but an update error is worded by the controller.
    test::syncWait(controller.check());
    // The feed is the malformed one from the quiet check above. The same failure that stayed
    // silent there replaces the message here.
    EXPECT_EQ(controller.message(), u"Não foi possível procurar atualização agora."_s);

    serveOffer();
    test::syncWait(controller.check());
    EXPECT_EQ(controller.stage(), UpdateStage::available);
    // A successful check also clears the message of the earlier failure.
    EXPECT_EQ(controller.message(), std::nullopt);

    // A changed field under the old signature drops the offer and downloads nothing.
    TestFeed changed = TestFeed::forInstaller(installer);
    // Signed before the size is changed, so the signature is genuine but belongs to a different
    // text.
    const QByteArray oldSignature = controllerKeys().sign(changed.signedText());
    changed.bytes += 1;
    site.onJson(kFeedRoute, changed.json(oldSignature));
    test::syncWait(controller.check());
    // An offer was available before this check. It must not survive, or the user could still
    // install after being told that the check failed.
    EXPECT_EQ(controller.stage(), UpdateStage::idle);
    EXPECT_EQ(controller.offer(), std::nullopt);
    EXPECT_EQ(controller.message(),
              u"A atualização do site não passou na conferência de segurança. Nada foi baixado."_s);
    // Without an offer, install() does nothing at all: no request goes out and the download folder
    // is not even created.
    test::syncWait(controller.install());
    EXPECT_TRUE(site.requestsTo(kInstallerRoute).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(updater.folder()));
}

TEST_F(UpdateControllerTest, installDownloadsWithProgressLaunchesAndAsksToExit)
{
    serveOffer();
    site.on(kInstallerRoute, FakeReply{.body = installer});
    test::syncWait(controller.check());
    // Drops the stages of the check, so that the first one recorded from here belongs to the
    // install.
    stages.clear();
    // The task is kept rather than waited for, because the stage must already be downloading
    // before the event loop runs again.
    auto task = controller.install();
    EXPECT_EQ(controller.stage(), UpdateStage::downloading);
    EXPECT_EQ(controller.progress(), 0);
    // A second install or check while downloading does nothing.
    test::syncWait(controller.install());
    test::syncWait(controller.check());
    test::syncWait(std::move(task));

    EXPECT_EQ(controller.stage(), UpdateStage::starting);
    EXPECT_EQ(stages.first(), UpdateStage::downloading);
    EXPECT_EQ(stages.last(), UpdateStage::starting);
    // One request each for installer and feed proves that the two extra calls sent nothing.
    EXPECT_EQ(site.requestsTo(kInstallerRoute).size(), 1);
    EXPECT_EQ(feedRequests(), 1);
    // Every notification while downloading showed a new whole percentage, and the end was told.
    ASSERT_FALSE(progressSeen.isEmpty());
    // Neighbouring values must differ in their whole percentage. A value of 1 is exempt, since the
    // end is reported even if 100% was already shown.
    for (qsizetype i = 1; i < progressSeen.size(); ++i)
        EXPECT_TRUE(std::floor(progressSeen[i] * 100) != std::floor(progressSeen[i - 1] * 100)
                    || progressSeen[i] >= 1);
    EXPECT_EQ(controller.progress(), 1.0);

    const QString file = QDir(updater.folder()).filePath(u"Tirven-1.0.1-setup.exe"_s);
    // The log path lies in the same folder as the installer, and the arguments must match in order
    // as well as in content.
    EXPECT_EQ(launched,
              (QStringList{file, u"/VERYSILENT"_s, u"/SUPPRESSMSGBOXES"_s, u"/NORESTART"_s,
                           u"/LOG="_s + QDir(updater.folder()).filePath(u"instalacao.log"_s)}));
    // The exit is requested exactly once, so the application can close and let the installer
    // replace it.
    EXPECT_EQ(quits, 1);
}

// Compares whole percentages: 0.004 and 0.009 are both 0%, so nothing is told, while 0.01 is 1%
// and is. A next value of 1 or more notifies. Negative values count as 0, which is a change from
// 0.3 but not from 0.0, and a value that is not a number notifies.
TEST_F(UpdateControllerTest, progressNotifiesOnWholePercentages)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        double stored;
        double next;
        bool notifies;
    };
    const Row rows[] = {
        {0.004, 0.009, false}, {0.004, 0.01, true}, {0.0, 0.004, false}, {0.5, 0.505, false},
        {0.5, 0.51, true},     {0.99, 1.0, true},   {1.0, 1.5, true},    {0.0, nan, true},
        {0.3, -0.2, true},     {0.0, -0.2, false},
    };
    // The values are printed on failure, because the rows have no names.
    for (const Row &row : rows)
        EXPECT_EQ(UpdateController::progressNotifies(row.stored, row.next), row.notifies)
            << row.stored << " -> " << row.next;
}

TEST_F(UpdateControllerTest, failedDownloadsKeepTheOfferAndLeaveNoFile)
{
    serveOffer();
    test::syncWait(controller.check());
    QByteArray otherBytes = installer;
    // Same length, one byte different: the size check passes and the digest has to catch it.
    otherBytes[100] = '!';
    struct Row {
        const char *name;
        FakeReply reply;
        QString message;
    };
    // Each row fails at a different point: the size limit, the digest after a complete download,
    // and the status of the reply.
    const Row rows[] = {
        {"one byte too many", FakeReply{.body = installer + 'x'}, u"Arquivo maior que o esperado."_s},
        {"digest differs", FakeReply{.body = otherBytes},
         u"O arquivo baixado não confere com a assinatura. Nada foi instalado."_s},
        {"refused", FakeReply{.status = 403, .body = "no"}, u"Download recusado (403)."_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        site.on(kInstallerRoute, row.reply);
        // No new check is made between rows. Each install starts from the offer the previous
        // failure left behind, which shows that retrying works.
        test::syncWait(controller.install());
        EXPECT_EQ(controller.stage(), UpdateStage::available);
        EXPECT_EQ(controller.message(), row.message);
        ASSERT_TRUE(controller.offer());
        // The folder must be empty after each row, so a rejected or partial file can never be
        // launched later.
        EXPECT_EQ(folderEntries(), QStringList());
    }
    EXPECT_TRUE(launched.isEmpty());
    EXPECT_EQ(quits, 0);
}

TEST_F(UpdateControllerTest, failureNoteIsReadOnce)
{
    ASSERT_TRUE(QDir().mkpath(updater.folder()));
    // The note is an empty file; opening it for writing creates it, and the temporary QFile closes
    // it at the end of the statement.
    QFile(QDir(updater.folder()).filePath(u"falhou.txt"_s)).open(QIODevice::WriteOnly);
    controller.readLastAttempt();
    EXPECT_EQ(controller.stage(), UpdateStage::idle);
    EXPECT_EQ(
        controller.message(),
        u"A última atualização não terminou e nada foi mudado. Procure de novo para tentar outra vez."_s);
    // Stage and message are reported together in one notification, with the stage left at idle.
    EXPECT_EQ(notifications, 1);

    // A user check clears it; the note is not read again.
    serveCurrentVersion();
    test::syncWait(controller.check());
    EXPECT_EQ(controller.message(), std::nullopt);
    test::syncWait(controller.check(true));
    // Reset here so the count below covers the second reading alone.
    notifications = 0;
    controller.readLastAttempt();
    EXPECT_EQ(controller.message(), std::nullopt);
    EXPECT_EQ(notifications, 0);
}

TEST_F(UpdateControllerTest, disposedControllerNeitherChangesNorLaunches)
{
    serveOffer();
    site.on(kInstallerRoute, FakeReply{.body = installer});
    test::syncWait(controller.check());
    auto task = controller.install();
    // The download is under way at this point, so the task resumes inside a controller that has
    // already been disposed.
    controller.dispose();
    notifications = 0;
    // The task still has to run to its end. It may finish its work, but must not notify, launch or
    // ask to quit.
    test::syncWait(std::move(task));
    EXPECT_EQ(notifications, 0);
    EXPECT_TRUE(launched.isEmpty());
    EXPECT_EQ(quits, 0);
    test::syncWait(controller.check());
    // The one request is from the check before disposal; a check after it returns without asking
    // the site.
    EXPECT_EQ(feedRequests(), 1);
}

} // namespace
} // namespace tirven
