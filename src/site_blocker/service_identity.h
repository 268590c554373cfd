// What the helper and the host agree on about the installed service: its name, its folder, the
// command line it must run, and the user SID text that binds an installation to one user.
// On this system a user's SID is "S-1-5-21-0-0-0-" followed by the user id.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace tirven::blocker {

inline constexpr std::string_view kServiceName = "TirvenDaxoSiteBlocker";
inline constexpr std::string_view kServiceDisplayName = "Tirven - Bloqueador de sites";
inline constexpr std::string_view kServiceDescription =
    "Bloqueia os sites marcados no Tirven somente durante o cronômetro.";
inline constexpr std::string_view kServiceProgramName = "tirven_site_blocker_service";
inline constexpr std::string_view kInstallVersion = "1";

/** The installed service's folder; false when this build has none. */
[[nodiscard]] bool helperFolderPath(std::string &out);

/** A double quote, the service program's path, a double quote, then " --service". */
[[nodiscard]] std::string expectedServiceCommandLine(const std::string &folder);

/** True when a service's configured command line runs this helper from `folder` (compared
 *  without regard to ASCII case). */
[[nodiscard]] bool isOurService(const std::string &commandLine, const std::string &folder);

/** A user SID text the installer accepts: 12 to 184 characters, "S-1-5-21-" and decimal
 *  sub-authorities of 32 bits, the last one being the user id. */
[[nodiscard]] bool isValidUserSid(std::string_view sid);

/** The user id a valid SID text names. */
[[nodiscard]] std::optional<uid_t> uidOfUserSid(std::string_view sid);

/** The SID text of a user id. */
[[nodiscard]] std::string userSidOf(uid_t uid);

} // namespace tirven::blocker
