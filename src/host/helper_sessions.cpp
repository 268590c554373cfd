/*
 * Runs one blocking session with the site-blocker helper, either a one-shot process started for it
 * or the installed service. Both ways establish a socket connection, check by pid and uid who is
 * at the other end, and then let driveHelperSession exchange messages until the helper confirms
 * the stop or the connection is given up. The session and the app meet in SiteBlockerState, under
 * its mutex: the app's wishes are read from it, and phase, applied list and error are written
 * back. The first error recorded through setSessionError stays, so later, more general ones do not
 * hide it.
 */
#include "host/helper_sessions.h"

#include "site_blocker/blocker_paths.h"
#include "site_blocker/hosts_block.h"
#include "site_blocker/local_socket.h"
#include "site_blocker/service_identity.h"
#include "site_blocker/service_manager.h"

#include <sys/stat.h>
#include <unistd.h>

namespace tirven {

namespace {

// How old the last renewal may grow before the session stops by itself, so an app that no longer
// renews does not keep the block going.
constexpr std::int64_t kLeaseMs = 5000;
constexpr std::int64_t kPingMs = 2000;
// Counted from the last message received. It is three ping intervals long, so one late answer does
// not end the session.
constexpr std::int64_t kSilentHelperMs = 6000;
constexpr std::int64_t kStopAnswerMs = 6000;
constexpr int kSessionPassMs = 50;

const std::string kNoGuid = "Falha ao criar conexão segura.";
const std::string kNotProtected = "Falha ao proteger a conexão.";
const std::string kNoSocket = "Falha ao abrir conexão local.";
const std::string kCancelled = "Permissão cancelada. Nenhum bloqueio foi ativado.";
const std::string kNotStarted = "Não foi possível iniciar o auxiliar. Verifique se o pacote está completo.";
const std::string kNotConnected = "O auxiliar não confirmou a conexão. Nenhum bloqueio foi confirmado.";
const std::string kServiceDown =
    "O ajudante do bloqueador não iniciou. Tente Só nesta abertura ou autorize de novo.";
const std::string kServiceBusy = "O bloqueador já está em uso em outra janela do Tirven.";
const std::string kServiceSilent = "O ajudante do bloqueador não respondeu. Nenhum bloqueio foi ativado.";
const std::string kUnconfirmedEnd =
    "Conexão encerrada sem confirmação. Use Recuperar acesso para garantir a liberação dos sites.";
const std::string kBadReply = "Resposta inválida do auxiliar.";

// The one-shot socket lies in the user's own runtime folder, which nobody else may enter.
bool runtimeFolderIsPrivate()
{
    // lstat does not follow a symbolic link, so a link in place of the folder fails the directory
    // test. Mode 0700 passes; 0750 leaves 050 after the mask and fails.
    struct stat st { };
    const std::string folder = blocker::runtimeFolderOf(::getuid());
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()
        && (st.st_mode & 077) == 0;
}

// A one-shot helper that ends is reaped here, after its session, so that it leaves no zombie;
// it is never ended from this side.
void reapWhenEnded(HelperProcess &process, const blocker::SessionClock &clock,
                   const std::atomic<bool> &closing)
{
    // The call to running() is what reaps the child. The wait is at most 300 naps of 100 ms, about
    // 30 s, and ends early when closing is set.
    for (int waited = 0; waited < 30'000 && !closing.load() && process.running(); waited += 100)
        clock.sleep(100);
}

} // namespace

void setSessionError(SiteBlockerState &state, const std::string &text)
{
    std::lock_guard lock(state.mutex);
    state.phase = "error";
    // Keeps an earlier text, such as the helper's own ERR message, when a caller adds a general
    // one afterwards.
    if (state.error.empty())
        state.error = text;
}

// Each pass copies the wishes out of the state, writes at most one message, reads at most one and
// sleeps 50 ms. Returns true only when STOPPED arrived; false means the end of the block is
// unconfirmed. The caller keeps ownership of fd. It must run on another thread than the one that
// renews the lease, as it blocks until the session ends.
bool driveHelperSession(SiteBlockerState &state, int fd, const blocker::SessionClock &clock)
{
    std::string lastSent;
    // An empty list equals the initial lastSent, so without this flag a first empty "SET:" would
    // never be sent.
    bool first = true;
    std::int64_t lastWrite = 0;
    std::int64_t lastRead = clock.now();
    bool stopSent = false;
    std::int64_t stopTime = 0;
    bool writeFailed = false;
    bool done = false;
    for (;;) {
        std::string wanted;
        bool mustEnd = false;
        {
            // Held only for the copy, so the app is not kept waiting while the socket is written.
            std::lock_guard lock(state.mutex);
            wanted = state.wanted;
            // With a last renewal at 10000, the session goes on at 15000 and stops from 15001.
            mustEnd = state.stopRequested || clock.now() - state.lastRenewal > kLeaseMs;
        }
        // STOP is the last message written; after it the loop only waits for the answer, and
        // changes to the wanted list are ignored.
        if (!stopSent) {
            if (mustEnd) {
                stopSent = true;
                stopTime = clock.now();
                {
                    std::lock_guard lock(state.mutex);
                    state.phase = "stopping";
                }
                writeFailed = !blocker::writeMessage(fd, "STOP");
            } else if (!first && wanted == lastSent) {
                // Pings only fill silence: a SET also moves lastWrite, so the next ping comes 2000
                // ms after it.
                if (clock.now() - lastWrite >= kPingMs) {
                    writeFailed = !blocker::writeMessage(fd, "PING");
                    lastWrite = clock.now();
                }
            } else {
                writeFailed = !blocker::writeMessage(fd, "SET:" + wanted);
                lastSent = wanted;
                first = false;
                lastWrite = clock.now();
            }
        }

        const blocker::Received received = blocker::readMessage(fd);
        if (received.status == blocker::Received::Status::Message) {
            const std::string &m = received.bytes;
            lastRead = clock.now();
            // Covers the handling of the message and is released before the sleep below.
            std::lock_guard lock(state.mutex);
            if (m == "STOPPED") {
                state.applied.clear();
                // A stop that followed an error ends in "error", so the app does not take it for
                // an ordinary stop.
                state.phase = state.error.empty() ? "stopped" : "error";
                done = true;
            } else if (m.starts_with("OK:")) {
                state.applied = m.substr(3);
                // An OK that was still on its way when STOP was sent updates the applied list but
                // must not turn "stopping" back into "ready".
                if (!stopSent && state.error.empty())
                    state.phase = "ready";
            } else if (m.size() >= 4 && m.starts_with("ERR:")) {
                state.error = m.substr(4);
                // An error does not leave the loop: the next pass sends STOP, so that the helper
                // can still confirm the release.
                state.stopRequested = true;
            } else {
                state.error = kBadReply;
                state.stopRequested = true;
            }
        } else if (received.status != blocker::Received::Status::Nothing) {
            // The connection is closed or broken, so no confirmation can come any more.
            break;
        }
        // Stands after the read, so a STOPPED that arrived in this same pass still counts even if
        // the write failed or time ran out.
        if (writeFailed || (stopSent && clock.now() - stopTime > kStopAnswerMs)
            || clock.now() - lastRead > kSilentHelperMs)
            break;
        if (done)
            break;
        clock.sleep(kSessionPassMs);
    }
    return done;
}

// The order matters: the socket must listen before the helper starts, since the helper connects
// back to it, and the socket is removed as soon as one client is taken or the wait is over.
void runOneShotSession(std::shared_ptr<SiteBlockerState> state, std::string helperPath,
                       SiteBlockerSystem system, std::shared_ptr<const std::atomic<bool>> closing)
{
    const std::string guid = blocker::newBracedGuid();
    if (guid.empty()) {
        setSessionError(*state, kNoGuid);
        return;
    }
    if (!runtimeFolderIsPrivate()) {
        setSessionError(*state, kNotProtected);
        return;
    }
    const std::string path = blocker::oneShotSocketPath(::getuid(), guid);
    int listener = blocker::listenAt(path);
    if (listener < 0) {
        setSessionError(*state, kNoSocket);
        return;
    }
    const auto closeListener = [&] {
        blocker::closeFd(listener);
        ::unlink(path.c_str());
    };
    // The guid is the part of the socket's path that the helper cannot know by itself; it goes
    // along with our pid.
    const ElevatedStart started = system.elevator(helperPath, {guid, std::to_string(::getpid())});
    if (started.outcome != ElevatedStart::Outcome::Started || !started.process) {
        // The socket goes first: once the app sees the error, nothing of the session is left.
        closeListener();
        setSessionError(*state,
                        started.outcome == ElevatedStart::Outcome::Cancelled ? kCancelled : kNotStarted);
        return;
    }
    HelperProcess &helper = *started.process;
    // Both must match: the pid of the process started above and the trusted owner's uid. Another
    // program of the same user that connects first fails this test.
    const auto isHelper = [&](int client) {
        blocker::PeerCredentials peer;
        return blocker::peerCredentials(client, peer) && peer.pid == helper.pid()
            && peer.uid == blocker::blockerPaths().trustedOwner;
    };

    int client = -1;
    bool ranSession = false;
    // While an elevation prompt may still be up, the wait covers it as an elevated install's does.
    const std::int64_t deadline = system.clock.now() + (started.prompting ? 180'000 : 10'000);
    // The helper may connect, report and end between two looks: accept before asking whether
    // it still runs.
    for (;;) {
        client = blocker::acceptClient(listener);
        if (client >= 0)
            break;
        if (closing->load() || system.clock.now() >= deadline || !helper.running())
            break;
        system.clock.sleep(50);
    }
    // One last look, for a helper that connected after the accept above and had already ended when
    // running() was asked.
    if (client < 0)
        client = blocker::acceptClient(listener);
    closeListener(); // nobody else may connect from here on
    if (client >= 0 && isHelper(client)) {
        ranSession = true;
        // Takes effect only when the session has left no error of its own.
        if (!driveHelperSession(*state, client, system.clock))
            setSessionError(*state, kUnconfirmedEnd);
    } else if (client < 0 && helper.exitCode() && isElevationRefusal(*helper.exitCode())) {
        // Recorded before the general kNotConnected below, which then leaves it in place.
        setSessionError(*state, kCancelled); // pkexec's prompt was dismissed after all
    }
    if (!ranSession) {
        if (client >= 0 && isHelper(client)) {
            const blocker::Received reply = blocker::readMessage(client, 512);
            if (reply.status == blocker::Received::Status::Message && reply.bytes.size() > 4
                && reply.bytes.starts_with("ERR:"))
                setSessionError(*state, reply.bytes.substr(4));
        }
        setSessionError(*state, kNotConnected);
    }
    blocker::closeFd(client);
    // Comes after the socket is closed, so the connection is not held open during a wait of up to
    // 30 s.
    reapWhenEnded(helper, system.clock, *closing);
}

// The service is not our child, so nothing is reaped here. `closing` cuts short the waits for its
// start and for the connection; a running session ends through stopRequested or the lapsed lease
// instead.
void runServiceSession(std::shared_ptr<SiteBlockerState> state, SiteBlockerSystem system,
                       std::shared_ptr<const std::atomic<bool>> closing)
{
    std::string folder;
    std::unique_ptr<blocker::ServiceManager> manager = system.serviceManager();
    std::string commandLine;
    pid_t servicePid = 0;
    bool running = false;
    // The registered command line must belong to our folder before the service is started or
    // talked to.
    if (blocker::helperFolderPath(folder) && manager
        && manager->lookup(commandLine) == blocker::ServiceManager::Lookup::Present
        && blocker::isOurService(commandLine, folder)) {
        // Up to 100 queries 100 ms apart, about 10 s. A stopped service is asked to start and then
        // polled like one that is still starting.
        for (int query = 0; query < 100 && !running && !closing->load(); ++query) {
            blocker::ServiceStatus status;
            if (!manager->queryStatus(status))
                break;
            if (status.state == blocker::ServiceStatus::State::Running) {
                running = true;
                // Kept to compare with the socket's peer, so a service restarted since then no
                // longer matches.
                servicePid = status.pid;
                break;
            }
            if (status.state == blocker::ServiceStatus::State::Stopped && !manager->start())
                break;
            system.clock.sleep(100);
        }
    }
    if (!running) {
        setSessionError(*state, kServiceDown);
        return;
    }

    bool busy = false;
    const std::int64_t firstTry = system.clock.now();
    for (;;) {
        int fd = -1;
        const blocker::ConnectResult result = blocker::connectTo(blocker::blockerPaths().serviceSocket, fd);
        if (result == blocker::ConnectResult::Connected) {
            blocker::PeerCredentials peer;
            // A peer that is not the service just found running is dropped before a message is
            // exchanged, and no further try is made.
            if (blocker::peerCredentials(fd, peer) && peer.pid == servicePid
                && peer.uid == blocker::blockerPaths().trustedOwner) {
                if (!driveHelperSession(*state, fd, system.clock))
                    setSessionError(*state, kUnconfirmedEnd);
                blocker::closeFd(fd);
                return;
            }
            blocker::closeFd(fd);
            busy = false;
            break;
        }
        if (result == blocker::ConnectResult::Failed)
            break;
        // Follows the latest retried attempt, so when the 5 s run out the message tells a service
        // in use elsewhere from one that does not answer.
        busy = result == blocker::ConnectResult::Busy;
        if (closing->load() || system.clock.now() - firstTry >= 5000)
            break;
        system.clock.sleep(100);
    }
    setSessionError(*state, busy ? kServiceBusy : kServiceSilent);
}

} // namespace tirven
