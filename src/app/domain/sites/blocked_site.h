// One entry of the blocked-site list: a canonical host and whether it is blocked now. A list of
// them holds at most kMaxBlockedSites entries, each host canonical and none twice, in the order
// the user added them.
#pragma once

#include <QList>
#include <QString>

namespace tirven {

inline constexpr qsizetype kMaxBlockedSites = 50;

struct BlockedSite {
    /** As normalizeBlockedSite returns it: lower case, no scheme, path or leading "www.". */
    QString host;
    /** Unticked entries stay in the list without being blocked. */
    bool enabled = true;

    [[nodiscard]] BlockedSite withEnabled(bool on) const { return BlockedSite{.host = host, .enabled = on}; }
    friend bool operator==(const BlockedSite &, const BlockedSite &) = default;
};

/** The domain shown as the example in the messages and as the input hint of the dialog. */
[[nodiscard]] QString blockedSiteExample();

/**
 * The canonical host of what the user typed: a bare domain or a full http(s) address, trimmed,
 * in lower case, without every leading "www." label. Throws FormatError with the message the
 * dialog shows under its field.
 */
[[nodiscard]] QString normalizeBlockedSite(const QString &text);

/** True when `host` is its own canonical form (normalizeBlockedSite refuses nothing and
 *  changes nothing). */
[[nodiscard]] bool isCanonicalBlockedSite(const QString &host);

} // namespace tirven
