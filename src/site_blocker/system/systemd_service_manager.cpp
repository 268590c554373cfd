// The shipped build's service manager: a systemd unit run as root, driven through systemctl
// with fixed arguments (no shell).
#include "site_blocker/service_identity.h"
#include "site_blocker/service_manager.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tirven::blocker {

namespace {

const std::string kUnitPath = "/etc/systemd/system/" + std::string(kServiceName) + ".service";
const std::string kPolkitRulePath = "/etc/polkit-1/rules.d/49-tirven-site-blocker.rules";
constexpr char kSystemctl[] = "/usr/bin/systemctl";

// Runs systemctl with `arguments`; its standard output in `output`; true on exit code 0.
bool systemctl(std::vector<std::string> arguments, std::string *output = nullptr)
{
    // The program name goes in before the pointers are taken: argv points into these strings, and
    // a later insert would leave it dangling.
    arguments.insert(arguments.begin(), kSystemctl);
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The child gets this PATH and nothing else of the caller's environment.
    char path[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
    char *env[] = {path, nullptr};
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copy on descriptor 1 stays open across the exec, unlike the pipe's own close-on-exec
    // ends. It has to be made before closefrom closes everything from 3 up.
    posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Nothing of ours but the standard streams reaches the program.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, kSystemctl, &actions, nullptr, argv.data(), env);
    // The parent's write end is closed next, before the loop: while it stayed open, read would
    // never report end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while (spawned == 0 && (n = ::read(pipe[0], buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        // Output past 64 KiB is read but dropped, because a full pipe would block systemctl and
        // then the wait below. The last chunk kept can bring the text to 65535 + 4096 = 69631
        // bytes.
        if (text.size() < 65'536)
            text.append(buffer, std::size_t(n));
    }
    ::close(pipe[0]);
    if (spawned != 0)
        return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    // Filled after a non-zero exit too, so the result has to be checked before the text is used.
    if (output)
        *output = text;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Finds the key only at the start of a line, so a longer key with the same ending does not match.
// In "ActiveState=active\nMainPID=812\n" the feed is at 18, the key at 19 and the value at 27,
// three bytes long. A missing key gives an empty string.
std::string valueOf(const std::string &properties, const std::string &key)
{
    const std::string prefix = key + "=";
    std::size_t at = properties.rfind("\n" + prefix);
    at = properties.starts_with(prefix) ? 0 : (at == std::string::npos ? at : at + 1);
    if (at == std::string::npos)
        return {};
    const std::size_t end = properties.find('\n', at);
    return properties.substr(at + prefix.size(),
                             end == std::string::npos ? std::string::npos : end - at - prefix.size());
}

// Writes a sibling file and renames it over `path`, so a reader sees the old text or the new one,
// never a part. O_EXCL after the unlink makes sure the file is newly created here. A short write
// counts as a failure, and the temporary file is removed.
bool writeRootFile(const std::string &path, const std::string &text)
{
    const std::string temporary = path + ".tirven-new";
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fsync(fd) == 0;
    // close stands first so that the descriptor is released even when the write failed.
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

class SystemdServiceManager final : public ServiceManager {
public:
    bool canManage() override { return ::geteuid() == 0; }

    Lookup lookup(std::string &commandLine) override
    {
        // The file is checked first because systemctl show also exits with 0 for a unit that does
        // not exist. Only ENOENT means absent; other errors leave the answer open.
        struct stat st { };
        if (::lstat(kUnitPath.c_str(), &st) != 0)
            return errno == ENOENT ? Lookup::Absent : Lookup::Failed;
        std::string properties;
        if (!systemctl({"show", std::string(kServiceName), "--property=ExecStart"}, &properties))
            return Lookup::Failed;
        // ExecStart={ path=... ; argv[]=<the command line> ; ... }
        const std::size_t from = properties.find("argv[]=");
        const std::size_t to = properties.find(" ;", from);
        if (from == std::string::npos || to == std::string::npos)
            return Lookup::Failed;
        // systemctl prints the arguments without quotes. The last word is taken as the only
        // argument and the rest as the program path, so /opt/my app/helper 1000 becomes "/opt/my
        // app/helper" 1000.
        const std::string argv = properties.substr(from + 7, to - from - 7);
        const std::size_t space = argv.rfind(' ');
        commandLine =
            space == std::string::npos ? argv : "\"" + argv.substr(0, space) + "\"" + argv.substr(space);
        return Lookup::Present;
    }

    // False means that systemctl could not be asked. A unit that is inactive or failed is a
    // successful answer, Stopped, and a missing MainPID reads as 0.
    bool queryStatus(ServiceStatus &status) override
    {
        std::string properties;
        if (!systemctl({"show", std::string(kServiceName), "--property=ActiveState", "--property=MainPID"},
                       &properties))
            return false;
        const std::string state = valueOf(properties, "ActiveState");
        status.pid = pid_t(std::atoi(valueOf(properties, "MainPID").c_str()));
        if (state == "active")
            status.state = ServiceStatus::State::Running;
        else if (state == "activating" || state == "reloading")
            status.state = ServiceStatus::State::StartPending;
        else if (state == "deactivating")
            status.state = ServiceStatus::State::StopPending;
        else
            status.state = ServiceStatus::State::Stopped;
        return true;
    }

    // With --no-block both calls return once the job is queued, so true does not mean that the
    // state has changed; queryStatus shows the progress.
    bool start() override { return systemctl({"start", "--no-block", std::string(kServiceName)}); }
    bool sendStop() override { return systemctl({"stop", "--no-block", std::string(kServiceName)}); }

    bool install(const std::string &commandLine) override
    {
        const std::string unit = "[Unit]\nDescription=" + std::string(kServiceDisplayName) + "\n# "
            + std::string(kServiceDescription) + "\n\n[Service]\nType=simple\nExecStart=" + commandLine
            + "\nRestart=on-failure\nRestartSec=5\nStartLimitIntervalSec=86400\nStartLimitBurst=3\n"
              "\n[Install]\nWantedBy=multi-user.target\n";
        // systemd has to reload before it knows the new unit, and only then can the unit be
        // enabled. `commandLine` goes in as it is, so it must already be quoted for ExecStart.
        return writeRootFile(kUnitPath, unit) && systemctl({"daemon-reload"})
            && systemctl({"enable", std::string(kServiceName)});
    }

    bool restrictTo(uid_t owner) override
    {
        // Only the installing user may start the unit without a password.
        const passwd *user = ::getpwuid(owner);
        if (!user || !user->pw_name)
            return false;
        const std::string name = user->pw_name;
        // The name is placed inside a JavaScript string in the rule, so a quote or backslash in it
        // would change the rule's meaning.
        if (name.empty()
            || name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-")
                != std::string::npos)
            return false;
        const std::string rule = "polkit.addRule(function(action, subject) {\n"
                                 "  if (action.id == \"org.freedesktop.systemd1.manage-units\" &&\n"
                                 "      action.lookup(\"unit\") == \""
            + std::string(kServiceName) + ".service\" &&\n      action.lookup(\"verb\") == \"start\" &&\n"
            + "      subject.user == \"" + name + "\") {\n" + "    return polkit.Result.YES;\n  }\n});\n";
        return writeRootFile(kPolkitRulePath, rule);
    }

    bool remove() override
    {
        (void)systemctl({"disable", std::string(kServiceName)});
        // A unit file that is already gone counts as removed, so a repeated removal can succeed.
        // errno is read before the next unlink can overwrite it.
        const bool removed = (::unlink(kUnitPath.c_str()) == 0 || errno == ENOENT);
        (void)::unlink(kPolkitRulePath.c_str());
        return removed && systemctl({"daemon-reload"});
    }

    // systemd follows a Type=simple process by itself, so there is nothing to report.
    void reportStatus(ServiceStatus::State, int) override { }

    // Both signs are needed: an orphaned process also has parent 1, and a service's descendants
    // inherit INVOCATION_ID.
    bool launchedAsService() override { return ::getppid() == 1 && std::getenv("INVOCATION_ID") != nullptr; }
};

} // namespace

std::unique_ptr<ServiceManager> systemServiceManager()
{
    return std::make_unique<SystemdServiceManager>();
}

} // namespace tirven::blocker
