// The in-memory decoders: JSON, the channel value codec and both method codecs.

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_targets.h"

#include "base/json.h"
#include "base/method_codec.h"
#include "base/value.h"
#include "base/value_codec.h"

#include <nlohmann/json.hpp>

namespace tirven::fuzz {

// Each reader may refuse the input, but once it accepts, what the writers produce must parse to an
// equal value. The parses inside the checks stand outside accepts on purpose: an error there is a
// failure, not a refusal.
void fuzzJsonReader(const QByteArray &input)
{
    // Both readers: the bytes of a file and the text of a clipboard.
    Json fromBytes;
    if (accepts([&] { fromBytes = parseJson(input); })) {
        const QByteArray compact = toJsonUtf8(fromBytes);
        require(parseJson(compact) == fromBytes, "compact JSON reads back as another value");
        require(parseJson(toJsonPrettyUtf8(fromBytes)) == fromBytes,
                "pretty JSON reads back as another value");
    }
    // Conversion replaces invalid UTF-8 and drops a leading byte order mark, so the text reader
    // may accept what the byte reader refused. The two results are therefore not compared with
    // each other.
    const QString text = textOf(input);
    Json fromText;
    if (accepts([&] { fromText = parseJson(QStringView(text)); })) {
        const QString compact = toJsonText(fromText);
        require(parseJson(QStringView(compact)) == fromText, "JSON text reads back as another value");
    }
}

void fuzzValueCodec(const QByteArray &input)
{
    Value value;
    if (!accepts([&] { value = ValueCodec::decode(input); }))
        return;
    // NaN is never equal to itself: the readable forms and the bytes stand for the values.
    const QByteArray encoded = ValueCodec::encode(value);
    const Value again = ValueCodec::decode(encoded);
    // The first check catches a change of content, the second an encoding that does not settle
    // after one pass. The input bytes themselves are not compared with the encoding.
    require(describe(again) == describe(value), "a value reads back as another value");
    require(ValueCodec::encode(again) == encoded, "a value's bytes change on a second pass");
}

namespace {

// The same bytes are tried as a call and then as a reply, independently, so a refusal of one does
// not skip the other. Taking the base class holds both codecs to the same properties.
void fuzzMethodCodec(const MethodCodec &codec, const QByteArray &input)
{
    MethodCall call;
    if (accepts([&] { call = codec.decodeMethodCall(input); })) {
        const QByteArray encoded = codec.encodeMethodCall(call);
        const MethodCall again = codec.decodeMethodCall(encoded);
        require(again.method == call.method, "a call's method reads back as another name");
        require(describe(again.arguments) == describe(call.arguments),
                "a call's arguments read back as another value");
        require(codec.encodeMethodCall(again) == encoded, "a call's bytes change on a second pass");
    }
    MethodReply reply;
    if (accepts([&] { reply = codec.decodeReply(input); })) {
        const QByteArray encoded = codec.encodeReply(reply);
        const MethodReply again = codec.decodeReply(encoded);
        require(again.kind == reply.kind && again.code == reply.code && again.message == reply.message,
                "a reply reads back as another reply");
        // Values are compared by description because a NaN inside them would make equal replies
        // look different.
        require(describe(again.value) == describe(reply.value)
                    && describe(again.details) == describe(reply.details),
                "a reply's values read back as other values");
        require(codec.encodeReply(again) == encoded, "a reply's bytes change on a second pass");
    }
}

} // namespace

void fuzzStandardMethodCodec(const QByteArray &input)
{
    fuzzMethodCodec(StandardMethodCodec::instance(), input);
}

void fuzzJsonMethodCodec(const QByteArray &input)
{
    fuzzMethodCodec(JsonMethodCodec::instance(), input);
}

} // namespace tirven::fuzz
