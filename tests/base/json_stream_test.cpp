// Writing and reading JSON text without a document: the same bytes as the document writer, and
// a reader that refuses, with its one exception, every text the JSON library would refuse.
#include "base/json.h"
#include "base/json_pull_reader.h"

#include "base/errors.h"

#include <QStringList>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// Writes `value` through the stream writer, call by call, as a state writer would.
void streamOut(JsonStreamWriter &w, const Json &value)
{
    switch (value.type()) {
    case Json::value_t::object:
        w.beginObject();
        for (const auto &[key, element] : value.items()) {
            w.key(key);
            streamOut(w, element);
        }
        w.endObject();
        break;
    case Json::value_t::array:
        w.beginArray();
        for (const Json &element : value)
            streamOut(w, element);
        w.endArray();
        break;
    case Json::value_t::string:
        w.text(qstr(value.get_ref<const std::string &>()));
        break;
    case Json::value_t::number_float:
        w.real(value.get<double>());
        break;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        w.integer(value.get<qint64>());
        break;
    case Json::value_t::boolean:
        w.boolean(value.get<bool>());
        break;
    default:
        w.null();
    }
}

} // namespace

TEST(JsonStream, writerLaysOutTextAsTheDocumentWriter)
{
    const char *cases[] = {
        R"({})",
        R"([])",
        R"({"a":{},"b":[],"c":[{}],"d":[[]]})",
        R"({"n":-12,"r":0.5,"big":1e+300,"tiny":1e-07,"whole":16.0,"t":true,"f":false,"z":null})",
        R"({"texto":"Física \"aspas\" \\ \n\t\u0001 Δs 😀","ascii":"plain"})",
        R"([1,[2,[3,{"x":[4]}]],"fim"])",
    };
    for (const char *text : cases) {
        const Json value = parseJson(QByteArray(text));
        for (const int indent : {0, 2}) {
            JsonStreamWriter w(indent);
            streamOut(w, value);
            EXPECT_EQ(w.takeUtf8(), indent == 0 ? toJsonUtf8(value) : toJsonPrettyUtf8(value))
                << text << " indent " << indent;
        }
    }
}

TEST(JsonStream, writerEmbedsDocumentsAtItsDepthAndRefusesWhatJsonCannotHold)
{
    const Json inner = parseJson(QByteArray(R"({"style":{"bold":true,"sizes":[1.5,2]},"empty":[]})"));
    const Json outer = {{"pages", Json::array({inner, inner})}, {"n", 1}};
    JsonStreamWriter w(2);
    w.beginObject();
    w.key("pages");
    w.beginArray();
    w.json(inner);
    w.json(inner);
    w.endArray();
    w.key("n");
    w.integer(1);
    w.endObject();
    EXPECT_EQ(w.takeUtf8(), toJsonPrettyUtf8(outer));

    JsonStreamWriter refusing(2);
    EXPECT_THROW(refusing.real(std::numeric_limits<double>::infinity()), ArgumentError);
    EXPECT_THROW(refusing.real(std::numeric_limits<double>::quiet_NaN()), ArgumentError);
}

TEST(JsonStream, readerReadsMembersInOrder)
{
    const QByteArray text = R"( {"id": "d1", "n": -42, "ok": true, "none": null,
        "name": "F\u00edsica \ud83d\ude00 \"x\"", "list": [1, 2], "doc": {"a": [1, {"b": "]"}]}} )";
    JsonPullReader r(text);
    r.beginObject();
    ASSERT_TRUE(r.next());
    r.key("id");
    r.text("d1");
    ASSERT_TRUE(r.next());
    r.key("n");
    EXPECT_EQ(r.integer(), -42);
    ASSERT_TRUE(r.next());
    r.key("ok");
    EXPECT_TRUE(r.boolean());
    ASSERT_TRUE(r.next());
    r.key("none");
    EXPECT_TRUE(r.null());
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.anyKey(), u"name"_s);
    EXPECT_EQ(r.text(), u"Física 😀 \"x\""_s);
    ASSERT_TRUE(r.next());
    r.key("list");
    r.beginArray();
    qint64 sum = 0;
    while (r.next())
        sum += r.integer();
    EXPECT_EQ(sum, 3);
    ASSERT_TRUE(r.next());
    r.key("doc");
    EXPECT_EQ(r.raw(), QByteArrayView(R"({"a": [1, {"b": "]"}]})"));
    EXPECT_FALSE(r.next());
    r.finish();
}

