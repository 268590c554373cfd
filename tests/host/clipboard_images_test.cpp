// Device-independent bitmaps from the clipboard: every header field that could make a decoder
// read past the block is checked first (crafted headers of 40 and 124 bytes), large bitmaps come
// out at most 1600 pixels a side, and a copied PNG gets its 32-bit top-down companion.
#include "host/clipboard_images.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// Builds a bitmap block from fields that nothing checks against each other, so a test can spoil
// one value and keep the rest valid. The defaults give 4 x 3 pixels at 24 bits: 12 bytes a row, 36
// bytes of pixels, 76 bytes in all.
struct CraftedDib {
    quint32 header = 40;
    qint32 width = 4;
    qint32 height = 3;
    quint16 planes = 1;
    quint16 bits = 24;
    quint32 compression = 0;
    quint32 colorsUsed = 0;
    qint64 pixelBytes = -1; // -1: exactly what the rows need
    quint32 colorSpace = 0x73524742; // "BGRs"
    quint32 profileData = 0;
    quint32 profileSize = 0;

    // Bytes of colour masks that follow the header. Only the 40-byte header keeps them outside; a
    // longer one has them within its own size, so nothing is added for it.
    [[nodiscard]] qint64 masks() const
    {
        return header == 40 ? (compression == 3 ? 12 : compression == 6 ? 16 : 0) : 0;
    }
    // Counts entries, not bytes; bytes() multiplies by 4. With colorsUsed at zero an indexed
    // bitmap gets a full table, so 8 bits means 256 entries or 1024 bytes.
    [[nodiscard]] qint64 palette() const
    {
        return colorsUsed ? colorsUsed : bits <= 8 ? (qint64(1) << bits) : 0;
    }
    // Sizes the block first, then writes the fields over the filler. pixelBytes changes only the
    // size and no field, which is how a block ends up shorter than its header claims.
    [[nodiscard]] QByteArray bytes() const
    {
        // Rows are padded to whole 32-bit words: 4 pixels of 24 bits are 96 bits, three words, 12
        // bytes.
        const qint64 stride = ((qint64(width) * bits + 31) / 32) * 4;
        // A negative height means top-down rows, so only its magnitude counts for the size.
        const qint64 pixels = pixelBytes >= 0 ? pixelBytes : stride * std::abs(height);
        QByteArray dib(header + masks() + 4 * palette() + pixels, '\x40');
        const auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, dib.data() + at); };
        const auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, dib.data() + at); };
        put32(0, header);
        put32(4, quint32(width));
        put32(8, quint32(height));
        put16(12, planes);
        put16(14, bits);
        put32(16, compression);
        put32(20, 0);
        for (int at = 24; at < 40; at += 4)
            put32(at, 0);
        put32(32, colorsUsed);
        // Four masks at offsets 40 to 55 fit inside the header only from 56 bytes on.
        if (header >= 56) {
            put32(40, 0x00FF0000);
            put32(44, 0x0000FF00);
            put32(48, 0x000000FF);
            put32(52, 0xFF000000);
        }
        if (header == 124) {
            put32(56, colorSpace);
            for (int at = 60; at < 124; at += 4)
                put32(at, 0);
            put32(112, profileData);
            put32(116, profileSize);
        }
        // The same masks, now behind a 40-byte header: 12 bytes hold red, green and blue, and 16
        // add alpha.
        if (masks() > 0) {
            put32(header, 0x00FF0000);
            put32(header + 4, 0x0000FF00);
            put32(header + 8, 0x000000FF);
            if (masks() == 16)
                put32(header + 12, 0xFF000000);
        }
        return dib;
    }
};

// Reads the size through the image reader without decoding the pixels, which keeps the large cases
// cheap. The copy is there because QBuffer wants a non-const array.
QSize dibPngSize(const QByteArray &png)
{
    QByteArray copy = png;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer, "png").size();
}

} // namespace

