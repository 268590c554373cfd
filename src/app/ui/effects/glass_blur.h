// The picture processing behind the glass: a fast blur close to a Gaussian (three box passes
// each way on 8-bit premultiplied pixels) and the colour saturation the glass shows.
#pragma once

#include <QImage>

#include <array>

namespace tirven {

/** The 4 by 5 colour matrix of a saturation of 1.9 on the luma weights 0.299, 0.587, 0.114. */
[[nodiscard]] const std::array<float, 20> &glassSaturation();

/** The widths (odd) of the three box passes that approximate a Gaussian of `sigma` pixels. */
[[nodiscard]] std::array<int, 3> glassBoxWidths(double sigma);

/**
 * Blurs `image` (premultiplied ARGB32) in place by `sigma` pixels with clamped edges, then
 * saturates its colours with `glassSaturation`. A sigma of 0 or less only saturates.
 */
void blurAndSaturate(QImage &image, double sigma);

} // namespace tirven
