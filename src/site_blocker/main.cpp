// tirven_site_blocker: the privileged helper that keeps the hosts file's block in step with the
// host's commands. Started through pkexec by the host, or by the service manager.
#include "site_blocker/helper_program.h"

#include <string>
#include <vector>

int main(int argc, char **argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return tirven::blocker::helperMain(arguments);
}
