// The site-blocker controller against a fake host that follows the host program's rules (phases,
// applied list, 5 s lease, helper tasks), all on the fake clock.
#include "application/sites/site_blocker_controller.h"

#include "base/errors.h"
#include "base/messenger_link.h"
#include "data/sites/site_blocker_store.h"
#include "platform/sites/windows_site_blocker.h"
#include "support/builders/controller_fixture.h"
#include "support/fakes/fake_site_blocker_host.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "support/failures.h"

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// A list in memory; saves may take fake time and fail.
class MemorySiteList final : public SiteBlockerStore {
public:
    // The clock is kept by reference and has to outlive this list; in the fixture it is the one
    // inherited from the base class, which is destroyed after the fixture's own members.
    explicit MemorySiteList(test::FakeClock &clock)
        : _clock(clock)
    {
    }

    QCoro::Task<QList<BlockedSite>> load() override
    {
        // Thrown inside a coroutine, so the error reaches whoever awaits the task, the way a real
        // read failure would.
        if (failLoad)
            throw FormatError(u"Regra repetida ou não normalizada."_s);
        co_return sites;
    }
    // The list is taken by value so that the coroutine holds its own copy while it waits; a
    // reference could dangle once the caller moves on.
    QCoro::Task<> save(QList<BlockedSite> next) override
    {
        // Counts attempts, not successes: it rises before the wait and before a possible failure,
        // so a count of 0 proves that no save was even tried.
        ++saves;
        if (saveMs > 0)
            co_await delay(_clock, saveMs);
        if (failSave)
            throw FileSystemError(u"Disco cheio."_s, u"site-blocker.json"_s);
        // Assigned last, so a failed save leaves the earlier list in place, and a slow one shows
        // the new list only after its delay.
        sites = std::move(next);
    }

    QList<BlockedSite> sites;
    bool failLoad = false;
    bool failSave = false;
    qint64 saveMs = 0;
    int saves = 0;

private:
    test::FakeClock &_clock;
};

BlockedSite site(const QString &host, bool enabled = true)
{
    return BlockedSite{.host = host, .enabled = enabled};
}

class SiteBlockerControllerTest : public test::ControllerTest {
protected:
    // Built on first use, so a test can set up the host and the list before the controller exists.
    // The notification counter is attached once, together with the creation.
    SiteBlockerController &blocker()
    {
        if (!_blocker) {
            _blocker = std::make_unique<SiteBlockerController>(client, list, controller(), clock);
            _blocker->addListener([this] { ++blockerNotifications; });
        }
        return *_blocker;
    }

    /** Lets `ms` of fake time pass, with the channel's messages delivered on the way. */
    void pass(qint64 ms)
    {
        // Time moves in steps of at most 10 ms, so pass(25) advances 10, 10 and 5. One big jump
        // would let many timers fall due before the replies to earlier calls had been delivered;
        // the event rounds after each step give those replies their turn.
        for (qint64 done = 0; done < ms; done += 10) {
            clock.advance(std::min<qint64>(10, ms - done));
            for (int round = 0; round < 4; ++round)
                QCoreApplication::processEvents();
        }
        settle();
    }

    /** Loads, lets the blocker switch on (when the helper is ready) and the host confirm. */
    void loadAndSettle()
    {
        test::Started<bool> loading(loaded());
        pass(50);
        // A failed ASSERT here leaves only this helper, not the test that called it; the test goes
        // on with an unloaded controller.
        ASSERT_TRUE(loading.done());
        pass(700);
    }

    // Turns the load into a task with a value, since test::Started is used here with a result type
    // of bool.
    QCoro::Task<bool> loaded()
    {
        co_await blocker().load();
        co_return true;
    }

