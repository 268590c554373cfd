/*
 * Checks how a wallpaper is read, limited and stored together with its glass copy, a smaller
 * picture that is saturated, darkened when bright, and blurred. The first tests take the steps one
 * by one: sizes, colour matrix, brightness, blur. The glass copy is then compared with the same
 * steps drawn at full size. The rest follow encoded bytes through prepareWallpaper, from memory,
 * from a file and from the picker, and check when an old glass copy is rebuilt.
 */
#include "platform/settings/wallpaper_import.h"

#include "base/errors.h"
#include "support/png_header.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage filled(int width, int height, QRgb color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

using test::pngHeaderOnly;

// Keeps three ends apart: a FormatError gives its message, any other exception and plain success
// give fixed texts. A picture refused by the rules can so be told from one that failed to decode.
template<class T>
QString formatErrorOf(QCoro::Task<T> task)
{
    try {
        test::syncWait(std::move(task));
    } catch (const FormatError &e) {
        return e.message();
    } catch (...) {
        return u"<other error>"_s;
    }
    return u"<no error>"_s;
}

TEST(WallpaperImport, sizesOfThePictureAndItsGlassCopy)
{
    // The width is capped at 2560 and the height follows: 2000 × 2560 / 3000 = 1706.67, rounded to
    // 1707.
    EXPECT_EQ(wallpaperDecodeSize({3000, 2000}), QSize(2560, 1707));
    // The glass copy has three quarters of the width, but at most 1600. Here 1920 is cut to 1600,
    // and 1707 × 1600 / 2560 = 1066.9 gives 1067; below, 1920 gives 1440 without the cap.
    EXPECT_EQ(glassCopySize({2560, 1707}), QSize(1600, 1067));
    // The blur grows with the width, so it looks the same at any size: 8.667 / 1600 equals 7.8 /
    // 1440.
    EXPECT_NEAR(glassBlurSigma(1600), 8.667, 0.0005);
    EXPECT_EQ(wallpaperDecodeSize({1920, 1080}), QSize(1920, 1080));
    EXPECT_EQ(glassCopySize({1920, 1080}), QSize(1440, 810));
    EXPECT_DOUBLE_EQ(glassBlurSigma(1440), 7.8);
    // A thin strip keeps at least one pixel on each side.
    EXPECT_EQ(wallpaperDecodeSize({12000, 1}), QSize(2560, 1));
    EXPECT_EQ(glassCopySize({1, 1}), QSize(1, 1));
}

TEST(WallpaperImport, glassLightSaturatesAndScalesTheColours)
{
    // Four rows of five, one row for each output channel. The three colour rows each add up to 1,
    // so a grey keeps its value at factor 1.0 and loses half its light at 0.5.
    const std::array<double, 20> expected{1.6309,  -0.5283, -0.1026, 0, 0, -0.2691, 1.3717, -0.1026, 0, 0,
                                          -0.2691, -0.5283, 1.7974,  0, 0, 0,       0,      0,       1, 0};
    const auto full = glassLight(1.0);
    const auto half = glassLight(0.5);
    for (size_t i = 0; i < 20; ++i) {
        // Index 18 is the alpha coefficient, fourth in the fourth row.
        EXPECT_NEAR(full[i], expected[i], 1e-9) << i;
        // Only the colour coefficients follow the factor; alpha stays.
        EXPECT_NEAR(half[i], i == 18 ? 1.0 : expected[i] / 2, 1e-9) << i;
    }
}

TEST(WallpaperImport, brightLumaIsTheNinetyFifthPercentile)
{
    // 204 / 255 = 0.8.
    EXPECT_NEAR(brightLuma(filled(10, 10, qRgb(204, 204, 204))), 0.8, 1e-12);
    QImage mixed = filled(10, 10, qRgb(0, 0, 0));
    for (int x = 0; x < 5; ++x)
        mixed.setPixel(x, 0, qRgb(255, 255, 255));
    EXPECT_EQ(brightLuma(mixed), 0.0); // 95 of 100 pixels are black
    // With a sixth white pixel only 94 are black, so the 95th in order is white. The two checks
    // fix the exact place of the percentile.
    mixed.setPixel(5, 0, qRgb(255, 255, 255));
    EXPECT_EQ(brightLuma(mixed), 1.0);
    // Luma weights: pure green of 255 is 149.685, rounded to 150.
    EXPECT_NEAR(brightLuma(filled(2, 2, qRgb(0, 255, 0))), 150 / 255.0, 1e-12);
}

