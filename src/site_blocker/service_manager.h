// The seam to the system's service manager: a systemd unit in a shipped build, a small registry
// that spawns the helper in the tests. One object speaks for the helper's one service.
#pragma once

#include <memory>
#include <string>
#include <sys/types.h>

namespace tirven::blocker {

struct ServiceStatus {
    enum class State { Stopped, StartPending, StopPending, Running };
    State state = State::Stopped;
    pid_t pid = 0;
};

class ServiceManager {
public:
    virtual ~ServiceManager() = default;

    enum class Lookup { Present, Absent, Failed };

    /** Whether this process may create, change and delete services. */
    [[nodiscard]] virtual bool canManage() = 0;
    /** Finds the service and its configured command line. */
    [[nodiscard]] virtual Lookup lookup(std::string &commandLine) = 0;
    [[nodiscard]] virtual bool queryStatus(ServiceStatus &status) = 0;
    /** Asks the service to start; true also when it already runs. */
    [[nodiscard]] virtual bool start() = 0;
    /** Sends the stop control. */
    [[nodiscard]] virtual bool sendStop() = 0;
    /** Creates the service, or reconfigures the existing one, to run `commandLine` as root at
     *  every boot, restarting after a crash. */
    [[nodiscard]] virtual bool install(const std::string &commandLine) = 0;
    /** Lets `owner` start the service; nobody else but root may. */
    [[nodiscard]] virtual bool restrictTo(uid_t owner) = 0;
    [[nodiscard]] virtual bool remove() = 0;

    /** Called by the running service itself. */
    virtual void reportStatus(ServiceStatus::State state, int exitCode) = 0;
    /** True when this process was started by the service manager as the service. */
    [[nodiscard]] virtual bool launchedAsService() = 0;
};

/** The service manager of this build. */
[[nodiscard]] std::unique_ptr<ServiceManager> systemServiceManager();

} // namespace tirven::blocker
