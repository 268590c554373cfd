// The client of the host program's "tirvenapp/site-blocker" channel: one call per operation. It
// neither catches, translates nor retries: every error reply reaches the caller as the channel's
// exception.
#pragma once

#include "base/binary_messenger.h"
#include "platform/sites/site_blocker.h"

namespace tirven {

class Value;

class WindowsSiteBlocker final : public SiteBlocker {
public:
    /** `messenger` must outlive the blocker. */
    explicit WindowsSiteBlocker(BinaryMessenger &messenger)
        : _messenger(&messenger)
    {
    }

    /** StateError "Sem resposta do bloqueador." for a null reply; TypeError for a reply that is
     *  not a map of texts or has no "phase". */
    [[nodiscard]] QCoro::Task<BlockerStatus> status() const override;
    /** StateError "Sem resposta do bloqueador." for a null reply; TypeError for a member of the
     *  wrong kind. Missing members read as "missing", false and "". */
    [[nodiscard]] QCoro::Task<HelperStatus> helper() const override;
    [[nodiscard]] QCoro::Task<> start(bool persistent) const override;
    [[nodiscard]] QCoro::Task<> stop() const override;
    [[nodiscard]] QCoro::Task<> setHosts(QStringList hosts) const override;
    [[nodiscard]] QCoro::Task<> installHelper() const override;
    [[nodiscard]] QCoro::Task<> removeHelper() const override;
    [[nodiscard]] bool isAvailable() const override { return true; }

    /** The record of a "status" reply. */
    [[nodiscard]] static BlockerStatus statusOf(const Value &reply);
    /** The record of a "helper" reply. */
    [[nodiscard]] static HelperStatus helperOf(const Value &reply);

private:
    BinaryMessenger *_messenger;
};

} // namespace tirven