TEST(WallpaperImport, brightPicturesAreDarkenedDarkOnesKept)
{
    // Grey is untouched by the saturation; a flat picture stays flat under the blur only when
    // the edges repeat.
    const QImage bright = glassCopy(filled(40, 20, qRgb(204, 204, 204)));
    EXPECT_EQ(bright.size(), QSize(30, 15));
    const QImage dark = glassCopy(filled(40, 20, qRgb(77, 77, 77)));
    // Two corners and the middle: a blur that mixed in black from outside the picture would darken
    // the corners.
    for (const QPoint p : {QPoint(0, 0), QPoint(15, 7), QPoint(29, 14)}) {
        EXPECT_EQ(QColor(bright.pixel(p)).red(), 102) << p.x();
        EXPECT_EQ(QColor(bright.pixel(p)).blue(), 102) << p.x();
        EXPECT_EQ(QColor(dark.pixel(p)).green(), 77) << p.x();
    }
}

TEST(WallpaperImport, colourMatrixBoostsSaturation)
{
    // One pixel whose results leave the range on both sides. They must be clamped; 268 cut to
    // eight bits would come out as 12.
    const QImage out = applyColorMatrix(filled(1, 1, qRgb(200, 100, 50)), glassLight(1.0));
    const QColor c = out.pixelColor(0, 0);
    // R: 1.6309·200 − 0.5283·100 − 0.1026·50 = 268.35 → 255; G: −53.82 + 137.17 − 5.13 = 78.22;
    // B: −53.82 − 52.83 + 89.87 = −16.78 → 0.
    EXPECT_EQ(c.red(), 255);
    EXPECT_EQ(c.green(), 78);
    EXPECT_EQ(c.blue(), 0);
    EXPECT_EQ(c.alpha(), 255);
}

TEST(WallpaperImport, gaussianBlurSpreadsAPointSymmetrically)
{
    // The point has ten pixels on each side, five times the sigma, so almost no light reaches the
    // border and the sum can be compared with the original 255. The tolerance leaves room for
    // rounding in each pixel.
    QImage dot = filled(21, 1, qRgb(0, 0, 0));
    dot.setPixel(10, 0, qRgb(255, 255, 255));
    const QImage blurred = gaussianBlur(dot, 2.0);
    // The centre keeps 1/(√(2π)·2) ≈ 0.1995 of the light.
    EXPECT_NEAR(QColor(blurred.pixel(10, 0)).red(), 51, 1);
    int sum = 0;
    for (int x = 0; x < 21; ++x) {
        sum += QColor(blurred.pixel(x, 0)).red();
        EXPECT_EQ(blurred.pixel(x, 0), blurred.pixel(20 - x, 0)) << x;
    }
    EXPECT_NEAR(sum, 255, 6);
    // The light must fall off from the centre; a flat average over the neighbours would fail here.
    EXPECT_LT(QColor(blurred.pixel(8, 0)).red(), QColor(blurred.pixel(9, 0)).red());
}

