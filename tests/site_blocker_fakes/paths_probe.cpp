// Prints the paths a shipped helper uses, one a line, whatever the environment says.
#include "site_blocker/blocker_paths.h"

#include <cstdio>

int main()
{
    const tirven::blocker::BlockerPaths &paths = tirven::blocker::blockerPaths();
    std::printf("%s\n", paths.hostsFile.c_str());
    for (const std::string &part : paths.flushCommand)
        std::printf("%s ", part.c_str());
    std::printf("\n%s\n%s\n%s\n%s\n%s\n%s\n%s\n%u\n", paths.stateFolder.c_str(), paths.lockFile.c_str(),
                paths.serviceSocket.c_str(), paths.runtimeRoot.c_str(), paths.helperFolder.c_str(),
                paths.serviceRegistry.c_str(), tirven::blocker::runtimeFolderOf(1000).c_str(),
                unsigned(paths.trustedOwner));
    return 0;
}
