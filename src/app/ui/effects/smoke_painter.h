// Draws the session smoke's small published image stretched over the card, smoothly
// filtered; it reads only the image and holds nothing between frames.
#pragma once

#include <QImage>
#include <QRectF>

class QPainter;

namespace tirven {

struct SmokePainter {
    /** Draws `image` over `area` when `visible` and the image is not null. */
    static void paint(QPainter &painter, const QImage &image, const QRectF &area, bool visible);
};

} // namespace tirven
