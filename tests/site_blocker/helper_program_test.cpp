/*
 * Runs the built helper as a separate process and checks its exit codes, its socket messages and
 * what it leaves in the sandbox's hosts file, registry and helper folder. Most tests go through
 * helper(), which sets up the sandbox, spawns the program and waits for its end. The signal test
 * spawns the helper itself, because it has to talk to it while it runs. The tests share the
 * sandbox, so one that changes the registry or the environment undoes that before it ends.
 */
#include "site_blocker/blocker_paths.h"
#include "site_blocker/helper_program.h"
#include "site_blocker/local_socket.h"
#include "site_blocker/service_identity.h"

#include "blocker_sandbox.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. Handing environ to posix_spawn passes the
// sandbox's override variables on to the child.
extern char **environ;

using namespace tirven::blocker;
using tirven::test::sandbox;

namespace {

// Runs a program to its end; its exit code (-1 when it did not exit normally).
int runProgram(const std::string &program, std::vector<std::string> arguments, std::string *output = nullptr)
{
    arguments.insert(arguments.begin(), program);
    // These pointers lead into the strings of `arguments`, so that vector must not change between
    // here and the spawn.
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int pipe[2];
    EXPECT_EQ(::pipe(pipe), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output goes into the pipe; the child's error output stays with the test's own.
    posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe[0]);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    std::string text;
    char buffer[4096];
    // read() reports the end only when no writing end is left open, which is why the parent closed
    // its own above. Reading before waitpid() also keeps a child with much output from blocking on
    // a full pipe.
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    ::close(pipe[0]);
    // When the spawn failed there is no child to wait for, and with no writer left the loop above
    // ended at once.
    if (spawned != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (output)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// sandbox() has to run before the spawn: it sets the variables that the child inherits and that
// lead it to the sandbox's files.
int helper(std::vector<std::string> arguments)
{
    (void)sandbox();
    return runProgram(TIRVEN_TEST_HELPER, std::move(arguments));
}

// Braces included, it has 38 characters in mixed case; the malformed cases below are cut or
// altered from this form.
const std::string kGuid = "{0123abcd-4567-89ef-ABCD-0123456789AB}";

} // namespace

// The cases cover unknown or wrongly cased words, missing and extra arguments, a GUID lacking a
// brace, one character too long, with a G or with square brackets, and a process number of eleven
// digits, below zero or empty.
TEST(HelperProgram, commandLinesItDoesNotKnowEndWithCode2)
{
    const std::string self = std::to_string(::getpid());
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--help"},
        {"--SERVICE"},
        {"--install"},
        {"--service", "x", "y"},
        {kGuid.substr(1), self},
        {kGuid.substr(0, 37), self},
        {kGuid + "0", self},
        {"{0123abcd-4567-89ef-ABCD-0123456789AG}", self},
        {"[0123abcd-4567-89ef-ABCD-0123456789AB]", self},
        {kGuid, "12345678901"},
        {kGuid, "-1"},
        {kGuid, ""},
    };
    for (const auto &arguments : cases) {
        std::string shown;
        for (const std::string &a : arguments)
            shown += a + " ";
        EXPECT_EQ(helper(arguments), ExitUnrecognised) << shown;
    }
}

TEST(HelperProgram, aOneShotHelperWithoutItsHostsSocketEndsWithCode3)
{
    EXPECT_EQ(helper({kGuid, "0"}), ExitHostPipe);
    EXPECT_EQ(helper({kGuid, std::to_string(::getpid())}), ExitHostPipe); // no socket at all

    // A socket of the right name whose server is another process than the one named.
    const std::string path = oneShotSocketPath(::getuid(), kGuid);
    int listener = listenAt(path);
    ASSERT_GE(listener, 0);
    // This test owns the listener, but the helper is told the number of the test's parent, so the
    // socket is there and its server is the wrong one.
    EXPECT_EQ(helper({kGuid, std::to_string(::getppid())}), ExitHostPipe);
    closeFd(listener);
    ::unlink(path.c_str());
    // None of the runs got as far as changing the hosts file.
    EXPECT_EQ(sandbox().hosts(), "127.0.0.1 localhost\n");
}

namespace {

// Waits, without a time limit, for the next message on `fd`.
std::string nextMessage(int fd)
{
    pollfd entry{.fd = fd, .events = POLLIN, .revents = 0};
    for (;;) {
        if (::poll(&entry, 1, -1) < 0)
            return "<poll failed>";
        const Received received = readMessage(fd);
        if (received.status == Received::Status::Message)
            return received.bytes;
        // Nothing means that no message was ready, so the loop polls again. The words in angle
        // brackets are no helper replies, so a failed comparison shows what happened.
        if (received.status != Received::Status::Nothing)
            return "<closed>";
    }
}

} // namespace

// Plays the host for one session per signal: it listens, starts the helper, has a.com blocked and
// then signals it. The helper has to end as it would after STOP, with its last message sent,
// ExitDone as its code and the hosts file as before.
TEST(HelperProgram, aOneShotHelperEndedByASignalStillRemovesItsBlock)
{
    const std::string original = "127.0.0.1 localhost\n";
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        sandbox().writeHosts(original);
        const std::string path = oneShotSocketPath(::getuid(), kGuid);
        // The listener must exist before the helper starts, since a helper that finds no socket
        // ends with ExitHostPipe.
        int listener = listenAt(path);
        ASSERT_GE(listener, 0);
        std::string program = TIRVEN_TEST_HELPER;
        std::string guid = kGuid;
        std::string self = std::to_string(::getpid());
        char *argv[] = {program.data(), guid.data(), self.data(), nullptr};
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
        pollfd entry{.fd = listener, .events = POLLIN, .revents = 0};
        ASSERT_EQ(::poll(&entry, 1, -1), 1);
        int client = acceptClient(listener);
        // The accepted connection lives on without the listener, and removing the path frees the
        // name for the next signal's round.
        closeFd(listener);
        ::unlink(path.c_str());
        ASSERT_GE(client, 0);

        // The greeting, an empty list, comes before any command. The signal has to wait until SET
        // is confirmed, or there would be no block to remove.
        EXPECT_EQ(nextMessage(client), "OK:");
        ASSERT_TRUE(writeMessage(client, "SET:a.com"));
        EXPECT_EQ(nextMessage(client), "OK:a.com");
        EXPECT_NE(sandbox().hosts(), original);

        // The system ends the helper (log-out, shut-down): the session must still release.
        ASSERT_EQ(::kill(pid, signal), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The message can be read after the helper has gone, because it stays queued on this end
        // of the socket.
        EXPECT_EQ(nextMessage(client), "STOPPED") << signal;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == ExitDone) << signal;
        EXPECT_EQ(sandbox().hosts(), original) << signal;
        closeFd(client);
    }
}

