/*
 * Keeps one marked block of a hosts file equal to a domain list by replacing the whole file.
 * hostsBlock() repeats rewriteHostsOnce(), which reads the file, lets rebuildHostsText() work out
 * the new text in memory, writes that to a temporary file and renames it into place. Neither
 * flushes the DNS cache nor takes BlockerLock: clearBlockWithRetries() adds the flush, and the
 * lock is left to the caller.
 */
#include "site_blocker/hosts_block.h"

#include "site_blocker/blocker_paths.h"
#include "site_blocker/site_rules.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char **environ;

namespace tirven::blocker {

namespace {

constexpr std::size_t kBeginTagOffset = 10; // CR LF "# BEGIN "

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as a failure, so the loop cannot spin without progress.
        if (written <= 0)
            return false;
        bytes.remove_prefix(std::size_t(written));
    }
    return true;
}

std::string folderOf(const std::string &path)
{
    // "/etc/hosts" gives "/etc", "/hosts" gives "/" and a bare "hosts" gives ".".
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Refuses the old block unless it is whole four-line groups of valid domains.
bool blockBodyIsOurs(std::string_view body)
{
    std::size_t p = 0;
    // Takes the domain from the first line of each group, builds the four lines anew and compares
    // them byte for byte. For "example.com" a group is 21 + 25 + 16 + 20 = 82 bytes, so p goes
    // from 0 to 82. An empty body passes.
    while (p < body.size()) {
        if (body.size() - p < 2)
            return false;
        const std::size_t crlf = body.find("\r\n", p);
        if (crlf == std::string_view::npos)
            return false;
        const std::string_view line = body.substr(p, crlf - p);
        if (line.size() < 8 || !line.starts_with("0.0.0.0 "))
            return false;
        const std::string_view domain = line.substr(8);
        if (!isValidSiteDomain(domain))
            return false;
        const std::string group = blockLinesFor(domain);
        // substr() stops at the end of the body, so a group cut short compares unequal instead of
        // reading past it.
        if (body.substr(p, group.size()) != group)
            return false;
        p += group.size();
    }
    return true;
}

} // namespace

std::string blockLinesFor(std::string_view domain)
{
    std::string d(domain);
    return "0.0.0.0 " + d + "\r\n0.0.0.0 www." + d + "\r\n:: " + d + "\r\n:: www." + d + "\r\n";
}

bool rebuildHostsText(std::string_view old, const std::vector<std::string> &domains, std::string &out)
{
    if (old.size() > kMaxHostsBytes || old.find('\0') != std::string_view::npos)
        return false;
    if (domains.size() > kMaxSites)
        return false;
    for (const std::string &domain : domains) {
        if (!isValidSiteDomain(domain))
            return false;
    }
    // All edits go to a copy; `out` is assigned only at the end and keeps its value on every
    // refusal.
    std::string w(old);
    if (w.size() >= kBlockTag.size() && w.find(kBlockTag) != std::string::npos) {
        const std::size_t t = w.find(kBlockTag);
        const std::size_t b = w.find(kBeginMarker);
        const std::size_t e = w.find(kEndMarker);
        // The first tag in the file must be the one inside the first begin marker. A tag anywhere
        // before it, or a missing or earlier end marker, means the bounds of the block are not
        // certain, and nothing is erased.
        if (b == std::string::npos || e == std::string::npos || e <= b || t != b + kBeginTagOffset)
            return false;
        // The end marker must not overlap the begin marker's bytes.
        if (e < b + kBeginMarker.size())
            return false;
        const std::string_view body =
            std::string_view(w).substr(b + kBeginMarker.size(), e - b - kBeginMarker.size());
        if (!blockBodyIsOurs(body))
            return false;
        // The begin marker carries its own leading CR LF, so erasing from there through the end
        // marker gives back the bytes that stood before the block was appended. Text found after
        // the block is kept, and a new block then goes behind it.
        w.erase(b, e + kEndMarker.size() - b);
        // One block was removed; a tag still left belongs to a second block or a stray marker,
        // which is refused.
        if (w.size() >= kBlockTag.size() && w.find(kBlockTag) != std::string::npos)
            return false;
    }
    if (!domains.empty()) {
        w += kBeginMarker;
        for (const std::string &domain : domains)
            w += blockLinesFor(domain);
        w += kEndMarker;
    }
    out = std::move(w);
    return true;
}

