/*
 * Reads JSON text front to back without building a document, with the caller naming what it
 * expects next. A single cursor moves over the caller's bytes, and each call skips white space,
 * consumes one piece and throws Unexpected when something else is there. A container is opened
 * with beginObject or beginArray, next() is called before each element until it returns false, and
 * finish() confirms that nothing is left. Strings come from string(), which text(), anyKey() and
 * recurringText() build on. The accepted values and the depth limit follow the document reader in
 * json.cpp, so the two must be changed together.
 */
#include "base/json_pull_reader.h"

#include "base/json.h"
#include "base/text.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace tirven {

namespace {

[[noreturn]] void pullUnexpected()
{
    throw JsonPullReader::Unexpected{};
}

// Bits of one byte per open container: kPullArray tells which bracket closes it, and kPullStarted
// whether an element has been begun. An array past its first element therefore holds 3, and an
// object that is still untouched holds 0.
constexpr unsigned char kPullObject = 0;
constexpr unsigned char kPullArray = 1;
constexpr unsigned char kPullStarted = 2;

bool pullIsSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

bool pullIsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether the eight bytes at `p` are all plain inside a string: ASCII, no control character, no
// quote and no backslash (each test finds whether any byte of the word has the trait).
bool pullPlainBytes(const char *p)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    std::uint64_t v = 0;
    // memcpy reads the word from any alignment. Byte order does not matter, as the tests only ask
    // whether some byte matches.
    std::memcpy(&v, p, sizeof v);
    const auto hasZero = [](std::uint64_t x) { return ((x - ones) & ~x & highs) != 0; };
    if ((v & highs) != 0)
        return false;
    // Every byte is below 0x80 here, so no borrow crosses bytes: a high bit marks a byte below 0x20.
    if (((v - 0x20 * ones) & highs) != 0)
        return false;
    // XOR with a word of repeated quotes or backslashes turns a matching byte into zero, which
    // hasZero detects: 0x22 ^ 0x22 is 0.
    return !hasZero(v ^ (ones * '"')) && !hasZero(v ^ (ones * '\\'));
}

// Length of the UTF-8 sequence at `p`, refusing what the JSON library refuses.
int pullSequenceLength(const unsigned char *p, const unsigned char *end)
{
    const int length = text::utf8SequenceLength(p, end);
    if (length == 0)
        pullUnexpected();
    return length;
}

// Reads exactly four bytes with no bounds check, so the caller must have made sure that they are
// there.
unsigned pullHex4(const char *p)
{
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = p[i];
        value <<= 4;
        if (c >= '0' && c <= '9')
            value |= unsigned(c - '0');
        else if (c >= 'a' && c <= 'f')
            value |= unsigned(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            value |= unsigned(c - 'A' + 10);
        else
            pullUnexpected();
    }
    return value;
}

void pullAppendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// The text of a string's bytes, which string() has found to be well-formed UTF-8: any decoder then
// gives what text::fromUtf8 gives, but for a leading byte order mark, which it keeps.
QString pullTextOf(std::string_view bytes)
{
    const QByteArrayView utf8(bytes.data(), qsizetype(bytes.size()));
    // Eight bytes at a time: the sides of a card file are read by the hundred thousand.
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    bool ascii = true;
    for (; ascii && end - p >= 8; p += 8) {
        std::uint64_t v = 0;
        std::memcpy(&v, p, sizeof v);
        ascii = (v & highs) == 0;
    }
    for (; ascii && p < end; ++p)
        ascii = static_cast<unsigned char>(*p) < 0x80;
    // ASCII bytes are the same in Latin-1, so widening them gives the right text without UTF-8
    // decoding.
    if (ascii)
        return QString::fromLatin1(utf8);
    return utf8.startsWith("\xEF\xBB\xBF") ? text::fromUtf8(utf8) : QString::fromUtf8(utf8);
}

} // namespace

// Keeps pointers into the given bytes and copies nothing, so the bytes must outlive the reader and
// any view that raw() returns.
JsonPullReader::JsonPullReader(QByteArrayView utf8)
    : _p(utf8.data())
    , _end(utf8.data() + utf8.size())
{
}

void JsonPullReader::skipSpace()
{
    while (_p < _end && pullIsSpace(*_p))
        ++_p;
}

