/*
 * Filters outgoing messages: the alert sound request gets a ready-made success reply, and the
 * rest, like handler registration, goes to the inner messenger.
 */
#include "platform/quiet_messenger.h"

#include "base/engine.h"
#include "base/errors.h"
#include "base/method_codec.h"

using namespace Qt::StringLiterals;

namespace tirven {

QCoro::Task<QByteArray> QuietMessenger::send(QString channel, QByteArray message)
{
    if (isAlertSound(channel, message))
        co_return JsonMethodCodec::instance().encodeReply(MethodReply::success());
    co_return co_await _inner.send(std::move(channel), std::move(message));
}

void QuietMessenger::setMessageHandler(const QString &channel, BinaryMessageHandler handler)
{
    _inner.setMessageHandler(channel, std::move(handler));
}

bool QuietMessenger::isAlertSound(const QString &channel, const QByteArray &message)
{
    // Checking the channel first keeps messages of other channels from being decoded as JSON.
    if (channel != Engine::platformChannel())
        return false;
    try {
        const MethodCall call = JsonMethodCodec::instance().decodeMethodCall(message);
        return call.method == u"SystemSound.play"_s && call.arguments == Value(u"SystemSoundType.alert"_s);
    } catch (const FormatError &) {
        // A message that does not decode is not the alert, so `send` still forwards it.
        return false;
    }
}

} // namespace tirven
