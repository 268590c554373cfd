#include "ui/effects/glass_pixels.h"

#include <QImage>
#include <QSize>

#include <algorithm>
#include <cmath>

namespace tirven::glass {

QRectF coverOf(const QSize &picture, const QSizeF &window)
{
    if (picture.isEmpty() || window.isEmpty())
        return {};
    const double scale = std::max(window.width() / picture.width(), window.height() / picture.height());
    const QSizeF size = QSizeF(picture) * scale;
    return {(window.width() - size.width()) / 2, (window.height() - size.height()) / 2, size.width(),
            size.height()};
}

QImage blankImage(const QSize &size, qreal ratio)
{
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

QImage blankAlpha(const QSize &size, qreal ratio)
{
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_Alpha8);
    image.setDevicePixelRatio(ratio);
    image.fill(0);
    return image;
}

std::optional<QPoint> devicePlace(const QPoint &offset, qreal ratio)
{
    const QPointF place = QPointF(offset) * ratio;
    const QPoint whole = place.toPoint();
    if (std::abs(place.x() - whole.x()) > 1e-6 || std::abs(place.y() - whole.y()) > 1e-6)
        return std::nullopt;
    return whole;
}

} // namespace tirven::glass