void JsonPullReader::expect(char c)
{
    skipSpace();
    if (_p == _end || *_p != c)
        pullUnexpected();
    ++_p;
}

void JsonPullReader::beginObject()
{
    expect('{');
    // The reader that reads the same text as a document refuses it past this depth.
    if (_open.size() + 1 > std::size_t(kMaxJsonDepth))
        pullUnexpected();
    // The new container starts without kPullStarted, so the first next() asks for no comma.
    _open.push_back(kPullObject);
}

void JsonPullReader::beginArray()
{
    expect('[');
    if (_open.size() + 1 > std::size_t(kMaxJsonDepth))
        pullUnexpected();
    _open.push_back(kPullArray);
}

// Moves to the next element of the innermost open container. On true, the comma has been consumed
// and the cursor stands before a key or value, which the caller must then read. On false, the
// closing bracket has been consumed and the container is gone from the stack, so later calls
// concern its parent.
bool JsonPullReader::next()
{
    if (_open.empty())
        pullUnexpected();
    skipSpace();
    if (_p == _end)
        pullUnexpected();
    unsigned char &open = _open.back();
    if (*_p == '}' || *_p == ']') {
        // The closing bracket must be of the kind that opened the container, so "[1}" is refused.
        if (*_p != ((open & kPullArray) ? ']' : '}'))
            pullUnexpected();
        ++_p;
        _open.pop_back();
        return false;
    }
    if (open & kPullStarted) {
        if (*_p != ',')
            pullUnexpected();
        ++_p;
    }
    open |= kPullStarted;
    return true;
}

// Returns the decoded bytes of a string. Without escapes the view points into the input; otherwise
// it points into _buffer, which a later call may overwrite. The result must therefore be used or
// copied before the next string is read.
std::string_view JsonPullReader::string()
{
    expect('"');
    const char *start = _p;
    // The common case: no escapes, the bytes are the text. Eight plain bytes at a time first.
    while (_end - _p >= 8 && pullPlainBytes(_p))
        _p += 8;
    while (_p < _end) {
        const auto c = static_cast<unsigned char>(*_p);
        if (c == '"') {
            const std::string_view bytes(start, std::size_t(_p - start));
            ++_p;
            return bytes;
        }
        if (c == '\\')
            break;
        if (c < 0x20)
            pullUnexpected();
        if (c < 0x80)
            ++_p;
        else
            _p += pullSequenceLength(reinterpret_cast<const unsigned char *>(_p),
                                     reinterpret_cast<const unsigned char *>(_end));
    }
    // Reached at the first backslash, or when the input ran out. What has been scanned so far is
    // already checked and is copied as it stands; from here on, the text is assembled in _buffer.
    // Input that has run out skips the loop and is refused at the end.
    _buffer.assign(start, std::size_t(_p - start));
    while (_p < _end) {
        const auto c = static_cast<unsigned char>(*_p);
        if (c == '"') {
            ++_p;
            return _buffer;
        }
        if (c < 0x20)
            pullUnexpected();
        if (c >= 0x80) {
            const int length = pullSequenceLength(reinterpret_cast<const unsigned char *>(_p),
                                                  reinterpret_cast<const unsigned char *>(_end));
            _buffer.append(_p, std::size_t(length));
            _p += length;
            continue;
        }
        if (c != '\\') {
            _buffer += char(c);
            ++_p;
            continue;
        }
        if (_end - _p < 2)
            pullUnexpected();
        const char e = _p[1];
        _p += 2;
        switch (e) {
        case '"':
        case '\\':
        case '/':
            _buffer += e;
            break;
        case 'b':
            _buffer += '\b';
            break;
        case 'f':
            _buffer += '\f';
            break;
        case 'n':
            _buffer += '\n';
            break;
        case 'r':
            _buffer += '\r';
            break;
        case 't':
            _buffer += '\t';
            break;
        case 'u': {
            if (_end - _p < 4)
                pullUnexpected();
            char32_t cp = pullHex4(_p);
            _p += 4;
            // A low surrogate may only come second in a pair, so one standing first is refused.
            if (cp >= 0xDC00 && cp <= 0xDFFF)
                pullUnexpected();
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                if (_end - _p < 6 || _p[0] != '\\' || _p[1] != 'u')
                    pullUnexpected();
                const char32_t low = pullHex4(_p + 2);
                if (low < 0xDC00 || low > 0xDFFF)
                    pullUnexpected();
                _p += 6;
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            pullAppendUtf8(_buffer, cp);
            break;
        }
        default:
            pullUnexpected();
        }
    }
    pullUnexpected();
}

