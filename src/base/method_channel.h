// A named channel of method calls over a BinaryMessenger. The caller awaits a Value or gets
// a PlatformException (an error reply) or a MissingPluginException (nobody implements the
// method); the handler side answers every call exactly once through a MethodResult.
#pragma once

#include "base/binary_messenger.h"
#include "base/method_codec.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>

namespace tirven {

/** An error reply of the other side: its code, message and details. */
class PlatformException : public std::exception {
public:
    PlatformException(QString code, QString message, Value details = {});

    [[nodiscard]] const QString &code() const noexcept { return _code; }
    [[nodiscard]] const QString &message() const noexcept { return _message; }
    [[nodiscard]] const Value &details() const noexcept { return _details; }
    [[nodiscard]] const char *what() const noexcept override { return _what.constData(); }

private:
    QString _code;
    QString _message;
    Value _details;
    QByteArray _what;
};

/** The other side does not implement the method (or nobody listens on the channel). */
class MissingPluginException : public std::exception {
public:
    MissingPluginException(QString channel, QString method);

    [[nodiscard]] const QString &channel() const noexcept { return _channel; }
    [[nodiscard]] const QString &method() const noexcept { return _method; }
    [[nodiscard]] const char *what() const noexcept override { return _what.constData(); }

private:
    QString _channel;
    QString _method;
    QByteArray _what;
};

/** The one reply to one call. A result dropped without an answer replies "not implemented",
 *  so the caller is never left waiting; later answers after the first are ignored. */
class MethodResult {
public:
    explicit MethodResult(std::function<void(const MethodReply &)> send);
    MethodResult(MethodResult &&) noexcept = default;
    MethodResult &operator=(MethodResult &&) noexcept = default;
    ~MethodResult();

    void reply(const MethodReply &reply);
    void success(Value value = {}) { reply(MethodReply::success(std::move(value))); }
    void error(QString code, QString message, Value details = {})
    {
        reply(MethodReply::error(std::move(code), std::move(message), std::move(details)));
    }
    void notImplemented() { reply(MethodReply::notImplemented()); }

private:
    std::function<void(const MethodReply &)> _send;
};

using MethodCallHandler = std::function<void(const MethodCall &call, MethodResult result)>;

class MethodChannel {
public:
    MethodChannel(BinaryMessenger &messenger, QString name,
                  const MethodCodec &codec = StandardMethodCodec::instance());
    /** Removes the handler this channel registered, if any. */
    ~MethodChannel();
    MethodChannel(const MethodChannel &) = delete;
    MethodChannel &operator=(const MethodChannel &) = delete;

    [[nodiscard]] const QString &name() const { return _name; }

    /** Calls `method`; throws PlatformException, MissingPluginException, or FormatError for a
     *  reply that cannot be decoded. */
    [[nodiscard]] QCoro::Task<Value> invokeMethod(QString method, Value arguments = {}) const;
    /** Calls `method` and returns the reply as it came, without throwing for error replies. */
    [[nodiscard]] QCoro::Task<MethodReply> invokeMethodForReply(QString method, Value arguments = {}) const;

    /** Handles the calls that arrive on this channel; an empty handler removes it. A call that
     *  cannot be decoded is answered "not implemented". */
    void setMethodCallHandler(MethodCallHandler handler);
    /** The same for handlers that answer before they return. */
    void setMethodCallHandler(std::function<MethodReply(const MethodCall &)> handler);

private:
    BinaryMessenger &_messenger;
    QString _name;
    const MethodCodec &_codec;
    bool _registered = false;
};

} // namespace tirven
