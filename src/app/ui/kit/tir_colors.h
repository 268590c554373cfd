// The fixed colours shared by every page and the small colour arithmetic the
// kit is built on (alpha replacement, per-channel blends, source-over).
#pragma once

#include <QColor>
#include <QRgb>

class QImage;

namespace tirven {

struct TirColors {
    /** Muted secondary text and quiet icons. */
    static constexpr QRgb muted = 0xFFA9B1C0;
    /** Light text, notice text and the default icon colour. */
    static constexpr QRgb lightInk = 0xFFECEAF2;
    /** Dark text on accent fills. */
    static constexpr QRgb darkInk = 0xFF10151E;
    /** The accent wherever no brand theme is known. */
    static constexpr QRgb defaultAccent = 0xFF79BAFF;

    /** White at the given opacity: the thin lines around panels and buttons. */
    [[nodiscard]] static QColor hairline(qreal alpha = 0.08) { return withAlpha(Qt::white, alpha); }

    /** The colour with its opacity replaced by `alpha` (0…1). */
    [[nodiscard]] static QColor withAlpha(const QColor &color, qreal alpha);
    /** The colour with its opacity multiplied by `factor` (0…1). */
    [[nodiscard]] static QColor scaleAlpha(const QColor &color, qreal factor);
    /** Each channel (alpha included) moved the fraction `t` of the way from `from` to `to`. */
    [[nodiscard]] static QColor blend(const QColor &from, const QColor &to, qreal t);
    /** `top` painted source-over onto `bottom`; opaque whenever `bottom` is. */
    [[nodiscard]] static QColor over(const QColor &top, const QColor &bottom);
    /** The picture tinted by `color`: every premultiplied component, alpha included, times the colour's. */
    [[nodiscard]] static QImage multiplied(const QImage &image, const QColor &color);
};

} // namespace tirven
