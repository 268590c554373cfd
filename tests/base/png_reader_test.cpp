/*
 * Compares the PNG reader with Qt's own decoder on files Qt wrote, then feeds it files that are
 * damaged in one chosen way each. The second part assembles PNG files by hand, chunk by chunk with
 * correct checksums, so that a fault in the header, the row data or the zlib stream is met on its
 * own and not masked by a CRC error. A reader is built over the bytes, asked whether its header is
 * valid, and then read once into rows supplied by the caller.
 */
#include "base/png_reader.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <vector>

using namespace tirven;

namespace {

// A picture whose every pixel differs, with alpha from 0 to 255 across it.
QImage pngReaderSample(QImage::Format format)
{
    QImage image(37, 11, QImage::Format_ARGB32);
    // x * 7 reaches 252 and y * 23 reaches 230, so neither wraps, and red and green alone tell any
    // two pixels apart. Alpha runs from 0 at x = 0 to 255 at x = 36.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 7, y * 23, (x * y) % 256, (x * 255) / (image.width() - 1)));
    return image.convertToFormat(format);
}

QByteArray pngReaderEncode(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "png"));
    return bytes;
}

// Decodes into rows `pad` bytes longer than the pixels need.
std::vector<QRgb> pngReaderDecode(PngReader &reader, int pad, bool *ok)
{
    // The stride is in bytes: 37 pixels with a pad of 12 make 37 * 4 + 12 = 160. Rows are then
    // picked out by stride, so a reader that packed them tightly would give shifted pixels.
    const qsizetype stride = qsizetype(reader.width()) * 4 + pad;
    std::vector<uchar> rows(size_t(stride * reader.height()), 0xAB);
    *ok = reader.read(rows.data(), stride);
    std::vector<QRgb> pixels;
    for (int y = 0; y < reader.height(); ++y) {
        // Reading the bytes as QRgb fixes the layout expected from the reader: one native 32-bit
        // 0xAARRGGBB value per pixel.
        const auto *line = reinterpret_cast<const QRgb *>(rows.data() + y * stride);
        pixels.insert(pixels.end(), line, line + reader.width());
    }
    return pixels;
}

