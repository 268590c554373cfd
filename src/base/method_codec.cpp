/*
 * Translates method calls and replies between values and bytes in two formats: a binary one built
 * on ValueWriter and ValueReader, and a JSON one that goes through toJson and fromJson. In both,
 * an empty message means "not implemented", so a non-empty reply must be a success or an error.
 * Messages of the wrong shape end in a FormatError, while values that JSON cannot hold throw
 * ArgumentError on encoding. JSON does not keep every type: typed number lists come back as plain
 * lists, and small 64-bit integers as 32-bit ones.
 */
#include "base/method_codec.h"

#include "base/errors.h"
#include "base/json.h"
#include "base/text.h"
#include "base/value_codec.h"

#include <nlohmann/json.hpp>

#include <limits>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr char kSuccessEnvelope = 0;
constexpr char kErrorEnvelope = 1;

[[noreturn]] void malformed()
{
    throw FormatError(u"Mensagem de canal inválida."_s);
}

} // namespace

MethodReply MethodReply::success(Value value)
{
    return {.kind = Kind::Success, .value = std::move(value)};
}

MethodReply MethodReply::error(QString code, QString message, Value details)
{
    return {.kind = Kind::Error,
            .code = std::move(code),
            .message = std::move(message),
            .details = std::move(details)};
}

MethodReply MethodReply::notImplemented()
{
    return {};
}

// --- binary ---------------------------------------------------------------------------------

const StandardMethodCodec &StandardMethodCodec::instance()
{
    // Built on first use and kept until the program exits, so channels can hold a plain reference
    // to it.
    static const StandardMethodCodec codec;
    return codec;
}

QByteArray StandardMethodCodec::encodeMethodCall(const MethodCall &call) const
{
    // Name and arguments follow each other without a count or separator, so decodeMethodCall must
    // read them in this same order.
    ValueWriter writer;
    writer.write(call.method);
    writer.write(call.arguments);
    return writer.take();
}

MethodCall StandardMethodCodec::decodeMethodCall(const QByteArray &message) const
{
    ValueReader reader(message);
    Value method = reader.read();
    Value arguments = reader.read();
    reader.expectEnd();
    // The name is read as a general value, so a well-formed message may still carry, say, a number
    // here.
    if (!method.isString())
        malformed();
    return {method.toString(), std::move(arguments)};
}

QByteArray StandardMethodCodec::encodeReply(const MethodReply &reply) const
{
    ValueWriter writer;
    switch (reply.kind) {
    case MethodReply::Kind::NotImplemented:
        // Cannot be confused with a success that returns null, which still has its envelope byte.
        return {};
    case MethodReply::Kind::Success:
        writer.writeByte(kSuccessEnvelope);
        writer.write(reply.value);
        break;
    case MethodReply::Kind::Error:
        writer.writeByte(kErrorEnvelope);
        writer.write(reply.code);
        // A null message is written as a null value, so decodeReply can give back a null QString
        // rather than an empty one.
        writer.write(reply.message.isNull() ? Value() : Value(reply.message));
        writer.write(reply.details);
        break;
    }
    return writer.take();
}

MethodReply StandardMethodCodec::decodeReply(const QByteArray &message) const
{
    // Must come before readByte, since an empty reply has no envelope to read.
    if (message.isEmpty())
        return MethodReply::notImplemented();
    ValueReader reader(message);
    const char envelope = reader.readByte();
    if (envelope == kSuccessEnvelope) {
        Value value = reader.read();
        reader.expectEnd();
        return MethodReply::success(std::move(value));
    }
    if (envelope != kErrorEnvelope)
        malformed();
    const Value code = reader.read();
    const Value text = reader.read();
    Value details = reader.read();
    reader.expectEnd();
    // Only the message may be null; the code must be a string. The details may be of any kind and
    // are passed on as read.
    if (!code.isString() || !(text.isString() || text.isNull()))
        malformed();
    return MethodReply::error(code.toString(), text.isNull() ? QString() : text.toString(),
                              std::move(details));
}

// --- JSON -----------------------------------------------------------------------------------

