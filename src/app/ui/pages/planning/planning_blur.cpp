#include "ui/pages/planning/planning_blur.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace tirven {

namespace {

// Widths of three box filters whose succession is close to a Gaussian of `sigma`
// (W. M. Wells, "Efficient synthesis of Gaussian filters by cascaded uniform filters", 1986).
std::array<int, 3> blurBoxes(double sigma)
{
    constexpr int n = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = (12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) / (-4.0 * lower - 4);
    const int useLower = int(std::lround(m));
    std::array<int, 3> sizes{};
    for (int i = 0; i < n; ++i)
        sizes[size_t(i)] = i < useLower ? lower : upper;
    return sizes;
}

// One box pass of radius `r` along `count` pixels `stride` apart, from `in` to `out`, per channel.
void blurBoxLine(const quint8 *in, quint8 *out, int count, qsizetype stride, int r)
{
    const int width = 2 * r + 1;
    for (int c = 0; c < 4; ++c) {
        int sum = 0;
        // The window starts over [−r, r] around pixel 0; pixels outside the line count as 0.
        for (int i = 0; i <= std::min(r, count - 1); ++i)
            sum += in[i * stride + c];
        for (int i = 0; i < count; ++i) {
            out[i * stride + c] = quint8((sum + width / 2) / width);
            const int enter = i + r + 1;
            const int leave = i - r;
            if (enter < count)
                sum += in[enter * stride + c];
            if (leave >= 0)
                sum -= in[leave * stride + c];
        }
    }
}

} // namespace

void planningBlur(QImage &image, double sigma)
{
    if (!(sigma >= 0.5) || image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    QImage scratch(w, h, QImage::Format_ARGB32_Premultiplied);
    const qsizetype line = image.bytesPerLine();
    for (const int size : blurBoxes(sigma)) {
        const int r = (size - 1) / 2;
        if (r <= 0)
            continue;
        for (int y = 0; y < h; ++y)
            blurBoxLine(image.constScanLine(y), scratch.scanLine(y), w, 4, r);
        const quint8 *from = scratch.constBits();
        quint8 *to = image.bits();
        for (int x = 0; x < w; ++x)
            blurBoxLine(from + qsizetype(x) * 4, to + qsizetype(x) * 4, h, line, r);
    }
}

void paintBlurred(QPainter &painter, const QRectF &bounds, double sigma,
                  const std::function<void(QPainter &)> &draw)
{
    QPaintDevice *device = painter.device();
    if (!device || bounds.isEmpty())
        return;
    const QTransform world = painter.worldTransform();
    // The spread in the device's logical pixels, whatever scale the painter works at.
    const double scale = std::sqrt(std::abs(world.determinant()));
    const double spread = 3 * sigma * scale;
    const QRectF logical = world.mapRect(bounds).adjusted(-spread, -spread, spread, spread);
    const QRect area = logical.toAlignedRect() & QRect(0, 0, device->width(), device->height());
    if (area.isEmpty())
        return;
    const double ratio = device->devicePixelRatioF();
    QImage layer((QSizeF(area.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter inner(&layer);
        inner.setRenderHints(painter.renderHints());
        inner.setTransform(world * QTransform::fromTranslate(-area.left(), -area.top()));
        draw(inner);
    }
    planningBlur(layer, sigma * scale * ratio);
    painter.save();
    painter.resetTransform();
    painter.drawImage(area.topLeft(), layer);
    painter.restore();
}

} // namespace tirven
