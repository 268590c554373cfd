// Which domains may ever reach the hosts file, and how a list of them travels between the host
// and the helper: domains joined by single line feeds. Both only accept or refuse; the app has
// already trimmed and lower-cased what the user typed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tirven::blocker {

constexpr std::size_t kMaxSites = 50;
constexpr std::size_t kMaxDomainBytes = 249;
constexpr std::size_t kMaxPayloadBytes = 13'000;

/** True when `domain` may be blocked: lower-case ASCII labels, a top-level label of letters
 *  that is not a reserved one, no "www." in front. */
[[nodiscard]] bool isValidSiteDomain(std::string_view domain);

/** Splits a site-list payload into its domains, in order. False (and `list` of no meaning) when
 *  the payload is too long, holds an invalid or repeated domain, more than 50, or an empty line. */
[[nodiscard]] bool parseSiteList(std::string_view payload, std::vector<std::string> &list);

} // namespace tirven::blocker
