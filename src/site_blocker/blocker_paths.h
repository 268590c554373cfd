// Where the helper and the host find the hosts file, the DNS flush, the lock, the sockets and
// the helper folder. A shipped build has them compiled in; only a build made for the tests
// (TIRVEN_SITE_BLOCKER_TEST_PATHS) reads replacements from the environment.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace tirven::blocker {

struct BlockerPaths {
    std::string hostsFile;
    /** The DNS cache flush: program and arguments, run without a shell. */
    std::vector<std::string> flushCommand;
    /** Root-owned folder of the blocker lock and the service socket. */
    std::string stateFolder;
    std::string lockFile;
    std::string serviceSocket;
    /** Parent of the users' private runtime folders (<root>/<uid>), home of one-shot sockets. */
    std::string runtimeRoot;
    /** The installed service's folder: its program, owner.sid and version.txt. */
    std::string helperFolder;
    /** The fake service manager's registry; empty in a shipped build (systemd). */
    std::string serviceRegistry;
    /** The user that must own the state and helper folders (root in a shipped build). */
    uid_t trustedOwner = 0;
};

/** The paths of this build, read once. */
[[nodiscard]] const BlockerPaths &blockerPaths();

/** The private runtime folder of `uid`, where a one-shot socket lies. */
[[nodiscard]] std::string runtimeFolderOf(uid_t uid);

/** The one-shot socket for a braced GUID text, in the runtime folder of `uid`. */
[[nodiscard]] std::string oneShotSocketPath(uid_t uid, const std::string &guid);

} // namespace tirven::blocker
