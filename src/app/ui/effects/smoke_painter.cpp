/*
 * Stretches the small mist image over the target area and leaves the painter's state as it was,
 * drawing nothing for empty input.
 */
#include "ui/effects/smoke_painter.h"

#include <QPainter>

namespace tirven {

void SmokePainter::paint(QPainter &painter, const QImage &image, const QRectF &area, bool visible)
{
    if (!visible || image.isNull() || area.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(area, image);
    painter.restore();
}

} // namespace tirven
