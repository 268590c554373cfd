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
    const qsizetype stride = qsizetype(reader.width()) * 4 + pad;
    std::vector<uchar> rows(size_t(stride * reader.height()), 0xAB);
    *ok = reader.read(rows.data(), stride);
    std::vector<QRgb> pixels;
    for (int y = 0; y < reader.height(); ++y) {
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
        const QImage expected = QImage::fromData(bytes, "png").convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                ASSERT_EQ(pixels[size_t(y * 37 + x)], expected.pixel(x, y)) << "at " << x << "," << y;
    }
}

TEST(PngReader, refusesDamagedDataAndShortRows)
{
    const QByteArray good = pngReaderEncode(pngReaderSample(QImage::Format_ARGB32));
    for (const QByteArray &bytes : {QByteArray(), QByteArray("not a picture"), good.left(8)}) {
        PngReader reader(bytes);
        EXPECT_FALSE(reader.isValid());
        uchar pixel[4];
        EXPECT_FALSE(reader.read(pixel, 4));
    }

    // The header is whole, the pixel data cut short.
    PngReader cut(QByteArrayView(good).first(good.size() / 2));
    ASSERT_TRUE(cut.isValid());
    bool ok = true;
    (void)pngReaderDecode(cut, 0, &ok);
    EXPECT_FALSE(ok);

    // A byte of the compressed pixels changed: the chunk's checksum no longer matches.
    QByteArray flipped = good;
    const qsizetype data = flipped.indexOf("IDAT") + 4;
    ASSERT_GT(data, 4);
    flipped[data + 10] = char(flipped[data + 10] ^ 0x20);
    PngReader damaged(flipped);
    ASSERT_TRUE(damaged.isValid());
    (void)pngReaderDecode(damaged, 0, &ok);
    EXPECT_FALSE(ok);

    // Rows narrower than the picture are refused before anything is written.
    PngReader narrow(good);
    std::vector<uchar> rows(size_t(36 * 4 * 11));
    EXPECT_FALSE(narrow.read(rows.data(), 36 * 4));

    // One read per reader.
    PngReader once(good);
    (void)pngReaderDecode(once, 0, &ok);
    EXPECT_TRUE(ok);
    (void)pngReaderDecode(once, 0, &ok);
    EXPECT_FALSE(ok);
}

} // namespace