void JsonPullReader::key(std::string_view expected)
{
    skipSpace();
    // Keys are compared as written: an escaped spelling of the same key goes the long way.
    const std::size_t size = expected.size();
    // The length test comes first, because the closing quote is looked up at a position that
    // depends on the size of the expected key. Checking that quote also keeps "id" from matching
    // the start of "idx".
    if (std::size_t(_end - _p) < size + 2 || _p[0] != '"' || _p[size + 1] != '"'
        || std::string_view(_p + 1, size) != expected)
        pullUnexpected();
    _p += size + 2;
    expect(':');
}

// For objects whose members come in a fixed order: steps to the next member and insists on its
// name. An object that ends here is refused, not reported.
void JsonPullReader::member(std::string_view expected)
{
    if (!next())
        pullUnexpected();
    key(expected);
}

// On a mismatch only white space has been passed, so the caller can try another name for the same
// member, or read it with anyKey(). It must not call next() again in between, since that has
// already consumed the comma.
bool JsonPullReader::keyIf(std::string_view expected)
{
    skipSpace();
    const std::size_t size = expected.size();
    if (std::size_t(_end - _p) < size + 2 || _p[0] != '"' || _p[size + 1] != '"'
        || std::string_view(_p + 1, size) != expected)
        return false;
    _p += size + 2;
    expect(':');
    return true;
}

// Looks at the next value without consuming it, so a caller can choose how to read a member that
// may hold a string or something else.
bool JsonPullReader::atText()
{
    skipSpace();
    return _p < _end && *_p == '"';
}

QString JsonPullReader::anyKey()
{
    QString name = text();
    expect(':');
    return name;
}

qint64 JsonPullReader::integer()
{
    skipSpace();
    const char *start = _p;
    // A separate pointer scans ahead, and _p moves only once the number has been accepted.
    const char *p = _p;
    if (p < _end && *p == '-')
        ++p;
    if (p == _end || !pullIsDigit(*p))
        pullUnexpected();
    // JSON allows no leading zero.
    if (*p == '0' && p + 1 < _end && pullIsDigit(p[1]))
        pullUnexpected();
    while (p < _end && pullIsDigit(*p))
        ++p;
    // A fraction or an exponent makes a real, which is no integer here.
    if (p < _end && (*p == '.' || *p == 'e' || *p == 'E'))
        pullUnexpected();
    qint64 value = 0;
    const char *digits = start + (*start == '-' ? 1 : 0);
    // The largest 18-digit number, 999999999999999999, is below the 64-bit maximum of about
    // 9.22e18, so the sum cannot overflow. The sign is not counted among the digits.
    if (p - digits <= 18) {
        // Up to 18 digits always fit: summed here, as times and counts are read by the million.
        for (const char *d = digits; d < p; ++d)
            value = value * 10 + (*d - '0');
        if (digits != start)
            value = -value;
    } else {
        // With 19 digits or more, from_chars judges the range: 9223372036854775807 is read, and
        // 9223372036854775808 is refused.
        const auto result = std::from_chars(start, p, value);
        if (result.ec != std::errc() || result.ptr != p)
            pullUnexpected();
    }
    _p = p;
    return value;
}

double JsonPullReader::real()
{
    skipSpace();
    const char *p = _p;
    // The JSON grammar itself: from_chars alone would take "1.", ".5", "inf" and "nan".
    const auto digits = [&] {
        const char *first = p;
        while (p < _end && pullIsDigit(*p))
            ++p;
        if (p == first)
            pullUnexpected();
    };
    if (p < _end && *p == '-')
        ++p;
    if (p == _end || !pullIsDigit(*p))
        pullUnexpected();
    if (*p == '0') {
        // JSON allows no leading zero.
        if (++p < _end && pullIsDigit(*p))
            pullUnexpected();
    } else {
        digits();
    }
    // Stays true while there is neither a fraction nor an exponent, which is when the document
    // reader would store an integer. The sign of zero at the end depends on it: "-0" gives 0.0,
    // but "-0.0" keeps its minus sign.
    bool whole = true;
    if (p < _end && *p == '.') {
        ++p;
        digits();
        whole = false;
    }
    if (p < _end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < _end && (*p == '+' || *p == '-'))
            ++p;
        digits();
        whole = false;
    }
    double value = 0;
    const auto result = std::from_chars(_p, p, value);
    // The scan above has fixed where the number ends, so from_chars must stop at the same place. A
    // value too large for a double, such as 1e400, is reported as out of range and refused.
    if (result.ec != std::errc() || result.ptr != p)
        pullUnexpected();
    _p = p;
    // The document reader keeps "-0" as the integer 0, which is +0.0 as a double.
    if (whole && value == 0)
        return 0.0;
    return value;
}