namespace {

Json toJson(const Value &value, int depth = 0)
{
    // The outermost value has depth 0, so one inside 256 nested lists or maps still passes and one
    // inside 257 throws. This also bounds the recursion.
    if (depth > 256)
        throw ArgumentError(u"Valor aninhado demais para JSON."_s);
    switch (value.kind()) {
    case Value::Kind::Null:
        return nullptr;
    case Value::Kind::Bool:
        return value.toBool();
    case Value::Kind::Int32:
        return value.toInt32();
    case Value::Kind::Int64:
        return value.toInt64();
    case Value::Kind::Double:
        return value.toDouble();
    case Value::Kind::String:
        return value.toString().toStdString();
    case Value::Kind::Int32List: {
        // Created as an array explicitly: a default Json is null, so an empty list would otherwise
        // be written as null.
        Json array = Json::array();
        for (qint32 item : *value.as<QList<qint32>>())
            array.push_back(item);
        return array;
    }
    case Value::Kind::Int64List: {
        Json array = Json::array();
        for (qint64 item : *value.as<QList<qint64>>())
            array.push_back(item);
        return array;
    }
    case Value::Kind::Float64List: {
        Json array = Json::array();
        for (double item : *value.as<QList<double>>())
            array.push_back(item);
        return array;
    }
    case Value::Kind::List: {
        Json array = Json::array();
        for (const auto &item : value.toList())
            array.push_back(toJson(item, depth + 1));
        return array;
    }
    case Value::Kind::Map: {
        Json object = Json::object();
        for (const auto &[key, item] : value.toMap().entries()) {
            // JSON member names are strings, so a map with an integer key, for example, is refused
            // rather than having its key converted.
            if (!key.isString())
                throw ArgumentError(u"Chave de mapa não textual em JSON."_s);
            object[key.toString().toStdString()] = toJson(item, depth + 1);
        }
        return object;
    }
    case Value::Kind::Bytes:
        break;
    }
    throw ArgumentError(u"Bytes não cabem em JSON."_s);
}

Value fromJson(const Json &json, int depth = 0)
{
    if (depth > 256)
        malformed();
    switch (json.type()) {
    case Json::value_t::null:
        return {};
    case Json::value_t::boolean:
        return json.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: {
        // Above 9223372036854775807 a qint64 would overflow, so such a number becomes a double, at
        // the cost of exactness in its last digits.
        if (json.is_number_unsigned() && json.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            return double(json.get<quint64>());
        const auto number = json.get<qint64>();
        // The size of the number picks the type: 2147483647 gives a 32-bit value, 2147483648 a
        // 64-bit one. Code that receives integers must therefore accept either width, whichever
        // one was sent.
        if (number >= std::numeric_limits<qint32>::min() && number <= std::numeric_limits<qint32>::max())
            return qint32(number);
        return number;
    }
    case Json::value_t::number_float:
        return json.get<double>();
    case Json::value_t::string:
        return text::fromUtf8(json.get<std::string>());
    case Json::value_t::array: {
        ValueList items;
        for (const auto &item : json)
            items.push_back(fromJson(item, depth + 1));
        return items;
    }
    case Json::value_t::object: {
        ValueMap map;
        for (const auto &[key, item] : json.items())
            map.insert(text::fromUtf8(key), fromJson(item, depth + 1));
        return map;
    }
    // Covers the library's binary and discarded kinds, which have no counterpart here.
    default:
        malformed();
    }
}

// Through the one JSON reader, which refuses bytes after the value and nesting past the limit.
Json parse(const QByteArray &message)
{
    // Replaces the reader's own error with the one message used for every malformed channel
    // message.
    try {
        return parseJson(message);
    } catch (const FormatError &) {
        malformed();
    }
}

QByteArray dump(const Json &json)
{
    // The library writes NaN and the infinities as null, so such doubles arrive as null values.
    return QByteArray::fromStdString(json.dump());
}

} // namespace

const JsonMethodCodec &JsonMethodCodec::instance()
{
    static const JsonMethodCodec codec;
    return codec;
}

QByteArray JsonMethodCodec::encodeMethodCall(const MethodCall &call) const
{
    // A call to "open" with the argument 5 becomes an object whose "method" is "open" and whose
    // "args" is 5. Null arguments are written too, as null.
    Json json = Json::object();
    json["method"] = call.method.toStdString();
    json["args"] = toJson(call.arguments);
    return dump(json);
}

MethodCall JsonMethodCodec::decodeMethodCall(const QByteArray &message) const
{
    const Json json = parse(message);
    // The order matters: on a const Json, operator[] may only be used with a member that exists,
    // so contains must come first.
    if (!json.is_object() || !json.contains("method") || !json["method"].is_string())
        malformed();
    // Missing arguments are accepted and read as null, unlike a missing method name.
    const auto args = json.find("args");
    return {text::fromUtf8(json["method"].get<std::string>()),
            args == json.end() ? Value() : fromJson(*args)};
}

QByteArray JsonMethodCodec::encodeReply(const MethodReply &reply) const
{
    switch (reply.kind) {
    case MethodReply::Kind::NotImplemented:
        return {};
    case MethodReply::Kind::Success:
        // The array's length tells the two kinds of reply apart: one element for a success, three
        // for an error. A success that returns a list of three strings is still a single element,
        // because the list is nested inside this array.
        return dump(Json::array({toJson(reply.value)}));
    case MethodReply::Kind::Error:
        return dump(Json::array({reply.code.toStdString(),
                                 reply.message.isNull() ? Json() : Json(reply.message.toStdString()),
                                 toJson(reply.details)}));
    }
    return {};
}

MethodReply JsonMethodCodec::decodeReply(const QByteArray &message) const
{
    if (message.isEmpty())
        return MethodReply::notImplemented();
    const Json json = parse(message);
    if (!json.is_array())
        malformed();
    // The element may be of any type, null included: [null] is a success without a value, not a
    // missing implementation.
    if (json.size() == 1)
        return MethodReply::success(fromJson(json[0]));
    // The types are checked before the conversions below because get would throw the library's own
    // exception on a mismatch, not the FormatError that callers expect.
    if (json.size() == 3 && json[0].is_string() && (json[1].is_string() || json[1].is_null())) {
        return MethodReply::error(text::fromUtf8(json[0].get<std::string>()),
                                  json[1].is_null() ? QString() : text::fromUtf8(json[1].get<std::string>()),
                                  fromJson(json[2]));
    }
    malformed();
}

} // namespace tirven
