/*
 * Turns JSON documents into text and back, and reads typed members out of them. Incoming text
 * passes through parseUtf8, which checks for NUL bytes and excessive nesting before the library
 * builds a document; the typed accessors then fetch values through member(). Outgoing documents go
 * through dump, which walks them recursively with one JsonWriter. JsonStreamWriter has no document
 * to walk, so it tracks open containers itself and borrows a short-lived JsonWriter for each
 * piece. Because both routes share the same number, string and line-break code, a change to
 * JsonWriter alters the output of both.
 */
#include "base/json.h"

#include "base/errors.h"
#include "base/text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// The returned reference points into the object, so it lasts only as long as the object is neither
// destroyed nor changed. A wrong container and a missing key both throw here, which leaves the
// callers only the kind of the value to check.
const Json &member(const Json &object, std::string_view key)
{
    if (!object.is_object())
        throw TypeError();
    // find reports a missing key through end(); operator[] on a const document would instead
    // require the key to exist.
    const auto it = object.find(key);
    if (it == object.end())
        throw TypeError();
    return *it;
}

// ---- Writing ----

[[noreturn]] void refuse()
{
    throw ArgumentError(u"Valor sem representação em JSON."_s);
}

// Appends to a string owned by someone else and keeps nothing but that reference and the indent.
// That makes it cheap enough to construct for a single call, as JsonStreamWriter does.
class JsonWriter {
public:
    JsonWriter(std::string &out, int indent)
        : _indent(indent)
        , _out(out)
    {
    }

    // Recurses through writeArray and writeObject, so stack use grows with the depth of the
    // document. The level is that of the container holding this value; it matters only when the
    // value is itself a container that breaks lines.
    void write(const Json &value, int level)
    {
        switch (value.type()) {
        case Json::value_t::null:
            _out += "null";
            break;
        case Json::value_t::boolean:
            _out += value.get<bool>() ? "true" : "false";
            break;
        case Json::value_t::number_integer:
            writeInteger(value.get<std::int64_t>());
            break;
        // Unsigned values have their own case because those above the signed 64-bit maximum would
        // come out negative if read as std::int64_t.
        case Json::value_t::number_unsigned:
            writeInteger(value.get<std::uint64_t>());
            break;
        case Json::value_t::number_float:
            writeReal(value.get<double>());
            break;
        case Json::value_t::string:
            writeString(value.get_ref<const std::string &>());
            break;
        case Json::value_t::array:
            writeArray(value, level);
            break;
        case Json::value_t::object:
            writeObject(value, level);
            break;
        case Json::value_t::binary:
        case Json::value_t::discarded:
            refuse();
        }
    }

    // An indent of 0 means compact text, so every line break in the layout disappears here and the
    // callers need no test of their own. With indent 2, level 3 gives a line break and six spaces.
    void newLine(int level)
    {
        if (_indent == 0)
            return;
        _out += '\n';
        _out.append(std::size_t(level) * std::size_t(_indent), ' ');
    }

    void writeArray(const Json &array, int level)
    {
        // An empty container returns before any newLine, so it stays on one line even in the
        // indented layout.
        if (array.empty()) {
            _out += "[]";
            return;
        }
        _out += '[';
        bool first = true;
        for (const Json &element : array) {
            if (!first)
                _out += ',';
            first = false;
            newLine(level + 1);
            write(element, level + 1);
        }
        // Back at the container's own level, so that the closing bracket lines up with the line
        // that opened it.
        newLine(level);
        _out += ']';
    }

    void writeObject(const Json &object, int level)
    {
        if (object.empty()) {
            _out += "{}";
            return;
        }
        _out += '{';
        bool first = true;
        // The document type keeps insertion order, so members come out in the order in which they
        // were added or parsed.
        for (const auto &[key, element] : object.items()) {
            if (!first)
                _out += ',';
            first = false;
            newLine(level + 1);
            writeString(key);
            _out += _indent == 0 ? ":" : ": ";
            write(element, level + 1);
        }
        newLine(level);
        _out += '}';
    }

    template<class Integer>
    void writeInteger(Integer value)
    {
        // The longest 64-bit values, such as -9223372036854775808, take 20 characters, so to_chars
        // cannot run out of room and its error code is not examined.
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        _out.append(buffer, result.ptr);
    }

