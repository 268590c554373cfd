/*
 * Answers each operation at once, with no host call and no state. The bodies are coroutines, so
 * the refusals of start and installHelper are kept in the returned task and surface when it is
 * awaited, not at the call.
 */
#include "platform/sites/unsupported_site_blocker.h"

#include "base/errors.h"

using namespace Qt::StringLiterals;

namespace tirven {

QCoro::Task<BlockerStatus> UnsupportedSiteBlocker::status() const
{
    co_return BlockerStatus{.phase = u"stopped"_s};
}

QCoro::Task<HelperStatus> UnsupportedSiteBlocker::helper() const
{
    co_return HelperStatus{.state = u"missing"_s};
}

QCoro::Task<> UnsupportedSiteBlocker::start(bool) const
{
    throw UnsupportedError(u"Disponível no Windows."_s);
    // This keeps the body a coroutine; without it the throw would leave the call directly.
    co_return;
}

// Never reached while the blocker is unavailable (nothing is ever started); harmless anyway.
QCoro::Task<> UnsupportedSiteBlocker::stop() const
{
    co_return;
}

QCoro::Task<> UnsupportedSiteBlocker::setHosts(QStringList) const
{
    co_return;
}

QCoro::Task<> UnsupportedSiteBlocker::installHelper() const
{
    throw UnsupportedError(u"Disponível no Windows."_s);
    co_return;
}

QCoro::Task<> UnsupportedSiteBlocker::removeHelper() const
{
    co_return;
}

} // namespace tirven
