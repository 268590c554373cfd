/*
 * Decides which domains may be blocked and splits a received list into them. parseSiteList cuts
 * the payload at line feeds and passes each item to isValidSiteDomain, which walks the labels from
 * left to right; the first fault refuses the whole list. No state is kept between calls, and
 * nothing is corrected along the way.
 */
#include "site_blocker/site_rules.h"

#include <algorithm>
#include <array>

namespace tirven::blocker {

namespace {

bool isLabelByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

constexpr std::array<std::string_view, 7> kReservedTopLabels = {"localhost", "local", "internal", "lan",
                                                                "home",      "test",  "invalid"};

} // namespace

bool isValidSiteDomain(std::string_view domain)
{
    if (domain.empty() || domain.size() > kMaxDomainBytes)
        return false;
    if (domain.find('.') == std::string_view::npos)
        return false;
    if (domain.starts_with("www."))
        return false;
    std::string_view last;
    std::size_t position = 0;
    while (position < domain.size()) {
        const std::size_t dot = domain.find('.', position);
        const std::size_t end = dot == std::string_view::npos ? domain.size() : dot;
        const std::string_view label = domain.substr(position, end - position);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        if (!std::all_of(label.begin(), label.end(), isLabelByte))
            return false;
        last = label;
        position = end + 1;
    }
    // A final dot ends the loop before its empty label is seen: after "a.com." position is 6, the
    // size.
    if (domain.back() == '.')
        return false;
    if (last.size() < 2
        || !std::all_of(last.begin(), last.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
        return false;
    return std::find(kReservedTopLabels.begin(), kReservedTopLabels.end(), last) == kReservedTopLabels.end();
}

bool parseSiteList(std::string_view payload, std::vector<std::string> &list)
{
    list.clear();
    if (payload.empty())
        return true;
    // The longest list allowed, 50 domains of 249 bytes and 49 feeds, takes 12499 bytes and fits.
    if (payload.size() > kMaxPayloadBytes)
        return false;
    std::size_t position = 0;
    while (position < payload.size()) {
        const std::size_t feed = payload.find('\n', position);
        const std::size_t end = feed == std::string_view::npos ? payload.size() : feed;
        const std::string_view item = payload.substr(position, end - position);
        if (!isValidSiteDomain(item))
            return false;
        if (std::find(list.begin(), list.end(), item) != list.end())
            return false;
        if (list.size() + 1 > kMaxSites)
            return false;
        list.emplace_back(item);
        position = end + 1;
    }
    // "a.com\n" also leaves the loop before its empty last line is seen.
    return payload.back() != '\n';
}

} // namespace tirven::blocker
