// The picture processing behind the glass: a fast blur close to a Gaussian (three box passes
// each way over premultiplied pixels, rounded to 8 bits after each way) and the colour
// saturation the glass shows. The blur
// can be run on a part of a picture only: a change in one place of what lies behind the glass
// is blurred again there, with the same pixels a blur of the whole picture gives.
#pragma once

#include <QImage>
#include <QRect>

#include <array>

namespace tirven {

/** The 4 by 5 colour matrix of a saturation of 1.9 on the luma weights 0.299, 0.587, 0.114. */
[[nodiscard]] const std::array<float, 20> &glassSaturation();

/** The widest blur (sigma, in pixels): a wider one blurs as this one. Far wider than the glass's. */
inline constexpr double kWidestGlassBlur = 64;

/** The widths (odd) of the three box passes that approximate a Gaussian of `sigma` pixels. */
[[nodiscard]] std::array<int, 3> glassBoxWidths(double sigma);

/** How many pixels away a pixel reaches through the blur of `sigma` (the three radii added). */
[[nodiscard]] int glassBlurReach(double sigma);

/**
 * Blurs `image` (premultiplied ARGB32) in place by `sigma` pixels with clamped edges, then
 * saturates its colours with `glassSaturation`. A sigma of 0 or less only saturates.
 */
void blurAndSaturate(QImage &image, double sigma);

/**
 * Writes into `area` of `into` what `blurAndSaturate(sigma)` of the whole of `from` gives there,
 * reading `from` only within `glassBlurReach(sigma)` of `area`; the rest of `into` is left as it
 * is. Both images are premultiplied ARGB32 of one size; `area` is clipped to them.
 */
void blurAndSaturateArea(const QImage &from, QImage &into, const QRect &area, double sigma);

} // namespace tirven
