/*
 * Builds and compares the service's command line and converts between user ids and SID texts.
 * uidOfUserSid() holds all the parsing rules, and isValidUserSid() relies on it, so the two cannot
 * disagree.
 */
#include "site_blocker/service_identity.h"

#include "site_blocker/blocker_paths.h"

#include <algorithm>
#include <cstdint>

namespace tirven::blocker {

namespace {

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

} // namespace

bool helperFolderPath(std::string &out)
{
    out = blockerPaths().helperFolder;
    return !out.empty();
}

std::string expectedServiceCommandLine(const std::string &folder)
{
    return "\"" + folder + "/" + std::string(kServiceProgramName) + "\" --service";
}

bool isOurService(const std::string &commandLine, const std::string &folder)
{
    const std::string expected = expectedServiceCommandLine(folder);
    // The sizes must match first: std::equal() reads as many characters of `expected` as
    // `commandLine` has.
    return commandLine.size() == expected.size()
        && std::equal(commandLine.begin(), commandLine.end(), expected.begin(),
                      [](char a, char b) { return lowerAscii(a) == lowerAscii(b); });
}

bool isValidUserSid(std::string_view sid)
{
    return uidOfUserSid(sid).has_value();
}

std::optional<uid_t> uidOfUserSid(std::string_view sid)
{
    constexpr std::string_view prefix = "S-1-5-21-";
    if (sid.size() < 12 || sid.size() > 184 || !sid.starts_with(prefix))
        return std::nullopt;
    if (sid.find_first_not_of("S0123456789-") != std::string_view::npos)
        return std::nullopt;
    // The rest: 1 to 14 sub-authorities, each a decimal number of 32 bits.
    std::string_view rest = sid.substr(prefix.size());
    std::uint64_t last = 0;
    int count = 0;
    while (true) {
        const std::size_t dash = rest.find('-');
        const std::string_view part = rest.substr(0, dash);
        // Also refuses doubled or trailing dashes, which leave an empty part. Past this test a
        // part holds digits only.
        if (part.empty() || part.size() > 10 || part.find('S') != std::string_view::npos)
            return std::nullopt;
        // Ten digits reach at most 9999999999, which fits 64 bits, so the 32-bit check can wait
        // until after the loop.
        std::uint64_t value = 0;
        for (char c : part)
            value = value * 10 + std::uint64_t(c - '0');
        if (value > 0xFFFFFFFFu || ++count > 14)
            return std::nullopt;
        last = value;
        if (dash == std::string_view::npos)
            break;
        rest.remove_prefix(dash + 1);
    }
    // "S-1-5-21-0-0-0-1000" gives 1000; the sub-authorities before the last are checked for form
    // only.
    return uid_t(last);
}

std::string userSidOf(uid_t uid)
{
    return "S-1-5-21-0-0-0-" + std::to_string(uid);
}

} // namespace tirven::blocker
