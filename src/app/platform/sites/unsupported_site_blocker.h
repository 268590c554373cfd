// The blocker of a run that cannot block (the isolated start-up check): it reports a stopped
// session and no helper, and refuses to start or install anything.
#pragma once

#include "platform/sites/site_blocker.h"

namespace tirven {

class UnsupportedSiteBlocker final : public SiteBlocker {
public:
    [[nodiscard]] QCoro::Task<BlockerStatus> status() const override;
    [[nodiscard]] QCoro::Task<HelperStatus> helper() const override;
    /** UnsupportedError "Disponível no Windows.". */
    [[nodiscard]] QCoro::Task<> start(bool persistent) const override;
    [[nodiscard]] QCoro::Task<> stop() const override;
    [[nodiscard]] QCoro::Task<> setHosts(QStringList hosts) const override;
    /** UnsupportedError "Disponível no Windows.". */
    [[nodiscard]] QCoro::Task<> installHelper() const override;
    [[nodiscard]] QCoro::Task<> removeHelper() const override;
    [[nodiscard]] bool isAvailable() const override { return false; }
};

} // namespace tirven
