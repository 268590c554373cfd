// The glass picture processing: the three box passes spread like a Gaussian of the asked sigma,
// keep flat areas flat and stay symmetric; the saturation leaves greys and alpha alone and
// keeps premultiplied colours valid.
#include "ui/effects/glass_blur.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tirven {
namespace {

TEST(GlassBlur, theBoxesAddUpToTheVarianceOfTheGaussian)
{
    for (const double sigma : {0.6, 2.6, 5.2, 10.4}) {
        double variance = 0;
        for (const int w : glassBoxWidths(sigma)) {
            EXPECT_EQ(w % 2, 1) << sigma;
            variance += (double(w) * w - 1) / 12;
        }
        EXPECT_NEAR(std::sqrt(variance), sigma, 0.25 * sigma + 0.3) << sigma;
    }
    EXPECT_EQ(glassBoxWidths(0), (std::array<int, 3>{1, 1, 1}));
}

TEST(GlassBlur, aPointSpreadsSymmetricallyAndFlatAreasStayFlat)
{
    QImage point(61, 41, QImage::Format_ARGB32_Premultiplied);
    point.fill(QColor(128, 128, 128));
    point.setPixelColor(30, 20, Qt::white);
    blurAndSaturate(point, 4);
    const QRgb centre = point.pixel(30, 20);
    EXPECT_LT(qRed(centre), 255);
    EXPECT_GT(qRed(centre), 128);
    for (const int d : {1, 3, 6}) {
        EXPECT_EQ(point.pixel(30 - d, 20), point.pixel(30 + d, 20)) << d;
        EXPECT_EQ(point.pixel(30, 20 - d), point.pixel(30, 20 + d)) << d;
        EXPECT_LE(qRed(point.pixel(30 + d, 20)), qRed(point.pixel(30 + d - 1, 20))) << d;
    }
    // Far from the point (and at the clamped edges) the grey is untouched.
    EXPECT_EQ(point.pixel(0, 0), QColor(128, 128, 128).rgb());
    EXPECT_EQ(point.pixel(60, 40), QColor(128, 128, 128).rgb());
}

TEST(GlassBlur, saturationStrengthensColourButKeepsGreysAndAlpha)
{
    QImage image(3, 1, QImage::Format_ARGB32_Premultiplied);
    image.setPixel(0, 0, qRgba(90, 90, 90, 255));
    image.setPixel(1, 0, qRgba(200, 100, 80, 255));
    image.setPixel(2, 0, qPremultiply(qRgba(40, 220, 250, 100)));
    blurAndSaturate(image, 0);
    EXPECT_EQ(image.pixel(0, 0), qRgba(90, 90, 90, 255));
    const QRgb warm = image.pixel(1, 0);
    EXPECT_GT(qRed(warm), 200);
    EXPECT_LT(qBlue(warm), 80);
    const QRgb faint = image.pixel(2, 0);
    EXPECT_EQ(qAlpha(faint), 100);
    EXPECT_LE(qGreen(faint), 100);
    EXPECT_LE(qBlue(faint), 100);
    EXPECT_LT(qRed(faint), qRed(qPremultiply(qRgba(40, 220, 250, 100))));
}

// A patch blurred alone is the whole blur's pixels there, at the picture's edges and corners,
// for a blur that reaches past the picture, and without a blur; nothing outside it is written.
TEST(GlassBlur, aPatchBlurredAloneIsTheWholeBlurThere)
{
    QImage picture(97, 61, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const int a = 120 + (x * 7 + y * 3) % 136;
            picture.setPixel(x, y, qPremultiply(qRgba((x * 37) % 256, (y * 53) % 256, (x * y) % 256, a)));
        }
    const QRgb untouched = qRgba(1, 2, 3, 4);
    for (const double sigma : {0.0, 1.3, 5.2, 40.0}) {
        QImage whole = picture;
        blurAndSaturate(whole, sigma);
        for (const QRect area : {QRect(30, 20, 17, 9), QRect(0, 0, 12, 12), QRect(80, 50, 40, 40),
                                 QRect(-5, 25, 30, 1), QRect(48, 30, 1, 1), picture.rect()}) {
            QImage patched(picture.size(), QImage::Format_ARGB32_Premultiplied);
            patched.fill(untouched);
            blurAndSaturateArea(picture, patched, area, sigma);
            const QRect inside = area.intersected(picture.rect());
            int wrong = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x) {
                    const QRgb expected = inside.contains(x, y) ? whole.pixel(x, y) : untouched;
                    wrong += patched.pixel(x, y) != expected ? 1 : 0;
                }
            EXPECT_EQ(wrong, 0) << "sigma " << sigma << " area " << area.x() << "," << area.y() << " "
                                << area.width() << "x" << area.height();
        }
    }
    EXPECT_EQ(glassBlurReach(5.2), 14); // boxes 9, 11 and 11 wide
    EXPECT_EQ(glassBlurReach(0), 0);
}

} // namespace
} // namespace tirven
