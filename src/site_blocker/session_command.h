// One message from the host, read as the session's command: "PING", "STOP", "SET:" with a
// site list, or anything else (which ends the session).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tirven::blocker {

struct SessionCommand {
    enum class Kind { Ping, Stop, Set, BadList, Invalid };
    Kind kind = Kind::Invalid;
    /** Set: the payload after "SET:" and its domains. */
    std::string payload;
    std::vector<std::string> sites;
};

[[nodiscard]] SessionCommand parseSessionCommand(std::string_view message);

} // namespace tirven::blocker
