// The title-bar tone: the darkening rule, the sampled band of the centred 16:9 crop, and pictures
// that decode, that have no pixels or that do not decode at all.
#include "domain/settings/title_bar_tone.h"

#include "base/errors.h"
#include "support/sync_wait.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

namespace tirven::test {
namespace {

TEST(TitleBarTone, darkensBrightColoursAndKeepsTheirHue)
{
    struct Case {
        double r, g, b;
        quint32 tone;
    } const cases[] = {
        {0, 0, 0, 0x0A0A0A}, // clamped up to 10
        {255, 255, 255, 0x1E1E1E}, // luma 255 scaled down to 30
        {20, 20, 20, 0x141414}, // dark grey kept
        {255, 0, 0, 0x500A0A}, // luma 54.2: red stretched, others clamped
        {0, 0, 255, 0x0A0A50},
    };
    for (const Case &c : cases)
        EXPECT_EQ(titleBarTone(c.r, c.g, c.b), c.tone) << c.r << "," << c.g << "," << c.b;
}

TEST(TitleBarTone, samplesOnlyTheTopBandOfTheCentredCrop)
{
    // 160 × 90 is already 16:9: the band is rows 0..6 (ceil(90 × 7/90) = 7).
    QImage image(160, 90, QImage::Format_RGBA8888);
    image.fill(QColor(0, 0, 255));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 160; ++x)
            image.setPixelColor(x, y, QColor(20, 20, 20));
    EXPECT_EQ(titleBarToneOfPixels(image.constBits(), 160, 90), 0x141414u);

    // A tall picture: the crop is centred, so the top rows of the picture are outside it.
    QImage tall(16, 90, QImage::Format_RGBA8888);
    tall.fill(QColor(20, 20, 20));
    for (int x = 0; x < 16; ++x)
        tall.setPixelColor(x, 0, QColor(255, 0, 0));
    EXPECT_EQ(titleBarToneOfPixels(tall.constBits(), 16, 90), 0x141414u);

    // One pixel still gives one sampled pixel.
    QImage dot(1, 1, QImage::Format_RGBA8888);
    dot.fill(QColor(0, 0, 255));
    EXPECT_EQ(titleBarToneOfPixels(dot.constBits(), 1, 1), 0x0A0A50u);
}

TEST(TitleBarTone, decodesPicturesAndFailsOnBytesThatAreNone)
{
    QImage image(320, 180, QImage::Format_RGB32);
    image.fill(QColor(20, 20, 20));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    EXPECT_EQ(syncWait(titleBarToneOfImage(png)), 0x141414u);
    EXPECT_THROW(syncWait(titleBarToneOfImage(QByteArray("not a picture"))), FormatError);
}

// A picture already decoded gives the tone its file gives: the same 160-pixel-wide smooth scaling
// of the same pixels, only without a second decode. No picture gives the plain tone.
TEST(TitleBarTone, aDecodedPictureGivesItsFilesTone)
{
    QImage image(1920, 1080, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba((x * 7 + y) % 256, (x / 3 + y * 5) % 256, (x ^ y) % 256, 255));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    const QImage decoded = QImage::fromData(png, "PNG");
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(syncWait(titleBarToneOfPicture(decoded)), syncWait(titleBarToneOfImage(png)));
    EXPECT_EQ(syncWait(titleBarToneOfPicture(QImage())), kPlainTitleBarTone);
}

} // namespace
} // namespace tirven::test
