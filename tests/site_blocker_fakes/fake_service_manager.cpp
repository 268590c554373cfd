// The tests' service manager: a small JSON registry beside the test's files, and a start that
// spawns the registered command line as its own detached process, as a service manager would.
#include "site_blocker/blocker_paths.h"
#include "site_blocker/service_manager.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program; spawnDetached() copies the list for the service.
extern char **environ;

namespace tirven::blocker {

namespace {

using Json = nlohmann::ordered_json;

// The registry, read and written whole under an exclusive lock of the file itself.
class Registry {
public:
    // Locks before reading, so a load, change and save is one step for other processes. The lock
    // belongs to this open file, so a second Registry opened in the same process while one is
    // alive would wait on it forever.
    Registry()
        : _fd(::open(blockerPaths().serviceRegistry.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (_fd < 0)
            return;
        ::flock(_fd, LOCK_EX);
        std::string text;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(_fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, std::size_t(n));
        // With exceptions off, broken JSON gives a discarded value, which is not an object and is
        // replaced by an empty registry. A newly created file takes the "{}" path.
        _json = Json::parse(text.empty() ? std::string("{}") : text, nullptr, false);
        if (!_json.is_object())
            _json = Json::object();
    }
    ~Registry()
    {
        // Closing the descriptor also releases the lock, so it is held for the object's whole
        // life.
        if (_fd >= 0)
            ::close(_fd);
    }
    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;

    [[nodiscard]] bool ok() const { return _fd >= 0; }
    Json &json() { return _json; }
    bool save()
    {
        const std::string text = _json.dump(2);
        // Reading has moved the file offset, so the text is written at an explicit 0. Truncating
        // first keeps the tail of a longer old text from remaining.
        return ::ftruncate(_fd, 0) == 0 && ::pwrite(_fd, text.data(), text.size(), 0) == ssize_t(text.size());
    }

private:
    int _fd = -1;
    Json _json;
};

// Signal 0 only probes. EPERM still means that the process exists, under another user. Pids of 0
// and below are excluded because kill() would address process groups with them.
bool processLives(pid_t pid)
{
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

// Starts `program --service` detached (a grandchild, so that nobody has to reap it).
pid_t spawnDetached(const std::string &program)
{
    // Everything the new program needs is prepared before the fork. The envp pointers refer into
    // these strings, so the vector must not change once they are collected.
    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    environment.emplace_back("TIRVEN_SITE_BLOCKER_FAKE_SERVICE=1");
    std::vector<char *> envp;
    for (std::string &entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string argument = "--service";
    std::string path = program;
    char *argv[] = {path.data(), argument.data(), nullptr};

    // The parent cannot learn a grandchild's pid from fork(), so the middle process sends it
    // through this pipe.
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        // If this fork fails, -1 travels through the pipe and start() treats it as a failure.
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::execve(argv[0], argv, envp.data());
            ::_exit(127);
        }
        (void)!::write(channel[1], &grandchild, sizeof grandchild);
        ::_exit(0);
    }
    ::close(channel[1]);
    pid_t service = -1;
    if (child > 0) {
        // Our write end is already closed, so a middle process that dies before writing leads to
        // end of file instead of an endless wait.
        if (::read(channel[0], &service, sizeof service) != ssize_t(sizeof service))
            service = -1;
        // Reaps the middle process, which exits at once; the wait is repeated when a signal
        // interrupts it.
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) { }
    }
    ::close(channel[0]);
    return service;
}

// Keeps no state of its own: each operation on the service opens a Registry, so the tests and the
// spawned service see each other's changes through the file.
class FakeServiceManager final : public ServiceManager {
public:
    bool canManage() override
    {
        Registry registry;
        // Management is allowed unless the registry says "manage": false.
        return registry.ok() && registry.json().value("manage", true);
    }

    Lookup lookup(std::string &commandLine) override
    {
        Registry registry;
        if (!registry.ok())
            return Lookup::Failed;
        // Indexing a missing key inserts null, which is not an object and so reads as absent.
        // Nothing is saved here, so the file stays as it was.
        const Json &service = registry.json()["service"];
        if (!service.is_object())
            return Lookup::Absent;
        commandLine = service.value("commandLine", "");
        return Lookup::Present;
    }

