/*
 * Runs a blocking session over a connected socket, and the server loop that gives the service's
 * clients such sessions one after another. A session takes the blocker lock, clears any earlier
 * block and then answers commands until a stop, an error, silence or a false `alive`. Once it has
 * said it is ready, each way out passes through releaseSession, which takes the block out again.
 * The server makes a new listening socket for each client and closes it before the session starts.
 */
#include "site_blocker/helper_session.h"

#include "site_blocker/blocker_paths.h"
#include "site_blocker/hosts_block.h"
#include "site_blocker/local_socket.h"
#include "site_blocker/session_command.h"

#include <chrono>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tirven::blocker {

namespace {

constexpr std::string_view kLockBusy = "ERR:Outro bloqueador novo está em uso.";
constexpr std::string_view kPrepareFailed =
    "ERR:Não foi possível preparar o bloqueio. O arquivo hosts foi "
    "preservado; verifique permissões ou regras alteradas manualmente.";
constexpr std::string_view kInvalidList = "ERR:Lista inválida.";
constexpr std::string_view kApplyFailed =
    "ERR:Não foi possível aplicar as regras. O bloqueio não foi confirmado.";
constexpr std::string_view kFlushFailed =
    "ERR:Não foi possível atualizar o cache DNS. O bloqueio será liberado.";
constexpr std::string_view kInvalidCommand = "ERR:Comando inválido.";
constexpr std::string_view kReleaseFailed = "ERR:Falha ao liberar. Use Recuperar acesso no cadeado.";

// The longest time without a served command. A host that wants to keep its block must send
// something, such as a ping, more often than this.
constexpr std::int64_t kSilenceMs = 8000;
constexpr int kPassMs = 50;

SessionResult releaseSession(int fd, const std::string &hostsPath, const SessionClock &clock)
{
    bool removed = false;
    // Up to 20 tries, 100 ms apart, so about two seconds; an empty site list takes the block out.
    for (int attempt = 0; attempt < 20 && !removed; ++attempt) {
        removed = hostsBlock(hostsPath, {});
        if (!removed)
            clock.sleep(100);
    }
    // Flushed even when the removal failed, but only both together are reported as STOPPED.
    const bool flushed = flushDnsCache();
    if (removed && flushed) {
        (void)writeMessage(fd, "STOPPED");
        return SessionStopped;
    }
    (void)writeMessage(fd, kReleaseFailed);
    return SessionReleaseFailed;
}

} // namespace

SessionClock SessionClock::system()
{
    return {
        .now =
            [] {
                // The steady clock does not jump when the system time is set, which could
                // otherwise end a session early or stretch its silence.
                return std::int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
            },
        .sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); },
    };
}

