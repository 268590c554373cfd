/*
 * Turns each operation into one method call on the host's channel and checks the replies of the
 * two queries before they become structs. siteBlockerCall carries every request, while statusOf
 * and helperOf read the replies through siteBlockerReplyMap and siteBlockerMember, which throw on
 * a null reply or a wrong kind. The remaining operations await their reply and drop its value, so
 * only a thrown error tells the caller that one failed.
 */
#include "platform/sites/windows_site_blocker.h"

#include "base/errors.h"
#include "base/method_channel.h"
#include "base/value.h"

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

const QString kSiteBlockerChannel = u"tirvenapp/site-blocker"_s;

// A free coroutine: the channel is a local of its frame and so lives until the reply has arrived.
QCoro::Task<Value> siteBlockerCall(BinaryMessenger *messenger, QString method, Value arguments = {})
{
    const MethodChannel channel(*messenger, kSiteBlockerChannel);
    QCoro::Task<Value> reply = channel.invokeMethod(std::move(method), std::move(arguments));
    co_return co_await std::move(reply);
}

// The map is returned by reference, so `reply` has to outlive its use.
const ValueMap &siteBlockerReplyMap(const Value &reply)
{
    if (reply.isNull())
        throw StateError(u"Sem resposta do bloqueador."_s);
    return reply.toMap();
}

// A member that may be missing or null; any other kind than T is a TypeError.
template<class T>
std::optional<T> siteBlockerMember(const ValueMap &map, const QString &key)
{
    const Value *value = map.find(Value(key));
    if (!value || value->isNull())
        return std::nullopt;
    const T *typed = value->as<T>();
    if (!typed)
        throw TypeError();
    return *typed;
}

} // namespace

BlockerStatus WindowsSiteBlocker::statusOf(const Value &reply)
{
    const ValueMap &map = siteBlockerReplyMap(reply);
    // The reply is a map of texts throughout, whatever keys it carries.
    for (const auto &[key, value] : map.entries()) {
        // One member of another kind fails the whole reply, even under a key not read below:
        // "phase" as a text beside an unknown key holding a number throws, beside a null it
        // passes.
        if (!key.isString() || !(value.isString() || value.isNull()))
            throw TypeError();
    }
    // The phase has no default, so a missing one and a null one both throw.
    std::optional<QString> phase = siteBlockerMember<QString>(map, u"phase"_s);
    if (!phase)
        throw TypeError();
    return BlockerStatus{.phase = std::move(*phase),
                         .applied = siteBlockerMember<QString>(map, u"applied"_s).value_or(QString()),
                         .error = siteBlockerMember<QString>(map, u"error"_s).value_or(QString())};
}

HelperStatus WindowsSiteBlocker::helperOf(const Value &reply)
{
    const ValueMap &map = siteBlockerReplyMap(reply);
    // Every member has a default: an empty map reads as a missing helper, no error and no work
    // running. Unlike in statusOf, keys not read here go unchecked.
    return HelperStatus{.state = siteBlockerMember<QString>(map, u"state"_s).value_or(u"missing"_s),
                        .error = siteBlockerMember<QString>(map, u"error"_s).value_or(QString()),
                        .working = siteBlockerMember<bool>(map, u"working"_s).value_or(false)};
}

QCoro::Task<BlockerStatus> WindowsSiteBlocker::status() const
{
    const Value reply = co_await siteBlockerCall(_messenger, u"status"_s);
    co_return statusOf(reply);
}

QCoro::Task<HelperStatus> WindowsSiteBlocker::helper() const
{
    const Value reply = co_await siteBlockerCall(_messenger, u"helper"_s);
    co_return helperOf(reply);
}

QCoro::Task<> WindowsSiteBlocker::start(bool persistent) const
{
    co_await siteBlockerCall(_messenger, u"start"_s, Value(persistent));
}

QCoro::Task<> WindowsSiteBlocker::stop() const
{
    co_await siteBlockerCall(_messenger, u"stop"_s);
}

QCoro::Task<> WindowsSiteBlocker::setHosts(QStringList hosts) const
{
    ValueList list;
    list.reserve(std::size_t(hosts.size()));
    // The non-const loop detaches a shared list first, so moving the texts out leaves the caller's
    // copy intact.
    for (QString &host : hosts)
        list.emplace_back(std::move(host));
    // An empty list is still sent, as a list without entries.
    co_await siteBlockerCall(_messenger, u"set"_s, Value(std::move(list)));
}

QCoro::Task<> WindowsSiteBlocker::installHelper() const
{
    co_await siteBlockerCall(_messenger, u"install"_s);
}

QCoro::Task<> WindowsSiteBlocker::removeHelper() const
{
    co_await siteBlockerCall(_messenger, u"uninstall"_s);
}

} // namespace tirven
