/*
 * Pins down how JSON text and values turn into each other: how numbers are spelled, which
 * malformed input raises FormatError, and which lookups raise TypeError. Most tests parse a
 * literal and check either a typed lookup or the written text; several parse that written text
 * again to show that the round trip loses nothing. The plain UTF-8 conversions in the text
 * namespace are held to the same byte cases. Each test builds its own values, so their order does
 * not matter.
 */
#include "base/json.h"

#include "base/errors.h"
#include "base/text.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace tirven;

TEST(Json, writesRealsWithPointAndIntegersWithout)
{
    const QString text = u"{\"a\":1.0,\"b\":2}"_s;
    const Json value = parseJson(text);
    // The spelling decides the kind: 1.0 parses as a float and 2 as an integer. Writing must keep
    // the difference, because 1.0 shortened to 1 would come back as an integer.
    EXPECT_TRUE(value["a"].is_number_float());
    EXPECT_TRUE(value["b"].is_number_integer());
    EXPECT_EQ(toJsonText(value), text);
    EXPECT_EQ(toJsonUtf8(value), text.toUtf8());
}

TEST(Json, realsReadBackAsTheSameDouble)
{
    // Marks where the notation switches: 1e20 is still written in full while 1e21 takes an
    // exponent, and 0.000001 stays plain while 1.25e-7 does not. Even a one-digit mantissa gets a
    // point, as in 1.0e+21.
    const std::pair<double, const char *> cases[] = {
        {0.1, "0.1"},
        {16.0, "16.0"},
        {-0.0, "-0.0"},
        {0.5, "0.5"},
        {1e15, "1000000000000000.0"},
        {1e20, "100000000000000000000.0"},
        {1e21, "1.0e+21"},
        {1.5e300, "1.5e+300"},
        {0.000001, "0.000001"},
        {1.25e-7, "1.25e-7"},
        {5e-324, "5.0e-324"},
        {123456.789, "123456.789"},
        {-2.5, "-2.5"},
        {1.0 / 3.0, "0.3333333333333333"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
    };
    for (const auto &[number, expected] : cases) {
        const QString text = toJsonText(Json(number));
        EXPECT_EQ(text, QString::fromLatin1(expected));
        const Json back = parseJson(text);
        // Checked before the value, since get<double>() would also convert an integer and hide a
        // lost point.
        ASSERT_TRUE(back.is_number_float()) << expected;
        EXPECT_EQ(back.get<double>(), number);
        // -0.0 compares equal to 0.0, so only the sign bit shows whether the minus survived.
        EXPECT_EQ(std::signbit(back.get<double>()), std::signbit(number));
    }
    // JSON has no spelling for NaN or the infinities. They sit inside an array so that the refusal
    // has to reach nested values too.
    for (double bad :
         {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
        EXPECT_THROW((void)toJsonText(Json::array({1, bad})), ArgumentError);
}

TEST(Json, keepsKeyOrderAndWritesIndentedWithoutFinalLineBreak)
{
    // The keys are deliberately out of alphabetical order; an object type that sorted its keys
    // would put "a" first and fail both comparisons.
    const Json value =
        parseJson(u"{\"z\":1,\"a\":[],\"m\":{},\"list\":[true,null,{\"k\":\"ação\\n\\\"x\\\"\\u0001\"}]}"_s);
    EXPECT_EQ(toJsonPretty(value),
              u"{\n"
              u"  \"z\": 1,\n"
              u"  \"a\": [],\n"
              u"  \"m\": {},\n"
              u"  \"list\": [\n"
              u"    true,\n"
              u"    null,\n"
              u"    {\n"
              u"      \"k\": \"ação\\n\\\"x\\\"\\u0001\"\n"
              u"    }\n"
              u"  ]\n"
              u"}"_s);
    EXPECT_EQ(toJsonText(value),
              u"{\"z\":1,\"a\":[],\"m\":{},\"list\":[true,null,{\"k\":\"ação\\n\\\"x\\\"\\u0001\"}]}"_s);
    EXPECT_EQ(parseJson(toJsonPrettyUtf8(value)), value);
    EXPECT_EQ(textAt(value["list"][2], "k"), u"ação\n\"x\"\x01"_s);
}

TEST(Json, typedMembersRefuseWrongKindsAndMissingKeys)
{
    const Json o =
        parseJson(u"{\"int\":30,\"real\":30.0,\"one\":1,\"text\":\"t\",\"flag\":false,\"obj\":{},\"arr\":[],"
                  u"\"null\":null,\"big\":18446744073709551615}"_s);
    EXPECT_EQ(intAt(o, "int"), 30);
    // Widening works one way: the integer 1 can be read as a real, but 30.0 cannot be read as an
    // integer, even though it has no fraction.
    EXPECT_DOUBLE_EQ(realAt(o, "one"), 1.0);
    EXPECT_DOUBLE_EQ(realAt(o, "real"), 30.0);
    EXPECT_EQ(textAt(o, "text"), u"t"_s);
    EXPECT_FALSE(boolAt(o, "flag"));
    EXPECT_TRUE(objectAt(o, "obj").is_object());
    EXPECT_TRUE(arrayAt(o, "arr").is_array());
    // hasKey asks only whether the key is present, so a null value counts. On something that is
    // not an object it answers false instead of throwing.
    EXPECT_TRUE(hasKey(o, "null"));
    EXPECT_FALSE(hasKey(o, "missing"));
    EXPECT_FALSE(hasKey(Json::array(), "int"));

    EXPECT_THROW((void)intAt(o, "real"), TypeError);
    // 18446744073709551615 is 2^64 - 1, too large for a signed 64-bit integer; it must be refused,
    // not wrapped to -1.
    EXPECT_THROW((void)intAt(o, "big"), TypeError);
    EXPECT_THROW((void)intAt(o, "missing"), TypeError);
    EXPECT_THROW((void)realAt(o, "text"), TypeError);
    EXPECT_THROW((void)textAt(o, "null"), TypeError);
    EXPECT_THROW((void)boolAt(o, "int"), TypeError);
    EXPECT_THROW((void)objectAt(o, "arr"), TypeError);
    EXPECT_THROW((void)arrayAt(o, "obj"), TypeError);
    EXPECT_THROW((void)intAt(Json::array({1}), "int"), TypeError);
}

TEST(Json, badTextIsAFormatError)
{
    // The last row holds a byte that never occurs in UTF-8, a two-byte sequence cut after its
    // first byte, a surrogate encoded as three bytes, and a comment.
    const QByteArray refused[] = {
        "",         "{",        "{\"a\":1,}",       "[1] 2",   "{'a':1}", "nul", "[1,]",
        "\"\xff\"", "\"\xc3\"", "\"\xed\xa0\x80\"", "// x\n1",
    };
    for (const QByteArray &text : refused)
        EXPECT_THROW((void)parseJson(text), FormatError) << text.toStdString();
    try {
        (void)parseJson(u"{"_s);
    } catch (const FormatError &e) {
        EXPECT_EQ(e.message(), u"JSON inválido."_s);
    }
}

TEST(Json, aNulByteRefusesTheWholeInput)
{
    using namespace std::string_view_literals;
    // The sv suffix keeps the full length of each literal. Taken as a plain C string, "{}\0" would
    // end at the NUL and become the valid text "{}".
    const std::string_view refused[] = {
        "{}\0"sv, "{}\0{\"a\":1}"sv, "[1]\0]"sv, "{} \0 x"sv, "\"a\0b\""sv, "\0{}"sv,
    };
    for (const std::string_view text : refused) {
        const QByteArray bytes(text.data(), qsizetype(text.size()));
        EXPECT_THROW((void)parseJson(bytes), FormatError) << bytes.toHex().toStdString();
        // The inputs are pure ASCII, so Latin-1 maps each byte to one UTF-16 unit and the NUL
        // reaches the other overload as well.
        EXPECT_THROW((void)parseJson(QStringView(QString::fromLatin1(bytes))), FormatError)
            << bytes.toHex().toStdString();
    }
    EXPECT_EQ(qstr(parseJson(QByteArray(R"(["a\u0000b"])"))[0].get_ref<const std::string &>()),
              QString(u"a\0b"_s));
}

TEST(Json, aLeadingByteOrderMarkIsKeptAsText)
{
    EXPECT_EQ(qstr("\xef\xbb\xbf"), u"\uFEFF"_s);
    EXPECT_EQ(text::fromUtf8("\xef\xbb\xbf"), u"\uFEFF"_s);
    // The literal is split before the "a" because a hex escape takes every hex digit that follows:
    // \xbfa would be read as one escape.
    EXPECT_EQ(text::fromUtf8("\xef\xbb\xbf\xef\xbb\xbf"
                             "a"),
              u"\uFEFF\uFEFFa"_s);
    // This conversion replaces a bad byte with U+FFFD, where fromUtf8Strict returns no value.
    EXPECT_EQ(text::fromUtf8("a\xff"), u"a\uFFFD"_s);
    const Json object = parseJson(QByteArray(R"({"k":"\ufeff","l":"\ufeffx"})"));
    EXPECT_EQ(textAt(object, "k"), u"\uFEFF"_s);
    EXPECT_EQ(textAt(object, "l"), u"\uFEFFx"_s);
    EXPECT_EQ(parseJson(toJsonText(object)), object);
}

TEST(Json, deepNestingIsRefusedInsteadOfOverflowingTheStack)
{
    const auto nested = [](int depth) -> QByteArray {
        // A depth of 3 gives "[[[]]]", so the compact text is twice as long as the nesting is
        // deep.
        return QByteArray(depth, '[') + QByteArray(depth, ']');
    };
    // The limit is inclusive: kMaxJsonDepth levels parse, one more is refused.
    EXPECT_EQ(toJsonText(parseJson(nested(kMaxJsonDepth))).size(), 2 * kMaxJsonDepth);
    EXPECT_THROW((void)parseJson(nested(kMaxJsonDepth + 1)), FormatError);
    EXPECT_THROW((void)parseJson(nested(1'000'000)), FormatError);
    // Brackets inside strings do not count.
    const QByteArray inString = "[\"" + QByteArray(2 * kMaxJsonDepth, '[') + "\\\"\"]";
    // The extra character is the escaped quote. It must not end the string, or what follows it
    // would be read as structure.
    EXPECT_EQ(parseJson(inString)[0].get_ref<const std::string &>().size(),
              std::size_t(2 * kMaxJsonDepth + 1));
}

TEST(Json, strictUtf8)
{
    EXPECT_EQ(text::fromUtf8Strict("a\xc3\xa7\xc3\xa3o"), u"ação"_s);
    EXPECT_EQ(text::fromUtf8Strict("\xef\xbb\xbf{}"), u"\uFEFF{}"_s);
    // Empty input is a success holding an empty string, not a missing value.
    EXPECT_EQ(text::fromUtf8Strict(""), QString());
    // In order: an impossible byte, a cut sequence, an overlong "/", a surrogate, and U+110000,
    // just past the last code point.
    for (const QByteArray &bad : {QByteArray("\xff"), QByteArray("a\xc3"), QByteArray("\xc0\xaf"),
                                  QByteArray("\xed\xa0\x80"), QByteArray("\xf4\x90\x80\x80")})
        EXPECT_FALSE(text::fromUtf8Strict(bad).has_value()) << bad.toHex().toStdString();
    EXPECT_EQ(qstr(utf8(u"ação 😀"_s)), u"ação 😀"_s);
    EXPECT_THROW((void)toJsonText(Json(std::string("\xc3"))), ArgumentError);
}
