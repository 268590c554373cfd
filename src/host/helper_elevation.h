// Running the site-blocker helper with administrator rights: pkexec on this system, a direct
// start in the tests. The started process is a child of ours: it is watched, and reaped once.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tirven {

/** A started helper process: whether it still runs, and its exit code once it ended. */
class HelperProcess {
public:
    explicit HelperProcess(pid_t pid);
    HelperProcess(const HelperProcess &) = delete;
    HelperProcess &operator=(const HelperProcess &) = delete;

    [[nodiscard]] pid_t pid() const { return _pid; }
    /** False once the process ended (it is reaped then). */
    [[nodiscard]] bool running();
    /** The exit code once it ended; a process ended by a signal counts as code 1. */
    [[nodiscard]] std::optional<int> exitCode();

private:
    pid_t _pid;
    std::optional<int> _exitCode;
};

struct ElevatedStart {
    enum class Outcome { Started, Cancelled, Failed };
    Outcome outcome = Outcome::Failed;
    /** The helper, when started. */
    std::shared_ptr<HelperProcess> process;
    /** The user may still be answering a prompt: the helper runs only once they agreed, so its
     *  first step (connecting back) is the answer, and waiting for it must cover the prompt. */
    bool prompting = false;
};

/** Starts `program` with `arguments` elevated; returns once the user answered the prompt, or
 *  at once with `prompting` set when only the helper's own first step can tell. */
using HelperElevator =
    std::function<ElevatedStart(const std::string &program, const std::vector<std::string> &arguments)>;

/** pkexec: started at once with `prompting`; a dismissed or refused prompt ends the process with
 *  one of the refusal codes. */
[[nodiscard]] HelperElevator pkexecElevator();

/** Starts the program as it is, with this process's rights and environment (tests). */
[[nodiscard]] HelperElevator directElevator();

/** The exit code of a program started through pkexec that pkexec itself gave for a prompt the
 *  user dismissed or a request it refused. */
[[nodiscard]] bool isElevationRefusal(int exitCode);

} // namespace tirven
