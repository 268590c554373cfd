// The glass picture processing: the three box passes spread like a Gaussian of the asked sigma,
// keep flat areas flat and stay symmetric, and give what the passes worked out exactly give;
// the saturation leaves greys and alpha alone and keeps premultiplied colours valid.
#include "ui/effects/glass_blur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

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

// The blur and saturation worked out plainly, in doubles: each box pass averages the samples
// around each pixel with the picture's edges repeated, first along the rows, then down the
// columns; the saturated channels are kept within alpha and rounded once at the end.
QImage exactBlurAndSaturate(const QImage &picture, double sigma)
{
    const int w = picture.width();
    const int h = picture.height();
    std::vector<std::array<double, 4>> c(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb p = picture.pixel(x, y);
            c[size_t(y * w + x)] = {double(qRed(p)), double(qGreen(p)), double(qBlue(p)), double(qAlpha(p))};
        }
    for (const bool down : {false, true})
        for (const int width : glassBoxWidths(sigma)) {
            const int r = (width - 1) / 2;
            std::vector<std::array<double, 4>> next(c.size());
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int i = -r; i <= r; ++i) {
                        const int sx = down ? x : std::clamp(x + i, 0, w - 1);
                        const int sy = down ? std::clamp(y + i, 0, h - 1) : y;
                        for (size_t k = 0; k < 4; ++k)
                            next[size_t(y * w + x)][k] += c[size_t(sy * w + sx)][k] / width;
                    }
            c = std::move(next);
        }
    const std::array<float, 20> &m = glassSaturation();
    QImage out(picture.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto &[r, g, b, a] = c[size_t(y * w + x)];
            const auto channel = [&, a = a](size_t row) {
                const double v = m[row * 5] * r + m[row * 5 + 1] * g + m[row * 5 + 2] * b;
                return int(std::lround(std::clamp(v, 0.0, a)));
            };
            out.setPixel(x, y, qRgba(channel(0), channel(1), channel(2), int(std::lround(a))));
        }
    return out;
}

// Rounding aside (the blur rounds once between its two ways), every pixel is the plain sum's:
// at the edges and corners, on pictures a pixel wide or high or one pixel alone, for blurs
// that reach past the whole picture, with translucent pixels staying premultiplied.
TEST(GlassBlur, everyPixelIsTheBoxPassesWorkedOutExactly)
{
    for (const QSize size : {QSize(1, 1), QSize(1, 13), QSize(13, 1), QSize(2, 3), QSize(40, 30)}) {
        QImage picture(size, QImage::Format_ARGB32_Premultiplied);
        quint32 seed = 7;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                picture.setPixel(x, y, qPremultiply(seed | 0x30000000u));
            }
        for (const double sigma : {0.0, 1.3, 5.2, 40.0}) {
            QImage blurred = picture;
            blurAndSaturate(blurred, sigma);
            const QImage expected = exactBlurAndSaturate(picture, sigma);
            int worst = 0;
            QPoint where;
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x) {
                    const QRgb p = blurred.pixel(x, y);
                    const QRgb e = expected.pixel(x, y);
                    const int off =
                        std::max({std::abs(qRed(p) - qRed(e)), std::abs(qGreen(p) - qGreen(e)),
                                  std::abs(qBlue(p) - qBlue(e)), std::abs(qAlpha(p) - qAlpha(e))});
                    if (off > worst) {
                        worst = off;
                        where = QPoint(x, y);
                    }
                    EXPECT_LE(std::max({qRed(p), qGreen(p), qBlue(p)}), qAlpha(p)) << x << "," << y;
                }
            EXPECT_LE(worst, 1) << size.width() << "x" << size.height() << " sigma " << sigma << " at "
                                << where.x() << "," << where.y();
        }
    }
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
