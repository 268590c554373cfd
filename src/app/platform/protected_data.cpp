/*
 * Sends both operations through `call`, which makes one request on the channel and turns a reply
 * without value into an error.
 */
#include "platform/protected_data.h"

#include "base/errors.h"

using namespace Qt::StringLiterals;

namespace tirven {

WindowsDataProtector::WindowsDataProtector(BinaryMessenger &messenger)
    : _channel(messenger, u"tirvenapp/protected-data"_s)
{
}

QCoro::Task<QByteArray> WindowsDataProtector::protect(QByteArray bytes) const
{
    return call(u"protect"_s, std::move(bytes));
}

QCoro::Task<QByteArray> WindowsDataProtector::unprotect(QByteArray bytes) const
{
    return call(u"unprotect"_s, std::move(bytes));
}

QCoro::Task<QByteArray> WindowsDataProtector::call(QString method, QByteArray bytes) const
{
    // The call runs on the member `_channel`, so the protector must stay alive until the task
    // ends.
    Value reply = co_await _channel.invokeMethod(std::move(method), Value(std::move(bytes)));
    if (reply.isNull())
        throw StateError(u"O Windows não respondeu."_s);
    co_return reply.toBytes();
}

} // namespace tirven
