// The helper's end of a blocking session: "SET:", "PING" and "STOP" in, "OK:", "ERR:" and
// "STOPPED" out, the hosts-file block kept equal to the last accepted list. Every way out of a
// session that got ready removes the block and flushes the DNS cache before it reports.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

namespace tirven::blocker {

/** Monotonic milliseconds and a pause; the system's by default, a fake one in tests. */
struct SessionClock {
    std::function<std::int64_t()> now;
    std::function<void(int ms)> sleep;

    [[nodiscard]] static SessionClock system();
};

enum SessionResult : int {
    SessionStopped = 0,
    SessionLockBusy = 4,
    SessionReleaseFailed = 5,
    SessionPrepareFailed = 6
};

/** Runs one session on a connected socket until "STOP", an error, 8 s of silence, a closed
 *  peer or alive() turning false. */
[[nodiscard]] SessionResult helperSession(int fd, const std::function<bool()> &alive,
                                          const SessionClock &clock = SessionClock::system());

/** The installed service's server: one client after the other at `socketPath`, each checked to
 *  be `ownerUid` (or root), until alive() turns false. */
void servicePipeServer(const std::string &socketPath, uid_t ownerUid, const std::function<bool()> &alive,
                       const SessionClock &clock = SessionClock::system());

} // namespace tirven::blocker