    // The shortest digits that read back as the same double, laid out in plain decimals
    // from 1e-6 up to 1e21 and in exponent form outside; always with a decimal point.
    void writeReal(double value)
    {
        if (!std::isfinite(value))
            refuse();
        // Scientific form without a precision gives the shortest round-trip digits: at most 17 of
        // them, plus sign, point and exponent, which fits easily. 15.0 becomes "1.5e+01", and the
        // layout below is built from its digits "15" and exponent 1.
        char buffer[40];
        const auto result =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
        const std::string_view text(buffer, std::size_t(result.ptr - buffer));
        const std::size_t e = text.find('e');
        std::string_view mantissa = text.substr(0, e);
        int exponent = 0;
        // from_chars accepts a minus sign but not a plus, so a plus is stepped over while a minus
        // stays part of the number.
        std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), result.ptr, exponent);
        if (mantissa.front() == '-') {
            _out += '-';
            mantissa.remove_prefix(1);
        }
        // The significant digits without the point of "d.ddd".
        char digitBuffer[32];
        std::size_t count = 0;
        for (const char c : mantissa) {
            if (c != '.')
                digitBuffer[count++] = c;
        }
        const std::string_view digits(digitBuffer, count);
        // For example 1e21 is written "1.0e+21" and 1.5e-7 as "1.5e-7". Passing the exponent
        // through writeInteger drops the padding zero that to_chars puts in "e-07".
        if (exponent < -6 || exponent >= 21) {
            _out += digits.front();
            _out += '.';
            _out += digits.size() > 1 ? digits.substr(1) : std::string_view("0");
            _out += exponent < 0 ? "e-" : "e+";
            writeInteger(std::abs(exponent));
        } else if (exponent < 0) {
            // The first significant digit sits at decimal place -exponent, so one zero fewer
            // precedes it: 0.00025 has digits "25" and exponent -4, giving "0.", three zeros and
            // "25".
            _out += "0.";
            _out.append(std::size_t(-exponent - 1), '0');
            _out += digits;
        } else {
            // The number of digits before the point. 1234.5 has digits "12345" and exponent 3, so
            // four go before it and "5" after. 1500.0 has only "15", so two zeros fill up the
            // whole part and ".0" is added. Zero comes out as "0.0".
            const std::size_t whole = std::size_t(exponent) + 1;
            if (digits.size() <= whole) {
                _out += digits;
                _out.append(whole - digits.size(), '0');
                _out += ".0";
            } else {
                _out += digits.substr(0, whole);
                _out += '.';
                _out += digits.substr(whole);
            }
        }
    }

    void writeString(const std::string &text)
    {
        static constexpr char hex[] = "0123456789abcdef";
        _out += '"';
        const auto *p = reinterpret_cast<const unsigned char *>(text.data());
        const auto *end = p + text.size();
        const auto *run = p;
        while (p < end) {
            const unsigned char c = *p;
            if (c >= 0x80) {
                const int length = text::utf8SequenceLength(p, end);
                if (length == 0)
                    refuse();
                p += length;
                continue;
            }
            if (c >= 0x20 && c != '"' && c != '\\') {
                ++p;
                continue;
            }
            _out.append(reinterpret_cast<const char *>(run), std::size_t(p - run));
            switch (c) {
            case '"':
                _out += "\\\"";
                break;
            case '\\':
                _out += "\\\\";
                break;
            case '\b':
                _out += "\\b";
                break;
            case '\f':
                _out += "\\f";
                break;
            case '\n':
                _out += "\\n";
                break;
            case '\r':
                _out += "\\r";
                break;
            case '\t':
                _out += "\\t";
                break;
            default:
                _out += "\\u00";
                _out += hex[c >> 4];
                _out += hex[c & 0xF];
            }
            // The escaped byte has been written in its new form, so the next run begins just after
            // it.
            run = ++p;
        }
        _out.append(reinterpret_cast<const char *>(run), std::size_t(end - run));
        _out += '"';
    }

    int _indent;
    std::string &_out;
};

// If write throws, the half-written string is local and goes with the exception, so no caller sees
// partial text.
std::string dump(const Json &value, int indent)
{
    std::string out;
    JsonWriter writer(out, indent);
    writer.write(value, 0);
    return out;
}

// ---- Reading ----

[[noreturn]] void badJson()
{
    throw FormatError(u"JSON inválido."_s);
}