// Wide glass copies are blurred at a reduced size; the result must still match a blur drawn at
// full size (same spread, same place of the edge), whichever way the copy is made.
TEST(WallpaperImport, glassCopyMatchesAFullSizeBlur)
{
    // The glass copies are 300, 1500 and 1600 pixels wide, the last one through the cap.
    for (const int width : {400, 2000, 3200}) {
        QImage edge = filled(width, 40, qRgb(10, 20, 30));
        for (int y = 0; y < edge.height(); ++y)
            for (int x = width / 2; x < width; ++x)
                edge.setPixel(x, y, qRgb(150, 140, 120));
        const QSize size = glassCopySize(edge.size());
        const double luma = brightLuma(edge);
        // The right half is bright, so the percentile falls there: its luma is 141 / 255 = 0.55
        // and the factor about 0.72. The reference has to darken by the same rule, or the colours
        // would differ before any blur.
        const double factor = luma > 0.4 ? 0.4 / luma : 1.0;
        // Scale, then colour, then blur, at the full size of the glass copy.
        const QImage reference =
            gaussianBlur(applyColorMatrix(edge.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                                          glassLight(factor)),
                         glassBlurSigma(size.width()));
        const QImage copy = glassCopy(edge);
        ASSERT_EQ(copy.size(), size) << width;
        int worst = 0;
        // The colours change only from left to right, so one row through the middle shows the
        // whole edge.
        const int y = size.height() / 2;
        for (int x = 0; x < size.width(); ++x) {
            const QColor a = copy.pixelColor(x, y);
            const QColor b = reference.pixelColor(x, y);
            worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                              std::abs(a.blue() - b.blue())});
        }
        // The largest difference in any channel, out of 255; an edge shifted to the side would
        // exceed it.
        EXPECT_LE(worst, 3) << width;
    }
}

TEST(WallpaperImport, preparesAPictureAndItsGlassCopy)
{
    const WallpaperFiles files =
        test::syncWait(prepareWallpaper(encode(filled(40, 30, qRgb(20, 40, 60)), "PNG")));
    QImage image, blurred;
    ASSERT_TRUE(image.loadFromData(files.image(), "PNG"));
    ASSERT_TRUE(blurred.loadFromData(files.blurred(), "PNG"));
    EXPECT_EQ(image.size(), QSize(40, 30));
    // Three quarters of 40 × 30 is 30 × 22.5, and the half is rounded up.
    EXPECT_EQ(blurred.size(), QSize(30, 23));
    EXPECT_EQ(pngWidth(files.blurred()), 30);

    // The bytes decide the format: a JPEG is read whatever it is called.
    const WallpaperFiles big =
        test::syncWait(prepareWallpaper(encode(filled(3000, 2000, qRgb(90, 90, 90)), "JPEG")));
    // The picture came as a JPEG, but both results are read as PNG: the stored form does not
    // depend on the source.
    EXPECT_EQ(pngWidth(big.image()), 2560);
    EXPECT_EQ(pngWidth(big.blurred()), 1600);
    QImage bigBlurred;
    ASSERT_TRUE(bigBlurred.loadFromData(big.blurred(), "PNG"));
    EXPECT_EQ(bigBlurred.size(), QSize(1600, 1067));
}

TEST(WallpaperImport, refusesWhatItCannotUse)
{
    const QString kind = u"Use uma imagem PNG, JPEG ou WEBP estático com até 25 MB."_s;
    EXPECT_EQ(formatErrorOf(prepareWallpaper(encode(filled(4, 4, 0xff000000), "GIF"))), kind);
    EXPECT_EQ(formatErrorOf(prepareWallpaper(QByteArray("\x89PNG", 4))), kind);
    EXPECT_EQ(formatErrorOf(prepareWallpaper(QByteArray())), kind);

    const QString tooBig = u"Imagem com dimensões muito grandes. Use uma versão menor."_s;
    // These pictures are a header without pixels, so the refusal must come from the claimed size,
    // before decoding. The first breaks the limit on the area with 48 million pixels, the second
    // the limit on one side, by a single pixel.
    EXPECT_EQ(formatErrorOf(prepareWallpaper(pngHeaderOnly(8000, 6000))), tooBig);
    EXPECT_EQ(formatErrorOf(prepareWallpaper(pngHeaderOnly(12001, 10))), tooBig);
    // 12,000 × 3,333 passes the size check; with no pixels behind the header it cannot decode.
    EXPECT_EQ(formatErrorOf(prepareWallpaper(pngHeaderOnly(12000, 3333))), u"<other error>"_s);
}