SessionResult helperSession(int fd, const std::function<bool()> &alive, const SessionClock &clock)
{
    // Held until the function returns, so the release at the end still runs under the lock.
    BlockerLock lock = BlockerLock::take();
    if (!lock.held()) {
        (void)writeMessage(fd, kLockBusy);
        return SessionLockBusy;
    }
    const std::string hostsPath = blockerPaths().hostsFile;
    // Applying the empty list proves that the hosts file can be written and removes an older
    // block. A failure here returns without releaseSession, since no list of this session has been
    // applied yet.
    if (hostsPath.empty() || !hostsBlock(hostsPath, {}) || !flushDnsCache()) {
        (void)writeMessage(fd, kPrepareFailed);
        return SessionPrepareFailed;
    }
    (void)writeMessage(fd, "OK:");
    // The payload now in force, echoed in each OK reply; a ping before the first list gets a bare
    // "OK:".
    std::string applied;
    std::int64_t last = clock.now();
    // The host may have ended, or a stop may have come, during the preparation.
    if (!alive())
        return releaseSession(fd, hostsPath, clock);

    for (;;) {
        // With the last command served at 10,000 ms, the session ends on the first pass at or
        // after 18,000 ms. Passes without a message do not move `last`.
        if (clock.now() - last >= kSilenceMs)
            break;
        const Received received = readMessage(fd);
        if (received.status == Received::Status::Message) {
            const SessionCommand command = parseSessionCommand(received.bytes);
            if (command.kind == SessionCommand::Kind::Ping) {
                // A reply that cannot be sent ends the session, as a closed peer does.
                if (!writeMessage(fd, "OK:" + applied))
                    break;
            } else if (command.kind == SessionCommand::Kind::Stop) {
                break;
            } else if (command.kind == SessionCommand::Kind::BadList) {
                (void)writeMessage(fd, kInvalidList);
                break;
            } else if (command.kind == SessionCommand::Kind::Set) {
                // A repeated payload is confirmed again without rewriting the hosts file or
                // flushing the cache.
                if (command.payload != applied) {
                    if (!hostsBlock(hostsPath, command.sites)) {
                        (void)writeMessage(fd, kApplyFailed);
                        break;
                    }
                    // The new rules are already in the hosts file here; leaving the loop has the
                    // release take them out again.
                    if (!flushDnsCache()) {
                        (void)writeMessage(fd, kFlushFailed);
                        break;
                    }
                    // Set only after both the write and the flush succeeded, so an OK reply never
                    // names a list that was not applied.
                    applied = command.payload;
                }
                if (!writeMessage(fd, "OK:" + applied))
                    break;
            } else {
                (void)writeMessage(fd, kInvalidCommand);
                break;
            }
            last = clock.now();
        } else if (received.status != Received::Status::Nothing) {
            break; // the peer closed, or a message too long
        }
        clock.sleep(kPassMs);
        if (!alive())
            break;
    }
    return releaseSession(fd, hostsPath, clock);
}

void servicePipeServer(const std::string &socketPath, uid_t ownerUid, const std::function<bool()> &alive,
                       const SessionClock &clock)
{
    const auto waitBeforeRetry = [&] {
        // Waits about a second in steps of 100 ms, so that a stop request is noticed between them.
        for (int step = 0; step < 10 && alive(); ++step)
            clock.sleep(100);
    };
    while (alive()) {
        // One listening socket per client: while a session runs the file stays without a
        // listener, so a second client finds the server busy.
        if (!ensureStateFolder() || !removeStaleSocket(socketPath)) {
            waitBeforeRetry();
            continue;
        }
        int listener = listenAt(socketPath);
        if (listener < 0) {
            waitBeforeRetry();
            continue;
        }
        // Only the user who installed the helper (and root) may connect.
        if (::chown(socketPath.c_str(), ownerUid, gid_t(-1)) != 0 || ::chmod(socketPath.c_str(), 0600) != 0) {
            closeFd(listener);
            ::unlink(socketPath.c_str());
            waitBeforeRetry();
            continue;
        }
        while (alive()) {
            int client = acceptClient(listener);
            if (client < 0) {
                clock.sleep(kPassMs);
                continue;
            }
            closeFd(listener);
            // A client that connected and left before its turn gets no session.
            pollfd entry{.fd = client, .events = POLLIN, .revents = 0};
            // poll reports POLLHUP without being asked for it.
            const bool left = ::poll(&entry, 1, 0) == 1 && (entry.revents & POLLHUP) != 0;
            PeerCredentials peer;
            // Checked again on the connection itself, besides the socket file's mode; a refused
            // client is closed without a reply.
            if (!left && peerCredentials(client, peer) && (peer.uid == ownerUid || peer.uid == 0)) {
                (void)helperSession(client, alive, clock);
                // Leave the last reply readable until the client closes its end (at most 2 s).
                for (int waited = 0; waited < 2000; waited += kPassMs) {
                    // Whatever the client still sends is read and dropped; only its closing or a
                    // failure ends the wait before the 40 passes are over.
                    const Received rest = readMessage(client, 64);
                    if (rest.status == Received::Status::Closed || rest.status == Received::Status::Failed)
                        break;
                    clock.sleep(kPassMs);
                }
            }
            closeFd(client);
            break;
        }
        // Also reached when a stop came before any client did, so the socket file does not outlive
        // the loop.
        closeFd(listener);
        ::unlink(socketPath.c_str());
    }
}

} // namespace tirven::blocker
