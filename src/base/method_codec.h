// How a method call and its reply travel as bytes. A reply is a success with a value, an
// error {code, message, details}, or "not implemented", which is the empty message.
#pragma once

#include "base/value.h"

#include <QByteArray>
#include <QString>

namespace tirven {

struct MethodCall {
    QString method;
    Value arguments;
};

/** One reply to one call. */
struct MethodReply {
    enum class Kind { Success, Error, NotImplemented };

    Kind kind = Kind::NotImplemented;
    Value value; // the result of a success
    QString code; // the error's code
    QString message; // the error's message (may be empty)
    Value details; // the error's details

    [[nodiscard]] static MethodReply success(Value value = {});
    [[nodiscard]] static MethodReply error(QString code, QString message, Value details = {});
    [[nodiscard]] static MethodReply notImplemented();

    [[nodiscard]] bool isSuccess() const { return kind == Kind::Success; }
    [[nodiscard]] bool isError() const { return kind == Kind::Error; }
    [[nodiscard]] bool isNotImplemented() const { return kind == Kind::NotImplemented; }

    friend bool operator==(const MethodReply &, const MethodReply &) = default;
};

/** Encodes calls and replies; the decoders throw FormatError on malformed bytes. */
class MethodCodec {
public:
    virtual ~MethodCodec() = default;

    [[nodiscard]] virtual QByteArray encodeMethodCall(const MethodCall &call) const = 0;
    [[nodiscard]] virtual MethodCall decodeMethodCall(const QByteArray &message) const = 0;
    /** A not-implemented reply encodes as the empty message. */
    [[nodiscard]] virtual QByteArray encodeReply(const MethodReply &reply) const = 0;
    [[nodiscard]] virtual MethodReply decodeReply(const QByteArray &message) const = 0;
};

/** The binary codec: call = method name then argument; reply = byte 0 + value, or byte 1 +
 *  code + message + details. */
class StandardMethodCodec final : public MethodCodec {
public:
    [[nodiscard]] static const StandardMethodCodec &instance();

    [[nodiscard]] QByteArray encodeMethodCall(const MethodCall &call) const override;
    [[nodiscard]] MethodCall decodeMethodCall(const QByteArray &message) const override;
    [[nodiscard]] QByteArray encodeReply(const MethodReply &reply) const override;
    [[nodiscard]] MethodReply decodeReply(const QByteArray &message) const override;
};

/** The JSON codec of the engine's platform channel: call = {"method", "args"}; success =
 *  [result]; error = [code, message, details]. JSON integers become int32 when they fit,
 *  else int64; objects become maps with string keys, in their order. */
class JsonMethodCodec final : public MethodCodec {
public:
    [[nodiscard]] static const JsonMethodCodec &instance();

    [[nodiscard]] QByteArray encodeMethodCall(const MethodCall &call) const override;
    [[nodiscard]] MethodCall decodeMethodCall(const QByteArray &message) const override;
    [[nodiscard]] QByteArray encodeReply(const MethodReply &reply) const override;
    [[nodiscard]] MethodReply decodeReply(const QByteArray &message) const override;
};

} // namespace tirven
