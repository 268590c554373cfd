// The host's end of tirvenapp/site-blocker: the state of the current blocking session, the one
// install or removal task, and the helper's installation state. Calls return at once; sessions
// and tasks run on threads of the client that report into shared, mutex-guarded state, and a
// session ends by itself when the app stops renewing its 5 s lease. The client joins its threads
// when it goes away: none of them outlives it.
#pragma once

#include "host/helper_elevation.h"

#include "base/method_codec.h"
#include "site_blocker/helper_session.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tirven {

namespace blocker {
class ServiceManager;
}

/** One blocking session, shared by the client and the session's thread. */
struct SiteBlockerState {
    std::mutex mutex;
    std::string phase = "stopped"; // stopped, starting, ready, stopping, error
    std::string applied;
    std::string error;
    std::string wanted;
    bool stopRequested = false;
    std::int64_t lastRenewal = 0;
};

/** The install or removal task, shared by the client and the task's thread. */
struct SiteBlockerTask {
    std::mutex mutex;
    bool working = false;
    std::string message;
};

/** What the client needs of the system; tests give their own. */
struct SiteBlockerSystem {
    /** The helper program beside the host, or none. */
    std::function<std::optional<std::string>()> helperPath;
    /** The current user's SID text, or none. */
    std::function<std::optional<std::string>()> currentUserSid;
    HelperElevator elevator;
    std::function<std::unique_ptr<blocker::ServiceManager>()> serviceManager;
    blocker::SessionClock clock;

    [[nodiscard]] static SiteBlockerSystem system();
};

class SiteBlockerClient {
public:
    explicit SiteBlockerClient(SiteBlockerSystem system = SiteBlockerSystem::system());
    ~SiteBlockerClient();
    SiteBlockerClient(const SiteBlockerClient &) = delete;
    SiteBlockerClient &operator=(const SiteBlockerClient &) = delete;

    // Each returns the refusal's message, empty for success.
    [[nodiscard]] QString set(const std::string &payload);
    [[nodiscard]] QString start(bool persistent);
    void stop();
    [[nodiscard]] ValueMap status();
    [[nodiscard]] ValueMap helper();
    [[nodiscard]] QString install();
    [[nodiscard]] QString uninstall();
    /** "missing", "update" or "ready". */
    [[nodiscard]] std::string helperInstallState();
    /** Stops the session and waits for the client's threads: a session still sends its stop and
     *  waits for the helper's answer as usual, every other wait ends at once. */
    void shutdown();

    /** Handles a call of tirvenapp/site-blocker. */
    [[nodiscard]] MethodReply handle(const MethodCall &call);

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };

    [[nodiscard]] QString startHelperTask(std::vector<std::string> arguments);
    /** Runs `body` on a new thread of the client; throws std::system_error when none starts. */
    void startWorker(std::function<void()> body);

    SiteBlockerSystem _system;
    std::shared_ptr<SiteBlockerState> _state;
    std::shared_ptr<SiteBlockerTask> _task;
    /** Set once the client goes away; its threads stop waiting. */
    std::shared_ptr<std::atomic<bool>> _closing;
    std::vector<Worker> _workers;
};

/** The user's text for an exit code of an elevated install or removal. */
[[nodiscard]] std::string helperExitCodeText(int code, bool install);

} // namespace tirven
