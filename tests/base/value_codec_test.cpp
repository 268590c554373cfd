/*
 * Checks the binary value codec and the two method codecs built for calls and replies. Values are
 * encoded and decoded again and must keep both content and kind, a few encodings are compared with
 * fixed bytes, and malformed input must end in FormatError. The standard and the JSON method codec
 * are driven through their common base where they owe the same behaviour, and separately where
 * their formats differ.
 */
#include "base/errors.h"
#include "base/method_codec.h"
#include "base/value_codec.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

ValueMap sampleMap()
{
    ValueMap map;
    map.insert(u"b"_s, qint32(1));
    map.insert(u"a"_s, ValueList{Value(), true, 2.5});
    // The explicit length keeps both bytes, since a plain literal would end at its leading NUL.
    map.insert(qint64(7), QByteArray("\x00\xff", 2));
    return map;
}

} // namespace

TEST(ValueCodec, everyKindComesBackExactly)
{
    const QString longText(300, u'é');
    // Sizes are chosen to cross the encoding's limits: 300 times é is 600 bytes of UTF-8, too many
    // for a one-byte size, and 70000 does not fit in two bytes. The empty typed list must come
    // back typed, not as a general list, which the check on the kind confirms.
    const std::vector<Value> values = {
        Value(),
        true,
        false,
        qint32(-5),
        qint32(std::numeric_limits<qint32>::max()),
        qint64(-5),
        qint64(std::numeric_limits<qint64>::min()),
        0.1,
        -0.0,
        std::numeric_limits<double>::infinity(),
        u""_s,
        u"Olá, 𝄞"_s,
        longText,
        QByteArray(),
        QByteArray(70000, '\x7f'),
        QList<qint32>{1, -2, 3},
        QList<qint64>{std::numeric_limits<qint64>::max(), 0},
        QList<double>{1.5, -2.25},
        QList<qint32>(),
        ValueList{qint32(1), ValueList{u"x"_s, QList<double>{3.0}}},
        sampleMap(),
        ValueList{true, qint32(3), QList<qint64>{9}, 1.0}, // alignment after odd offsets
    };
    for (const Value &value : values) {
        const QByteArray bytes = ValueCodec::encode(value);
        const Value back = ValueCodec::decode(bytes);
        EXPECT_EQ(back, value) << qPrintable(describe(value)) << " -> " << qPrintable(describe(back));
        EXPECT_EQ(back.kind(), value.kind());
    }
}

TEST(ValueCodec, aLeadingByteOrderMarkComesBackInBothCodecs)
{
    ValueMap map;
    map.insert(u"\uFEFF"_s, u"\uFEFFx"_s);
    // QString::fromUtf8 drops one leading byte order mark, so a decoder that relied on it alone
    // would turn the first text into an empty one and lose one of the two marks in the second.
    const Value values[] = {u"\uFEFF"_s, u"\uFEFF\uFEFF"_s, u"\uFEFFOlá"_s, ValueList{u"\uFEFF"_s}, map};
    for (const Value &value : values) {
        EXPECT_EQ(ValueCodec::decode(ValueCodec::encode(value)), value) << qPrintable(describe(value));
        // The casts give both addresses one type, without which the braced list could not be
        // deduced.
        for (const MethodCodec *codec : {static_cast<const MethodCodec *>(&StandardMethodCodec::instance()),
                                         static_cast<const MethodCodec *>(&JsonMethodCodec::instance())}) {
            const MethodCall call = codec->decodeMethodCall(codec->encodeMethodCall({u"\uFEFF"_s, value}));
            EXPECT_EQ(call.method, u"\uFEFF"_s);
            EXPECT_EQ(call.arguments, value) << qPrintable(describe(value));
            const MethodReply error = MethodReply::error(u"\uFEFF"_s, u"\uFEFF"_s, value);
            EXPECT_EQ(codec->decodeReply(codec->encodeReply(error)), error) << qPrintable(describe(value));
        }
    }
}

TEST(ValueCodec, int32AndInt64AreDifferentValues)
{
    EXPECT_NE(Value(qint32(1)), Value(qint64(1)));
    EXPECT_EQ(ValueCodec::decode(ValueCodec::encode(qint32(1))).kind(), Value::Kind::Int32);
    EXPECT_EQ(ValueCodec::decode(ValueCodec::encode(qint64(1))).kind(), Value::Kind::Int64);
    // The number 1 would fit, but the accessor goes by the stored kind and does not narrow.
    EXPECT_THROW((void)Value(qint64(1)).toInt32(), TypeError);
}

TEST(ValueCodec, knownWireForm)
{
    // The layout other implementations of this codec produce: tag, little-endian, aligned.
    EXPECT_EQ(ValueCodec::encode(qint32(1)), QByteArray::fromHex("0301000000"));
    // The size counts UTF-8 bytes, not characters: h takes one and é two, so it is 3.
    EXPECT_EQ(ValueCodec::encode(u"hé"_s), QByteArray::fromHex("070368c3a9"));
    // A double starts at a multiple of eight from the start of the message, so seven zero bytes
    // follow the tag.
    EXPECT_EQ(ValueCodec::encode(1.0), QByteArray::fromHex("0600000000000000000000000000f03f"));
    // 300 is 0x012c, written after the marker fe as the two bytes 2c 01.
    EXPECT_EQ(ValueCodec::encode(QByteArray(300, 'a')).left(4), QByteArray::fromHex("08fe2c01"));
}

