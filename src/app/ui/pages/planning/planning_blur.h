// The soft halos of the notice rail: a Gaussian blur of a premultiplied image, and a way to paint
// any drawing blurred through an offscreen layer that covers only the drawing and its spread.
#pragma once

#include <QRectF>

#include <functional>

class QImage;
class QPainter;

namespace tirven {

/** Blurs `image` (premultiplied ARGB) by `sigma` pixels in both directions, as three box passes
    each way; beyond the edges lies transparency. A sigma below 0.5 leaves the image as it is. */
void planningBlur(QImage &image, double sigma);

/** Paints what `draw` paints inside `bounds` (logical coordinates of `painter`), blurred by
    `sigma` logical pixels. The layer covers `bounds` grown by 3 σ, cut to the painter's device. */
void paintBlurred(QPainter &painter, const QRectF &bounds, double sigma,
                  const std::function<void(QPainter &)> &draw);

} // namespace tirven
