/*
 * Starts the helper program, through pkexec or directly, and follows the child until its exit
 * status is collected. Both elevators build an argument vector, hand it to the same spawn routine
 * and wrap the pid in a HelperProcess, whose polling does the reaping. A failed spawn comes back
 * as a default ElevatedStart, whose outcome is Failed.
 */
#include "host/helper_elevation.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace tirven {

namespace {

constexpr char kPkexec[] = "/usr/bin/pkexec";

// Takes argv by value because posix_spawn wants writable char pointers; they point into these
// strings, which must stay unchanged until the spawn returns. Gives -1 on failure.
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
    // Once the child is reaped its pid may go to another process, so the stored code is returned
    // without a second waitpid. A pid of 0 or below would make waitpid match other children.
    if (_exitCode || _pid <= 0)
        return _exitCode;
    int status = 0;
    pid_t ended = 0;
    // WNOHANG gives 0 while the child still runs, which leaves the code unset.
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
    // pkexec ends with 126 for a dismissed dialog and 127 when authorization is not obtained; the
    // 1 stored for a signal is no refusal.
    return exitCode == 126 || exitCode == 127;
}

HelperElevator pkexecElevator()
{
    return [](const std::string &program, const std::vector<std::string> &arguments) {
        // pkexec's own name comes first, then the program it is to run, then that program's
        // arguments.
        std::vector<std::string> argv{kPkexec, program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const pid_t pid = spawnProgram(kPkexec, argv);
        if (pid <= 0)
            return ElevatedStart{};
        // pkexec runs as root from the start, so nothing of it can be read from here: it becomes
        // the helper, in the same process, once the user said yes.
        return ElevatedStart{.outcome = ElevatedStart::Outcome::Started,
                             .process = std::make_shared<HelperProcess>(pid),
                             .prompting = true};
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