// A member that may be absent is read only when its name comes next; a prefix of a longer name
// or another name leaves the text as it was.
TEST(JsonStream, readerReadsMembersThatMayBeAbsent)
{
    JsonPullReader r(R"({"id": "a", "topicIds": 1, "front": [2]})");
    r.beginObject();
    ASSERT_TRUE(r.next());
    EXPECT_FALSE(r.keyIf("topicId"));
    EXPECT_TRUE(r.keyIf("id"));
    EXPECT_TRUE(r.atText());
    r.text("a");
    ASSERT_TRUE(r.next());
    EXPECT_FALSE(r.keyIf("topicId"));
    EXPECT_FALSE(r.keyIf("front"));
    r.key("topicIds");
    EXPECT_FALSE(r.atText());
    EXPECT_EQ(r.integer(), 1);
    ASSERT_TRUE(r.next());
    EXPECT_TRUE(r.keyIf("front"));
    EXPECT_FALSE(r.atText());
    EXPECT_EQ(r.raw(), QByteArrayView("[2]"));
    EXPECT_FALSE(r.next());
    r.finish();
}

// Every text here is refused by the JSON library, or is not the integer or the exact key asked
// for; the reader must refuse each rather than read a value the document reader would not.
TEST(JsonStream, readerRefusesWhatTheDocumentReaderRefuses)
{
    using Reader = JsonPullReader;
    const auto integerOf = [](Reader &r) { (void)r.integer(); };
    const auto textOf = [](Reader &r) { (void)r.text(); };
    const auto listOf = [](Reader &r) {
        r.beginArray();
        while (r.next())
            (void)r.integer();
        r.finish();
    };
    const auto objectOf = [](Reader &r) {
        r.beginObject();
        while (r.next()) {
            r.key("a");
            (void)r.integer();
        }
        r.finish();
    };
    const auto rawOf = [](Reader &r) { (void)r.raw(); };
    // `json`: the text is JSON, refused only for not being what was asked, or (the last) for
    // nesting past the limit that parseJson sets.
    struct Case {
        const char *name;
        QByteArray text;
        void (*read)(Reader &);
        bool json = false;
    } cases[] = {
        {"leading zero", "012", +integerOf},
        {"real for an integer", "30.0", +integerOf, true},
        {"exponent for an integer", "3e1", +integerOf, true},
        {"past 64 bits", "9223372036854775808", +integerOf, true},
        {"bare minus", "-", +integerOf},
        {"control character in text", "\"a\nb\"", +textOf},
        {"bad escape", R"("\x")", +textOf},
        {"lone high surrogate", R"("\ud83d")", +textOf},
        {"lone low surrogate", R"("\ude00")", +textOf},
        {"short unicode escape", R"("\u12")", +textOf},
        {"overlong UTF-8", "\"\xC0\xAF\"", +textOf},
        {"encoded surrogate", "\"\xED\xA0\x80\"", +textOf},
        {"cut UTF-8", "\"\xC3\"", +textOf},
        {"unterminated text", "\"abc", +textOf},
        {"trailing comma in a list", "[1,2,]", +listOf},
        {"missing comma", "[1 2]", +listOf},
        {"list closed as an object", "[1,2}", +listOf},
        {"comma first", "[,1]", +listOf},
        {"text after the value", "[1] x", +listOf},
        {"unclosed list", "[1,2", +listOf},
        {"object closed as a list", R"({"a":1])", +objectOf},
        {"other key", R"({"b":1})", +objectOf, true},
        {"escaped key", R"({"\u0061":1})", +objectOf, true},
        {"trailing comma in an object", R"({"a":1,})", +objectOf},
        {"NUL inside a raw value", QByteArray("{\"a\":\"x\0\"}", 10), +rawOf},
        {"raw value that starts nowhere", "}", +rawOf},
        {"byte order mark inside",
         "[\xEF\xBB\xBF"
         "1]",
         +listOf},
        {"too deep", QByteArray(kMaxJsonDepth + 1, '[') + QByteArray(kMaxJsonDepth + 1, ']'), +rawOf, true},
    };
    for (const Case &c : cases) {
        Reader r(c.text);
        EXPECT_THROW(c.read(r), Reader::Unexpected) << c.name;
        EXPECT_EQ(Json::accept(c.text.begin(), c.text.end()), c.json) << c.name;
    }
}

