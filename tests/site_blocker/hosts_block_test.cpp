/*
 * Checks how the blocker's block is added to, replaced in and removed from hosts text, then how
 * the file on disk is replaced, how the lock excludes a second holder and what a DNS flush
 * reports. The text tests go through rebuilt() and compare with bytes put together by blockOf(),
 * so they touch no file. The disk and flush tests share the process-wide sandbox(): each disk test
 * first writes the hosts content it starts from, and the flush test puts its switches back at the
 * end.
 */
#include "site_blocker/hosts_block.h"

#include "blocker_sandbox.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tirven::blocker;
using tirven::test::sandbox;

namespace {

// Builds the expected block from the production markers and line builder, so the other tests
// follow a change in them. Only blockLinesHaveTheirExactBytes pins the literal bytes.
std::string blockOf(std::initializer_list<std::string> domains)
{
    std::string block(kBeginMarker);
    for (const std::string &domain : domains)
        block += blockLinesFor(domain);
    return block + std::string(kEndMarker);
}

std::string rebuilt(std::string_view old, const std::vector<std::string> &domains)
{
    // The marker value is set beforehand so that a rebuild which reports success without filling
    // the output still fails the comparison with real text.
    std::string out = "<refused>";
    if (!rebuildHostsText(old, domains, out))
        return "<refused>";
    return out;
}

} // namespace

TEST(HostsBlock, blockLinesHaveTheirExactBytes)
{
    EXPECT_EQ(blockLinesFor("a.com"), "0.0.0.0 a.com\r\n0.0.0.0 www.a.com\r\n:: a.com\r\n:: www.a.com\r\n");
    // The leading CR LF belongs to the block itself and is there even when the old text is empty.
    EXPECT_EQ(rebuilt("", {"a.com"}),
              "\r\n# BEGIN TIRVEN.DAXO SITE BLOCKER V1\r\n" + blockLinesFor("a.com")
                  + "# END TIRVEN.DAXO SITE BLOCKER V1\r\n");
}

TEST(HostsBlock, setThenStopGivesBackTheSameBytes)
{
    for (const std::string original :
         {"", "127.0.0.1 localhost", "127.0.0.1 localhost\n", "127.0.0.1 localhost\r\n::1 localhost\r\n",
          "# only a comment\r\n10.0.0.1 nas"}) {
        const std::string set = rebuilt(original, {"a.com", "b.com"});
        EXPECT_EQ(set, original + blockOf({"a.com", "b.com"}));
        // Setting a shorter list over an existing block must replace it, not add a second one
        // behind it.
        EXPECT_EQ(rebuilt(set, {"b.com"}), original + blockOf({"b.com"}));
        EXPECT_EQ(rebuilt(set, {}), original) << original;
        EXPECT_EQ(rebuilt(original, {}), original);
    }
}

TEST(HostsBlock, linesAfterTheBlockStayBeforeTheNewOne)
{
    const std::string old = "base\n" + blockOf({"b.com", "a.com"}) + "10.0.0.2 later\r\n";
    EXPECT_EQ(rebuilt(old, {"a.com", "b.com"}), "base\n10.0.0.2 later\r\n" + blockOf({"a.com", "b.com"}));
}

