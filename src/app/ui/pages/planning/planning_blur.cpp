#include "ui/pages/planning/planning_blur.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace tirven {

namespace {

// The blur, in layer pixels, from which the layer is drawn at a coarser grain.
constexpr double kBlurGrain = 1.5;

// Past this no pixel of any image keeps a single level of what it held: wider blurs all give nothing.
constexpr double kBlurWidest = 1e15;

// Radii of three box filters whose succession has the variance of a Gaussian of `sigma`: odd
// widths, the narrower ones first, chosen as in Kovesi's "Fast almost-Gaussian filtering" (2010).
// Worked out in floating point: a wide blur's widths squared do not fit an int.
std::array<qint64, 3> blurBoxes(double sigma)
{
    constexpr int n = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    double lower = std::floor(ideal);
    if (std::fmod(lower, 2) == 0)
        lower -= 1;
    const double upper = lower + 2;
    const double m = (12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) / (-4 * lower - 4);
    const double useLower = std::round(m);
    std::array<qint64, 3> radii{};
    for (int i = 0; i < n; ++i)
        radii[size_t(i)] = qint64(((i < useLower ? lower : upper) - 1) / 2);
    return radii;
}

// One box pass of radius `r` along `count` pixels, from `in` to `out`, each with its own distance
// in bytes from one pixel to the next, the four channels together.
void blurBoxLine(const quint8 *in, qsizetype inStride, quint8 *out, qsizetype outStride, int count, qint64 r)
{
    const qint64 width = 2 * r + 1;
    std::array<qint64, 4> sum{};
    // The window starts over [−r, r] around pixel 0; pixels outside the line count as 0.
    for (qint64 i = 0; i <= std::min<qint64>(r, count - 1); ++i) {
        for (int c = 0; c < 4; ++c)
            sum[size_t(c)] += in[i * inStride + c];
    }
    for (int i = 0; i < count; ++i) {
        const qint64 enter = i + r + 1;
        const qint64 leave = i - r;
        for (int c = 0; c < 4; ++c) {
            out[i * outStride + c] = quint8((sum[size_t(c)] + width / 2) / width);
            if (enter < count)
                sum[size_t(c)] += in[enter * inStride + c];
            if (leave >= 0)
                sum[size_t(c)] -= in[leave * inStride + c];
        }
    }
}

} // namespace

void planningBlur(QImage &image, double sigma)
{
    if (!(sigma >= 0.5) || image.isNull())
        return;
    sigma = std::min(sigma, kBlurWidest);
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    // Writable before its lines are measured: a copy made now may lay them out anew.
    quint8 *to = image.bits();
    const qsizetype line = image.bytesPerLine();
    QImage scratch(w, h, QImage::Format_ARGB32_Premultiplied);
    quint8 *mid = scratch.bits();
    const qsizetype scratchLine = scratch.bytesPerLine();
    for (const qint64 r : blurBoxes(sigma)) {
        if (r <= 0)
            continue;
        for (int y = 0; y < h; ++y)
            blurBoxLine(to + y * line, 4, mid + y * scratchLine, 4, w, r);
        for (int x = 0; x < w; ++x)
            blurBoxLine(mid + qsizetype(x) * 4, scratchLine, to + qsizetype(x) * 4, line, h, r);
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
    // A blur this wide keeps no detail finer than a pixel or two of its own: the layer is drawn
    // and blurred at a coarser grain, so that a frame of the rail stays cheap, then enlarged.
    const double ratio = device->devicePixelRatioF();
    // At most a million device pixels a layer pixel: beyond that any device's layer is one pixel anyway.
    const double grain = sigma * scale * ratio / kBlurGrain;
    const int coarse = grain >= 2 ? int(std::min(grain, 1e6)) : 1;
    const double layerRatio = ratio / coarse;
    const QSize pixels(int(std::ceil(area.width() * layerRatio)), int(std::ceil(area.height() * layerRatio)));
    QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter inner(&layer);
        // Smooth edges whatever the caller asked: at the coarse grain a sharp edge would move the
        // halo by up to half a coarse pixel.
        inner.setRenderHints(painter.renderHints() | QPainter::Antialiasing);
        // In layer pixels: the scale is given here rather than as the layer's pixel ratio, which
        // may fall below 1.
        inner.setTransform(world * QTransform::fromTranslate(-area.left(), -area.top())
                           * QTransform::fromScale(layerRatio, layerRatio));
        draw(inner);
    }
    // Drawing at the coarse grain and enlarging spread the picture as well (a box of `coarse`
    // pixels and the smooth enlargement's tent of twice that, k²/4 of variance together): the blur makes up
    // the rest.
    const double deviceSigma = sigma * scale * ratio;
    planningBlur(layer,
                 std::sqrt(std::max(0.0, deviceSigma * deviceSigma - double(coarse) * coarse / 4)) / coarse);
    painter.save();
    painter.resetTransform();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Whole layer pixels: the layer may reach a little past the area, never short of it.
    painter.drawImage(QRectF(QPointF(area.topLeft()), QSizeF(pixels) / layerRatio), layer);
    painter.restore();
}

} // namespace tirven