TEST(PngReader, decodesWhatQtWroteToTheSamePixels)
{
    struct Case {
        const char *name;
        QImage::Format format;
        bool alpha;
    };
    // hasAlpha follows what the file carries: the palette picture keeps transparent entries and
    // counts as having alpha, while RGB32 and grey drop the sample's alpha before encoding.
    const Case cases[] = {
        {"straight alpha", QImage::Format_ARGB32, true},
        {"opaque", QImage::Format_RGB32, false},
        {"grey", QImage::Format_Grayscale8, false},
        {"palette", QImage::Format_Indexed8, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage sample = pngReaderSample(c.format);
        const QByteArray bytes = pngReaderEncode(sample);
        PngReader reader(bytes);
        ASSERT_TRUE(reader.isValid());
        EXPECT_EQ(reader.width(), 37);
        EXPECT_EQ(reader.height(), 11);
        EXPECT_EQ(reader.hasAlpha(), c.alpha);
        bool ok = false;
        const std::vector<QRgb> pixels = pngReaderDecode(reader, 12, &ok);
        ASSERT_TRUE(ok);
        // The reference is Qt's decoding of the same bytes, not the original sample, because the
        // grey and palette formats have already changed the colours.
        const QImage expected = QImage::fromData(bytes, "png").convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                ASSERT_EQ(pixels[size_t(y * 37 + x)], expected.pixel(x, y)) << "at " << x << "," << y;
    }
}

TEST(PngReader, refusesDamagedDataAndShortRows)
{
    const QByteArray good = pngReaderEncode(pngReaderSample(QImage::Format_ARGB32));
    // The last input is the eight-byte PNG signature with nothing after it. Reading from an
    // invalid reader must fail, not crash.
    for (const QByteArray &bytes : {QByteArray(), QByteArray("not a picture"), good.left(8)}) {
        PngReader reader(bytes);
        EXPECT_FALSE(reader.isValid());
        uchar pixel[4];
        EXPECT_FALSE(reader.read(pixel, 4));
    }

    // The header is whole, the pixel data cut short.
    PngReader cut(QByteArrayView(good).first(good.size() / 2));
    // Only the header is checked on construction, so damage further on shows up in read().
    ASSERT_TRUE(cut.isValid());
    bool ok = true;
    (void)pngReaderDecode(cut, 0, &ok);
    EXPECT_FALSE(ok);

    // A byte of the compressed pixels changed: the chunk's checksum no longer matches.
    QByteArray flipped = good;
    const qsizetype data = flipped.indexOf("IDAT") + 4;
    // indexOf gives -1 when the name is missing, which makes data 3; a real position is always
    // greater than 4 here.
    ASSERT_GT(data, 4);
    flipped[data + 10] = char(flipped[data + 10] ^ 0x20);
    PngReader damaged(flipped);
    ASSERT_TRUE(damaged.isValid());
    (void)pngReaderDecode(damaged, 0, &ok);
    EXPECT_FALSE(ok);

    // Rows narrower than the picture are refused before anything is written.
    PngReader narrow(good);
    // 36 * 4 bytes is one pixel short of the 37 each row needs.
    std::vector<uchar> rows(size_t(36 * 4 * 11));
    EXPECT_FALSE(narrow.read(rows.data(), 36 * 4));

    // One read per reader.
    PngReader once(good);
    (void)pngReaderDecode(once, 0, &ok);
    EXPECT_TRUE(ok);
    (void)pngReaderDecode(once, 0, &ok);
    // The first read uses the reader up, so a second one reports failure even though the data is
    // sound.
    EXPECT_FALSE(ok);
}

// A PNG chunk with its length and CRC.
QByteArray pngReaderChunk(const char *type, const QByteArray &data)
{
    // The checksum covers the type and the data but not the length, which is why the length is
    // added separately below.
    QByteArray body = QByteArray(type, 4) + data;
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : body) {
        crc ^= quint8(byte);
        // CRC-32 one bit at a time, lowest bit first. 0u - (crc & 1u) is all ones when that bit is
        // set and zero otherwise, so the polynomial is applied without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    QByteArray chunk;
    const auto put = [&chunk](quint32 value) {
        // PNG stores its integers with the highest byte first.
        for (int shift = 24; shift >= 0; shift -= 8)
            chunk.append(char((value >> shift) & 0xFF));
    };
    put(quint32(data.size()));
    chunk += body;
    put(crc);
    return chunk;
}

QByteArray pngReaderHeader(quint32 width, quint32 height, quint8 depth, quint8 colour)
{
    QByteArray data;
    for (const quint32 value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            data.append(char((value >> shift) & 0xFF));
    // Each prepend goes to the front, so the colour is added first and the depth ends up before
    // it. Depth 8 and colour 6 give 8, 6, 0, 0, 0, which brings the header data to 13 bytes.
    data += QByteArray::fromRawData("\0\0\0", 3).prepend(char(colour)).prepend(char(depth));
    return pngReaderChunk("IHDR", data);
}

// A whole file of 8-bit RGBA rows (each starting with its filter byte), compressed as given.
QByteArray pngReaderFile(const QByteArray &header, const QByteArray &zlibStream, bool end = true)
{
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + header + pngReaderChunk("IDAT", zlibStream)
        + (end ? pngReaderChunk("IEND", {}) : QByteArray());
}

// zlib's own stream of `raw` (qCompress puts the length in front of it).
QByteArray pngReaderDeflate(const QByteArray &raw)
{
    // Skips the four length bytes, since an IDAT chunk must begin with the zlib header.
    return qCompress(raw).mid(4);
}

TEST(PngReader, refusesEveryDamagedFileCleanly)
{
    // 4 x 3 RGBA, filter byte 0 on each row.
    const QByteArray rows = QByteArray(3 * (1 + 4 * 4), '\0');
    // A row is one filter byte plus 4 * 4 pixel bytes, 17 in all, so the three rows take 51 bytes.
    const QByteArray header = pngReaderHeader(4, 3, 8, 6);
    const QByteArray whole = pngReaderFile(header, pngReaderDeflate(rows));
    {
        PngReader reader(whole);
        ASSERT_TRUE(reader.isValid());
        bool ok = false;
        (void)pngReaderDecode(reader, 0, &ok);
        // Without this check a mistake in the helpers could make every damaged file fail for the
        // wrong reason.
        ASSERT_TRUE(ok) << "the sound file behind the damaged ones decodes";
    }
    QByteArray badHeaderCrc = whole;
    // 8 bytes of signature, 8 of length and type and 13 of data lead to offset 29, the first byte
    // of the header's CRC.
    badHeaderCrc[8 + 8 + 13] = char(badHeaderCrc[8 + 8 + 13] ^ 1);
    QByteArray garbledStream = pngReaderDeflate(rows);
    // The two-byte zlib header stays intact and only the deflate data after it is overwritten. The
    // chunk's CRC is computed afterwards and therefore matches.
    garbledStream[2] = char(0xFF);
    garbledStream[3] = char(0xFF);

    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // The cuts are offsets into the whole file: 25 is the complete header chunk (8 + 13 + 4), so 8
    // + 25 + 8 + 5 leaves five bytes of compressed data. Offset 17 in the rows is the second row's
    // filter byte, and 9 lies outside the defined filters 0 to 4.
    const Case cases[] = {
        {"header cut short", whole.left(8 + 8 + 6)},
        {"no data after the header", whole.left(8 + 8 + 13 + 4)},
        {"data cut in its chunk", whole.left(8 + 25 + 8 + 5)},
        {"no end chunk", pngReaderFile(header, pngReaderDeflate(rows), false)},
        {"header checksum wrong", badHeaderCrc},
        {"bit depth that does not exist", pngReaderFile(pngReaderHeader(4, 3, 7, 6), pngReaderDeflate(rows))},
        {"colour type that does not exist",
         pngReaderFile(pngReaderHeader(4, 3, 8, 5), pngReaderDeflate(rows))},
        {"width of zero", pngReaderFile(pngReaderHeader(0, 3, 8, 6), pngReaderDeflate(rows))},
        {"width past any row size",
         pngReaderFile(pngReaderHeader(0x7FFFFFFF, 1, 8, 6), pngReaderDeflate(rows))},
        {"two rows of three", pngReaderFile(header, pngReaderDeflate(rows.left(2 * 17)))},
        {"a row cut short", pngReaderFile(header, pngReaderDeflate(rows.left(3 * 17 - 1)))},
        {"unknown row filter",
         pngReaderFile(header, pngReaderDeflate(QByteArray(rows).replace(17, 1, "\x09")))},
        {"compressed stream garbled, checksums right", pngReaderFile(header, garbledStream)},
        {"stream that is not zlib", pngReaderFile(header, rows)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PngReader reader(c.bytes);
        // Either stage may refuse a file; what matters is that none gets through both.
        if (!reader.isValid())
            continue; // refused on its header
        std::vector<uchar> pixels(size_t(reader.width()) * 4 * size_t(reader.height()));
        EXPECT_FALSE(reader.read(pixels.data(), qsizetype(reader.width()) * 4));
    }
}

} // namespace
