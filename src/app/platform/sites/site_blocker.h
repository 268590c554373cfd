// The app's handle on the host program's site blocking: the blocking session (start, the list of
// hosts, stop, its status) and the installed helper (install, removal, its status). One object
// serves the whole run; it keeps no state of its own.
#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

namespace tirven {

/** The host's blocking session as "status" reports it. */
struct BlockerStatus {
    /** "stopped", "starting", "ready", "stopping" or "error" (passed through as the host says). */
    QString phase;
    /** The hosts the helper last confirmed, joined by line feeds; "" when none. */
    QString applied;
    /** The session's last error; "" when none. */
    QString error;

    friend bool operator==(const BlockerStatus &, const BlockerStatus &) = default;
};

/** The installed helper as "helper" reports it. */
struct HelperStatus {
    /** "missing", "update" (installed for another version or account) or "ready". */
    QString state;
    /** The message of the last install or removal; "" when none or after a success. */
    QString error;
    /** An install or removal runs. */
    bool working = false;

    friend bool operator==(const HelperStatus &, const HelperStatus &) = default;
};

class SiteBlocker {
public:
    virtual ~SiteBlocker() = default;

    [[nodiscard]] virtual QCoro::Task<BlockerStatus> status() const = 0;
    [[nodiscard]] virtual QCoro::Task<HelperStatus> helper() const = 0;
    /** `persistent`: through the installed helper, without asking the user's permission. */
    [[nodiscard]] virtual QCoro::Task<> start(bool persistent) const = 0;
    [[nodiscard]] virtual QCoro::Task<> stop() const = 0;
    /** The exact hosts to block now; an empty list lifts every block and keeps the session. */
    [[nodiscard]] virtual QCoro::Task<> setHosts(QStringList hosts) const = 0;
    [[nodiscard]] virtual QCoro::Task<> installHelper() const = 0;
    [[nodiscard]] virtual QCoro::Task<> removeHelper() const = 0;
    /** Whether this blocker can block at all. */
    [[nodiscard]] virtual bool isAvailable() const = 0;
};

} // namespace tirven
