#include "ui/pages/planning/notice_rail_painter.h"
#include "ui/pages/planning/planning_blur.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tirven {
namespace {

// The share of a band [−half, half] that a Gaussian of `sigma` carries to distance `d` from its middle.
double blurBand(double d, double half, double sigma)
{
    const auto phi = [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); };
    return phi((half - d) / sigma) - phi((-half - d) / sigma);
}

TEST(PlanningBlur, aSquareSpreadsLikeAGaussian)
{
    QImage image(81, 81, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter(&image).fillRect(30, 30, 21, 21, Qt::white);
    qint64 before = 0;
    for (int y = 0; y < 81; ++y)
        for (int x = 0; x < 81; ++x)
            before += qAlpha(image.pixel(x, y));

    planningBlur(image, 3);
    qint64 after = 0;
    for (int y = 0; y < 81; ++y)
        for (int x = 0; x < 81; ++x)
            after += qAlpha(image.pixel(x, y));
    // Nothing is lost or gained, only spread.
    EXPECT_NEAR(double(after), double(before), before * 0.02);
    // Across the square's middle row: a Gaussian step at each side, the same on both. The square
    // covers 30 … 51; a pixel's centre lies half a pixel in.
    for (const int x : {40, 33, 30, 27, 24, 20}) {
        EXPECT_NEAR(qAlpha(image.pixel(x, 40)) / 255.0, blurBand(x + 0.5 - 40.5, 10.5, 3), 0.04) << x;
        EXPECT_EQ(qAlpha(image.pixel(80 - x, 40)), qAlpha(image.pixel(x, 40))) << x;
        EXPECT_EQ(qAlpha(image.pixel(40, x)), qAlpha(image.pixel(x, 40))) << x;
    }
    // Premultiplied white stays white where anything is left.
    EXPECT_EQ(qRed(image.pixel(28, 40)), qAlpha(image.pixel(28, 40)));

    QImage sharp = image.copy();
    planningBlur(sharp, 0.4);
    EXPECT_EQ(sharp, image);
}

TEST(PlanningBlur, aBlurredStrokeKeepsItsSpreadAtEveryPixelRatio)
{
    constexpr double sigma = NoticeRailPainter::kHaloSigma;
    for (const double ratio : {1.0, 2.0}) {
        QImage image((QSizeF(200, 100) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            const QRectF line(0, 48, 200, 4);
            // Reaching past the left edge: the layer is cut to the image.
            paintBlurred(painter, line.adjusted(-40, 0, 0, 0), sigma,
                         [&](QPainter &layer) { layer.fillRect(line.adjusted(-40, 0, 0, 0), Qt::green); });
        }
        for (const int row : {50, 53, 55, 58}) {
            const int device = int(row * ratio);
            const double d = (device + 0.5) / ratio - 50;
            EXPECT_NEAR(qAlpha(image.pixel(int(100 * ratio), device)) / 255.0, blurBand(d, 2, sigma), 0.05)
                << ratio << " " << row;
        }
        EXPECT_EQ(qAlpha(image.pixel((QPointF(100, 5) * ratio).toPoint())), 0) << ratio;
    }
}

TEST(PlanningBlur, oddTinyAndHugeBlursStayInsideTheImage)
{
    // Every size from a single pixel up, blurred by less than a pixel up to far more than the
    // image: the result stays premultiplied and no pixel grows brighter than the brightest before.
    const QSize sizes[] = {{1, 1}, {1, 7}, {7, 1}, {3, 5}, {2, 2}, {33, 17}};
    for (const QSize size : sizes) {
        for (const double sigma : {0.5, 1.0, 3.0, 50.0, 3e4, 1e9}) {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            image.setPixel(size.width() / 2, size.height() / 2, qRgba(255, 255, 255, 255));
            planningBlur(image, sigma);
            for (int y = 0; y < size.height(); ++y) {
                for (int x = 0; x < size.width(); ++x) {
                    const QRgb p = image.pixel(x, y);
                    EXPECT_LE(qRed(p), qAlpha(p)) << size.width() << "x" << size.height() << " " << sigma;
                    // Spread far wider than the image, the one pixel leaves nothing behind.
                    if (sigma > 1e4) {
                        EXPECT_EQ(qAlpha(p), 0) << size.width() << "x" << size.height() << " " << sigma;
                    }
                }
            }
        }
    }
}

TEST(PlanningBlur, anImageOverItsOwnLinesIsBlurredInPlace)
{
    // An image over a buffer whose lines are wider than its pixels: the blur keeps to each line.
    constexpr int w = 5, h = 4, stride = 64;
    std::vector<uchar> buffer(size_t(stride * h), 0x5A);
    QImage image(buffer.data(), w, h, stride, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setPixel(2, 2, qRgba(255, 255, 255, 255));
    planningBlur(image, 1);
    EXPECT_GT(qAlpha(image.pixel(2, 1)), 0);
    EXPECT_EQ(qAlpha(image.pixel(2, 1)), qAlpha(image.pixel(1, 2)));
    // What lies past each line's pixels is not the image's and stays as it was.
    for (int y = 0; y < h; ++y) {
        for (int b = w * 4; b < stride; ++b)
            ASSERT_EQ(buffer[size_t(y * stride + b)], 0x5A) << y << " " << b;
    }
}

TEST(PlanningBlur, paintingBlurredAtAnyRatioOrScaleKeepsToTheDevice)
{
    // Odd ratios, devices of a pixel or a sliver, drawings far larger than the device or wholly
    // off it, and a painter scaled up a million times.
    const QRectF drawings[] = {{-1e9, -1e9, 2e9, 2e9}, {2, 2, 1, 1}, {5000, 5000, 3, 3}, {-40, 0, 1, 1}};
    for (const double ratio : {0.5, 1.0, 1.25, 1.5, 3.0, 7.3}) {
        for (const QSize size : {QSize(1, 1), QSize(7, 5), QSize(3, 301)}) {
            for (const double zoom : {1.0, 1e6}) {
                for (const QRectF &drawing : drawings) {
                    QImage image(size, QImage::Format_ARGB32_Premultiplied);
                    image.setDevicePixelRatio(ratio);
                    image.fill(Qt::transparent);
                    {
                        QPainter painter(&image);
                        painter.scale(zoom, zoom);
                        paintBlurred(painter, drawing, 3,
                                     [&](QPainter &layer) { layer.fillRect(drawing, Qt::green); });
                    }
                    // Far off the device, nothing of the drawing's halo reaches it.
                    if (drawing.left() > 1000) {
                        QImage clear(size, QImage::Format_ARGB32_Premultiplied);
                        clear.setDevicePixelRatio(ratio);
                        clear.fill(Qt::transparent);
                        EXPECT_EQ(image, clear) << ratio << " " << zoom;
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace tirven
