/*
 * Installs and removes the helper's service. Both ways look up the registered service first, give
 * up when its command line is not ours, and stop it before they touch its files. Installing then
 * fills the helper folder, registers and starts the service, and waits until it runs. Removing
 * unregisters it, clears the hosts file and deletes the files, and a block still left there
 * overrides whatever result the later steps give.
 */
#include "site_blocker/blocker_paths.h"
#include "site_blocker/helper_program.h"
#include "site_blocker/hosts_block.h"
#include "site_blocker/service_identity.h"
#include "site_blocker/service_manager.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tirven::blocker {

namespace {

void pauseMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool ownProgramPath(std::string &out)
{
    char path[32'768];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    // readlink neither ends the text with a null nor reports that it was cut, so a result that
    // fills the buffer counts as cut.
    if (length <= 0 || length >= ssize_t(sizeof path))
        return false;
    out.assign(path, std::size_t(length));
    return true;
}

bool writeAllTo(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // write may take only part of the bytes; the loop goes on with the rest.
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

// Written whole beside its place and renamed over it, so a reader never sees half a file and a
// link planted at the name is replaced, never followed.
bool writeSmallFile(const std::string &path, std::string_view bytes, mode_t mode)
{
    const std::string temporary = path + ".tirven-new";
    ::unlink(temporary.c_str());
    // O_EXCL makes the open fail if something takes the name again after the unlink. The file
    // stays private to its owner until its content is complete.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // fchmod sets the exact mode, which the umask would narrow if it were given to open. The fsync
    // comes before the rename, so that after a crash the final name does not stand for unwritten
    // data.
    bool ok = writeAllTo(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    // close stands on the left so that it runs even after a failed write.
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool copyProgram(const std::string &from, const std::string &to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    // The whole program is read before anything is written, so a read error leaves the installed
    // copy untouched.
    std::string bytes;
    char buffer[65'536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(in);
            return false;
        }
        if (n == 0)
            break;
        bytes.append(buffer, std::size_t(n));
    }
    ::close(in);
    return writeSmallFile(to, bytes, 0755);
}

bool stopHelperService(ServiceManager &manager)
{
    // At most 150 checks, 100 ms apart: about 15 seconds for the service to stop.
    for (int pauses = 0; pauses < 150;) {
        ServiceStatus status;
        if (!manager.queryStatus(status))
            return false;
        if (status.state == ServiceStatus::State::Stopped)
            return true;
        // The stop is sent on the first pass only, and not to a service that is already stopping.
        if (pauses == 0 && status.state != ServiceStatus::State::StopPending && !manager.sendStop())
            return false;
        pauseMs(100);
        ++pauses;
    }
    return false;
}

bool deleteFileWithRetries(const std::string &path)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        // A file that is already missing counts as deleted, so a removal can be repeated.
        if (::unlink(path.c_str()) == 0 || errno == ENOENT)
            return true;
        pauseMs(250);
    }
    return false;
}

bool hostsFileHasBlock(const std::string &path)
{
    // O_NOFOLLOW makes a link at this name fail to open, which counts as a block left; O_NONBLOCK
    // keeps a FIFO there from hanging the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return true; // cannot tell: count it as left
    std::string text;
    char buffer[65'536];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() <= kMaxHostsBytes)
        text.append(buffer, std::size_t(n));
    ::close(fd);
    return n < 0 || text.find(kBlockTag) != std::string::npos;
}

} // namespace

int installHelperService(const std::string &sid)
{
    // Resolved before anything is changed, so a bad SID leaves the system as it was.
    const std::optional<uid_t> owner = uidOfUserSid(sid);
    if (!owner)
        return ExitBadSid;
    std::string folder;
    std::string self;
    if (!helperFolderPath(folder) || !ownProgramPath(self))
        return ExitNoPaths;
    std::unique_ptr<ServiceManager> manager = systemServiceManager();
    if (!manager->canManage())
        return ExitNoServiceManager;

    std::string commandLine;
    const ServiceManager::Lookup found = manager->lookup(commandLine);
    const bool present = found == ServiceManager::Lookup::Present;
    if (present && !isOurService(commandLine, folder))
        return ExitForeignService;
    if (present && !stopHelperService(*manager))
        return ExitRegisterFailed;

    struct stat st { };
    // lstat shows a link as a link, so one at the folder's name fails the directory check below.
    // After mkdir the second lstat fills `st` for the new folder.
    if (::lstat(folder.c_str(), &st) != 0) {
        if (errno != ENOENT || ::mkdir(folder.c_str(), 0755) != 0 || ::lstat(folder.c_str(), &st) != 0)
            return ExitUnsafeFolder;
    }
    if (!S_ISDIR(st.st_mode))
        return ExitUnsafeFolder;
    // Owned by the trusted user, writable by nobody else.
    if (::chown(folder.c_str(), blockerPaths().trustedOwner, gid_t(-1)) != 0
        || ::chmod(folder.c_str(), 0755) != 0)
        return ExitUnsafeFolder;
    const std::string program = folder + "/" + std::string(kServiceProgramName);
    if (::lstat(program.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return ExitUnsafeFolder;

    bool copied = false;
    // Up to 20 tries with 250 ms after each failure, so about five seconds of waiting.
    for (int attempt = 0; attempt < 20 && !copied; ++attempt) {
        copied = copyProgram(self, program);
        if (!copied)
            pauseMs(250);
    }
    // These files must be in place before the start below: the service reads owner.sid as it comes
    // up and ends without it.
    if (!copied || !writeSmallFile(folder + "/owner.sid", sid, 0644)
        || !writeSmallFile(folder + "/version.txt", kInstallVersion, 0644))
        return ExitCopyFailed;

    if (!manager->install(expectedServiceCommandLine(folder)) || !manager->restrictTo(*owner))
        return ExitRegisterFailed;
    if (!manager->start())
        return ExitNotStarted;
    for (int query = 0; query < 100; ++query) {
        ServiceStatus status;
        if (!manager->queryStatus(status))
            return ExitNotStarted;
        if (status.state == ServiceStatus::State::Running)
            return ExitDone;
        // Stopped is tolerated on the first query, when the service may not have left that state
        // yet. Later it means that the service has ended, and waiting out the 100 queries would be
        // useless.
        if (status.state == ServiceStatus::State::Stopped && query > 0)
            return ExitNotStarted;
        pauseMs(100);
    }
    return ExitNotStarted;
}

int removeHelperService()
{
    std::string folder;
    if (!helperFolderPath(folder))
        return ExitNoPaths;
    std::unique_ptr<ServiceManager> manager = systemServiceManager();
    if (!manager->canManage())
        return ExitNoServiceManager;
    std::string commandLine;
    switch (manager->lookup(commandLine)) {
    case ServiceManager::Lookup::Present:
        if (!isOurService(commandLine, folder))
            return ExitForeignService;
        if (!stopHelperService(*manager) || !manager->remove())
            return ExitRemoveFailed;
        break;
    // No service is no error: the hosts file and the folder are still cleaned, which finishes a
    // removal that broke off earlier.
    case ServiceManager::Lookup::Absent:
        break;
    case ServiceManager::Lookup::Failed:
        return ExitNoServiceManager;
    }

    // With the service gone nothing else would ever take a left block out of the hosts file:
    // when it stays, the removal must not be reported as a success.
    const std::string hosts = blockerPaths().hostsFile;
    // The lock lives only for this if statement. When it is not obtained the clearing is skipped,
    // and the check below decides whether a block is left.
    if (BlockerLock lock = BlockerLock::take(); lock.held())
        (void)clearBlockWithRetries(hosts);
    const bool blockLeft = hostsFileHasBlock(hosts);
    // For example, ExitFilesLeft (19) becomes ExitBlockLeft (20) while the block is still there.
    const auto outcome = [blockLeft](int code) { return blockLeft ? int(ExitBlockLeft) : code; };

    struct stat st { };
    if (::lstat(folder.c_str(), &st) != 0)
        return outcome(errno == ENOENT ? ExitDone : ExitUnsafeFolder);
    if (!S_ISDIR(st.st_mode))
        return outcome(ExitUnsafeFolder);
    bool deleted = deleteFileWithRetries(folder + "/" + std::string(kServiceProgramName));
    // The call stands left of `&&` so that each file is tried even after an earlier one failed.
    deleted = deleteFileWithRetries(folder + "/owner.sid") && deleted;
    deleted = deleteFileWithRetries(folder + "/version.txt") && deleted;
    (void)::rmdir(folder.c_str());
    // The result of rmdir does not count: it fails while the folder holds anything else, and only
    // the three files decide the outcome.
    return outcome(deleted ? ExitDone : ExitFilesLeft);
}

} // namespace tirven::blocker
