#include "host/helper_sessions.h"
#include "host/site_blocker_client.h"

#include "site_blocker/blocker_paths.h"
#include "site_blocker/hosts_block.h"
#include "site_blocker/local_socket.h"
#include "site_blocker/service_identity.h"
#include "site_blocker/service_manager.h"

#include "blocker_sandbox.h"
#include "support/failures.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::sandbox;

namespace {

const std::string kOriginalHostsFile = "127.0.0.1 localhost\r\n::1 localhost";

SiteBlockerSystem testSystem(HelperElevator elevator = directElevator())
{
    SiteBlockerSystem system = SiteBlockerSystem::system();
    system.helperPath = [] { return std::optional<std::string>(TIRVEN_TEST_HELPER); };
    system.elevator = std::move(elevator);
    return system;
}

MethodCall blockerCall(const QString &method, Value arguments = {})
{
    return {method, std::move(arguments)};
}

QString blockerText(const ValueMap &map, const QString &key)
{
    const Value *value = map.find(key);
    return value && value->isString() ? value->toString() : u"<none>"_s;
}

// Polls "status" (which renews the lease) until the phase is reached.
bool reachesPhase(SiteBlockerClient &client, const QString &phase, int ms = 10'000)
{
    return test::waitFor([&] { return blockerText(client.status(), u"phase"_s) == phase; }, ms);
}

bool taskEnds(SiteBlockerClient &client, int ms = 30'000)
{
    return test::waitFor([&] { return *client.helper().find(u"working"_s) == Value(false); }, ms);
}

ValueList siteList(std::initializer_list<const char16_t *> domains)
{
    ValueList list;
    for (const char16_t *domain : domains)
        list.emplace_back(domain);
    return list;
}

std::vector<std::string> socketsLeft()
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(blocker::runtimeFolderOf(::getuid())))
        names.push_back(entry.path().filename().string());
    return names;
}

class SiteBlockerClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sandbox().writeHosts(kOriginalHostsFile);
        ::unlink(sandbox().registryPath().c_str());
    }
    void TearDown() override
    {
        // A service left by a test is stopped so that it does not outlive the process.
        std::unique_ptr<blocker::ServiceManager> manager = blocker::systemServiceManager();
        blocker::ServiceStatus status;
        if (manager->queryStatus(status) && status.state != blocker::ServiceStatus::State::Stopped) {
            (void)manager->sendStop();
            EXPECT_TRUE(test::waitFor([&] {
                return manager->queryStatus(status) && status.state == blocker::ServiceStatus::State::Stopped;
            }));
        }
    }
};

} // namespace

TEST_F(SiteBlockerClientTest, channelArgumentsAreCheckedBeforeAnythingElse)
{
    SiteBlockerClient client(testSystem());
    struct Case {
        MethodCall call;
        QString code;
        QString message;
    };
    ValueList fiftyOne;
    for (int i = 0; i < 51; ++i)
        fiftyOne.emplace_back(u"s%1.com"_s.arg(i));
    const Case cases[] = {
        {blockerCall(u"set"_s), u"blocker-arguments"_s, u"Lista inválida."_s},
        {blockerCall(u"set"_s, u"a.com"_s), u"blocker-arguments"_s, u"Lista inválida."_s},
        {blockerCall(u"set"_s, fiftyOne), u"blocker-arguments"_s, u"Limite de 50 sites."_s},
        {blockerCall(u"set"_s, ValueList{Value(u"a.com"_s), Value(qint32(1))}), u"blocker-arguments"_s,
         u"Domínio inválido."_s},
        {blockerCall(u"set"_s, siteList({u"a.com", u"a.com"})), u"site-blocker"_s,
         u"Lista de sites inválida."_s},
        {blockerCall(u"set"_s, siteList({u"a.com", u""})), u"site-blocker"_s, u"Lista de sites inválida."_s},
        {blockerCall(u"set"_s, siteList({u"", u"a.com"})), u"site-blocker"_s,
         u"Bloqueador não está pronto."_s},
        {blockerCall(u"set"_s, siteList({})), u"site-blocker"_s, u"Bloqueador não está pronto."_s},
        {blockerCall(u"start"_s, qint32(1)), u"blocker-arguments"_s, u"Argumentos inesperados."_s},
        {blockerCall(u"status"_s, false), u"blocker-arguments"_s, u"Argumentos inesperados."_s},
        {blockerCall(u"stop"_s, u""_s), u"blocker-arguments"_s, u"Argumentos inesperados."_s},
        {blockerCall(u"unknown"_s, ValueList{}), u"blocker-arguments"_s, u"Argumentos inesperados."_s},
    };
    for (const Case &c : cases) {
        const MethodReply reply = client.handle(c.call);
        EXPECT_TRUE(reply.isError()) << c.call.method.toStdString();
        EXPECT_EQ(reply.code, c.code) << c.call.method.toStdString() << " " << c.message.toStdString();
        EXPECT_EQ(reply.message, c.message) << c.call.method.toStdString();
    }
    EXPECT_TRUE(client.handle(blockerCall(u"unknown"_s)).isNotImplemented());
    EXPECT_TRUE(client.handle(blockerCall(u"stop"_s)).isSuccess());
    const MethodReply status = client.handle(blockerCall(u"status"_s));
    EXPECT_EQ(status.value,
              Value(ValueMap{{u"phase"_s, u"stopped"_s}, {u"applied"_s, u""_s}, {u"error"_s, u""_s}}));
    const MethodReply helper = client.handle(blockerCall(u"helper"_s));
    EXPECT_EQ(helper.value,
              Value(ValueMap{{u"state"_s, u"missing"_s}, {u"working"_s, false}, {u"error"_s, u""_s}}));
}