    // The order of these members matters. The link comes first because the host and the client
    // attach to its two ends as they are constructed. The controller, declared last, is destroyed
    // first, while the client and list it was given still exist.
    MessengerLink link;
    test::FakeSiteBlockerHost host{link.hostSide(), clock};
    WindowsSiteBlocker client{link.appSide()};
    MemorySiteList list{clock};
    int blockerNotifications = 0;

private:
    std::unique_ptr<SiteBlockerController> _blocker;
};

// Awaits a task of no result, so that test::Started can hold it.
QCoro::Task<bool> finished(QCoro::Task<> task)
{
    // The task is a by-value parameter, so this coroutine owns it until it ends, even when the
    // caller passed a temporary.
    co_await std::move(task);
    co_return true;
}

TEST_F(SiteBlockerControllerTest, installedHelperBlocksTheTickedSitesWhileABlockRuns)
{
    // Must be set before the load: with a ready helper the load itself switches blocking on,
    // without a call to enable.
    host.helperState = u"ready"_s;
    list.sites = {site(u"a.co"_s), site(u"b.org"_s, false)};
    test::Started<bool> loading(loaded());
    pass(20);
    EXPECT_TRUE(blocker().enabled());
    // After 20 ms the controller already counts as enabled, but the host has not confirmed yet, so
    // the label still speaks of preparing.
    EXPECT_EQ(blocker().label(), u"Preparando bloqueador…"_s);
    pass(700);
    // The first list sent is empty because no study block is running. Being ready and blocking
    // sites are separate states.
    EXPECT_EQ(host.calls.mid(0, 3), (QStringList{u"helper"_s, u"start:true"_s, u"set:"_s}));
    EXPECT_EQ(blocker().label(), u"Bloqueio pronto para estudar"_s);
    EXPECT_FALSE(blocker().active());

    controller().start(u"A"_s);
    pass(20);
    // The unticked b.org is left out of what the host receives.
    EXPECT_EQ(host.calls.last(), u"set:a.co"_s);
    EXPECT_EQ(blocker().label(), u"Atualizando bloqueio…"_s);
    pass(600);
    EXPECT_EQ(blocker().label(), u"Bloqueio ativo"_s);
    EXPECT_TRUE(blocker().active());
    // Further notifications with the same block running send nothing more.
    controller().notifyListeners();
    pass(2'000);
    // The two are the empty list at start-up and a.co when the block began; a resend on each
    // notification would raise this number.
    EXPECT_EQ(host.count(u"set"_s), 2);

    controller().pause();
    pass(600);
    EXPECT_EQ(host.calls.filter(u"set"_s).last(), u"set:"_s);
    EXPECT_EQ(blocker().label(), u"Bloqueio pronto para estudar"_s);
    EXPECT_TRUE(host.applied.isEmpty());
    EXPECT_EQ(host.phase, u"ready"_s);
}

TEST_F(SiteBlockerControllerTest, pollsKeepTheLeaseAndDisposeLetsItRunOut)
{
    host.helperState = u"ready"_s;
    list.sites = {site(u"a.co"_s)};
    loadAndSettle();
    pass(20'000);
    EXPECT_EQ(host.phase, u"ready"_s);
    // The count also includes the polls made while loading, so 38 calls fall within about 20,750
    // ms. That is an average gap of at most about 546 ms, well inside the 5 s lease.
    EXPECT_GE(host.count(u"status"_s), 38);

    blocker().dispose();
    const int statusCalls = host.count(u"status"_s);
    // Longer than the 5 s lease, so with no more status calls the host stops by itself; dispose
    // sends no list either, as the set count below shows.
    pass(6'000);
    EXPECT_EQ(host.count(u"status"_s), statusCalls);
    EXPECT_EQ(host.phase, u"stopped"_s);
    // A disposed controller no longer tells anyone.
    const int notified = blockerNotifications;
    controller().start(u"A"_s);
    pass(100);
    EXPECT_EQ(blockerNotifications, notified);
    EXPECT_EQ(host.count(u"set"_s), 1);
}

TEST_F(SiteBlockerControllerTest, helperThatStopsAnsweringIsReported)
{
    host.helperState = u"ready"_s;
    list.sites = {site(u"a.co"_s)};
    loadAndSettle();
    controller().start(u"A"_s);
    pass(600);
    ASSERT_TRUE(blocker().active());

    host.helperSilent = true;
    // Long enough to outlast the 5 s lease, after which the lost session has to appear as an error
    // and not as a block still in force.
    pass(7'000);
    EXPECT_EQ(
        blocker().error(),
        u"Conexão encerrada sem confirmação. Use Recuperar acesso para garantir a liberação dos sites."_s);
    EXPECT_EQ(blocker().label(), u"Bloqueador: requer atenção"_s);
    EXPECT_EQ(blocker().phase(), u"error"_s);
    EXPECT_FALSE(blocker().enabled());
    EXPECT_FALSE(blocker().active());
    // The timer stopped with the session.
    const int statusCalls = host.count(u"status"_s);
    pass(2'000);
    EXPECT_EQ(host.count(u"status"_s), statusCalls);
}

TEST_F(SiteBlockerControllerTest, failedStatusCallIsShownUntilTheNextPoll)
{
    host.helperState = u"ready"_s;
    loadAndSettle();
    host.failStatus = true;
    // Leaves room for at least one poll. A single failed call shows the error but does not end the
    // session, so the next good answer clears it.
    pass(600);
    EXPECT_EQ(blocker().error(), u"Sem resposta. O auxiliar libera as regras ao perder a conexão."_s);
    EXPECT_EQ(blocker().label(), u"Bloqueador: requer atenção"_s);
    host.failStatus = false;
    pass(600);
    EXPECT_EQ(blocker().error(), QString());
    EXPECT_EQ(blocker().label(), u"Nenhum site marcado"_s);
}

TEST_F(SiteBlockerControllerTest, sameTextInTwoFieldsIsShownOnce)
{
    host.helperState = u"ready"_s;
    loadAndSettle();
    const QString text = u"Sem resposta. O auxiliar libera as regras ao perder a conexão."_s;
    // The host reports the very words the controller uses for a failed status call. With the
    // failed poll below, both sources hold the same text, and the exact comparison would fail if
    // they were joined.
    host.error = text;
    host.phase = u"error"_s;
    pass(600);
    ASSERT_EQ(blocker().error(), text);
    host.failStatus = true;
    (void)blocker().poll();
    pass(50);
    EXPECT_EQ(blocker().error(), text);
}

TEST_F(SiteBlockerControllerTest, shutdownReportsWhetherTheHostConfirmed)
{
    // Off and nothing applied: true without a single call.
    loadAndSettle();
    // The call count is taken after loading, since the load already asks the host about the
    // helper.
    const int calls = int(host.calls.size());
    test::Started<bool> idle(blocker().shutdown());
    pass(10);
    ASSERT_TRUE(idle.done());
    EXPECT_TRUE(idle.value());
    EXPECT_EQ(host.calls.size(), calls);

    (void)blocker().enable(true);
    pass(700);
    ASSERT_EQ(blocker().phase(), u"ready"_s);
    test::Started<bool> confirmed(blocker().shutdown());
    pass(1'000);
    ASSERT_TRUE(confirmed.done());
    EXPECT_TRUE(confirmed.value());
    EXPECT_EQ(host.phase, u"stopped"_s);
    EXPECT_EQ(blocker().label(), u"Bloqueador de sites"_s);
}

TEST_F(SiteBlockerControllerTest, shutdownGivesUpAfterThirtyPolls)
{
    loadAndSettle();
    (void)blocker().enable(true);
    pass(700);
    // The helper never confirms the stop.
    host.confirmMs = 3'600'000;
    // Polls made before the shutdown are subtracted, so only those made during it count towards
    // the thirty.
    const int before = host.count(u"status"_s);
    test::Started<bool> shutdown(blocker().shutdown());
    pass(5'500);
    EXPECT_FALSE(shutdown.done());
    pass(2'000);
    ASSERT_TRUE(shutdown.done());
    EXPECT_FALSE(shutdown.value());
    EXPECT_GE(host.count(u"status"_s) - before, 30);
    // Giving up is not taken as a confirmation: the answer is false and the phase stays at
    // stopping.
    EXPECT_EQ(blocker().phase(), u"stopping"_s);
}

TEST_F(SiteBlockerControllerTest, lateReadyReportNeverUndoesAStop)
{
    loadAndSettle();
    (void)blocker().enable(true);
    pass(700);
    // A poll on its way when the user disables: its "ready" comes back after the bump.
    (void)blocker().poll();
    (void)blocker().disable();
    // No event has been processed since the two calls, so the phase changes at once, before the
    // host can answer either of them.
    EXPECT_EQ(blocker().phase(), u"stopping"_s);
    pass(20);
    EXPECT_EQ(blocker().phase(), u"stopping"_s);
    // The same generation: the host still says "ready" after the stop was sent.
    host.stopAsked = false;
    // Puts the host back to ready by hand, and the hour-long confirmation delay keeps it from
    // moving on during the check.
    host.phase = u"ready"_s;
    host.confirmMs = 3'600'000;
    (void)blocker().poll();
    pass(20);
    EXPECT_EQ(blocker().phase(), u"stopping"_s);
    EXPECT_EQ(blocker().label(), u"Liberando sites…"_s);
    EXPECT_FALSE(blocker().enabled());
}

TEST_F(SiteBlockerControllerTest, changeRefusesBadListsAndChangesNothing)
{
    list.sites = {site(u"a.co"_s)};
    loadAndSettle();
    QList<BlockedSite> tooMany;
    // Makes s0.org to s50.org, 51 different and valid hosts, so the count alone is what breaks the
    // limit of 50.
    for (int i = 0; i < 51; ++i)
        tooMany.append(site(u"s%1.org"_s.arg(i)));
    const struct {
        const char *name;
        QList<BlockedSite> sites;
        QString message;
    } cases[] = {
        {"fiftyOne", tooMany, u"Use até 50 sites diferentes."_s},
        {"repeated", {site(u"a.co"_s), site(u"a.co"_s, false)}, u"Use até 50 sites diferentes."_s},
        {"notCanonical", {site(u"www.a.co"_s)}, u"Use até 50 sites diferentes."_s},
        {"refused", {site(u"localhost"_s)}, u"Use um domínio público válido, como youtube.com."_s},
    };
    for (const auto &c : cases) {
        try {
            test::syncWait(blocker().change(c.sites));
            ADD_FAILURE() << c.name << " accepted";
        } catch (const FormatError &e) {
            EXPECT_EQ(e.message(), c.message) << c.name;
        }
    }
    // A refusal must come before the store is touched, and must not leave the saving flag set,
    // which would block later changes.
    EXPECT_EQ(list.saves, 0);
    EXPECT_EQ(blocker().sites(), (QList<BlockedSite>{site(u"a.co"_s)}));
    EXPECT_FALSE(blocker().saving());
}

TEST_F(SiteBlockerControllerTest, oneChangeAtATimeAndAFailedSaveKeepsTheList)
{
    list.sites = {site(u"a.co"_s)};
    loadAndSettle();
    list.saveMs = 200;
    // The change runs up to the slow save as soon as it is created, so the saving flag is already
    // up before any time passes.
    test::Started<bool> first(finished(blocker().change({site(u"a.co"_s), site(u"b.org"_s)})));
    EXPECT_TRUE(blocker().saving());
    test::Started<bool> second(finished(blocker().change({})));
    // Only 10 of the save's 200 ms have gone by, so the second change ends while the first is
    // still saving. It is dropped, not queued: otherwise its empty list would have replaced the
    // two sites checked below.
    pass(10);
    EXPECT_TRUE(second.done());
    pass(300);
    ASSERT_TRUE(first.done());
    EXPECT_EQ(list.saves, 1);
    EXPECT_EQ(blocker().sites(), (QList<BlockedSite>{site(u"a.co"_s), site(u"b.org"_s)}));

    list.failSave = true;
    test::Started<bool> failed(finished(blocker().change({})));
    pass(300);
    ASSERT_TRUE(failed.done());
    // The controller takes over the new list only after the save succeeds, so both sites survive
    // the failure.
    EXPECT_EQ(blocker().sites().size(), 2);
    EXPECT_EQ(blocker().error(), u"Não foi possível salvar a lista. As regras anteriores foram mantidas."_s);
    list.failSave = false;
    test::Started<bool> saved(finished(blocker().change({site(u"b.org"_s)})));
    pass(300);
    EXPECT_EQ(blocker().error(), QString());
    EXPECT_EQ(list.sites, (QList<BlockedSite>{site(u"b.org"_s)}));
}

TEST_F(SiteBlockerControllerTest, untickingTheOnlySiteLiftsTheBlockWithoutPausing)
{
    host.helperState = u"ready"_s;
    list.sites = {site(u"a.co"_s), site(u"b.org"_s, false)};
    loadAndSettle();
    controller().start(u"A"_s);
    pass(600);
    ASSERT_TRUE(blocker().active());
    test::Started<bool> unticked(
        finished(blocker().change({site(u"a.co"_s, false), site(u"b.org"_s, false)})));
    pass(600);
    ASSERT_TRUE(unticked.done());
    EXPECT_EQ(host.calls.filter(u"set"_s).last(), u"set:"_s);
    // The study block goes on; only the list of blocked sites became empty.
    EXPECT_EQ(controller().activeBlockId(), std::optional<QString>(u"A"_s));
    EXPECT_EQ(blocker().label(), u"Nenhum site marcado"_s);
}

TEST_F(SiteBlockerControllerTest, unreadableListIsFrozenButRecoveryRuns)
{
    host.helperState = u"ready"_s;
    list.failLoad = true;
    loadAndSettle();
    // Loaded means the attempt is over, not that it worked; listFailed tells the two apart.
    EXPECT_TRUE(blocker().loaded());
    EXPECT_TRUE(blocker().listFailed());
    EXPECT_FALSE(blocker().enabled());
    EXPECT_EQ(host.count(u"start"_s), 0);
    EXPECT_EQ(blocker().error(), u"Não foi possível ler sua lista. O arquivo foi preservado."_s);
    // With an unreadable list a change returns quietly, without an exception, and never reaches
    // the store, so the file that could not be read is not overwritten.
    test::syncWait(blocker().change({site(u"a.co"_s)}));
    EXPECT_EQ(list.saves, 0);
    (void)blocker().enable();
    EXPECT_FALSE(blocker().enabled());

    (void)blocker().enable(false, true);
    pass(20);
    EXPECT_EQ(blocker().phase(), u"starting"_s);
    // Recovery sends an empty list, which replaces whatever rules the host still had, and needs
    // nothing from the unreadable list.
    EXPECT_EQ(host.calls.filter(u"set"_s), QStringList{u"set:"_s});
    // Once the host is ready the old rules are gone and the recovery ends itself.
    pass(1'500);
    EXPECT_EQ(host.count(u"stop"_s), 1);
    EXPECT_EQ(host.phase, u"stopped"_s);
    EXPECT_EQ(blocker().phase(), u"stopped"_s);
    EXPECT_FALSE(blocker().enabled());
}

TEST_F(SiteBlockerControllerTest, failedStartsSayWhatToDo)
{
    loadAndSettle();
    host.failStart = u"Caminho do aplicativo indisponível."_s;
    test::syncWait(blocker().enable(true));
    EXPECT_FALSE(blocker().enabled());
    EXPECT_EQ(blocker().phase(), u"error"_s);
    EXPECT_EQ(blocker().error(),
              u"Não foi possível iniciar. Confirme a permissão do Windows e tente novamente."_s);

    host.helperState = u"ready"_s;
    // The host's helper state changed after loading, so the controller has to ask again before it
    // can pick the path, and the error text, for an installed helper.
    test::syncWait(blocker().refreshHelper());
    test::syncWait(blocker().enable());
    EXPECT_EQ(blocker().error(),
              u"Não foi possível ligar o bloqueador. Tente de novo ou autorize o ajudante outra vez."_s);

    // The permission prompt cancelled: the host reports the session's end with its error.
    host.failStart.clear();
    host.helperState = u"missing"_s;
    host.refuseStart = true;
    test::syncWait(blocker().refreshHelper());
    test::syncWait(blocker().enable(true));
    // The start call itself was accepted and the old error is cleared; the refusal arrives later,
    // with the host's report.
    EXPECT_EQ(blocker().error(), QString());
    pass(700);
    EXPECT_EQ(blocker().error(), u"Permissão cancelada. Nenhum bloqueio foi ativado."_s);
    EXPECT_FALSE(blocker().enabled());
}

TEST_F(SiteBlockerControllerTest, installTurnsTheBlockerOnAndRemovalLeavesItOff)
{
    list.sites = {site(u"a.co"_s)};
    loadAndSettle();
    ASSERT_FALSE(blocker().enabled());
    test::Started<bool> install(finished(blocker().installHelper()));
    // Short enough to catch the installation still under way; the longer pass below lets it
    // finish.
    pass(20);
    EXPECT_TRUE(blocker().helperWorking());
    pass(1'500);
    ASSERT_TRUE(install.done());
    EXPECT_FALSE(blocker().helperWorking());
    EXPECT_EQ(blocker().helperState(), u"ready"_s);
    EXPECT_TRUE(blocker().enabled());
    EXPECT_EQ(host.calls.filter(u"start"_s).last(), u"start:true"_s);
    pass(700);
    EXPECT_EQ(blocker().label(), u"Bloqueio pronto para estudar"_s);

    // The removal first switches blocking off, then leaves it off.
    test::Started<bool> removal(finished(blocker().removeHelper()));
    pass(3'000);
    ASSERT_TRUE(removal.done());
    // The anchored pattern matches whole entries, so start:true and the set calls stay out, and
    // the comparison also fixes the order: stop before uninstall.
    EXPECT_EQ(host.calls.filter(QRegularExpression(u"^(stop|uninstall)$"_s)),
              (QStringList{u"stop"_s, u"uninstall"_s}));
    EXPECT_EQ(blocker().helperState(), u"missing"_s);
    EXPECT_FALSE(blocker().enabled());
    EXPECT_EQ(host.phase, u"stopped"_s);
}

TEST_F(SiteBlockerControllerTest, failedInstallShowsTheHostsMessage)
{
    loadAndSettle();
    host.installError = u"Permissão cancelada."_s;
    test::Started<bool> install(finished(blocker().installHelper()));
    pass(1'500);
    ASSERT_TRUE(install.done());
    // The installation was accepted and failed later, so the host's own text is shown as it came.
    EXPECT_EQ(blocker().helperError(), u"Permissão cancelada."_s);
    EXPECT_EQ(blocker().helperState(), u"missing"_s);
    EXPECT_FALSE(blocker().enabled());

    // A call the host refuses leaves the controller's own message.
    host.helperWorking = true;
    test::syncWait(blocker().installHelper());
    EXPECT_EQ(blocker().helperError(), u"Não foi possível autorizar o ajudante. Tente novamente."_s);
    // The flag set above belongs to the host; the controller's own must fall back to false when
    // its call is refused.
    EXPECT_FALSE(blocker().helperWorking());
}

} // namespace
} // namespace tirven
