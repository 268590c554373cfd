/*
 * Drives helperSession() and servicePipeServer() inside the test process, over real local sockets
 * and with a fake clock. Commands are queued before the run, the session works through them on
 * this same thread, and the replies are read once it has ended. Whatever has to happen midway is
 * done from the alive callback or from the clock's sleep. Tests judge a session by its result, its
 * replies, the sandbox's hosts file and the number of cache flushes.
 */
#include "site_blocker/helper_session.h"

#include "site_blocker/blocker_paths.h"
#include "site_blocker/hosts_block.h"
#include "site_blocker/local_socket.h"

#include "blocker_sandbox.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tirven::blocker;
using tirven::test::sandbox;

namespace {

// A connected pair: the session's end and the host's end. The fake clock moves only when the
// session pauses, so 8 s of silence pass without waiting.
struct SessionRig {
    int session = -1;
    int host = -1;
    std::int64_t now = 1'000;
    // The hosts file as it stood at each call of the alive callback, recorded before the test's
    // own function runs.
    std::vector<std::string> hostsSeen;

    SessionRig()
    {
        // A new rig starts from the same hosts file, so tests with several rigs do not depend on
        // what the one before left.
        sandbox().writeHosts("127.0.0.1 localhost\n");
        int pair[2];
        // SOCK_SEQPACKET keeps message borders, so one send is one command. SOCK_NONBLOCK lets
        // replies() come to an end when the queue is empty instead of waiting.
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair), 0);
        session = pair[0];
        host = pair[1];
    }
    ~SessionRig()
    {
        closeFd(session);
        closeFd(host);
    }

    void send(std::string_view message) { ASSERT_TRUE(writeMessage(host, message)); }

    // Without an argument the host counts as alive throughout. A test passes its own function to
    // let the host die or to act between two passes.
    SessionResult run(std::function<bool()> alive = {})
    {
        const SessionClock clock{.now = [this] { return now; }, .sleep = [this](int ms) { now += ms; }};
        return helperSession(
            session,
            [&] {
                hostsSeen.push_back(sandbox().hosts());
                return alive ? alive() : true;
            },
            clock);
    }

    std::vector<std::string> replies()
    {
        std::vector<std::string> out;
        // Stops at the first status that is not a message, whether the queue is empty or the peer
        // has closed. The messages are used up, so a second call does not return them again.
        for (Received r = readMessage(host); r.status == Received::Status::Message; r = readMessage(host))
            out.push_back(r.bytes);
        return out;
    }
};

using Replies = std::vector<std::string>;

} // namespace

// The first "OK:" answers no command: the session sends it once it is prepared. Five commands
// therefore give six replies, and the list after "OK:" is the one then in force.
TEST(HelperSession, setPingAndStopKeepTheBlockInStep)
{
    SessionRig rig;
    const int flushesBefore = sandbox().flushes();
    rig.send("PING");
    rig.send("SET:a.com\nb.com");
    rig.send("SET:a.com\nb.com");
    rig.send("PING");
    rig.send("STOP");
    EXPECT_EQ(rig.run(), SessionStopped);
    EXPECT_EQ(rig.replies(),
              (Replies{"OK:", "OK:", "OK:a.com\nb.com", "OK:a.com\nb.com", "OK:a.com\nb.com", "STOPPED"}));
    // The block stood while the session ran, and the file is back as it was.
    EXPECT_NE(rig.hostsSeen.at(2).find("0.0.0.0 www.b.com\r\n"), std::string::npos);
    EXPECT_EQ(sandbox().hosts(), "127.0.0.1 localhost\n");
    // Preparation, one change (the repeated list costs nothing) and the release.
    EXPECT_EQ(sandbox().flushes(), flushesBefore + 3);
}

TEST(HelperSession, anEmptyListRemovesTheBlock)
{
    SessionRig rig;
    rig.send("SET:a.com");
    // An empty list is no stop: the session stays open and confirms it with nothing after the
    // colon.
    rig.send("SET:");
    rig.send("STOP");
    EXPECT_EQ(rig.run(), SessionStopped);
    EXPECT_EQ(rig.replies(), (Replies{"OK:", "OK:a.com", "OK:", "STOPPED"}));
    // Entry 0 was taken before the first command, entry 1 with a.com blocked, and entry 2 after
    // the empty list.
    EXPECT_EQ(rig.hostsSeen.at(2), "127.0.0.1 localhost\n"); // after the empty list
}

