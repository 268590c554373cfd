/*
 * Walks a WebP file chunk by chunk without decoding the picture. Each step bounds the chunk first,
 * then applies the rule for its code; the flags record what came before and so enforce the order:
 * VP8X first, ICCP ahead of ALPH, both ahead of the single image chunk. Chunks of other codes are
 * stepped over after the bounds and padding tests.
 */
#include "domain/webp_image.h"

#include "base/errors.h"

#include <cstring>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr int kMaxChunks = 256;

quint32 littleEndian32(const QByteArray &bytes, qint64 at)
{
    // Unsigned bytes keep values from 0x80 up from being sign-extended into the higher bits.
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData()) + at;
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

bool codeIs(const QByteArray &bytes, qint64 at, const char (&code)[5])
{
    return std::memcmp(bytes.constData() + at, code, 4) == 0;
}

[[noreturn]] void refuse()
{
    throw FormatError(u"Imagem WEBP inválida, incompleta ou complexa demais."_s);
}

[[noreturn]] void refuseAnimated()
{
    throw FormatError(u"WEBP animado ainda não é aceito. Use uma imagem estática."_s);
}

} // namespace

bool hasWebPHeader(const QByteArray &bytes)
{
    return bytes.size() >= 12 && codeIs(bytes, 0, "RIFF") && codeIs(bytes, 8, "WEBP");
}

void validateStaticWebP(const QByteArray &bytes)
{
    const qint64 size = bytes.size();
    // Twelve header bytes plus one 8-byte chunk header make 20; the RIFF size leaves out the first
    // 8 bytes, so trailing data is refused too.
    if (!hasWebPHeader(bytes) || size < 20 || qint64(littleEndian32(bytes, 4)) != size - 8)
        refuse();

    bool extended = false;
    bool alpha = false;
    bool image = false;
    bool lossless = false;
    int chunks = 0;
    qint64 offset = 12;
    while (offset < size) {
        if (++chunks > kMaxChunks || size - offset < 8)
            refuse();
        // Held in 64 bits so that the sum below cannot overflow. An odd payload of 5 at offset 12
        // ends at 12 + 8 + 5 + 1 = 26.
        const qint64 payload = littleEndian32(bytes, offset + 4);
        const qint64 end = offset + 8 + payload + (payload & 1);
        if (end > size)
            refuse();
        if ((payload & 1) && bytes.at(offset + 8 + payload) != 0)
            refuse();
        // An empty payload has no first byte, and the read could fall past the end.
        const uchar first = payload > 0 ? uchar(bytes.at(offset + 8)) : 0;

        if (codeIs(bytes, offset, "ANIM") || codeIs(bytes, offset, "ANMF")) {
            refuseAnimated();
        } else if (codeIs(bytes, offset, "VP8X")) {
            if (offset != 12 || payload != 10 || extended)
                refuse();
            if (first & 0x02)
                refuseAnimated();
            extended = true;
        } else if (codeIs(bytes, offset, "ALPH")) {
            if (!extended || alpha || image || payload == 0)
                refuse();
            alpha = true;
        } else if (codeIs(bytes, offset, "VP8 ") || codeIs(bytes, offset, "VP8L")) {
            const bool isLossless = codeIs(bytes, offset, "VP8L");
            if (image || payload < (isLossless ? 5 : 10))
                refuse();
            if (isLossless && (alpha || first != 0x2F))
                refuse();
            image = true;
            lossless = isLossless;
        } else if (codeIs(bytes, offset, "ICCP")) {
            if (!extended || alpha || image || payload == 0)
                refuse();
        }
        offset = end;
    }
    if (!image || (lossless && alpha))
        refuse();
}

} // namespace tirven