// An integer of any length is the one the document reader makes of it, on both sides of the
// shortest one that may not fit; what leaves 64 bits is refused.
TEST(JsonStream, readerReadsIntegersOfEveryLengthAsTheDocumentReader)
{
    for (const char *text :
         {"0", "-0", "7", "-7", "1700000000000", "999999999999999999", "-999999999999999999",
          "1000000000000000000", "-1000000000000000000", "9223372036854775807", "-9223372036854775808",
          "9223372036854775808", "-9223372036854775809", "12345678901234567890"}) {
        SCOPED_TRACE(text);
        const Json document = Json::parse(text);
        std::optional<qint64> read;
        try {
            JsonPullReader r{QByteArrayView(text)};
            read = r.integer();
            r.finish();
        } catch (const JsonPullReader::Unexpected &) {
        }
        if (document.is_number_integer() && !document.is_number_unsigned())
            EXPECT_EQ(read, document.get<qint64>());
        else if (document.is_number_unsigned() && document.get<quint64>() <= quint64(INT64_MAX))
            EXPECT_EQ(read, qint64(document.get<quint64>()));
        else
            EXPECT_FALSE(read);
    }
}

// A number read as a real is the double the document reader makes of it, to the sign of a zero;
// what is no JSON number, or none that a double holds, is refused.
TEST(JsonStream, readerReadsRealsAsTheDocumentReader)
{
    enum Outcome { reads, refuses, either };
    const struct {
        const char *text;
        Outcome outcome;
    } cases[] = {
        {"16.0", reads},
        {"16", reads},
        {"-0", reads},
        {"-0.0", reads},
        {"0e5", reads},
        {"12.5", reads},
        {"1E+3", reads},
        {"2.5e-3", reads},
        {"0.1", reads},
        {"4294967295", reads},
        {"9007199254740993", reads},
        {"-9223372036854775809", reads},
        {"18446744073709551617", reads},
        {"123456789012345678901234567890", reads},
        {"2.2250738585072011e-308", reads},
        {"1e-400", either},
        {"1e400", refuses},
        {"1.", refuses},
        {".5", refuses},
        {"01", refuses},
        {"+1", refuses},
        {"1e", refuses},
        {"-", refuses},
        {"inf", refuses},
        {"nan", refuses},
        {"-inf", refuses},
        {"\"1\"", refuses},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QByteArray text = QByteArray(c.text) + " ]";
        JsonPullReader r(text);
        std::optional<double> value;
        try {
            value = r.real();
        } catch (const JsonPullReader::Unexpected &) {
        }
        if (c.outcome != either) {
            ASSERT_EQ(value.has_value(), c.outcome == reads);
        }
        if (!value)
            continue;
        const Json document = Json::parse(c.text);
        ASSERT_TRUE(document.is_number());
        const double expected = document.get<double>();
        EXPECT_EQ(*value, expected);
        EXPECT_EQ(std::signbit(*value), std::signbit(expected));
        // The reader stands after the number.
        EXPECT_THROW(r.finish(), JsonPullReader::Unexpected);
    }
}

