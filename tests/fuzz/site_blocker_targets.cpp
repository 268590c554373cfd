// The helper's readers of outside bytes: a message from the host's socket, and the hosts file
// that anyone with the right could have edited. Neither throws; the checks are on what they
// accept.

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_targets.h"

#include "site_blocker/hosts_block.h"
#include "site_blocker/session_command.h"
#include "site_blocker/site_rules.h"

#include <algorithm>
#include <string>

namespace tirven::fuzz {

void fuzzSiteBlockerMessage(const QByteArray &input)
{
    using blocker::SessionCommand;
    const std::string_view message(input.constData(), std::size_t(input.size()));
    const SessionCommand command = blocker::parseSessionCommand(message);
    if (command.kind != SessionCommand::Kind::Set) {
        require(command.sites.empty(), "a refused message still carries sites");
        return;
    }
    // An accepted list is exactly its payload, of distinct valid domains, at most 50.
    std::string joined;
    for (const std::string &site : command.sites) {
        require(blocker::isValidSiteDomain(site), "an accepted list holds an invalid domain");
        require(std::count(command.sites.begin(), command.sites.end(), site) == 1,
                "an accepted list holds a domain twice");
        joined += (joined.empty() ? "" : "\n") + site;
    }
    require(command.sites.size() <= blocker::kMaxSites, "an accepted list holds more than 50 domains");
    require(joined == command.payload, "an accepted list does not join back to its payload");

    // Whatever the helper accepts, it can write as a block and take out again.
    std::string withBlock;
    require(blocker::rebuildHostsText("", command.sites, withBlock), "an accepted list cannot be written");
    std::string without;
    require(blocker::rebuildHostsText(withBlock, {}, without) && without.empty(),
            "a written block cannot be taken out again");
}

void fuzzHostsText(const QByteArray &input)
{
    const std::string old(input.constData(), std::size_t(input.size()));
    std::string cleared;
    if (!blocker::rebuildHostsText(old, {}, cleared))
        return;
    // Without its block the text is one the helper leaves as it is, and a block it adds comes
    // off again byte for byte.
    require(cleared.find(blocker::kBlockTag) == std::string::npos, "a cleared text still holds the tag");
    require(old.starts_with(cleared.substr(0, std::min(cleared.size(), old.find(blocker::kBeginMarker)))),
            "clearing changed the lines before the block");
    std::string again;
    require(blocker::rebuildHostsText(cleared, {}, again) && again == cleared,
            "clearing twice changes the text");
    std::string withBlock;
    require(blocker::rebuildHostsText(old, {"example.com", "b.org"}, withBlock),
            "a cleared text refuses a block");
    std::string back;
    require(blocker::rebuildHostsText(withBlock, {}, back) && back == cleared,
            "a block added to the text does not come off byte for byte");
}

} // namespace tirven::fuzz
