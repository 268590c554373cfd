// Kept pictures of the block tiles: a copy must cover the pixels a fresh paint would, wherever it
// lands and at any whole pixel ratio, and painters it cannot serve get a fresh paint.
#include "ui/pages/sessions/session_picture_cache.h"

#include "support/failures.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

constexpr QSizeF kPictureBox(24, 20);

// Two translucent layers with anti-aliased edges and a stroke that reaches past the box.
void drawPictureSample(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 40));
    painter.drawEllipse(QRectF(QPointF(0, 0), kPictureBox));
    QPainterPath triangle;
    triangle.moveTo(6, 3);
    triangle.lineTo(19, 10);
    triangle.lineTo(6, 17);
    triangle.closeSubpath();
    painter.setPen(QPen(QColor(240, 200, 90, 220), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor(240, 200, 90, 160));
    painter.drawPath(triangle);
    painter.drawLine(QPointF(0, 0), QPointF(24, 0));
}

QImage pictureCanvas(qreal ratio)
{
    QImage image(QSize(48, 40) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(0x1B, 0x22, 0x30));
    return image;
}

int largestChannelGap(const QImage &a, const QImage &b)
{
    int gap = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            gap = std::max({gap, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                            std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return gap;
}

TEST(SessionPictureCache, aCopyCoversThePixelsOfAFreshPaintWhereverItLands)
{
    struct Case {
        QPointF origin;
        qreal ratio;
    };
    const Case cases[] = {
        {{0, 0}, 1}, {{12, 6}, 1}, {{6.5, 6.5}, 1}, {{3.25, 0.75}, 1}, {{0, 0}, 2}, {{6.5, 4.25}, 2},
    };
    for (const Case &c : cases) {
        SessionPictureCache::clear();
        QImage fresh = pictureCanvas(c.ratio);
        {
            QPainter painter(&fresh);
            painter.translate(c.origin);
            drawPictureSample(painter);
        }
        // Twice: the first paint makes the picture, the second only copies it.
        for (int round = 0; round < 2; ++round) {
            QImage copied = pictureCanvas(c.ratio);
            {
                QPainter painter(&copied);
                SessionPictureCache::paint(painter, c.origin, kPictureBox, u"sample"_s, drawPictureSample);
            }
            EXPECT_LE(largestChannelGap(copied, fresh), 1)
                << c.origin.x() << "," << c.origin.y() << " ratio " << c.ratio << " round " << round;
        }
        EXPECT_EQ(SessionPictureCache::kept(), 1);
    }
}

// A window moved to a screen of another pixel ratio and back: each ratio gets its own picture,
// never one kept for another ratio.
TEST(SessionPictureCache, aPictureKeptAtOneRatioIsNeverCopiedAtAnother)
{
    SessionPictureCache::clear();
    for (const qreal ratio : {1.0, 2.0, 1.0}) {
        QImage fresh = pictureCanvas(ratio);
        {
            QPainter painter(&fresh);
            painter.translate(6, 4);
            drawPictureSample(painter);
        }
        QImage copied = pictureCanvas(ratio);
        {
            QPainter painter(&copied);
            SessionPictureCache::paint(painter, QPointF(6, 4), kPictureBox, u"sample"_s, drawPictureSample);
        }
        EXPECT_LE(largestChannelGap(copied, fresh), 1) << "ratio " << ratio;
    }
    EXPECT_EQ(SessionPictureCache::kept(), 2);
}

TEST(SessionPictureCache, looksSizesAndPlacesAreKeptApart)
{
    SessionPictureCache::clear();
    QImage canvas = pictureCanvas(1);
    QPainter painter(&canvas);
    const auto paint = [&](QPointF origin, QSizeF size, const QString &look) {
        SessionPictureCache::paint(painter, origin, size, look, drawPictureSample);
    };
    paint({0, 0}, kPictureBox, u"a"_s);
    paint({4, 2}, kPictureBox, u"a"_s); // a whole pixel away: the same picture
    EXPECT_EQ(SessionPictureCache::kept(), 1);
    paint({0, 0}, kPictureBox, u"b"_s);
    paint({0, 0}, QSizeF(24, 21), u"a"_s);
    paint({0.5, 0}, kPictureBox, u"a"_s); // half a pixel over: other edge pixels
    EXPECT_EQ(SessionPictureCache::kept(), 4);
}

// A turned or translucent painter gets a fresh paint, exactly as if no picture were kept.
TEST(SessionPictureCache, paintersACopyCannotServeGetAFreshPaint)
{
    struct Case {
        const char *name;
        std::function<void(QPainter &)> setUp;
    };
    const Case cases[] = {
        {"turned", [](QPainter &p) { p.rotate(10); }},
        {"translucent", [](QPainter &p) { p.setOpacity(0.5); }},
        {"scaled by a fraction", [](QPainter &p) { p.scale(1.5, 1.5); }},
        {"another blend", [](QPainter &p) { p.setCompositionMode(QPainter::CompositionMode_Plus); }},
    };
    for (const Case &c : cases) {
        SessionPictureCache::clear();
        QImage fresh = pictureCanvas(1);
        {
            QPainter painter(&fresh);
            c.setUp(painter);
            painter.translate(3, 2);
            drawPictureSample(painter);
        }
        QImage painted = pictureCanvas(1);
        {
            QPainter painter(&painted);
            c.setUp(painter);
            SessionPictureCache::paint(painter, QPointF(3, 2), kPictureBox, u"sample"_s, drawPictureSample);
        }
        EXPECT_EQ(painted, fresh) << c.name;
        EXPECT_EQ(SessionPictureCache::kept(), 0) << c.name;
    }
}

// A picture too large to keep beside the others is painted afresh, the same as kept ones.
TEST(SessionPictureCache, aPictureTooLargeToKeepIsPaintedAfresh)
{
    SessionPictureCache::clear();
    QImage painted(2000, 1000, QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::black);
    {
        QPainter painter(&painted);
        SessionPictureCache::paint(painter, QPointF(0, 0), QSizeF(2000, 1000), u"large"_s,
                                   [](QPainter &p) { p.fillRect(QRectF(10, 10, 1980, 980), Qt::white); });
    }
    EXPECT_EQ(SessionPictureCache::kept(), 0);
    EXPECT_EQ(painted.pixel(1000, 500), qRgb(255, 255, 255));
    EXPECT_EQ(painted.pixel(5, 5), qRgb(0, 0, 0));
}

} // namespace
} // namespace tirven
