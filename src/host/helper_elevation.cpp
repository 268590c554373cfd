#include "host/helper_elevation.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace tirven {

namespace {

constexpr char kPkexec[] = "/usr/bin/pkexec";

pid_t spawnProgram(const std::string &program, std::vector<std::string> argv)
{
    std::vector<char *> pointers;
    for (std::string &argument : argv)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Nothing of ours but the standard streams reaches the program.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

std::string executableOf(pid_t pid)
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), path, sizeof path);
    return length > 0 ? std::string(path, std::size_t(length)) : std::string();
}

} // namespace

HelperProcess::HelperProcess(pid_t pid)
    : _pid(pid)
{
}

bool HelperProcess::running()
{
    return !exitCode().has_value();
}

std::optional<int> HelperProcess::exitCode()
{
    if (_exitCode || _pid <= 0)
        return _exitCode;
    int status = 0;
    pid_t ended = 0;
    do
        ended = ::waitpid(_pid, &status, WNOHANG);
    while (ended < 0 && errno == EINTR);
    if (ended == _pid)
        _exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    else if (ended < 0)
        _exitCode = 1; // not our child any more: nothing to wait for
    return _exitCode;
}

bool isElevationRefusal(int exitCode)
{
    return exitCode == 126 || exitCode == 127;
}

HelperElevator pkexecElevator()
{
    return [](const std::string &program, const std::vector<std::string> &arguments) {
        std::vector<std::string> argv{kPkexec, program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const pid_t pid = spawnProgram(kPkexec, argv);
        if (pid <= 0)
            return ElevatedStart{};
        auto process = std::make_shared<HelperProcess>(pid);
        // pkexec becomes the helper in the same process once the user said yes.
        char resolved[PATH_MAX];
        const std::string helper = ::realpath(program.c_str(), resolved) ? std::string(resolved) : program;
        for (;;) {
            if (const std::optional<int> code = process->exitCode()) {
                if (isElevationRefusal(*code))
                    return ElevatedStart{.outcome = ElevatedStart::Outcome::Cancelled};
                return ElevatedStart{.outcome = ElevatedStart::Outcome::Started, .process = process};
            }
            if (executableOf(pid) == helper)
                return ElevatedStart{.outcome = ElevatedStart::Outcome::Started, .process = process};
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    };
}

HelperElevator directElevator()
{
    return [](const std::string &program, const std::vector<std::string> &arguments) {
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const pid_t pid = spawnProgram(program, argv);
        if (pid <= 0)
            return ElevatedStart{};
        return ElevatedStart{.outcome = ElevatedStart::Outcome::Started,
                             .process = std::make_shared<HelperProcess>(pid)};
    };
}

} // namespace tirven
