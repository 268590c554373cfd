// The host's side of a blocking session with the helper: the one-shot helper started elevated
// that connects to a socket the host made, or the installed service's socket. Both drive the
// same loop, which keeps the wanted list applied, pings, enforces the lease and records every
// outcome in the session's state.
#pragma once

#include "host/site_blocker_client.h"

namespace tirven {

/** Records a session failure: phase "error", and `text` unless an error is already recorded. */
void setSessionError(SiteBlockerState &state, const std::string &text);

/** Drives the protocol on a connected socket; true when the helper answered "STOPPED". */
[[nodiscard]] bool driveHelperSession(SiteBlockerState &state, int fd, const blocker::SessionClock &clock);

/** The thread bodies of the two kinds of session. Once `closing` is set, the waits for the
 *  helper's connection, for the service and for the helper's end give up at once. */
void runOneShotSession(std::shared_ptr<SiteBlockerState> state, std::string helperPath,
                       SiteBlockerSystem system, std::shared_ptr<const std::atomic<bool>> closing);
void runServiceSession(std::shared_ptr<SiteBlockerState> state, SiteBlockerSystem system,
                       std::shared_ptr<const std::atomic<bool>> closing);

} // namespace tirven