TEST(SiteBlockerTexts, exitCodesBecomeTheUsersTexts)
{
    struct Case {
        int code;
        bool install;
        std::string text;
    };
    const Case cases[] = {
        {0, true, ""},
        {10, true, "Conta do Windows inválida. Nada foi alterado."},
        {13, false, "Já existe outro serviço com o nome do ajudante. Nada foi alterado."},
        {17, true, "O ajudante foi instalado, mas não iniciou. Tente reiniciar o computador."},
        {19, false, "O ajudante foi removido, mas alguns arquivos ficaram na pasta."},
        {20, false,
         "O ajudante foi removido, mas o bloqueio de sites ficou no arquivo hosts. Use Recuperar acesso no "
         "cadeado."},
        {11, true, "A instalação do ajudante não foi confirmada (código 11)."},
        {3, false, "A remoção do ajudante não foi confirmada (código 3)."},
        {1, true, "A instalação do ajudante não foi confirmada (código 1)."},
        {int(3'000'000'000u), false, "A remoção do ajudante não foi confirmada (código -1294967296)."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(helperExitCodeText(c.code, c.install), c.text) << c.code;
}

TEST_F(SiteBlockerClientTest, aOneShotSessionBlocksWhileItRunsAndGivesBackTheFile)
{
    SiteBlockerClient client(testSystem());
    ASSERT_TRUE(client.handle(blockerCall(u"start"_s)).isSuccess());
    EXPECT_EQ(client.handle(blockerCall(u"start"_s, false)).message, u"Auxiliar já está em execução."_s);
    ASSERT_TRUE(reachesPhase(client, u"ready"_s)) << blockerText(client.status(), u"error"_s).toStdString();
    ASSERT_TRUE(client.handle(blockerCall(u"set"_s, siteList({u"a.com", u"b.com"}))).isSuccess());
    ASSERT_TRUE(
        test::waitFor([&] { return blockerText(client.status(), u"applied"_s) == u"a.com\nb.com"_s; }));
    EXPECT_EQ(sandbox().hosts(),
              kOriginalHostsFile + std::string(blocker::kBeginMarker) + blocker::blockLinesFor("a.com")
                  + blocker::blockLinesFor("b.com") + std::string(blocker::kEndMarker));

    ASSERT_TRUE(client.handle(blockerCall(u"stop"_s)).isSuccess());
    ASSERT_TRUE(reachesPhase(client, u"stopped"_s));
    EXPECT_EQ(blockerText(client.status(), u"error"_s), u""_s);
    EXPECT_EQ(sandbox().hosts(), kOriginalHostsFile);
    EXPECT_EQ(client.handle(blockerCall(u"set"_s, siteList({}))).message, u"Bloqueador não está pronto."_s);
    EXPECT_TRUE(test::waitFor([] { return socketsLeft().empty(); }));
}

TEST_F(SiteBlockerClientTest, aPromptAnsweredAfterTheConnectWaitStillStartsTheSession)
{
    // The helper starts only when the prompt is answered, 3.5 s later in real time. While the
    // prompt is up the session clock runs four times faster, so the answer comes about 14 s later
    // on it, past the plain 10 s wait for the helper's call. The session itself then runs at the
    // real pace, so that a busy machine does not make the helper look silent. The speed-up stays
    // small because the app's lease runs on the same clock: the test renews it only as it polls,
    // and a stall of the test of over 1.25 s while the prompt is up would end the session.
    const blocker::SessionClock real = blocker::SessionClock::system();
    const auto promptOpened = std::make_shared<std::atomic<std::int64_t>>(-1);
    SiteBlockerSystem system = testSystem(
        [real, promptOpened](const std::string &program, const std::vector<std::string> &arguments) {
            promptOpened->store(real.now());
            std::vector<std::string> argv{"/bin/sh", "-c", "sleep 3.5; exec \"$0\" \"$@\"", program};
            argv.insert(argv.end(), arguments.begin(), arguments.end());
            std::vector<char *> pointers;
            for (std::string &argument : argv)
                pointers.push_back(argument.data());
            pointers.push_back(nullptr);
            pid_t pid = -1;
            if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, pointers.data(), environ) != 0)
                return ElevatedStart{};
            return ElevatedStart{.outcome = ElevatedStart::Outcome::Started,
                                 .process = std::make_shared<HelperProcess>(pid),
                                 .prompting = true};
        });
    system.clock.now = [real, promptOpened] {
        const std::int64_t now = real.now();
        const std::int64_t opened = promptOpened->load();
        return opened < 0 ? now : now + 3 * std::clamp<std::int64_t>(now - opened, 0, 3'500);
    };
    SiteBlockerClient client(std::move(system));
    ASSERT_TRUE(client.start(false).isEmpty());
    ASSERT_TRUE(reachesPhase(client, u"ready"_s)) << blockerText(client.status(), u"error"_s).toStdString();
    client.stop();
    EXPECT_TRUE(reachesPhase(client, u"stopped"_s)) << blockerText(client.status(), u"error"_s).toStdString();
    EXPECT_TRUE(test::waitFor([] { return socketsLeft().empty(); }));
}

TEST_F(SiteBlockerClientTest, destroyingTheClientLeavesNoThreadBehind)
{
    // The helper never connects and the install never ends: both threads would wait 180 s.
    // Every copy of the seams that a thread holds keeps `spawned` alive; a client gone with its
    // threads leaves none of them.
    struct Spawned {
        std::mutex mutex;
        std::vector<pid_t> pids;
    };
    const auto spawned = std::make_shared<Spawned>();
    {
        SiteBlockerClient client(testSystem([spawned](const std::string &, const std::vector<std::string> &) {
            std::string program = "/bin/sleep";
            std::string seconds = "60";
            char *argv[] = {program.data(), seconds.data(), nullptr};
            pid_t pid = -1;
            if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0)
                return ElevatedStart{};
            std::lock_guard lock(spawned->mutex);
            spawned->pids.push_back(pid);
            return ElevatedStart{.outcome = ElevatedStart::Outcome::Started,
                                 .process = std::make_shared<HelperProcess>(pid),
                                 .prompting = true};
        }));
        ASSERT_TRUE(client.start(false).isEmpty());
        ASSERT_TRUE(client.install().isEmpty());
        ASSERT_TRUE(test::waitFor([&] {
            std::lock_guard lock(spawned->mutex);
            return spawned->pids.size() == 2;
        }));
        EXPECT_EQ(blockerText(client.status(), u"phase"_s), u"starting"_s);
        EXPECT_EQ(*client.helper().find(u"working"_s), Value(true));
    }
    EXPECT_EQ(spawned.use_count(), 1);
    for (const pid_t pid : spawned->pids) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    EXPECT_TRUE(socketsLeft().empty());
}

TEST_F(SiteBlockerClientTest, aClientThatGoesAwayStillStopsItsSessionAndGivesBackTheFile)
{
    {
        SiteBlockerClient client(testSystem());
        ASSERT_TRUE(client.start(false).isEmpty());
        ASSERT_TRUE(reachesPhase(client, u"ready"_s))
            << blockerText(client.status(), u"error"_s).toStdString();
        ASSERT_TRUE(client.set("a.com").isEmpty());
        ASSERT_TRUE(test::waitFor([&] { return blockerText(client.status(), u"applied"_s) == u"a.com"_s; }));
    }
    // Gone only once the helper confirmed its stop: the block is already lifted.
    EXPECT_EQ(sandbox().hosts(), kOriginalHostsFile);
    EXPECT_TRUE(test::waitFor([] { return socketsLeft().empty(); }));
}

TEST_F(SiteBlockerClientTest, aSessionTheAppStopsRenewingEndsAndClearsTheBlock)
{
    // The lease runs out 5 s after the last "status" on the session clock. Once the block is
    // applied that clock runs three times faster for 1.5 s of real time (3 s gained), then at the
    // real pace again, so the lease lapses about 2 s later instead of 5. The helper's pings come
    // every 0.67 s meanwhile; only a stall of over 2 s in them would look like a silent helper.
    const blocker::SessionClock real = blocker::SessionClock::system();
    const auto fastFrom = std::make_shared<std::atomic<std::int64_t>>(-1);
    SiteBlockerSystem system = testSystem();
    system.clock.now = [real, fastFrom] {
        const std::int64_t now = real.now();
        const std::int64_t from = fastFrom->load();
        return from < 0 ? now : now + std::clamp<std::int64_t>(2 * (now - from), 0, 3'000);
    };
    SiteBlockerClient client(std::move(system));
    ASSERT_TRUE(client.start(false).isEmpty());
    ASSERT_TRUE(reachesPhase(client, u"ready"_s));
    ASSERT_TRUE(client.set("a.com").isEmpty());
    ASSERT_TRUE(test::waitFor([] { return sandbox().hosts() != kOriginalHostsFile; }));
    // No "status" from here on: the lease runs out and the helper clears the block.
    fastFrom->store(real.now());
    ASSERT_TRUE(test::waitFor([] { return sandbox().hosts() == kOriginalHostsFile; }, 12'000));
    EXPECT_TRUE(reachesPhase(client, u"stopped"_s));
}

TEST_F(SiteBlockerClientTest, aDeclinedPromptOrABusyLockEndInErrorWithTheirText)
{
    {
        SiteBlockerClient client(testSystem([](const std::string &, const std::vector<std::string> &) {
            return ElevatedStart{.outcome = ElevatedStart::Outcome::Cancelled};
        }));
        ASSERT_TRUE(client.start(false).isEmpty());
        ASSERT_TRUE(reachesPhase(client, u"error"_s));
        EXPECT_EQ(blockerText(client.status(), u"error"_s),
                  u"Permissão cancelada. Nenhum bloqueio foi ativado."_s);
        EXPECT_TRUE(socketsLeft().empty());
    }
    {
        // Held here as another helper's session would hold it.
        blocker::BlockerLock other;
        ASSERT_TRUE(test::waitFor([&] {
            other = blocker::BlockerLock::take();
            return other.held();
        }));
        SiteBlockerClient client(testSystem());
        ASSERT_TRUE(client.start(false).isEmpty());
        ASSERT_TRUE(reachesPhase(client, u"error"_s));
        EXPECT_EQ(blockerText(client.status(), u"error"_s), u"Outro bloqueador novo está em uso."_s);
        // A new session may start after an error.
        other.release();
        ASSERT_TRUE(client.start(false).isEmpty());
        ASSERT_TRUE(reachesPhase(client, u"ready"_s));
        client.stop();
        ASSERT_TRUE(reachesPhase(client, u"stopped"_s));
    }
    EXPECT_EQ(sandbox().hosts(), kOriginalHostsFile);
}

TEST_F(SiteBlockerClientTest, theServiceIsInstalledUsedAndRemoved)
{
    SiteBlockerClient client(testSystem());
    EXPECT_EQ(client.helperInstallState(), "missing");
    ASSERT_TRUE(client.handle(blockerCall(u"install"_s)).isSuccess());
    EXPECT_EQ(*client.helper().find(u"working"_s), Value(true));
    EXPECT_EQ(client.install(), u"Aguarde a operação anterior terminar."_s);
    ASSERT_TRUE(taskEnds(client));
    EXPECT_EQ(client.helper(),
              (ValueMap{{u"state"_s, u"ready"_s}, {u"working"_s, false}, {u"error"_s, u""_s}}));
    EXPECT_EQ(test::readWholeFile(sandbox().helperFolder() + "/owner.sid"), blocker::userSidOf(::getuid()));

    ASSERT_TRUE(client.handle(blockerCall(u"start"_s, true)).isSuccess());
    ASSERT_TRUE(reachesPhase(client, u"ready"_s)) << blockerText(client.status(), u"error"_s).toStdString();
    ASSERT_TRUE(client.set("a.com").isEmpty());
    ASSERT_TRUE(test::waitFor([&] { return blockerText(client.status(), u"applied"_s) == u"a.com"_s; }));
    EXPECT_NE(sandbox().hosts(), kOriginalHostsFile);

    // A second window finds the service busy. It tries to connect for 5 s of its session clock
    // before it says so; here that clock runs ten times faster, so it gives up after half a
    // second. It never holds a session, so no other limit of that clock comes into play.
    SiteBlockerSystem impatient = testSystem();
    const blocker::SessionClock real = blocker::SessionClock::system();
    const std::int64_t secondFrom = real.now();
    impatient.clock.now = [real, secondFrom] { return secondFrom + 10 * (real.now() - secondFrom); };
    SiteBlockerClient second(std::move(impatient));
    ASSERT_TRUE(second.start(true).isEmpty());
    // The first window goes on renewing its lease meanwhile, as the app does: a lapsed lease
    // would end its session and free the service before the second one gives up.
    const bool secondRefused = test::waitFor(
        [&] {
            (void)client.status();
            return blockerText(second.status(), u"phase"_s) == u"error"_s;
        },
        10'000);
    ASSERT_TRUE(secondRefused) << "second: " << blockerText(second.status(), u"phase"_s).toStdString()
                               << ", first: " << blockerText(client.status(), u"phase"_s).toStdString();
    EXPECT_EQ(blockerText(second.status(), u"error"_s),
              u"O bloqueador já está em uso em outra janela do Tirven."_s);
    // The refused window left the running session and its block alone.
    EXPECT_EQ(blockerText(client.status(), u"phase"_s), u"ready"_s);
    EXPECT_EQ(blockerText(client.status(), u"applied"_s), u"a.com"_s);
    EXPECT_NE(sandbox().hosts(), kOriginalHostsFile);

    client.stop();
    ASSERT_TRUE(reachesPhase(client, u"stopped"_s));
    EXPECT_EQ(sandbox().hosts(), kOriginalHostsFile);

    // Stopping the service during a session: the session clears the block and says STOPPED.
    ASSERT_TRUE(client.start(true).isEmpty());
    ASSERT_TRUE(reachesPhase(client, u"ready"_s)) << blockerText(client.status(), u"error"_s).toStdString();
    ASSERT_TRUE(client.set("c.com").isEmpty());
    ASSERT_TRUE(test::waitFor([&] { return blockerText(client.status(), u"applied"_s) == u"c.com"_s; }));
    ASSERT_TRUE(blocker::systemServiceManager()->sendStop());
    ASSERT_TRUE(reachesPhase(client, u"stopped"_s));
    EXPECT_EQ(sandbox().hosts(), kOriginalHostsFile);

    ASSERT_TRUE(client.uninstall().isEmpty());
    ASSERT_TRUE(taskEnds(client));
    EXPECT_EQ(client.helper(),
              (ValueMap{{u"state"_s, u"missing"_s}, {u"working"_s, false}, {u"error"_s, u""_s}}));
    EXPECT_FALSE(std::filesystem::exists(sandbox().helperFolder()));
}

TEST_F(SiteBlockerClientTest, aRemovalThatCannotClearTheBlockSaysSo)
{
    SiteBlockerClient client(testSystem());
    ASSERT_TRUE(client.install().isEmpty());
    ASSERT_TRUE(taskEnds(client));
    ASSERT_EQ(client.helperInstallState(), "ready");
    // A block the service's own session could not take out: its file was edited by hand.
    const std::string stale = kOriginalHostsFile + std::string(blocker::kBeginMarker) + "0.0.0.0 a.com\r\n"
        + std::string(blocker::kEndMarker);
    sandbox().writeHosts(stale);
    ASSERT_TRUE(client.uninstall().isEmpty());
    ASSERT_TRUE(taskEnds(client));
    EXPECT_EQ(
        blockerText(client.helper(), u"error"_s),
        u"O ajudante foi removido, mas o bloqueio de sites ficou no arquivo hosts. Use Recuperar acesso no cadeado."_s);
    EXPECT_EQ(client.helperInstallState(), "missing");
    EXPECT_EQ(sandbox().hosts(), stale);
}

TEST_F(SiteBlockerClientTest, anInstallationOfAnotherProgramUserOrVersionAsksForAnUpdate)
{
    SiteBlockerClient client(testSystem());
    ASSERT_TRUE(client.install().isEmpty());
    ASSERT_TRUE(taskEnds(client));
    const std::string folder = sandbox().helperFolder();
    test::writeWholeFile(folder + "/version.txt", "1\r\n");
    EXPECT_EQ(client.helperInstallState(), "ready");
    test::writeWholeFile(folder + "/version.txt", "2");
    EXPECT_EQ(client.helperInstallState(), "update");
    test::writeWholeFile(folder + "/version.txt", "1");
    test::writeWholeFile(folder + "/owner.sid", blocker::userSidOf(::getuid() + 1));
    EXPECT_EQ(client.helperInstallState(), "update");
    test::writeWholeFile(folder + "/owner.sid", blocker::userSidOf(::getuid()));
    ASSERT_EQ(client.helperInstallState(), "ready");

    std::unique_ptr<blocker::ServiceManager> manager = blocker::systemServiceManager();
    ASSERT_TRUE(manager->install("\"/usr/bin/other\" --service"));
    EXPECT_EQ(client.helperInstallState(), "update");
    // And the helper refuses to install over it or remove it.
    ASSERT_TRUE(client.uninstall().isEmpty());
    ASSERT_TRUE(taskEnds(client));
    EXPECT_EQ(blockerText(client.helper(), u"error"_s),
              u"Já existe outro serviço com o nome do ajudante. Nada foi alterado."_s);
}

TEST(HelperSessionDriver, theHostsEndFollowsTheProtocol)
{
    struct Rig {
        int host = -1;
        int helper = -1;
        std::int64_t now = 0;
        SiteBlockerState state;
        Rig()
        {
            int pair[2];
            EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair), 0);
            host = pair[0];
            helper = pair[1];
            state.phase = "starting";
        }
        ~Rig()
        {
            blocker::closeFd(host);
            blocker::closeFd(helper);
        }
        std::vector<std::string> sent()
        {
            std::vector<std::string> out;
            for (auto r = blocker::readMessage(helper); r.status == blocker::Received::Status::Message;
                 r = blocker::readMessage(helper))
                out.push_back(r.bytes);
            return out;
        }
    };
    using Sent = std::vector<std::string>;

    {
        // An error reply: STOP follows, and the closing STOPPED leaves the helper's text.
        Rig rig;
        blocker::writeMessage(rig.helper, "ERR:Lista inválida.");
        blocker::writeMessage(rig.helper, "STOPPED");
        const blocker::SessionClock clock{.now = [&] { return rig.now; },
                                          .sleep = [&](int ms) { rig.now += ms; }};
        EXPECT_TRUE(driveHelperSession(rig.state, rig.host, clock));
        EXPECT_EQ(rig.sent(), (Sent{"SET:", "STOP"}));
        EXPECT_EQ(rig.state.phase, "error");
        EXPECT_EQ(rig.state.error, "Lista inválida.");
    }
    {
        // An unchanged list is pinged every 2 s, a changed one sent at once; the lease ends it.
        Rig rig;
        const blocker::SessionClock clock{.now = [&] { return rig.now; },
                                          .sleep =
                                              [&](int ms) {
                                                  rig.now += ms;
                                                  blocker::writeMessage(rig.helper, "OK:");
                                                  if (rig.now == 3000) {
                                                      std::lock_guard lock(rig.state.mutex);
                                                      rig.state.wanted = "a.com";
                                                  }
                                                  if (rig.now < 4000) {
                                                      std::lock_guard lock(rig.state.mutex);
                                                      rig.state.lastRenewal = rig.now;
                                                  }
                                                  if (rig.now == 9500)
                                                      blocker::writeMessage(rig.helper, "STOPPED");
                                              }};
        EXPECT_TRUE(driveHelperSession(rig.state, rig.host, clock));
        EXPECT_EQ(rig.sent(), (Sent{"SET:", "PING", "SET:a.com", "PING", "PING", "STOP"}));
        EXPECT_EQ(rig.state.phase, "stopped");
    }
    {
        // A helper that never answers: the session gives up after 6 s.
        Rig rig;
        const blocker::SessionClock clock{.now = [&] { return rig.now; },
                                          .sleep =
                                              [&](int ms) {
                                                  rig.now += ms;
                                                  std::lock_guard lock(rig.state.mutex);
                                                  rig.state.lastRenewal = rig.now;
                                              }};
        EXPECT_FALSE(driveHelperSession(rig.state, rig.host, clock));
        EXPECT_GT(rig.now, 6000);
        EXPECT_LT(rig.now, 6200);
    }
}
