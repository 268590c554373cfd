/*
 * Builds the one table of paths that the blocker code reads, and derives the per-user socket names
 * from it. The table starts from the compiled values, takes replacements from the environment in a
 * test build, and only then gets the lock and service socket, which lie in the state folder. The
 * first call to blockerPaths fixes it for the rest of the process.
 */
#include "site_blocker/blocker_paths.h"

#include <cstdlib>
#include <unistd.h>

namespace tirven::blocker {

namespace {

BlockerPaths compiledPaths()
{
    BlockerPaths paths;
    paths.hostsFile = "/etc/hosts";
    paths.flushCommand = {"/usr/bin/resolvectl", "flush-caches"};
    paths.stateFolder = "/run/tirven-site-blocker";
    paths.runtimeRoot = "/run/user";
    paths.helperFolder = "/opt/Tirven.Daxo Site Blocker";
    paths.trustedOwner = 0;
    return paths;
}

#ifdef TIRVEN_SITE_BLOCKER_TEST_PATHS
// Test builds only: the helper runs as the test's own user against temporary files.
void override(std::string &target, const char *name)
{
    // An unset or empty variable leaves the target as it was.
    if (const char *value = std::getenv(name); value && *value)
        target = value;
}
#endif

BlockerPaths loadPaths()
{
    BlockerPaths paths = compiledPaths();
#ifdef TIRVEN_SITE_BLOCKER_TEST_PATHS
    override(paths.hostsFile, "TIRVEN_SITE_BLOCKER_HOSTS");
    std::string flush;
    override(flush, "TIRVEN_SITE_BLOCKER_FLUSH");
    if (!flush.empty())
        paths.flushCommand = {flush};
    override(paths.stateFolder, "TIRVEN_SITE_BLOCKER_STATE");
    override(paths.runtimeRoot, "TIRVEN_SITE_BLOCKER_RUNTIME");
    override(paths.helperFolder, "TIRVEN_SITE_BLOCKER_FOLDER");
    override(paths.serviceRegistry, "TIRVEN_SITE_BLOCKER_REGISTRY");
    paths.trustedOwner = geteuid();
#endif
    // Joined after the replacements, so that a replaced state folder takes its lock and socket
    // along.
    paths.lockFile = paths.stateFolder + "/blocker.lock";
    paths.serviceSocket = paths.stateFolder + "/service.sock";
    return paths;
}

} // namespace

const BlockerPaths &blockerPaths()
{
    static const BlockerPaths paths = loadPaths();
    return paths;
}

std::string runtimeFolderOf(uid_t uid)
{
    return blockerPaths().runtimeRoot + "/" + std::to_string(uid);
}

std::string oneShotSocketPath(uid_t uid, const std::string &guid)
{
    return runtimeFolderOf(uid) + "/tirven-site-blocker-" + guid;
}

} // namespace tirven::blocker
