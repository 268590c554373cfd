/*
 * Accepts a profile photo from stored base64 or from PNG bytes and keeps both forms together. Both
 * factories check the size first and then run validatePng, which walks the chunks in order and
 * throws at the first broken rule. The constructor does no checks, so new ways to build a photo
 * must go through validatePng.
 */
#include "domain/settings/profile_photo.h"

#include "base/errors.h"

#include <QHashFunctions>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

const std::array<quint32, 256> &crcTable()
{
    // Built on the first call and then shared; initialization of a local static is thread-safe.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// The standard CRC-32 that PNG uses, with the register inverted at the start and the end.
quint32 crc32(const uchar *data, qint64 length)
{
    const auto &table = crcTable();
    quint32 c = 0xFFFFFFFFu;
    for (qint64 i = 0; i < length; ++i)
        c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

quint32 bigEndian32(const uchar *p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

bool isAsciiLetter(uchar c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// `name` is a four-letter literal plus its terminating zero, which is not compared.
bool typeIs(const uchar *type, const char (&name)[5])
{
    return std::equal(type, type + 4, reinterpret_cast<const uchar *>(name));
}

[[noreturn]] void refusePng()
{
    throw FormatError(u"Foto PNG inválida ou fora dos limites."_s);
}

// Walks the chunks with 64-bit offsets: a chunk length is an unsigned 32-bit number, so
// p + 12 + n never wraps and a huge length simply runs past the data.
void validatePng(const QByteArray &bytes)
{
    static constexpr uchar kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    const qint64 size = bytes.size();
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    // 57 bytes hold the signature (8), an IHDR chunk (25) and two chunks without data (12 each).
    // The size test comes first so the signature comparison never reads past a short buffer.
    if (size < 57 || size > ProfilePhoto::kMaxBytes || !std::equal(data, data + 8, kSignature))
        refusePng();

    bool headerSeen = false;
    bool idatSeen = false;
    bool idatEnded = false;
    qint64 p = 8;
    // A chunk takes 12 bytes besides its data: length, type and checksum, 4 each. IHDR at p = 8
    // with n = 13 gives q = 33, the start of the next chunk.
    while (p + 12 <= size) {
        const qint64 n = bigEndian32(data + p);
        const qint64 q = p + 12 + n;
        if (q > size)
            refusePng();
        const uchar *type = data + p + 4;
        const uchar *body = data + p + 8;
        if (!std::all_of(type, type + 4, isAsciiLetter))
            refusePng();
        // The checksum covers the type and the data but not the length. It is read only after the
        // test of q has shown that the whole chunk lies inside the buffer.
        if (crc32(type, 4 + n) != bigEndian32(body + n))
            refusePng();
        if (!headerSeen && !typeIs(type, "IHDR"))
            refusePng();

        if (typeIs(type, "IHDR")) {
            if (headerSeen || n != 13)
                refusePng();
            const quint32 width = bigEndian32(body);
            const quint32 height = bigEndian32(body + 4);
            if (width < 1 || width > 256 || width != height)
                refusePng();
            const bool eightBit = body[8] == 8;
            const bool truecolour = body[9] == 2 || body[9] == 6;
            // Bit depth 8, colour type 2 (RGB) or 6 (RGBA), and zero for compression, filter and
            // interlace, so interlaced pictures are refused.
            if (!eightBit || !truecolour || body[10] != 0 || body[11] != 0 || body[12] != 0)
                refusePng();
            headerSeen = true;
        } else if (typeIs(type, "IDAT")) {
            // IDAT chunks must follow one another; one that comes after another chunk type has
            // ended the run is refused.
            if (idatEnded || n == 0)
                refusePng();
            idatSeen = true;
        } else if (typeIs(type, "IEND")) {
            // IEND must close the data exactly: bytes after it are refused.
            if (n != 0 || !idatSeen || q != size)
                refusePng();
            return;
        } else {
            if (idatSeen)
                idatEnded = true;
            // The chunks of animated PNGs. Their first letter is lowercase, so the test for
            // critical chunks below would let them through.
            if (typeIs(type, "acTL") || typeIs(type, "fcTL") || typeIs(type, "fdAT"))
                refusePng();
            // Bit 0x20 is clear in an uppercase letter, which marks a chunk that decoders must
            // understand. Ancillary ones such as tEXt are skipped.
            const bool critical = (type[0] & 0x20) == 0;
            if (critical && !typeIs(type, "PLTE"))
                refusePng();
        }
        p = q;
    }
    // The data ran out before an IEND chunk.
    refusePng();
}

} // namespace

ProfilePhoto::ProfilePhoto(QString encoded, QByteArray bytes)
    : _encoded(std::move(encoded))
    , _bytes(std::move(bytes))
{
}

ProfilePhoto ProfilePhoto::fromEncoded(const QString &text)
{
    // Checked before decoding. 524,288 bytes make 174,763 groups of up to three, each four
    // characters long: 699,052.
    if (text.size() > kMaxEncoded)
        throw FormatError(u"Foto do perfil grande demais."_s);
    // Decoding is lenient on purpose: the exact re-encoding below refuses every text that is not
    // the one standard form (missing padding, line breaks, stray characters).
    const QByteArray bytes = QByteArray::fromBase64(text.toLatin1());
    if (QString::fromLatin1(bytes.toBase64()) != text)
        throw FormatError(u"Codificação da foto inválida."_s);
    validatePng(bytes);
    return ProfilePhoto(text, bytes);
}

ProfilePhoto ProfilePhoto::fromPng(const QByteArray &bytes)
{
    if (bytes.size() > kMaxBytes)
        throw FormatError(u"Foto do perfil grande demais."_s);
    // A deep copy: the caller's buffer may be a view on memory that changes later.
    QByteArray copy(bytes.constData(), bytes.size());
    validatePng(copy);
    QString encoded = QString::fromLatin1(copy.toBase64());
    return ProfilePhoto(std::move(encoded), std::move(copy));
}

size_t qHash(const ProfilePhoto &photo, size_t seed) noexcept
{
    // Hashes the same text that equality compares, so equal photos have equal hashes.
    return qHash(photo.encoded(), seed);
}

} // namespace tirven
