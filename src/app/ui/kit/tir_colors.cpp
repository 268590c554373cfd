/*
 * Does the kit's colour arithmetic on 8-bit channels. Inputs are first brought to RGB, and
 * computed values pass through one rounding and clamping helper; only the image tint works in
 * truncating integer steps on premultiplied pixels.
 */
#include "ui/kit/tir_colors.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace tirven {

namespace {

// Channels are kept as 8-bit integers, as stored colours are; rounding to the
// nearest keeps blends symmetric.
int channel(double value)
{
    // Halves round away from zero, so alpha 0.5 gives 127.5 and is stored as 128.
    return std::clamp(int(std::lround(value)), 0, 255);
}

} // namespace

QColor TirColors::withAlpha(const QColor &color, qreal alpha)
{
    QColor result = color.toRgb();
    result.setAlpha(channel(std::clamp(alpha, 0.0, 1.0) * 255.0));
    return result;
}

QColor TirColors::scaleAlpha(const QColor &color, qreal factor)
{
    QColor result = color.toRgb();
    result.setAlpha(channel(result.alpha() * std::clamp(factor, 0.0, 1.0)));
    return result;
}

QColor TirColors::blend(const QColor &from, const QColor &to, qreal t)
{
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    // `t` is not clamped: beyond 0…1 the mix runs past the end colours until the channel limit
    // stops it.
    const auto mix = [t](int x, int y) { return channel(x + (y - x) * t); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                  mix(a.alpha(), b.alpha()));
}

QColor TirColors::over(const QColor &top, const QColor &bottom)
{
    const QColor s = top.toRgb();
    const QColor d = bottom.toRgb();
    const double sa = s.alphaF();
    const double da = d.alphaF();
    const double outA = sa + da * (1.0 - sa);
    // Two fully transparent colours would otherwise divide by zero below.
    if (outA <= 0.0)
        return QColor(0, 0, 0, 0);
    // Weights each colour by its share of the result, then undoes the alpha. White at alpha 0.2
    // over opaque black gives 255 × 0.2 / 1 = 51.
    const auto mix = [&](int sc, int dc) { return channel((sc * sa + dc * da * (1.0 - sa)) / outA); };
    return QColor(mix(s.red(), d.red()), mix(s.green(), d.green()), mix(s.blue(), d.blue()),
                  channel(outA * 255.0));
}

QImage TirColors::multiplied(const QImage &image, const QColor &color)
{
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRgb c = qPremultiply(color.rgba());
    for (int y = 0; y < tinted.height(); ++y) {
        // Writable access detaches the pixels, so the caller's image stays unchanged even when the
        // conversion shared its data.
        auto *line = reinterpret_cast<QRgb *>(tinted.scanLine(y));
        for (int x = 0; x < tinted.width(); ++x) {
            const QRgb p = line[x];
            // Both factors are premultiplied, so no product exceeds its alpha and the pixel stays
            // valid. A component of 100 tinted by 51 gives 100 × 51 / 255 = 20.
            line[x] = qRgba(qRed(p) * qRed(c) / 255, qGreen(p) * qGreen(c) / 255, qBlue(p) * qBlue(c) / 255,
                            qAlpha(p) * qAlpha(c) / 255);
        }
    }
    return tinted;
}

} // namespace tirven
