/*
 * Converts clipboard images in both directions. A bitmap block is checked by dibPixelOffset,
 * wrapped as a BMP file in memory, decoded, and passed to encodeClipboardPng, which shrinks and
 * encodes it. The way back, pngToDib, checks a PNG's length, signature and declared size before
 * decoding, then writes header and pixels by hand. Failures towards PNG carry one shared text;
 * pngToDib answers with empty bytes.
 */
#include "host/clipboard_images.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr qint64 kDibMinBytes = 40;
constexpr qint64 kDibMaxSide = 12'000;
// Tighter than the side limit: 12,000 x 12,000 would be 144 million pixels, so this product is
// what bounds the decoded size.
constexpr qint64 kDibMaxPixels = 20'000'000;
constexpr int kClipboardMaxSide = 1600;
constexpr qsizetype kClipboardMaxPng = 8'388'608;
constexpr quint32 kDibV5HeaderBytes = 124;
constexpr quint32 kProfileLinked = 0x4C494E4B; // 'LINK'
constexpr quint32 kProfileEmbedded = 0x4D424544; // 'MBED'

// No bounds check here: the caller must know that four bytes at `at` lie inside the block.
// dibPixelOffset ensures it with the 40-byte minimum and the header size check.
quint32 dibU32(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

qint32 dibI32(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<qint32>(bytes.constData() + at);
}

quint16 dibU16(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// Overwrites bytes that already exist; the array must have its full size before the first call.
template<class T>
void dibPut(QByteArray &bytes, qsizetype at, T value)
{
    qToLittleEndian<T>(value, bytes.data() + at);
}

} // namespace

const QString &clipboardImageError()
{
    static const QString text =
        u"Imagem copiada inválida, muito grande ou formato não suportado. Use PNG/JPEG pelo botão de imagem."_s;
    return text;
}

qint64 dibPixelOffset(const QByteArray &dib)
{
    const qint64 size = dib.size();
    if (size < kDibMinBytes || size > kMaxDibBytes)
        return -1;
    const quint32 header = dibU32(dib, 0);
    // Requiring the whole header to fit is what allows the reads at 56, 112 and 116 further down.
    if ((header != 40 && header != 52 && header != 56 && header != 108 && header != 124) || header > size)
        return -1;
    const qint64 width = dibI32(dib, 4);
    // A negative height means rows stored from top to bottom. Held in 64 bits, even the smallest
    // 32-bit value has a valid absolute value.
    const qint64 height = dibI32(dib, 8);
    if (width < 1 || width > kDibMaxSide || height == 0 || std::llabs(height) > kDibMaxSide)
        return -1;
    const quint16 planes = dibU16(dib, 12);
    const quint16 bits = dibU16(dib, 14);
    const quint32 compression = dibU32(dib, 16);
    if (planes != 1 || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return -1;
    // Accepts uncompressed pixels (0) and the two bit-field forms (3 and 6), and the latter only
    // at 16 or 32 bits.
    if (compression != 0 && compression != 3 && compression != 6)
        return -1;
    if (compression != 0 && bits != 16 && bits != 32)
        return -1;
    const qint64 rows = std::llabs(height);
    if (width * rows > kDibMaxPixels)
        return -1;
    const quint32 used = dibU32(dib, 32);
    // Zero colours used means the full table at low depths: 8 bits give 256 entries, 24 bits none.
    const qint64 palette = used != 0 ? qint64(used) : bits <= 8 ? (qint64(1) << bits) : 0;
    if (palette > 256)
        return -1;
    // Only the 40-byte header is followed by separate masks, three or four of 4 bytes; the longer
    // ones hold them inside.
    const qint64 masks = header == 40 ? (compression == 3 ? 12 : compression == 6 ? 16 : 0) : 0;
    const qint64 offset = header + masks + 4 * palette;
    if (offset > size)
        return -1;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 15 bytes and take 16.
    const qint64 stride = ((width * bits + 31) / 32) * 4;
    if (size - offset < rows * stride)
        return -1;
    // The longest header can point to a colour profile; a block that names one is refused before
    // decoding.
    if (header == kDibV5HeaderBytes) {
        const quint32 space = dibU32(dib, 56);
        if (dibU32(dib, 112) != 0 || dibU32(dib, 116) != 0 || space == kProfileLinked
            || space == kProfileEmbedded)
            return -1;
    }
    return offset;
}

ImageReadResult dibToPng(const QByteArray &dib)
{
    const qint64 offset = dibPixelOffset(dib);
    if (offset < 0)
        return {{}, clipboardImageError()};
    // A BMP file in memory: the 14-byte file header, then the block as it is.
    QByteArray file(14, '\0');
    file[0] = 'B';
    file[1] = 'M';
    dibPut<quint32>(file, 2, quint32(dib.size() + 14));
    // Offsets in the file count from its start, so both fields grow by 14: pixels at 40 in the
    // block are at 54 here.
    dibPut<quint32>(file, 10, quint32(offset + 14));
    file += dib;
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    const QImage image = reader.read();
    if (image.isNull())
        return {{}, clipboardImageError()};
    return encodeClipboardPng(image);
}

ImageReadResult encodeClipboardPng(const QImage &image)
{
    const qint64 width = image.width();
    const qint64 height = image.height();
    // Checked again because images can also arrive here without having passed dibPixelOffset.
    if (image.isNull() || width < 1 || height < 1 || width > kDibMaxSide || height > kDibMaxSide
        || width * height > kDibMaxPixels)
        return {{}, clipboardImageError()};
    QImage source = image.convertToFormat(QImage::Format_ARGB32);
    const qint64 longer = std::max(width, height);
    if (longer > kClipboardMaxSide) {
        // 3200 x 1000 gives a factor of 0.5 and 1600 x 500. For 4000 x 1 the height comes to 0.9,
        // truncates to 0 and is raised to 1.
        const double factor = double(kClipboardMaxSide) / double(longer);
        const int w = std::max(1, int(double(width) * factor + 0.5));
        const int h = std::max(1, int(double(height) * factor + 0.5));
        source = source.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "png");
    // The encoded length is known only after writing, so the size limit comes last.
    if (!writer.write(source) || png.isEmpty() || png.size() > kClipboardMaxPng)
        return {{}, clipboardImageError()};
    return {png, {}};
}

QByteArray pngToDib(const QByteArray &png)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    // 33 bytes are the 8-byte signature plus the complete first chunk, which holds the dimensions.
    if (png.size() < 33 || png.size() > kClipboardMaxPng || !png.startsWith(signature))
        return {};
    QByteArray copy = png;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // Read from the header, so an oversized picture is turned away before its pixels are decoded.
    const QSize size = reader.size();
    if (size.width() < 1 || size.height() < 1 || size.width() > kClipboardMaxSide
        || size.height() > kClipboardMaxSide)
        return {};
    const QImage frame = reader.read().convertToFormat(QImage::Format_ARGB32);
    if (frame.isNull() || frame.size() != size)
        return {};
    const qint64 rowBytes = qint64(frame.width()) * 4;
    // Zero filled, so the fields not set below, among them the colour profile's offset and size,
    // stay 0 as dibPixelOffset demands.
    QByteArray dib(kDibV5HeaderBytes + rowBytes * frame.height(), '\0');
    dibPut<quint32>(dib, 0, kDibV5HeaderBytes);
    dibPut<qint32>(dib, 4, frame.width());
    // Negative for top-down rows, which lets the loop copy the lines in their own order.
    dibPut<qint32>(dib, 8, -frame.height());
    dibPut<quint16>(dib, 12, 1);
    dibPut<quint16>(dib, 14, 32);
    // Bit fields: the four masks at 40 to 52 describe the byte order blue, green, red, alpha
    // written below.
    dibPut<quint32>(dib, 16, 3);
    dibPut<quint32>(dib, 20, quint32(rowBytes * frame.height()));
    dibPut<quint32>(dib, 40, 0x00FF0000);
    dibPut<quint32>(dib, 44, 0x0000FF00);
    dibPut<quint32>(dib, 48, 0x000000FF);
    dibPut<quint32>(dib, 52, 0xFF000000);
    // LCS_sRGB: the bytes "BGRs" in memory.
    dib.replace(56, 4, "BGRs", 4);
    for (int y = 0; y < frame.height(); ++y) {
        char *row = dib.data() + kDibV5HeaderBytes + rowBytes * y;
        const auto *pixels = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb pixel = pixels[x];
            // Written byte by byte, so the order does not depend on the machine: opaque red
            // becomes 00 00 FF FF.
            row[x * 4 + 0] = char(qBlue(pixel));
            row[x * 4 + 1] = char(qGreen(pixel));
            row[x * 4 + 2] = char(qRed(pixel));
            row[x * 4 + 3] = char(qAlpha(pixel));
        }
    }
    return dib;
}

} // namespace tirven
