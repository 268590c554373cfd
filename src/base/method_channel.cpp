/*
 * Turns method calls into messages through a codec, and the replies back into a value or an
 * exception. In the other direction, a registered closure decodes each message, runs the handler
 * and sends its answer through a MethodResult. An empty reply stands for "not implemented"
 * throughout. Messenger and codec are held by reference, so both must outlive the channel, and the
 * codec also the waiting calls.
 */
#include "base/method_channel.h"

#include "base/errors.h"

#include <QtGlobal>

using namespace Qt::StringLiterals;

namespace tirven {

PlatformException::PlatformException(QString code, QString message, Value details)
    : _code(std::move(code))
    , _message(std::move(message))
    , _details(std::move(details))
    , _what((_code + u": "_s + _message).toUtf8())
{
}

MissingPluginException::MissingPluginException(QString channel, QString method)
    : _channel(std::move(channel))
    , _method(std::move(method))
    , _what((u"Nenhuma implementação de "_s + _method + u" em "_s + _channel).toUtf8())
{
}

MethodResult::MethodResult(std::function<void(const MethodReply &)> send)
    : _send(std::move(send))
{
}

MethodResult::~MethodResult()
{
    if (_send)
        _send(MethodReply::notImplemented());
}

void MethodResult::reply(const MethodReply &reply)
{
    // The sender is taken out before it is called, so a second answer, even one made during the
    // first, and the destructor find it empty and send nothing.
    if (auto send = std::exchange(_send, {}))
        send(reply);
}

MethodChannel::MethodChannel(BinaryMessenger &messenger, QString name, const MethodCodec &codec)
    : _messenger(messenger)
    , _name(std::move(name))
    , _codec(codec)
{
}

MethodChannel::~MethodChannel()
{
    // A channel used only for calling must not remove a handler that another channel registered
    // under the same name.
    if (_registered)
        _messenger.setMessageHandler(_name, {});
}

// The channel may be destroyed while a call waits: the continuations of both calls below read
// only what they copied before the wait, never a member.
QCoro::Task<MethodReply> MethodChannel::invokeMethodForReply(QString method, Value arguments) const
{
    const MethodCodec *codec = &_codec;
    const QByteArray message = codec->encodeMethodCall({method, std::move(arguments)});
    auto sending = _messenger.send(_name, message);
    const QByteArray reply = co_await std::move(sending);
    co_return codec->decodeReply(reply);
}

QCoro::Task<Value> MethodChannel::invokeMethod(QString method, Value arguments) const
{
    const QString name = _name;
    auto calling = invokeMethodForReply(method, std::move(arguments));
    MethodReply reply = co_await std::move(calling);
    switch (reply.kind) {
    case MethodReply::Kind::Success:
        co_return std::move(reply.value);
    case MethodReply::Kind::Error:
        throw PlatformException(reply.code, reply.message, reply.details);
    case MethodReply::Kind::NotImplemented:
        break;
    }
    throw MissingPluginException(name, method);
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler)
{
    if (!handler) {
        _messenger.setMessageHandler(_name, {});
        _registered = false;
        return;
    }
    // The closure captures the codec and the handler but not this channel, so it reads no member
    // when a message arrives.
    const MethodCodec *codec = &_codec;
    _messenger.setMessageHandler(
        _name, [codec, handler = std::move(handler)](const QByteArray &message, BinaryReply reply) {
            MethodCall call;
            try {
                call = codec->decodeMethodCall(message);
            } catch (const FormatError &) {
                reply({});
                return;
            }
            try {
                // The handler owns the result and may keep it to answer after returning. `call` is
                // a local passed by reference, so a handler that answers later must copy what it
                // needs from it.
                handler(call, MethodResult([codec, reply](const MethodReply &answer) {
                            reply(codec->encodeReply(answer));
                        }));
            } catch (const std::exception &error) {
                // Nothing may escape into the event loop; the dropped result has already
                // answered "not implemented".
                qWarning("Canal %s: %s", qUtf8Printable(call.method), error.what());
            }
        });
    _registered = true;
}

void MethodChannel::setMethodCallHandler(std::function<MethodReply(const MethodCall &)> handler)
{
    // Tested before wrapping: the lambda below is never empty, so it would register a handler
    // instead of removing one.
    if (!handler) {
        setMethodCallHandler(MethodCallHandler());
        return;
    }
    // If the handler throws, `result` is destroyed unanswered and so replies "not implemented".
    setMethodCallHandler([handler = std::move(handler)](const MethodCall &call, MethodResult result) {
        result.reply(handler(call));
    });
}

} // namespace tirven