namespace {

// Only `changed` is worth another attempt: the file moved under the reader. `failed` is final for
// hostsBlock().
enum class Rewrite { done, failed, changed };

Rewrite rewriteHostsOnce(const std::string &path, const std::vector<std::string> &domains,
                         const std::function<void()> &beforeReplace)
{
    // O_NOFOLLOW refuses a symbolic link in the last part of the path, and O_NONBLOCK keeps the
    // open from hanging on a FIFO before fstat() can reject it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return Rewrite::failed;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st { };
    // A second hard link is refused because the rename replaces only this name; the other would
    // keep the old contents. The size is checked before it is used to allocate.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1
        || std::size_t(st.st_size) > kMaxHostsBytes)
        return Rewrite::failed;
    std::string old(std::size_t(st.st_size), '\0');
    std::size_t got = 0;
    while (got < old.size()) {
        const ssize_t n = ::read(fd, old.data() + got, old.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Rewrite::failed;
        if (n == 0) // cut short while we read it
            return Rewrite::changed;
        got += std::size_t(n);
    }
    char extra = 0;
    if (::read(fd, &extra, 1) != 0) // the file grew while we read it
        return Rewrite::changed;

    std::string text;
    if (!rebuildHostsText(old, domains, text))
        return Rewrite::failed;
    // Nothing to write: the file keeps its inode and times, and `beforeReplace` is not called.
    if (text == old)
        return Rewrite::done;

    const std::string guid = newBracedGuid();
    if (guid.empty())
        return Rewrite::failed;
    // The temporary sits in the same folder because rename() replaces a file atomically only
    // within one file system.
    const std::string temporary = path + ".tirven-" + guid;
    const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
        return Rewrite::failed;
    // The new file takes the old one's mode and owner before anyone can see it.
    bool ok = writeAll(out, text) && ::fchmod(out, st.st_mode & 07777) == 0;
    // A refused chown is accepted when the new file already has the right owner and group, as when
    // an ordinary user rewrites a file of their own.
    if (ok && ::fchown(out, st.st_uid, st.st_gid) != 0) {
        struct stat mine { };
        ok = ::fstat(out, &mine) == 0 && mine.st_uid == st.st_uid && mine.st_gid == st.st_gid;
    }
    // The contents must reach the disk before the rename, or a crash could leave the hosts name on
    // an incomplete file.
    ok = ok && ::fsync(out) == 0;
    // close() stands first so that it runs even when an earlier step failed.
    ok = (::close(out) == 0) && ok;
    if (ok && beforeReplace)
        beforeReplace();
    // Other programs do not lock the hosts file: a line one of them appended in place since we
    // read it would be lost to the rename. The still-open original tells whether it was written.
    struct stat again { };
    // The change time is compared too because it also moves on a chmod or chown, which the copy
    // would otherwise undo.
    if (ok
        && (::fstat(fd, &again) != 0 || again.st_size != st.st_size
            || again.st_mtim.tv_sec != st.st_mtim.tv_sec || again.st_mtim.tv_nsec != st.st_mtim.tv_nsec
            || again.st_ctim.tv_sec != st.st_ctim.tv_sec || again.st_ctim.tv_nsec != st.st_ctim.tv_nsec)) {
        ::unlink(temporary.c_str());
        return Rewrite::changed;
    }
    // Replace only the very file that was read: a hosts file swapped meanwhile is read afresh.
    struct stat now { };
    if (ok && (::lstat(path.c_str(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino)) {
        ::unlink(temporary.c_str());
        return Rewrite::changed;
    }
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return Rewrite::failed;
    }
    // Syncing the folder makes the rename itself durable. Its outcome is ignored, since the new
    // file is already in place.
    const int folder = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    return Rewrite::done;
}

} // namespace

bool hostsBlock(const std::string &path, const std::vector<std::string> &domains,
                const std::function<void()> &beforeReplace)
{
    // Attempts follow each other without a pause, and `beforeReplace` may run once in each.
    for (int attempt = 0; attempt < kHostsRewriteAttempts; ++attempt) {
        const Rewrite result = rewriteHostsOnce(path, domains, beforeReplace);
        if (result != Rewrite::changed)
            return result == Rewrite::done;
    }
    return false;
}

bool flushDnsCache(std::chrono::milliseconds limit)
{
    const std::vector<std::string> &command = blockerPaths().flushCommand;
    if (command.empty())
        return false;
    // The flush program comes with the caching resolver. Without it the lookups read the hosts
    // file each time (a stock Debian has no resolver cache): there is nothing to flush.
    struct stat program { };
    if (::stat(command.front().c_str(), &program) != 0)
        return errno == ENOENT;
    std::vector<char *> argv;
    for (const std::string &part : command)
        argv.push_back(const_cast<char *>(part.c_str()));
    // posix_spawn() needs a closing null pointer. The other entries point into the strings of
    // `command`, which must stay unchanged until the spawn returns.
    argv.push_back(nullptr);
    // The child gets this one variable and nothing of the helper's environment. posix_spawn() does
    // not search PATH, so the first part of the command has to be a path.
    char path[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
    char *env[] = {path, nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Nothing of ours but the standard streams reaches the program.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        // An end by a signal counts as a failed flush, like a nonzero exit code.
        if (ended == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (ended < 0 && errno != EINTR)
            return false;
        // Checked after waitpid(), so a child that has already ended is still reaped and judged
        // when the limit is up.
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        sleepMs(10);
    }
    // Too slow: a failed flush. Stopped and reaped, so that no dead child stays behind in a
    // helper that runs for the whole session.
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
    return false;
}

bool clearBlockWithRetries(const std::string &path, const std::function<void(int ms)> &pause)
{
    bool removed = false;
    // With every try failing, the pauses alone add up to 20 x 100 ms = 2 s, the last one included.
    // Each try may itself hold several rewrite attempts.
    for (int attempt = 0; attempt < 20 && !removed; ++attempt) {
        removed = hostsBlock(path, {});
        if (!removed)
            pause ? pause(100) : sleepMs(100);
    }
    // Kept in its own variable so that the flush runs even when the removal failed; inside the &&
    // below it would be skipped.
    const bool flushed = flushDnsCache();
    return removed && flushed;
}

BlockerLock::BlockerLock(BlockerLock &&other) noexcept
    : _fd(std::exchange(other._fd, -1))
{
}

BlockerLock &BlockerLock::operator=(BlockerLock &&other) noexcept
{
    // Without this test a self-move would release the lock.
    if (this != &other) {
        release();
        _fd = std::exchange(other._fd, -1);
    }
    return *this;
}

BlockerLock::~BlockerLock()
{
    release();
}

BlockerLock BlockerLock::take()
{
    BlockerLock lock;
    if (!ensureStateFolder())
        return lock;
    // O_CLOEXEC keeps the descriptor, and the lock tied to it, out of programs the helper spawns.
    // The kernel drops the lock when the process ends, so a lock file left behind blocks nobody.
    const int fd = ::open(blockerPaths().lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return lock;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return lock;
    }
    lock._fd = fd;
    return lock;
}

void BlockerLock::release()
{
    if (_fd >= 0) {
        ::flock(_fd, LOCK_UN);
        ::close(_fd);
        // Makes a second release(), such as the destructor's after an explicit one, do nothing.
        _fd = -1;
    }
}

bool ensureStateFolder()
{
    const BlockerPaths &paths = blockerPaths();
    // An existing entry is no error here; the lstat() below decides whether it will do. The parent
    // folder must already exist.
    if (::mkdir(paths.stateFolder.c_str(), 0755) != 0 && errno != EEXIST)
        return false;
    struct stat st { };
    // The mask 022 covers writing by group and others: 0755 passes, 0775 does not. lstat() makes a
    // symbolic link fail the directory test.
    return ::lstat(paths.stateFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == paths.trustedOwner && (st.st_mode & 022) == 0;
}

std::string newBracedGuid()
{
    unsigned char bytes[16];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return {};
        got += std::size_t(n);
    }
    // Keeps the low four bits and sets the high ones to 4: 0xAB becomes 0x4B. The next line does
    // the same with the top two bits, so 0xFF becomes 0xBF.
    bytes[6] = (bytes[6] & 0x0F) | 0x40; // version 4
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    // 32 hex digits, 4 dashes and 2 braces make 38 characters, plus the closing NUL.
    char text[39];
    std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

} // namespace tirven::blocker