// The fake-service variable is not set here; the last test sets it to get past this very check.
TEST(HelperProgram, serviceModeOutsideTheServiceManagerEndsWithCode7)
{
    EXPECT_EQ(helper({"--service"}), ExitNotAService);
}

// Refused are a system account, a lower-case s, an overlong number, a user number beyond 32 bits,
// an empty part and a trailing hyphen.
TEST(HelperProgram, installRefusesSidsThatAreNotAUsersWithCode10)
{
    for (const std::string &sid : std::vector<std::string>{
             "S-1-5-18", "s-1-5-21-0-0-0-1000", "S-1-5-21-0-0-0-" + std::string(170, '1'),
             "S-1-5-21-0-0-0-99999999999", "S-1-5-21-0--0-1000", "S-1-5-21-0-0-0-1000-"})
        EXPECT_EQ(helper({"--install", sid}), ExitBadSid) << sid;
    // The accepted form carries the user id as its last part, and the two functions undo each
    // other.
    EXPECT_EQ(uidOfUserSid("S-1-5-21-0-0-0-1000"), uid_t(1000));
    EXPECT_EQ(userSidOf(1000), "S-1-5-21-0-0-0-1000");
}

TEST(HelperProgram, aShippedBuildIgnoresEveryOverrideVariable)
{
    (void)sandbox(); // sets every override variable of this process, which the probe inherits
    // Guards the test itself: without an override in the environment the probe would print the
    // default paths anyway and prove nothing.
    ASSERT_NE(std::getenv("TIRVEN_SITE_BLOCKER_HOSTS"), nullptr);
    std::string printed;
    ASSERT_EQ(runProgram(TIRVEN_PATHS_PROBE, {}, &printed), 0);
    EXPECT_EQ(printed,
              "/etc/hosts\n/usr/bin/resolvectl flush-caches \n/run/tirven-site-blocker\n"
              "/run/tirven-site-blocker/blocker.lock\n/run/tirven-site-blocker/service.sock\n/run/user\n"
              "/opt/Tirven.Daxo Site Blocker\n\n/run/user/1000\n0\n");
    // While the tests' build follows them.
    EXPECT_EQ(blockerPaths().hostsFile, sandbox().hostsPath());
}

