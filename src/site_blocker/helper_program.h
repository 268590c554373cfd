// The helper's command line and its modes: "--service", "--uninstall", "--install" with a user
// SID, or a braced GUID and the host's process id for one session. The outcome is the exit code.
#pragma once

#include <string>
#include <vector>

namespace tirven::blocker {

enum HelperExitCode : int {
    ExitDone = 0,
    ExitUnrecognised = 2,
    ExitHostPipe = 3,
    ExitLockBusy = 4,
    ExitReleaseFailed = 5,
    ExitPrepareFailed = 6,
    ExitNotAService = 7,
    ExitBadSid = 10,
    ExitNoPaths = 11,
    ExitNoServiceManager = 12,
    ExitForeignService = 13,
    ExitUnsafeFolder = 14,
    ExitCopyFailed = 15,
    ExitRegisterFailed = 16,
    ExitNotStarted = 17,
    ExitRemoveFailed = 18,
    ExitFilesLeft = 19,
    /** Removal: the service is gone but the block could not be taken out of the hosts file. */
    ExitBlockLeft = 20,
};

/** Runs the mode that `arguments` (without the program name) ask for. */
[[nodiscard]] int helperMain(const std::vector<std::string> &arguments);

/** One session over the host's socket: checks, connects, serves, reports. */
[[nodiscard]] int runOneShotHelper(const std::string &guid, const std::string &pid);

/** "--install": installs or updates the service for the user `sid`. */
[[nodiscard]] int installHelperService(const std::string &sid);
/** "--uninstall": stops and deletes the service, clears a left block, removes its files. */
[[nodiscard]] int removeHelperService();
/** "--service": the service's own run. */
[[nodiscard]] int runHelperService();

} // namespace tirven::blocker