// Numbers of every shape (long mantissas, exponents near and past the ends of the doubles, zeros
// of both signs, integers past 64 bits): a real the reader takes is the document reader's double,
// and the reader refuses nothing but what the document reader refuses or takes only by rounding
// to zero. Seeded, so each run reads the same numbers.
TEST(JsonStream, readerReadsRandomRealsAsTheDocumentReader)
{
    std::mt19937 random(3737);
    const auto below = [&](int n) { return int(random() % unsigned(n)); };
    const auto digits = [&](int count, bool leading) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += char('0' + (i == 0 && leading ? 1 + below(9) : below(10)));
        return text;
    };
    int read = 0;
    for (int round = 0; round < 40'000; ++round) {
        std::string text = below(2) ? "-" : "";
        const int whole = below(4) == 0 ? 0 : 1 + below(below(2) ? 3 : 40);
        text += whole == 0 ? "0" : digits(whole, true);
        if (below(2))
            text += "." + digits(1 + below(below(2) ? 3 : 40), false);
        if (below(2)) {
            text += below(2) ? "e" : "E";
            if (const int sign = below(3); sign > 0)
                text += sign == 1 ? "+" : "-";
            // Exponents around the ends of the doubles, of subnormals and of zero.
            static constexpr int kEnds[] = {0, 1, 22, 290, 300, 307, 308, 309, 320, 323, 324, 325, 340, 400};
            text += std::to_string(std::max(0, kEnds[below(14)] + below(7) - 3));
        }
        SCOPED_TRACE(text);
        std::optional<double> expected;
        try {
            const Json document = Json::parse(text);
            expected = document.get<double>();
        } catch (const Json::exception &) {
        }
        const QByteArray bytes = QByteArray::fromStdString(text) + ",";
        JsonPullReader r(bytes);
        std::optional<double> value;
        try {
            value = r.real();
        } catch (const JsonPullReader::Unexpected &) {
        }
        if (!value) {
            if (expected) {
                ASSERT_EQ(*expected, 0.0) << "refused a number the document reader reads";
            }
            continue;
        }
        ++read;
        ASSERT_TRUE(expected);
        ASSERT_EQ(*value, *expected);
        ASSERT_EQ(std::signbit(*value), std::signbit(*expected));
    }
    EXPECT_GT(read, 30'000);
}

// Texts read as recurring share one QString per distinct text, and read as text() reads them.
TEST(JsonStream, readerSharesRecurringTexts)
{
    JsonPullReader r(R"(["disc", "d\u0069sc", "assunto é", "disc", "assunto é", "\ufeffx"])");
    r.beginArray();
    QStringList texts;
    while (r.next())
        texts.append(r.recurringText());
    r.finish();
    ASSERT_EQ(texts,
              (QStringList{u"disc"_s, u"disc"_s, u"assunto é"_s, u"disc"_s, u"assunto é"_s, u"\ufeffx"_s}));
    EXPECT_EQ(texts[0].constData(), texts[1].constData());
    EXPECT_EQ(texts[0].constData(), texts[3].constData());
    EXPECT_EQ(texts[2].constData(), texts[4].constData());
    EXPECT_NE(texts[0].constData(), texts[2].constData());
}

// A text is decoded as the document reader decodes it wherever its first wide character falls:
// in any byte of an eight-byte word or in the bytes after the last whole word, and in texts of
// every length around those words; a leading byte order mark is kept.
TEST(JsonStream, readerReadsTextsWithAWideCharacterAnywhereAsTheDocumentReader)
{
    for (const std::string wide : {"\u00e9", "\U0001F600", "\xEF\xBB\xBF"}) {
        for (std::size_t length = 0; length <= 19; ++length) {
            for (std::size_t at = 0; at <= length; ++at) {
                std::string plain(length, 'a');
                // `at == length`: no wide character at all.
                const std::string bytes = at < length ? plain.replace(at, 1, wide) : plain;
                SCOPED_TRACE(testing::Message() << "length " << length << ", wide at " << at);
                const QByteArray text = QByteArray::fromStdString('"' + bytes + '"');
                JsonPullReader r{QByteArrayView(text)};
                const QString read = r.text();
                r.finish();
                EXPECT_EQ(read, qstr(Json::parse(text.toStdString()).get<std::string>()));
            }
        }
    }
}