// nlohmann reads any depth without recursion, but copying, writing and walking a document
// recurse; a text nested past the limit is refused before it becomes a document.
bool nestingWithinLimit(const char *p, const char *end)
{
    // Brackets are counted without matching their kinds. Stray closing ones can take the count
    // below zero, but the parser that runs afterwards refuses such text.
    int depth = 0;
    while (p < end) {
        const char c = *p++;
        if (c == '"') {
            // Skip the string: its brackets do not count.
            while (p < end) {
                // A backslash takes the following byte with it, so an escaped quote does not end
                // the string early.
                const char s = *p++;
                if (s == '\\')
                    ++p;
                else if (s == '"')
                    break;
            }
        } else if (c == '[' || c == '{') {
            // A depth of exactly kMaxJsonDepth passes; the next opening bracket is the one
            // refused.
            if (++depth > kMaxJsonDepth)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// Both parseJson overloads end here. The nesting check has to come before the parse, since its
// purpose is to stop a deep document from ever existing. Library exceptions are turned into the
// program's own FormatError, so callers need not know the library's types.
Json parseUtf8(const char *data, std::size_t size)
{
    // The JSON library ends its input at a NUL byte and would take "{}\0…" for "{}". No JSON
    // text holds one (not even inside a string, where it must be escaped), so any NUL refuses
    // the whole input, and with it whatever follows.
    if (std::memchr(data, '\0', size) != nullptr)
        badJson();
    if (!nestingWithinLimit(data, data + size))
        badJson();
    try {
        return Json::parse(data, data + size);
    } catch (const Json::exception &) {
        badJson();
    }
}

} // namespace

qint64 intAt(const Json &object, std::string_view key)
{
    const Json &value = member(object, key);
    // The parser stores non-negative integers as unsigned, and is_number_integer is true for those
    // as well, so they must be handled first. 9223372036854775808 is one past the signed maximum
    // and throws instead of wrapping to a negative number.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n > std::uint64_t(std::numeric_limits<qint64>::max()))
            throw TypeError();
        return qint64(n);
    }
    if (!value.is_number_integer())
        throw TypeError();
    return value.get<std::int64_t>();
}

// An integer beyond 2^53 may be rounded on conversion: 9007199254740993 becomes 9007199254740992.
double realAt(const Json &object, std::string_view key)
{
    const Json &value = member(object, key);
    if (!value.is_number())
        throw TypeError();
    return value.get<double>();
}

QString textAt(const Json &object, std::string_view key)
{
    const Json &value = member(object, key);
    if (!value.is_string())
        throw TypeError();
    return qstr(value.get_ref<const std::string &>());
}

bool boolAt(const Json &object, std::string_view key)
{
    const Json &value = member(object, key);
    if (!value.is_boolean())
        throw TypeError();
    return value.get<bool>();
}

// Returns a reference into the parent, not a copy, so a chain of lookups costs no copying but
// depends on the outermost document staying alive.
const Json &objectAt(const Json &object, std::string_view key)
{
    const Json &value = member(object, key);
    if (!value.is_object())
        throw TypeError();
    return value;
}

const Json &arrayAt(const Json &object, std::string_view key)
{
    const Json &value = member(object, key);
    if (!value.is_array())
        throw TypeError();
    return value;
}

bool hasKey(const Json &object, std::string_view key)
{
    return object.is_object() && object.contains(key);
}

JsonStreamWriter::JsonStreamWriter(int indent)
    : _indent(indent)
{
}

// Puts the comma and line break that belong in front of a value, so each method that starts a
// value or a key calls it before writing anything. A value right after its key gets neither, since
// key() has already placed both. At the top level there is no container and nothing to separate.
void JsonStreamWriter::beforeValue()
{
    if (_afterKey) {
        _afterKey = false;
        return;
    }
    if (_open.empty())
        return;
    if (_open.back())
        _out += ',';
    // Recorded for the next element: in [1,2] the 1 finds false and writes no comma, and the 2
    // finds true and does.
    _open.back() = true;
    JsonWriter(_out, _indent).newLine(int(_open.size()));
}

void JsonStreamWriter::beginObject()
{
    beforeValue();
    _out += '{';
    // Pushed only after beforeValue, which must mark the parent as holding an element, not the new
    // container.
    _open.push_back(false);
}

// Needs a container that is still open, since back() and pop_back() on an empty vector are
// undefined. Popping first makes the size the level of the enclosing container, which is where the
// closing brace belongs. An object without members closes as "{}".
void JsonStreamWriter::endObject()
{
    const bool any = _open.back();
    _open.pop_back();
    if (any)
        JsonWriter(_out, _indent).newLine(int(_open.size()));
    _out += '}';
}

void JsonStreamWriter::beginArray()
{
    beforeValue();
    _out += '[';
    _open.push_back(false);
}

void JsonStreamWriter::endArray()
{
    const bool any = _open.back();
    _open.pop_back();
    if (any)
        JsonWriter(_out, _indent).newLine(int(_open.size()));
    _out += ']';
}

void JsonStreamWriter::key(std::string_view utf8Key)
{
    beforeValue();
    // writeString takes a std::string; assigning to the same scratch string each time lets its
    // storage be used again.
    _scratch.assign(utf8Key);
    JsonWriter(_out, _indent).writeString(_scratch);
    _out += _indent == 0 ? ":" : ": ";
    // Tells beforeValue that the next call is this member's value, which stays on the same line
    // without a comma.
    _afterKey = true;
}

void JsonStreamWriter::null()
{
    beforeValue();
    _out += "null";
}

void JsonStreamWriter::boolean(bool value)
{
    beforeValue();
    _out += value ? "true" : "false";
}

void JsonStreamWriter::integer(qint64 value)
{
    beforeValue();
    JsonWriter(_out, _indent).writeInteger(value);
}

void JsonStreamWriter::real(double value)
{
    beforeValue();
    JsonWriter(_out, _indent).writeReal(value);
}

void JsonStreamWriter::text(QStringView value)
{
    beforeValue();
    // Text that is all ASCII is its own UTF-8; the rest goes through Qt's encoder, as utf8() does.
    const QChar *chars = value.data();
    const qsizetype size = value.size();
    bool ascii = true;
    for (qsizetype i = 0; i < size && ascii; ++i)
        ascii = chars[i].unicode() < 0x80;
    if (ascii) {
        _scratch.resize(std::size_t(size));
        for (qsizetype i = 0; i < size; ++i)
            _scratch[std::size_t(i)] = char(chars[i].unicode());
    } else {
        const QByteArray bytes = value.toUtf8();
        _scratch.assign(bytes.constData(), std::size_t(bytes.size()));
    }
    JsonWriter(_out, _indent).writeString(_scratch);
}

// The number of open containers serves as the starting level, so nested lines continue the
// surrounding indent: within one open object at indent 2, the members of the given object are
// indented by four spaces.
void JsonStreamWriter::json(const Json &value)
{
    beforeValue();
    JsonWriter(_out, _indent).write(value, int(_open.size()));
}

void JsonStreamWriter::reserve(qsizetype bytes)
{
    // A negative count would turn into a huge unsigned size and make reserve throw, so it is
    // raised to zero.
    _out.reserve(std::size_t(std::max<qsizetype>(bytes, 0)));
}

QByteArray JsonStreamWriter::takeUtf8()
{
    QByteArray bytes(_out.data(), qsizetype(_out.size()));
    // The container flags go along with the text; if they stayed, the next document would start
    // with a comma or an indent left over from this one.
    _out.clear();
    _open.clear();
    _afterKey = false;
    return bytes;
}

QString toJsonText(const Json &value)
{
    return qstr(dump(value, 0));
}

QString toJsonPretty(const Json &value)
{
    return qstr(dump(value, 2));
}

// Goes straight from the written bytes to the result, without the detour through UTF-16 that
// toJsonText makes.
QByteArray toJsonUtf8(const Json &value)
{
    const std::string text = dump(value, 0);
    return QByteArray(text.data(), qsizetype(text.size()));
}

QByteArray toJsonPrettyUtf8(const Json &value)
{
    const std::string text = dump(value, 2);
    return QByteArray(text.data(), qsizetype(text.size()));
}

Json parseJson(QStringView text)
{
    const QByteArray bytes = text.toUtf8();
    return parseUtf8(bytes.constData(), std::size_t(bytes.size()));
}

Json parseJson(const QByteArray &utf8)
{
    return parseUtf8(utf8.constData(), std::size_t(utf8.size()));
}

std::string utf8(QStringView text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

QString qstr(std::string_view utf8)
{
    return text::fromUtf8(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
}

} // namespace tirven