TEST(ClipboardDib, headerChecksRefuseLyingFields)
{
    // Each case starts from a fresh valid bitmap, so a change made for one cannot reach the next.
    const auto with = [](auto change) {
        CraftedDib dib;
        change(dib);
        return dib;
    };
    const struct {
        const char *name;
        QByteArray bytes;
        bool accepted;
    } cases[] = {
        {"24-bit, 40-byte header", CraftedDib{}.bytes(), true},
        {"39 bytes", CraftedDib{}.bytes().left(39), false},
        {"header size 41", with([](CraftedDib &d) { d.header = 41; }).bytes(), false},
        {"header larger than block",
         [] {
             // Only 40 bytes are present while the first field claims 124.
             QByteArray b = CraftedDib{}.bytes().left(40);
             qToLittleEndian<quint32>(124, b.data());
             return b;
         }(),
         false},
        {"width 0", with([](CraftedDib &d) { d.width = 0; }).bytes(), false},
        {"width 12001", with([](CraftedDib &d) {
                            d.width = 12'001;
                            // One row keeps the pixel count tiny, so it is the width that is out
                            // of range.
                            d.height = 1;
                        }).bytes(),
         false},
        {"height 0", with([](CraftedDib &d) { d.height = 0; }).bytes(), false},
        {"top-down", with([](CraftedDib &d) { d.height = -3; }).bytes(), true},
        {"two planes", with([](CraftedDib &d) { d.planes = 2; }).bytes(), false},
        {"12 bits", with([](CraftedDib &d) { d.bits = 12; }).bytes(), false},
        {"run-length", with([](CraftedDib &d) { d.compression = 1; }).bytes(), false},
        {"bitfields at 24 bits", with([](CraftedDib &d) { d.compression = 3; }).bytes(), false},
        {"12000 x 1667", with([](CraftedDib &d) {
                             d.width = 12'000;
                             d.height = 1'667;
                             // One bit per pixel keeps the block near 2.5 MB (1500 bytes a row)
                             // although it describes 20,004,000 pixels.
                             d.bits = 1;
                         }).bytes(),
         false},
        {"palette of 257", with([](CraftedDib &d) {
                               d.bits = 8;
                               // One entry more than an 8-bit index can address.
                               d.colorsUsed = 257;
                           }).bytes(),
         false},
        {"rows missing a byte", with([](CraftedDib &d) { d.pixelBytes = 35; }).bytes(), false},
        {"height claims more rows",
         [] {
             QByteArray b = CraftedDib{}.bytes();
             // Four rows need 48 bytes, but the block still carries the 36 of three rows.
             qToLittleEndian<qint32>(4, b.data() + 8);
             return b;
         }(),
         false},
        {"v5 embedded profile", with([](CraftedDib &d) {
                                    d.header = 124;
                                    d.bits = 32;
                                    d.profileData = 124;
                                    d.profileSize = 16;
                                }).bytes(),
         false},
        {"v5 linked space", with([](CraftedDib &d) {
                                d.header = 124;
                                d.bits = 32;
                                d.colorSpace = 0x4C494E4B;
                            }).bytes(),
         false},
        {"v5 sRGB", with([](CraftedDib &d) {
                        d.header = 124;
                        d.bits = 32;
                        d.compression = 3;
                    }).bytes(),
         true},
    };
    for (const auto &c : cases) {
        // The offset check and the full conversion must agree on every case: an offset below zero
        // goes with the one shared error text, an accepted block with no error.
        EXPECT_EQ(dibPixelOffset(c.bytes) >= 0, c.accepted) << c.name;
        const ImageReadResult result = dibToPng(c.bytes);
        EXPECT_EQ(result.error.isEmpty(), c.accepted) << c.name;
        if (!c.accepted) {
            EXPECT_EQ(result.error, clipboardImageError()) << c.name;
        }
    }
}

