/*
 * Writes bytes as base64 or base64url text through Qt's encoder and reads such text back with its
 * own table-driven decoder. The two strict readers share that decoder, differing in the alphabet
 * table and in how they treat padding. The throwing readers wrap them and turn an empty result
 * into a FormatError.
 */
#include "base/base64.h"

#include "base/errors.h"

#include <array>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Maps an ASCII code to its 6-bit value, -1 for a character outside the alphabet: 'A' gives 0, 'a'
// 26, '0' 52.
constexpr std::array<qint8, 128> makeAlphabet(char plus, char slash)
{
    std::array<qint8, 128> table{};
    table.fill(-1);
    for (int i = 0; i < 26; ++i) {
        table['A' + i] = static_cast<qint8>(i);
        table['a' + i] = static_cast<qint8>(26 + i);
    }
    for (int i = 0; i < 10; ++i)
        table['0' + i] = static_cast<qint8>(52 + i);
    table[static_cast<unsigned char>(plus)] = 62;
    table[static_cast<unsigned char>(slash)] = 63;
    return table;
}

constexpr auto kStandard = makeAlphabet('+', '/');
constexpr auto kUrl = makeAlphabet('-', '_');

// Decodes `text` (without padding) over `alphabet`; refuses foreign units, a lone trailing
// digit and non-zero unused bits, so that every accepted text is the one the writer makes.
std::optional<QByteArray> decode(QStringView text, const std::array<qint8, 128> &alphabet)
{
    const qsizetype n = text.size();
    if (n % 4 == 1)
        return std::nullopt;
    QByteArray out;
    out.reserve(n / 4 * 3 + 2);
    quint32 bits = 0;
    int count = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Units from 128 up would index past the table, so they count as foreign without a lookup.
        const int value = u < 128 ? alphabet[u] : -1;
        if (value < 0)
            return std::nullopt;
        bits = (bits << 6) | static_cast<quint32>(value);
        if (++count == 4) {
            out.append(static_cast<char>(bits >> 16));
            out.append(static_cast<char>(bits >> 8));
            out.append(static_cast<char>(bits));
            bits = 0;
            count = 0;
        }
    }
    // Two left-over digits carry 12 bits, one byte and four spare: "QQ" gives 0x410, whose low
    // four bits are zero, and the byte 0x41. "QR" gives 0x411 and is refused.
    if (count == 2) {
        if (bits & 0xf)
            return std::nullopt;
        out.append(static_cast<char>(bits >> 4));
    } else if (count == 3) {
        // Three left-over digits carry 18 bits: two bytes and two spare bits.
        if (bits & 0x3)
            return std::nullopt;
        out.append(static_cast<char>(bits >> 10));
        out.append(static_cast<char>(bits >> 2));
    }
    return out;
}

[[noreturn]] void refuse()
{
    throw FormatError(u"Texto base64 inválido."_s);
}

} // namespace

QString toBase64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

std::optional<QByteArray> fromBase64Strict(QStringView text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    qsizetype end = text.size();
    // At most two signs are dropped; a third stays in the text, and `decode` refuses it as
    // foreign.
    for (int pad = 0; pad < 2 && end > 0 && text[end - 1] == u'='; ++pad)
        --end;
    return decode(text.first(end), kStandard);
}

QByteArray parseBase64(QStringView text)
{
    auto bytes = fromBase64Strict(text);
    if (!bytes)
        refuse();
    return *std::move(bytes);
}

QString toBase64Url(const QByteArray &bytes)
{
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<QByteArray> fromBase64UrlStrict(QStringView text)
{
    return decode(text, kUrl);
}

QByteArray parseBase64Url(QStringView text)
{
    auto bytes = fromBase64UrlStrict(text);
    if (!bytes)
        refuse();
    return *std::move(bytes);
}

} // namespace tirven