TEST(ValueCodec, malformedMessagesAreRefused)
{
    // The counts after ff are four bytes, little-endian: 0000ffff announces 4294901760 elements in
    // a message of six bytes, so a count must be checked against what is left before memory is
    // reserved. In the nested case each pair of 0c bytes is a list tag and a count of twelve, so
    // 1000 bytes open 500 lists inside one another, and the depth must end in a refusal, not a
    // stack overflow.
    const QList<QByteArray> bad = {
        QByteArray(), // nothing
        QByteArray::fromHex("03010000"), // truncated int32
        QByteArray::fromHex("0305"), // string longer than the message
        QByteArray::fromHex("0702c328"), // invalid UTF-8
        QByteArray::fromHex("63"), // unknown tag
        QByteArray::fromHex("0000"), // trailing byte
        QByteArray::fromHex("0cff0000ffff"), // list count beyond the message
        QByteArray::fromHex("09ff0000ff7f"), // typed list beyond the message
        QByteArray(1000, '\x0c') + QByteArray(1, '\x00'), // absurd nesting
    };
    for (const QByteArray &bytes : bad)
        EXPECT_THROW((void)ValueCodec::decode(bytes), FormatError) << bytes.toHex().constData();
}

TEST(MethodCodec, standardCallsAndRepliesRoundTrip)
{
    const auto &codec = StandardMethodCodec::instance();
    const MethodCall call{u"setColor"_s, qint32(0x1e2a3b)};
    const MethodCall back = codec.decodeMethodCall(codec.encodeMethodCall(call));
    EXPECT_EQ(back.method, call.method);
    EXPECT_EQ(back.arguments, call.arguments);

    const QList<MethodReply> replies = {
        MethodReply::success(),
        MethodReply::success(QByteArray("abc")),
        MethodReply::error(u"compact-window"_s, u"Janela inválida."_s),
        MethodReply::error(u"x"_s, QString(), ValueList{qint32(1)}),
    };
    for (const MethodReply &reply : replies)
        EXPECT_EQ(codec.decodeReply(codec.encodeReply(reply)), reply);
}

TEST(MethodCodec, notImplementedIsTheEmptyReply)
{
    for (const MethodCodec *codec : {static_cast<const MethodCodec *>(&StandardMethodCodec::instance()),
                                     static_cast<const MethodCodec *>(&JsonMethodCodec::instance())}) {
        EXPECT_TRUE(codec->encodeReply(MethodReply::notImplemented()).isEmpty());
        EXPECT_TRUE(codec->decodeReply({}).isNotImplemented());
    }
    // Only a reply of no bytes means not implemented; this one has a byte and must be refused.
    EXPECT_THROW((void)StandardMethodCodec::instance().decodeReply(QByteArray::fromHex("02")), FormatError);
}

TEST(MethodCodec, jsonCallsAndEnvelopes)
{
    const auto &codec = JsonMethodCodec::instance();
    const MethodCall call =
        codec.decodeMethodCall(R"({"method":"SystemSound.play","args":"SystemSoundType.alert"})");
    EXPECT_EQ(call.method, u"SystemSound.play"_s);
    EXPECT_EQ(call.arguments, Value(u"SystemSoundType.alert"_s));

    // The array's length tells the replies apart: one element for success, three for an error.
    EXPECT_EQ(codec.encodeReply(MethodReply::success()), QByteArray("[null]"));
    EXPECT_EQ(codec.encodeReply(MethodReply::error(u"c"_s, u"m"_s)), QByteArray(R"(["c","m",null])"));
    const MethodCall numbers =
        codec.decodeMethodCall(R"({"method":"m","args":{"z":1,"a":4294967296,"r":1.0}})");
    const ValueMap &args = numbers.arguments.toMap();
    EXPECT_EQ(args.entries().front().first, Value(u"z"_s)); // order kept
    // The kind follows the number as written: 1 fits 32 bits, 4294967296 is 2 to the power 32 and
    // needs 64, and 1.0 stays a double although it is whole.
    EXPECT_EQ(*args.find(u"z"_s), Value(qint32(1)));
    EXPECT_EQ(*args.find(u"a"_s), Value(qint64(4294967296)));
    EXPECT_EQ(*args.find(u"r"_s), Value(1.0));
    EXPECT_EQ(codec.decodeReply(R"(["c",null,{"k":true}])").code, u"c"_s);
    EXPECT_THROW((void)codec.decodeMethodCall("{\"args\":1}"), FormatError);
    EXPECT_THROW((void)codec.decodeMethodCall("not json"), FormatError);
    // Nothing may follow the message, not even after a NUL byte.
    EXPECT_THROW((void)codec.decodeMethodCall(QByteArray(R"({"method":"m"})") + '\0' + "x"), FormatError);
    // The length of 4 keeps the final NUL in the message, which a plain literal would drop.
    EXPECT_THROW((void)codec.decodeReply(QByteArray("[1]\0", 4)), FormatError);
}