    bool queryStatus(ServiceStatus &status) override
    {
        Registry registry;
        // When the open failed the JSON value is still null, and indexing turns it into an object,
        // so the ok() check can follow.
        Json &service = registry.json()["service"];
        if (!registry.ok() || !service.is_object())
            return false;
        const std::string state = service.value("state", "stopped");
        status.pid = pid_t(service.value("pid", 0));
        status.state = state == "running" ? ServiceStatus::State::Running
            : state == "start-pending"    ? ServiceStatus::State::StartPending
            : state == "stop-pending"     ? ServiceStatus::State::StopPending
                                          : ServiceStatus::State::Stopped;
        // A service that died without reporting would otherwise stay "running" in the file. Its
        // entry is corrected here, while status.pid keeps the old number.
        if (status.state != ServiceStatus::State::Stopped && !processLives(status.pid)) {
            status.state = ServiceStatus::State::Stopped;
            service["state"] = "stopped";
            registry.save();
        }
        return true;
    }

    bool start() override
    {
        Registry registry;
        Json &service = registry.json()["service"];
        if (!registry.ok() || !service.is_object())
            return false;
        // Starting a live service succeeds without a second process. A "running" entry whose pid
        // is gone falls through to a new start.
        if (service.value("state", "stopped") != "stopped" && processLives(service.value("pid", 0)))
            return true;
        // "<program>" --service
        const std::string commandLine = service.value("commandLine", "");
        // For "/x/helper" in quotes followed by --service, the closing quote is at 10 and the 9
        // characters from 1 are the program. Anything but exactly " --service" after the quote is
        // refused.
        const std::size_t close = commandLine.find('"', 1);
        if (!commandLine.starts_with('"') || close == std::string::npos
            || commandLine.substr(close + 1) != " --service")
            return false;
        const pid_t pid = spawnDetached(commandLine.substr(1, close - 1));
        if (pid <= 0)
            return false;
        // The registry lock is held from before the spawn until return, so the new service's own
        // report waits and cannot be overwritten by "start-pending".
        service["state"] = "start-pending";
        service["pid"] = pid;
        return registry.save();
    }

    bool sendStop() override
    {
        Registry registry;
        Json &service = registry.json()["service"];
        if (!registry.ok() || !service.is_object())
            return false;
        const pid_t pid = service.value("pid", 0);
        if (processLives(pid) && ::kill(pid, SIGTERM) != 0)
            return false;
        // Probes again after the signal: a process still shutting down is "stop-pending", and a
        // later queryStatus() turns that into "stopped" once it is gone. With pid 0 no signal is
        // sent.
        service["state"] = processLives(pid) ? "stop-pending" : "stopped";
        return registry.save();
    }

    bool install(const std::string &commandLine) override
    {
        Registry registry;
        if (!registry.ok())
            return false;
        Json &service = registry.json()["service"];
        // Installing over an existing entry keeps its state and pid and replaces only the command
        // line.
        if (!service.is_object())
            service = Json{{"state", "stopped"}, {"pid", 0}};
        service["commandLine"] = commandLine;
        return registry.save();
    }

    bool restrictTo(uid_t owner) override
    {
        Registry registry;
        // Needs an earlier install(); without an entry it fails and saves nothing.
        if (!registry.ok() || !registry.json()["service"].is_object())
            return false;
        registry.json()["service"]["startUser"] = owner;
        return registry.save();
    }

    bool remove() override
    {
        Registry registry;
        if (!registry.ok())
            return false;
        // Erasing a missing key does nothing, so removing an unregistered service also succeeds.
        registry.json().erase("service");
        return registry.save();
    }

    void reportStatus(ServiceStatus::State state, int exitCode) override
    {
        Registry registry;
        Json &service = registry.json()["service"];
        // A report that arrives after remove() is dropped, so it cannot bring the entry back.
        if (!registry.ok() || !service.is_object())
            return;
        service["state"] = state == ServiceStatus::State::Running ? "running"
            : state == ServiceStatus::State::StartPending         ? "start-pending"
            : state == ServiceStatus::State::StopPending          ? "stop-pending"
                                                                  : "stopped";
        // The reporting process records its own pid, which is what queryStatus() and sendStop()
        // later probe.
        service["pid"] = ::getpid();
        service["exitCode"] = exitCode;
        registry.save();
    }

    bool launchedAsService() override
    {
        // spawnDetached() adds this variable to the environment of the program it starts.
        const char *flag = std::getenv("TIRVEN_SITE_BLOCKER_FAKE_SERVICE");
        return flag && std::strcmp(flag, "1") == 0;
    }
};

} // namespace

std::unique_ptr<ServiceManager> systemServiceManager()
{
    return std::make_unique<FakeServiceManager>();
}

} // namespace tirven::blocker