TEST(ClipboardDib, masksAndPaletteMoveThePixels)
{
    CraftedDib bitfields{.bits = 32, .compression = 3};
    EXPECT_EQ(dibPixelOffset(bitfields.bytes()), 40 + 12);
    CraftedDib alpha{.bits = 32, .compression = 6};
    EXPECT_EQ(dibPixelOffset(alpha.bytes()), 40 + 16);
    CraftedDib v5{.header = 124, .bits = 32, .compression = 3};
    EXPECT_EQ(dibPixelOffset(v5.bytes()), 124);
    CraftedDib indexed{.bits = 8};
    // Without colorsUsed the full table of 256 four-byte entries is skipped, so the pixels start
    // at 1064.
    EXPECT_EQ(dibPixelOffset(indexed.bytes()), 40 + 4 * 256);
    // A bitfields bitmap whose masks are cut off by the block's end.
    EXPECT_EQ(dibPixelOffset(bitfields.bytes().left(40 + 12 + 4 * 4 * 3 - 1)), -1);
    const ImageReadResult png = dibToPng(bitfields.bytes());
    ASSERT_TRUE(png.error.isEmpty());
    EXPECT_EQ(dibPngSize(png.png), QSize(4, 3));
}

TEST(ClipboardDib, largeBitmapsShrinkToSixteenHundred)
{
    // The longer side becomes 1600 and the other follows, but never drops to zero: 3201 x 1 would
    // scale to a height of 0.4998 and still comes out as 1. For 12000 x 1666 the height is 222.1,
    // so 222. A side of exactly 1600 is left alone.
    const struct {
        QSize in;
        QSize out;
    } cases[] = {
        {{3840, 2160}, {1600, 900}},  {{1601, 1}, {1600, 1}},         {{3201, 1}, {1600, 1}},
        {{1600, 1600}, {1600, 1600}}, {{12'000, 1'666}, {1600, 222}},
    };
    for (const auto &c : cases) {
        QImage image(c.in, QImage::Format_RGB32);
        image.fill(Qt::red);
        const ImageReadResult png = encodeClipboardPng(image);
        ASSERT_TRUE(png.error.isEmpty());
        EXPECT_EQ(dibPngSize(png.png), c.out) << c.in.width() << "x" << c.in.height();
    }
    // The same limit through the whole path, from a raw block of about 25 MB to the PNG.
    CraftedDib screenshot{.width = 3840, .height = 2160, .bits = 24};
    const ImageReadResult png = dibToPng(screenshot.bytes());
    ASSERT_TRUE(png.error.isEmpty());
    EXPECT_EQ(dibPngSize(png.png), QSize(1600, 900));
}

TEST(ClipboardDib, copiedPngGetsATopDownCompanion)
{
    QImage image(2, 2, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(10, 20, 30, 255));
    image.setPixel(1, 0, qRgba(1, 2, 3, 4));
    image.setPixel(0, 1, qRgba(200, 100, 50, 255));
    image.setPixel(1, 1, qRgba(0, 0, 0, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");

    const QByteArray dib = pngToDib(png);
    ASSERT_EQ(dib.size(), 124 + 2 * 2 * 4);
    // The negative height is what marks the rows as top-down.
    EXPECT_EQ(qFromLittleEndian<qint32>(dib.constData() + 8), -2);
    EXPECT_EQ(qFromLittleEndian<quint32>(dib.constData() + 16), 3u);
    EXPECT_EQ(dib.mid(56, 4), QByteArray("BGRs"));
    EXPECT_EQ(dib.mid(124, 4), QByteArray("\x1e\x14\x0a\xff", 4));
    // The second row starts 2 pixels of 4 bytes further on. Red 200, green 100, blue 50 is stored
    // blue first, as 32 64 c8 ff.
    EXPECT_EQ(dib.mid(124 + 8, 4), QByteArray("\x32\x64\xc8\xff", 4));
    // The block written here has to pass the same header checks as one that comes from the
    // clipboard.
    EXPECT_GE(dibPixelOffset(dib), 0);

    QImage wide(1601, 1, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    QByteArray widePng;
    QBuffer wideBuffer(&widePng);
    wideBuffer.open(QIODevice::WriteOnly);
    wide.save(&wideBuffer, "png");
    // At 1601 pixels wide there is no companion at all: the result is empty, not a shrunken
    // bitmap.
    EXPECT_TRUE(pngToDib(widePng).isEmpty());
    EXPECT_TRUE(pngToDib("\x89PNG\r\n\x1a\n but nothing more than that").isEmpty());
}