TEST(HelperSession, badCommandsEndTheSessionWithTheirError)
{
    struct Case {
        std::string message;
        Replies replies;
    };
    const Case cases[] = {
        {"ping", {"OK:", "OK:a.com", "ERR:Comando inválido.", "STOPPED"}},
        {"STOP ", {"OK:", "OK:a.com", "ERR:Comando inválido.", "STOPPED"}},
        {"SETa.com", {"OK:", "OK:a.com", "ERR:Comando inválido.", "STOPPED"}},
        {"SET:a.com\n", {"OK:", "OK:a.com", "ERR:Lista inválida.", "STOPPED"}},
        {"SET:www.a.com", {"OK:", "OK:a.com", "ERR:Lista inválida.", "STOPPED"}},
        {std::string(14'001, 'P'), {"OK:", "OK:a.com", "STOPPED"}},
    };
    for (const Case &c : cases) {
        SessionRig rig;
        rig.send("SET:a.com");
        rig.send(c.message);
        rig.send("PING"); // never read: the session is over
        EXPECT_EQ(rig.run(), SessionStopped);
        EXPECT_EQ(rig.replies(), c.replies) << c.message.substr(0, 20);
        EXPECT_EQ(sandbox().hosts(), "127.0.0.1 localhost\n");
    }
}

TEST(HelperSession, silenceAClosedPeerOrADeadHostRemoveTheBlock)
{
    {
        SessionRig rig;
        rig.send("SET:a.com");
        EXPECT_EQ(rig.run(), SessionStopped);
        // The fake clock starts at 1,000, so the limit is counted from there.
        EXPECT_GE(rig.now, 1'000 + 8'000); // ended by eight seconds without a message
        EXPECT_EQ(rig.replies(), (Replies{"OK:", "OK:a.com", "STOPPED"}));
    }
    {
        SessionRig rig;
        // The list is queued before shutdown() closes the host's sending side. The session then
        // meets the end of input, and has to finish on that alone, before the eight seconds of
        // silence are over.
        rig.send("SET:a.com");
        ::shutdown(rig.host, SHUT_WR);
        EXPECT_EQ(rig.run(), SessionStopped);
        EXPECT_LT(rig.now, 1'000 + 8'000);
    }
    {
        SessionRig rig;
        rig.send("SET:a.com");
        int passes = 0;
        // True on passes 1 and 2 and false on the third. By then the list has been applied, so
        // there is a block to release.
        EXPECT_EQ(rig.run([&] { return ++passes < 3; }), SessionStopped);
        EXPECT_EQ(rig.replies(), (Replies{"OK:", "OK:a.com", "STOPPED"}));
    }
    EXPECT_EQ(sandbox().hosts(), "127.0.0.1 localhost\n");
}

TEST(HelperSession, aBusyLockARefusedFileOrAFailingFlushEndTheSessionEarly)
{
    {
        SessionRig rig;
        // Holds the lock until the end of this scope, so the session cannot get it.
        BlockerLock other = BlockerLock::take();
        ASSERT_TRUE(other.held());
        EXPECT_EQ(rig.run(), SessionLockBusy);
        // A single reply: there is no greeting, because nothing was prepared, and no "STOPPED",
        // because nothing had to be released.
        EXPECT_EQ(rig.replies(), (Replies{"ERR:Outro bloqueador novo está em uso."}));
    }
    const std::string prepare = "ERR:Não foi possível preparar o bloqueio. O arquivo hosts foi preservado; "
                                "verifique permissões ou regras alteradas manualmente.";
    {
        SessionRig rig;
        // A block between the helper's markers that the session refuses to take over. The file
        // must come out of the failed preparation exactly as it went in.
        const std::string edited = "x\r\n# BEGIN TIRVEN.DAXO SITE BLOCKER V1\r\n0.0.0.0 a.com\r\n"
                                   "# END TIRVEN.DAXO SITE BLOCKER V1\r\n";
        sandbox().writeHosts(edited);
        EXPECT_EQ(rig.run(), SessionPrepareFailed);
        EXPECT_EQ(rig.replies(), (Replies{prepare}));
        EXPECT_EQ(sandbox().hosts(), edited);
        EXPECT_TRUE(BlockerLock::take().held()); // released
    }
    {
        SessionRig rig;
        // A flush that fails during preparation gives the same result and text as a refused file.
        // The setting belongs to the shared sandbox, so it is cleared right after the run.
        sandbox().setFlushFails(true);
        EXPECT_EQ(rig.run(), SessionPrepareFailed);
        sandbox().setFlushFails(false);
        EXPECT_EQ(rig.replies(), (Replies{prepare}));
    }
}

TEST(HelperSession, aFailingFlushAfterAChangeEndsTheSessionAndTheReleaseReportsIt)
{
    SessionRig rig;
    rig.send("SET:a.com");
    int passes = 0;
    // Once the first list is applied the flush starts failing and a second list arrives.
    const SessionResult result = rig.run([&] {
        // The callback runs before a message is read: pass 1 comes before SET:a.com, and pass 2
        // after it has been applied.
        if (++passes == 2) {
            sandbox().setFlushFails(true);
            rig.send("SET:b.com");
        }
        return true;
    });
    // Cleared only after run() has returned, so the flush of the release fails as well. That is
    // why the result is SessionReleaseFailed and the last reply takes the place of "STOPPED".
    sandbox().setFlushFails(false);
    EXPECT_EQ(result, SessionReleaseFailed);
    EXPECT_EQ(
        rig.replies(),
        (Replies{"OK:", "OK:a.com", "ERR:Não foi possível atualizar o cache DNS. O bloqueio será liberado.",
                 "ERR:Falha ao liberar. Use Recuperar acesso no cadeado."}));
    // The block itself is gone; only the cache could not be flushed.
    EXPECT_EQ(sandbox().hosts(), "127.0.0.1 localhost\n");
}

TEST(HelperSession, theServiceServesNoClientThatLeftBeforeItsTurn)
{
    sandbox().writeHosts("127.0.0.1 localhost\n");
    const std::string socket = blockerPaths().serviceSocket;
    const int flushesBefore = sandbox().flushes();
    // The server runs on this thread; each of its pauses plays the clients' next step.
    int step = 0;
    int second = -1;
    std::vector<std::string> secondReplies;
    std::int64_t now = 0;
    // The values of step: 0 until the first client has come and gone, 1 until the second has
    // connected and sent STOP, 2 while its replies are collected, and 3 once "STOPPED" has
    // arrived.
    const SessionClock clock{.now = [&] { return now; },
                             .sleep =
                                 [&](int ms) {
                                     now += ms;
                                     int fd = -1;
                                     // A failed connection leaves step as it is, so the next pause
                                     // tries again; the server need not be listening at the first
                                     // one.
                                     if (step == 0 && connectTo(socket, fd) == ConnectResult::Connected) {
                                         closeFd(fd); // connects and leaves before it is served
                                         step = 1;
                                     } else if (step == 1
                                                && connectTo(socket, second) == ConnectResult::Connected) {
                                         EXPECT_TRUE(writeMessage(second, "STOP"));
                                         step = 2;
                                     } else if (step == 2) {
                                         // The replies may be spread over several pauses, so they
                                         // are gathered until the last one is "STOPPED".
                                         for (Received r = readMessage(second);
                                              r.status == Received::Status::Message; r = readMessage(second))
                                             secondReplies.push_back(r.bytes);
                                         if (!secondReplies.empty() && secondReplies.back() == "STOPPED") {
                                             closeFd(second);
                                             step = 3;
                                         }
                                     }
                                 }};
    // The server runs until the callback returns false. The limit of 600,000 fake milliseconds
    // ends a run that is stuck, and the check of step below then fails instead of the test
    // hanging.
    servicePipeServer(
        socket, ::getuid(), [&] { return step < 3 && now < 600'000; }, clock);
    closeFd(second);

    EXPECT_EQ(step, 3);
    // One whole session and no more: the greeting, then the answer to STOP.
    EXPECT_EQ(secondReplies, (Replies{"OK:", "STOPPED"}));
    // Only the second client's session prepared and released the block.
    EXPECT_EQ(sandbox().flushes() - flushesBefore, 2);
    EXPECT_EQ(sandbox().hosts(), "127.0.0.1 localhost\n");
}
