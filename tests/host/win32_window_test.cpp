/*
 * Checks the tinting of caption images one colour at a time: a small image is filled with a
 * straight-alpha pixel, tinted, and compared in its stored premultiplied form. The image is
 * uniform, so one expected value per case covers all its pixels.
 */
#include "host/win32_window.h"

#include <gtest/gtest.h>

using namespace tirven;

namespace {

TEST(TintedImage, scalesEachChannelByTheTintAndKeepsAlpha)
{
    struct Case {
        const char *name;
        QRgb pixel; // straight alpha
        QColor tint;
        QRgb premultiplied;
    };
    // Each channel is multiplied by its tint channel and divided by 255, rounding down: in the
    // fourth case blue is 51 * 102 / 255 = 20.4, stored as 20.
    const Case cases[] = {
        {"white takes the tint", qRgba(255, 255, 255, 255), QColor(121, 186, 255), qRgba(121, 186, 255, 255)},
        {"black stays black", qRgba(0, 0, 0, 255), QColor(121, 186, 255), qRgba(0, 0, 0, 255)},
        // Premultiplied to 128 per channel first, then 128 * 200 / 255 = 100 (rounded down).
        {"half-transparent white", qRgba(255, 255, 255, 128), QColor(200, 100, 0), qRgba(100, 50, 0, 128)},
        {"each channel its own factor", qRgba(255, 102, 51, 255), QColor(51, 255, 102),
         qRgba(51, 102, 20, 255)},
        {"transparent stays empty", qRgba(0, 0, 0, 0), QColor(255, 255, 255), qRgba(0, 0, 0, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage image(3, 2, QImage::Format_ARGB32);
        image.fill(c.pixel);
        const QImage tinted = tintedImage(image, c.tint);
        // Format and size must hold before the loop, which reads scan lines as raw 32-bit pixels.
        ASSERT_EQ(tinted.format(), QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(tinted.size(), QSize(3, 2));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(reinterpret_cast<const QRgb *>(tinted.constScanLine(y))[x], c.premultiplied);
    }
}

} // namespace
