// The helper's one marked block at the end of the hosts file: its exact bytes, the rebuild that
// refuses any file it does not fully recognise, the safe replacement, the DNS cache flush and
// the machine-wide lock that admits one editor at a time. Nothing outside the block is touched.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tirven::blocker {

constexpr std::size_t kMaxHostsBytes = 1'048'576;
inline constexpr std::string_view kBeginMarker = "\r\n# BEGIN TIRVEN.DAXO SITE BLOCKER V1\r\n";
inline constexpr std::string_view kEndMarker = "# END TIRVEN.DAXO SITE BLOCKER V1\r\n";
inline constexpr std::string_view kBlockTag = "TIRVEN.DAXO SITE BLOCKER";

/** The four lines that block `domain` and its www form, each ended by CR LF. */
[[nodiscard]] std::string blockLinesFor(std::string_view domain);

/** The hosts text with its block replaced by one for `domains` (none for an empty list).
 *  False when the old text is not one this helper may change: too large, a NUL byte, a block
 *  edited by hand, a stray marker, or a domain list it would refuse. */
[[nodiscard]] bool rebuildHostsText(std::string_view old, const std::vector<std::string> &domains,
                                    std::string &out);

/** Rewrites of a hosts file that another program keeps writing to, before giving up. */
constexpr int kHostsRewriteAttempts = 3;

/** Makes the block of the file at `path` equal to `domains`. True when the file already held
 *  it or was replaced whole (same mode and owner); on false the file is as it was. A file
 *  written to between the read and the replace is read again. `beforeReplace` runs once the
 *  new copy is on disk, just before that check. */
[[nodiscard]] bool hostsBlock(const std::string &path, const std::vector<std::string> &domains,
                              const std::function<void()> &beforeReplace = {});

/** The longest a DNS cache flush may run. */
inline constexpr std::chrono::milliseconds kFlushLimit{3000};

/** Runs the DNS cache flush; true when it ended within `limit` with exit code 0, or when the
 *  machine has no resolver cache (its flush program is not installed). A flush that runs
 *  longer is stopped and reaped. */
[[nodiscard]] bool flushDnsCache(std::chrono::milliseconds limit = kFlushLimit);

/** Removes the block (20 tries, 100 ms apart) and flushes the DNS cache in any case; true only
 *  when both succeeded. `pause` waits between tries. */
[[nodiscard]] bool clearBlockWithRetries(const std::string &path,
                                         const std::function<void(int ms)> &pause = {});

/** The blocker lock, taken without waiting; an invalid one when another process holds it. */
class BlockerLock {
public:
    BlockerLock() = default;
    BlockerLock(const BlockerLock &) = delete;
    BlockerLock &operator=(const BlockerLock &) = delete;
    BlockerLock(BlockerLock &&other) noexcept;
    BlockerLock &operator=(BlockerLock &&other) noexcept;
    ~BlockerLock();

    [[nodiscard]] static BlockerLock take();
    [[nodiscard]] bool held() const { return _fd >= 0; }
    void release();

private:
    int _fd = -1;
};

/** Makes (or checks) the root-owned folder of the lock and the service socket: a real directory
 *  owned by the trusted user, not writable by others. */
[[nodiscard]] bool ensureStateFolder();

/** A new braced GUID text of 38 characters from the system's random source, or "" on failure. */
[[nodiscard]] std::string newBracedGuid();

} // namespace tirven::blocker
