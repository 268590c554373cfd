/*
 * Chooses the helper's mode and runs the two that hold sessions. The one-shot mode connects to the
 * host's socket and lasts no longer than the host process; the service mode clears an old block
 * and then serves the installed owner's clients. Both end through one stop flag, which the signal
 * handler sets and the callbacks given to the session code poll, so a signal leads to an orderly
 * release.
 */
#include "site_blocker/helper_program.h"

#include "site_blocker/blocker_paths.h"
#include "site_blocker/helper_session.h"
#include "site_blocker/hosts_block.h"
#include "site_blocker/local_socket.h"
#include "site_blocker/service_identity.h"
#include "site_blocker/service_manager.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tirven::blocker {

namespace {

constexpr char kReleaseFailedNotice[] = "Não foi possível remover as regras do Tirven. Abra o cadeado e use "
                                        "Recuperar acesso. Regras de outros programas não serão removidas.";
constexpr char kNoticeTitle[] = "Tirven \u2014 acesso aos sites";

bool isGuidText(const std::string &guid)
{
    // 38 characters are 32 hex digits, four hyphens and two braces. The alphabet has no slash or
    // dot, so the text cannot lead out of the runtime folder when it becomes part of the socket
    // path.
    return guid.size() == 38 && guid.front() == '{' && guid.back() == '}'
        && guid.find_first_not_of("{}0123456789abcdefABCDEF-") == std::string::npos;
}

bool isPidText(const std::string &pid)
{
    // Ten digits cannot overflow the strtoull that follows; the range is checked there.
    return !pid.empty() && pid.size() <= 10 && pid.find_first_not_of("0123456789") == std::string::npos;
}

// Set by the handler and never cleared, so a stop asked for while the helper is still connecting
// ends the session as soon as it begins.
std::atomic<bool> stopAsked = false;

extern "C" void onStopSignal(int)
{
    stopAsked.store(true);
}

// The system's requests to end (stop, shut-down, log-out) only end the session, which then
// removes its block like any other end.
bool catchStopSignals()
{
    struct sigaction action { };
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0
        && ::sigaction(SIGHUP, &action, nullptr) == 0;
}

// The service's owner, read from the file the installer wrote beside the service program.
bool readOwnerSid(std::string &sid)
{
    char own[4096];
    const ssize_t length = ::readlink("/proc/self/exe", own, sizeof own - 1);
    if (length <= 0)
        return false;
    std::string path(own, std::size_t(length));
    // For example, /opt/x/helper gives /opt/x/owner.sid.
    path = path.substr(0, path.rfind('/')) + "/owner.sid";
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st { };
    char bytes[512];
    ssize_t count = -1;
    // Only a regular file is read; otherwise `count` stays -1 and the read is refused below.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        count = ::read(fd, bytes, sizeof bytes);
    ::close(fd);
    // A full buffer may mean a longer file, so 511 bytes are the most that is accepted.
    if (count < 0 || count >= ssize_t(sizeof bytes))
        return false;
    sid.assign(bytes, std::size_t(count));
    while (!sid.empty() && (sid.back() == '\r' || sid.back() == '\n'))
        sid.pop_back();
    return isValidUserSid(sid);
}

} // namespace

int helperMain(const std::vector<std::string> &arguments)
{
    if (arguments.size() == 1 && arguments[0] == "--service")
        return runHelperService();
    if (arguments.size() == 1 && arguments[0] == "--uninstall")
        return removeHelperService();
    if (arguments.size() == 2 && arguments[0] == "--install")
        return installHelperService(arguments[1]);
    // Any other pair is taken as a GUID and a process id, so this test must come after
    // "--install".
    if (arguments.size() == 2)
        return runOneShotHelper(arguments[0], arguments[1]);
    return ExitUnrecognised;
}

int runOneShotHelper(const std::string &guid, const std::string &pidText)
{
    if (!isGuidText(guid) || !isPidText(pidText))
        return ExitUnrecognised;
    const unsigned long long value = std::strtoull(pidText.c_str(), nullptr, 10);
    // 0x7FFFFFFF is the largest value a 32-bit signed pid_t holds; more would turn negative in the
    // cast.
    if (value == 0 || value > 0x7FFFFFFF)
        return ExitHostPipe;
    const pid_t hostPid = pid_t(value);
    // The descriptor stays bound to this one process even if its number is reused later, and it
    // polls as readable once the process has ended.
    const int hostProcess = int(::syscall(SYS_pidfd_open, hostPid, 0));
    if (hostProcess < 0)
        return ExitHostPipe;
    if (!catchStopSignals()) {
        ::close(hostProcess);
        return ExitHostPipe;
    }
    // The host's socket lies in its user's private runtime folder.
    struct stat process { };
    int pipe = -1;
    PeerCredentials server;
    // The owner of /proc/<pid> tells whose runtime folder to look in. The peer must then match in
    // both process id and user, so another process listening at that name is turned away.
    const bool connected = ::stat(("/proc/" + std::to_string(hostPid)).c_str(), &process) == 0
        && connectTo(oneShotSocketPath(process.st_uid, guid), pipe) == ConnectResult::Connected
        && peerCredentials(pipe, server) && server.pid == hostPid && server.uid == process.st_uid;
    if (!connected) {
        closeFd(pipe);
        ::close(hostProcess);
        return ExitHostPipe;
    }
    const auto hostAlive = [hostProcess] {
        pollfd entry{.fd = hostProcess, .events = POLLIN, .revents = 0};
        // With a zero timeout poll returns 0 while the host runs; its end gives 1 and an error -1,
        // and both count as gone.
        return !stopAsked.load() && ::poll(&entry, 1, 0) == 0;
    };
    const SessionResult result = helperSession(pipe, hostAlive);
    // The host may be gone and miss the reply on the socket, so the failure is printed as well.
    if (result == SessionReleaseFailed)
        std::fprintf(stderr, "%s\n%s\n", kNoticeTitle, kReleaseFailedNotice);
    closeFd(pipe);
    ::close(hostProcess);
    return result;
}

int runHelperService()
{
    std::unique_ptr<ServiceManager> manager = systemServiceManager();
    if (!manager->launchedAsService())
        return ExitNotAService;
    manager->reportStatus(ServiceStatus::State::StartPending, 0);
    const bool handled = catchStopSignals();
    std::string sid;
    // Without the signal handlers the owner is not even read: a service that could not be stopped
    // in order does not start serving.
    const std::optional<uid_t> owner = handled && readOwnerSid(sid) ? uidOfUserSid(sid) : std::nullopt;
    if (!owner) {
        manager->reportStatus(ServiceStatus::State::Stopped, ExitForeignService);
        return ExitForeignService;
    }
    // Clears a block left by a run that ended without its release, before the service reports
    // Running. The lock goes at the end of this statement, because each session takes it for
    // itself.
    if (BlockerLock lock = BlockerLock::take(); lock.held())
        (void)clearBlockWithRetries(blockerPaths().hostsFile);
    manager->reportStatus(ServiceStatus::State::Running, 0);
    // Returns only after a stop signal.
    servicePipeServer(blockerPaths().serviceSocket, *owner, [] { return !stopAsked.load(); });
    manager->reportStatus(ServiceStatus::State::Stopped, 0);
    return ExitDone;
}

} // namespace tirven::blocker