TEST(HostsBlock, filesItDoesNotFullyRecogniseAreRefused)
{
    const std::string good = blockOf({"a.com"});
    // Changes the first match only. The searched text must occur: otherwise find() gives npos and
    // replace() throws std::out_of_range.
    const auto replaced = [&](std::string_view from, std::string_view to) {
        std::string text = "x\n" + good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // These go in with an empty list, so even removal is refused when the block is not exactly as
    // written: changed line ends, a foreign or blank line inside, another address, a doubled
    // space, a missing end, a second block or marker-like text outside it. The NUL case passes its
    // length of 3, since a plain literal would stop at "a".
    const std::string cases[] = {
        replaced("\r\n# BEGIN TIRVEN.DAXO SITE BLOCKER V1\r\n", "\n# BEGIN TIRVEN.DAXO SITE BLOCKER V1\n"),
        replaced("# END TIRVEN.DAXO SITE BLOCKER V1\r\n", "# END TIRVEN.DAXO SITE BLOCKER V1\n"),
        replaced(":: a.com\r\n", "# a comment\r\n:: a.com\r\n"),
        replaced(":: a.com\r\n", "\r\n:: a.com\r\n"),
        replaced("0.0.0.0 www.a.com", "127.0.0.1 www.a.com"),
        replaced("0.0.0.0 a.com", "0.0.0.0  a.com"),
        replaced("# END TIRVEN.DAXO SITE BLOCKER V1\r\n", ""),
        "x\n" + good + good,
        "# TIRVEN.DAXO SITE BLOCKER notes\n" + good,
        "x\n" + good + "# TIRVEN.DAXO SITE BLOCKER\n",
        std::string("a\0b", 3),
        std::string(kMaxHostsBytes + 1, 'x'),
    };
    for (const std::string &text : cases)
        EXPECT_EQ(rebuilt(text, {}), "<refused>") << text.substr(0, 200);
    // The size limit is inclusive: exactly kMaxHostsBytes passes unchanged, one byte more is
    // refused above.
    EXPECT_EQ(rebuilt(std::string(kMaxHostsBytes, 'x'), {}), std::string(kMaxHostsBytes, 'x'));

    // s0.com to s50.com are distinct and well formed, so only their number can cause the refusal.
    std::vector<std::string> fiftyOne;
    for (int i = 0; i < 51; ++i)
        fiftyOne.push_back("s" + std::to_string(i) + ".com");
    EXPECT_EQ(rebuilt("", fiftyOne), "<refused>");
    // The www form is refused as input because blockLinesFor() already adds it for the bare
    // domain.
    EXPECT_EQ(rebuilt("", {"www.a.com"}), "<refused>");
}

TEST(HostsBlock, replacingTheFileKeepsItsModeAndWritesNothingWhenUnchanged)
{
    const std::string path = sandbox().hostsPath();
    sandbox().writeHosts("127.0.0.1 localhost\n");
    // Must follow writeHosts(), which sets 0644. A mode other than that one shows whether the
    // replacement copies the mode or merely uses a default.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    struct stat before { };
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    ASSERT_TRUE(hostsBlock(path, {}));
    struct stat same { };
    ASSERT_EQ(::stat(path.c_str(), &same), 0);
    // A copy renamed into place would have another inode number, since the old file still holds
    // its own while the copy exists.
    EXPECT_EQ(same.st_ino, before.st_ino); // nothing was written

    ASSERT_TRUE(hostsBlock(path, {"a.com"}));
    struct stat after { };
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(sandbox().hosts(), "127.0.0.1 localhost\n" + blockOf({"a.com"}));
    ASSERT_TRUE(hostsBlock(path, {}));
    EXPECT_EQ(sandbox().hosts(), "127.0.0.1 localhost\n");
}

TEST(HostsBlock, linksAndRefusedFilesAreLeftUntouched)
{
    const std::string path = sandbox().hostsPath();
    const std::string edited = "x\n" + blockOf({"a.com"}) + "";
    std::string hand = edited;
    // A line added by hand inside the block makes it unrecognised, so removal must fail and leave
    // each byte in place.
    hand.insert(hand.find(":: a.com"), "# mine\r\n");
    sandbox().writeHosts(hand);
    EXPECT_FALSE(hostsBlock(path, {}));
    EXPECT_EQ(sandbox().hosts(), hand);

    sandbox().writeHosts("base\n");
    const std::string second = sandbox().root() + "/hosts-link";
    // With a second hard link, replacing the file by name would leave the other name on the old
    // content.
    ASSERT_EQ(::link(path.c_str(), second.c_str()), 0);
    EXPECT_FALSE(hostsBlock(path, {"a.com"}));
    EXPECT_EQ(sandbox().hosts(), "base\n");
    ::unlink(second.c_str());

    const std::string symlink = sandbox().root() + "/hosts-symlink";
    ASSERT_EQ(::symlink(path.c_str(), symlink.c_str()), 0);
    // Replacing through a symlink would put a regular file where the link was, so the call is
    // refused and the target keeps its text.
    EXPECT_FALSE(hostsBlock(symlink, {"a.com"}));
    EXPECT_EQ(sandbox().hosts(), "base\n");
    ::unlink(symlink.c_str());

    // No temporary file is left beside the hosts file.
    for (const auto &entry : std::filesystem::directory_iterator(sandbox().root()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("hosts.tirven-")) << entry.path();
}

TEST(HostsBlock, aLineAppendedInPlaceBeforeTheReplaceIsKept)
{
    // Another program appends to the hosts file (">>") while the new copy is being written.
    const std::string path = sandbox().hostsPath();
    struct Row {
        const char *name;
        int appends; // how many rewrites see a write of their own
        bool written;
    };
    for (const Row &row : {Row{"once", 1, true}, Row{"every time", kHostsRewriteAttempts, false}}) {
        SCOPED_TRACE(row.name);
        sandbox().writeHosts("127.0.0.1 localhost\n");
        std::string appended;
        int calls = 0;
        const auto append = [&] {
            if (calls++ >= row.appends)
                return;
            const std::string line = "10.0.0." + std::to_string(calls) + " nas\n";
            FILE *file = std::fopen(path.c_str(), "a");
            ASSERT_TRUE(file);
            std::fputs(line.c_str(), file);
            std::fclose(file);
            appended += line;
        };
        EXPECT_EQ(hostsBlock(path, {"a.com"}, append), row.written);
        const std::string others = "127.0.0.1 localhost\n" + appended;
        // After giving up, the file holds the appended lines and no block.
        EXPECT_EQ(sandbox().hosts(), row.written ? others + blockOf({"a.com"}) : others);
        for (const auto &entry : std::filesystem::directory_iterator(sandbox().root()))
            EXPECT_FALSE(entry.path().filename().string().starts_with("hosts.tirven-")) << entry.path();
    }
}

TEST(HostsBlock, theLockAdmitsOneHolder)
{
    BlockerLock first = BlockerLock::take();
    ASSERT_TRUE(first.held());
    // This attempt comes from the same process, so the lock has to exclude a second holder there
    // too, not just other processes.
    EXPECT_FALSE(BlockerLock::take().held());
    first.release();
    EXPECT_TRUE(BlockerLock::take().held());
}

TEST(HostsBlock, flushIsItsExitCodeAndAMachineWithoutResolverCacheCountsAsFlushed)
{
    ASSERT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "no child of the test before the flushes";
    enum class Flush { works, fails, hangs, notInstalled };
    struct Row {
        const char *name;
        Flush flush;
        bool flushed;
        int runs;
    };
    const Row rows[] = {
        {"works", Flush::works, true, 1},
        {"fails", Flush::fails, false, 0},
        {"runs too long", Flush::hangs, false, 0},
        {"no resolver cache", Flush::notInstalled, true, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each switch is set both ways in each row, which clears what the previous row left
        // behind.
        sandbox().setFlushFails(row.flush == Flush::fails);
        sandbox().setFlushHangs(row.flush == Flush::hangs);
        sandbox().setFlushInstalled(row.flush != Flush::notInstalled);
        // The count grows over the whole process, so only the difference is compared.
        const int before = sandbox().flushes();
        // No wait for the slow one: it is over its time at once.
        const auto limit = row.flush == Flush::hangs ? std::chrono::milliseconds(0) : kFlushLimit;
        EXPECT_EQ(flushDnsCache(limit), row.flushed);
        EXPECT_EQ(sandbox().flushes(), before + row.runs);
        // Nothing of the flush is left running or unreaped.
        errno = 0;
        // With WNOHANG, a running child would give 0 and an unreaped one its pid; only -1 with
        // ECHILD means that no child remains.
        EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }
    // The last row leaves the flush program renamed away, and later tests in this process use the
    // same sandbox.
    sandbox().setFlushFails(false);
    sandbox().setFlushHangs(false);
    sandbox().setFlushInstalled(true);
}