// Only the letters of the word are compared. Anything stuck to them, as in "truex", is left for
// the following next() or finish() to refuse.
bool JsonPullReader::boolean()
{
    skipSpace();
    if (_end - _p >= 4 && std::string_view(_p, 4) == "true") {
        _p += 4;
        return true;
    }
    if (_end - _p >= 5 && std::string_view(_p, 5) == "false") {
        _p += 5;
        return false;
    }
    pullUnexpected();
}

// Returns false without consuming the value, so an optional member can be tried as null first and
// then read as its real kind.
bool JsonPullReader::null()
{
    skipSpace();
    if (_end - _p >= 4 && std::string_view(_p, 4) == "null") {
        _p += 4;
        return true;
    }
    return false;
}

QString JsonPullReader::text()
{
    return pullTextOf(string());
}

// For strings that occur many times: a repeat returns the stored QString, which shares its data
// through Qt's implicit sharing, so nothing is decoded or allocated again. Nothing here removes
// entries, so memory grows with the number of different strings.
QString JsonPullReader::recurringText()
{
    const std::string_view bytes = string();
    const auto known = _recurring.find(bytes);
    if (known != _recurring.end())
        return known->second;
    QString text = pullTextOf(bytes);
    // The map gets its own copy of the bytes as key, because the view may point into _buffer,
    // which the next escaped string overwrites.
    _recurring.emplace(std::string(bytes), text);
    return text;
}

// Compares the decoded string, so an escaped spelling of the expected text matches too, unlike in
// key().
void JsonPullReader::text(std::string_view expected)
{
    if (string() != expected)
        pullUnexpected();
}

// Steps over one whole value of any kind and returns its bytes as they stand in the input. It only
// looks for the end of the value; the grammar inside is left to whoever parses the slice.
QByteArrayView JsonPullReader::raw()
{
    skipSpace();
    const char *start = _p;
    const auto skipString = [this] {
        while (true) {
            if (_p == _end || *_p == '\0')
                pullUnexpected();
            const char s = *_p++;
            if (s == '\\') {
                if (_p == _end)
                    pullUnexpected();
                ++_p;
            } else if (s == '"') {
                return;
            }
        }
    };
    if (_p == _end)
        pullUnexpected();
    if (*_p == '"') {
        ++_p;
        skipString();
    } else if (*_p == '{' || *_p == '[') {
        // Counting starts from the containers already open, so the limit covers the total depth:
        // inside three of them, the value may nest 509 levels more. The first pass always meets
        // the opening bracket, which is why the condition is tested at the bottom.
        std::size_t depth = _open.size();
        do {
            if (_p == _end)
                pullUnexpected();
            const char c = *_p++;
            if (c == '\0')
                pullUnexpected();
            if (c == '"') {
                skipString();
            } else if (c == '[' || c == '{') {
                if (++depth > std::size_t(kMaxJsonDepth))
                    pullUnexpected();
            } else if (c == ']' || c == '}') {
                --depth;
            }
        } while (depth > _open.size());
    } else {
        // A number or a literal: it ends where white space, a comma or a bracket begins.
        if (!pullIsDigit(*_p) && *_p != '-' && *_p != 't' && *_p != 'f' && *_p != 'n')
            pullUnexpected();
        while (_p < _end && !pullIsSpace(*_p) && *_p != ',' && *_p != ']' && *_p != '}') {
            if (*_p == '\0')
                pullUnexpected();
            ++_p;
        }
    }
    return QByteArrayView(start, _p - start);
}

void JsonPullReader::finish()
{
    skipSpace();
    // Trailing white space is fine, but further text or a container still open is refused. Without
    // this call, anything after the last value read would go unnoticed.
    if (_p != _end || !_open.empty())
        pullUnexpected();
}

} // namespace tirven