// The steps pass through three states of the registry in turn: no file, a foreign service and no
// right to manage. Besides the exit code, they check that nothing was copied or rewritten.
TEST(HelperProgram, installAndRemovalRefuseUnsafeOrForeignPlaces)
{
    const std::string sid = userSidOf(::getuid());
    const std::string folder = sandbox().helperFolder();
    const std::string registry = sandbox().registryPath();
    ::unlink(registry.c_str());

    // A helper folder that is a link: refused before anything is copied.
    const std::string elsewhere = sandbox().root() + "/elsewhere";
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0755), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), folder.c_str()), 0);
    EXPECT_EQ(helper({"--install", sid}), ExitUnsafeFolder);
    // Had the helper followed the link, its program would now lie in this folder.
    EXPECT_FALSE(std::filesystem::exists(elsewhere + "/" + std::string(kServiceProgramName)));
    ::unlink(folder.c_str());

    // No service and no folder: nothing to remove, which is a success.
    EXPECT_EQ(helper({"--uninstall"}), ExitDone);

    // A service of the helper's name that runs another program is left alone.
    tirven::test::writeWholeFile(registry, R"({"service": {"commandLine": "\"/usr/bin/other\" --service"}})");
    EXPECT_EQ(helper({"--install", sid}), ExitForeignService);
    EXPECT_EQ(helper({"--uninstall"}), ExitForeignService);
    // The text is compared whole, so even rewriting the same entry in another layout would fail.
    EXPECT_EQ(tirven::test::readWholeFile(registry),
              R"({"service": {"commandLine": "\"/usr/bin/other\" --service"}})");
    EXPECT_FALSE(std::filesystem::exists(folder));

    // No right to manage services.
    tirven::test::writeWholeFile(registry, R"({"manage": false})");
    EXPECT_EQ(helper({"--install", sid}), ExitNoServiceManager);
    EXPECT_EQ(helper({"--uninstall"}), ExitNoServiceManager);
    EXPECT_FALSE(std::filesystem::exists(folder));
    ::unlink(registry.c_str());
}

TEST(HelperProgram, aServiceWithoutItsOwnerFileStopsAtOnceWithCode13)
{
    // The tests' helper lies in the build tree, with no owner.sid beside it.
    ::setenv("TIRVEN_SITE_BLOCKER_FAKE_SERVICE", "1", 1);
    // The variable lets --service past the check that ends with code 7, so the owner file is what
    // stops it. It is unset straight after the run to keep it from later tests.
    const int code = helper({"--service"});
    ::unsetenv("TIRVEN_SITE_BLOCKER_FAKE_SERVICE");
    EXPECT_EQ(code, ExitForeignService);
    // The helper stopped before it opened a socket for clients.
    EXPECT_FALSE(std::filesystem::exists(blockerPaths().serviceSocket));
}