TEST(WallpaperImport, readsAFileOfUpTo25MebibytesOnly)
{
    test::TempDir temp;
    QByteArray picture = encode(filled(4, 3, qRgb(1, 2, 3)), "PNG");
    // Zeros after the end of the PNG bring the file to exactly the limit. The decoder ignores
    // them, so the size alone is tested.
    const QString exact =
        temp.write(u"exact.png"_s, picture + QByteArray(kMaxWallpaperSourceBytes - picture.size(), '\0'));
    EXPECT_EQ(pngWidth(test::syncWait(readWallpaperFile(exact)).image()), 4);

    const QString message = u"Escolha uma imagem com até 25 MB."_s;
    // One byte more than the limit.
    const QString over =
        temp.write(u"over.png"_s, picture + QByteArray(kMaxWallpaperSourceBytes - picture.size() + 1, '\0'));
    EXPECT_EQ(formatErrorOf(readWallpaperFile(over)), message);
    // A file of seven bytes and a missing file give the same message as one that is too large.
    EXPECT_EQ(formatErrorOf(readWallpaperFile(temp.write(u"seven.png"_s, picture.left(7)))), message);
    EXPECT_EQ(formatErrorOf(readWallpaperFile(temp.file(u"missing.png"_s))), message);
}

TEST(WallpaperImport, rebuildsAGlassCopyOfTheWrongWidthOnly)
{
    const QByteArray picture = encode(filled(2560, 4, qRgb(10, 10, 10)), "PNG");
    // A picture 2560 wide needs a glass copy of 1600, so this one of 1440 is out of date.
    const WallpaperFiles stale = WallpaperFiles::make(picture, encode(filled(1440, 2, qRgb(0, 0, 0)), "PNG"));
    const auto rebuilt = test::syncWait(refreshGlassCopy(stale));
    ASSERT_TRUE(rebuilt.has_value());
    // The picture keeps its very bytes; only the glass copy is made anew.
    EXPECT_EQ(rebuilt->image(), picture);
    EXPECT_EQ(pngWidth(rebuilt->blurred()), 1600);

    // This copy is plain black, not a blur of the picture, and still counts as current: the width
    // decides, and the content is not compared. An empty result means that there is nothing to
    // replace.
    const WallpaperFiles fresh = WallpaperFiles::make(picture, encode(filled(1600, 2, qRgb(0, 0, 0)), "PNG"));
    EXPECT_FALSE(test::syncWait(refreshGlassCopy(fresh)).has_value());
}

// The dialog offers the still picture types only; a cancelled dialog is no failure, and the bytes
// decide the type, not the name.
TEST(WallpaperImport, pickingOffersThePictureTypesAndPreparesTheChosenFile)
{
    test::TempDir temp;
    const QString png = temp.write(u"foto.jpg"_s, encode(filled(40, 30, qRgb(9, 8, 7)), "PNG"));
    QList<FileTypeGroup> offered;
    // The picker captures this by reference. While it is empty the dialog counts as cancelled;
    // once it holds the path, the same picker returns the file.
    std::optional<QString> answer;
    const FileOpenPicker pick = [&](FileTypeGroup types) -> QCoro::Task<std::optional<QString>> {
        offered.append(types);
        co_return std::optional<QString>(answer);
    };
    EXPECT_FALSE(test::syncWait(pickWallpaper(pick)).has_value());
    answer = png;
    const std::optional<WallpaperFiles> files = test::syncWait(pickWallpaper(pick));
    ASSERT_TRUE(files.has_value());
    EXPECT_EQ(pngWidth(files->image()), 40);
    EXPECT_EQ(pngWidth(files->blurred()), 30);
    // The dialog is opened once per call, the cancelled one included.
    ASSERT_EQ(offered.size(), 2);
    EXPECT_EQ(offered[0].label, u"Imagens PNG, JPEG e WEBP estático"_s);
    EXPECT_EQ(offered[0].mediaTypes, (QStringList{u"image/png"_s, u"image/jpeg"_s, u"image/webp"_s}));
    EXPECT_EQ(offered[0].extensions, (QStringList{u"png"_s, u"jpg"_s, u"jpeg"_s, u"webp"_s}));
}

} // namespace
} // namespace tirven
