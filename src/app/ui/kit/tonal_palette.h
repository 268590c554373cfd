// A hue and chroma whose colours are asked for by tone (0 black … 100 white):
// the building block of the seed-generated colour scheme.
#pragma once

#include <QColor>
#include <QRgb>

namespace tirven {

/**
 * Tone is CIE L* (the perceived lightness, as in the usual "HCT" model); hue
 * and chroma are those of CIE LCh(ab). This is simpler than a full colour
 * appearance model (no viewing conditions; light blues reach less chroma), but
 * it keeps what the scheme relies on: equal tones look equally light across
 * palettes, tone 0 is black, tone 100 white, and a palette keeps its hue. A
 * colour sRGB cannot show at the asked chroma is brought into gamut by lowering
 * the chroma only, so its tone and hue stay.
 */
class TonalPalette {
public:
    TonalPalette(double hue, double chroma)
        : _hue(hue)
        , _chroma(chroma)
    {
    }
    /** The hue and chroma of a colour. */
    [[nodiscard]] static TonalPalette of(QRgb color);

    [[nodiscard]] double hue() const { return _hue; }
    [[nodiscard]] double chroma() const { return _chroma; }
    /** The opaque sRGB colour of this hue at the given tone (0…100). */
    [[nodiscard]] QColor tone(double tone) const;

    /** L* of an sRGB colour (0…100). */
    [[nodiscard]] static double toneOf(QRgb color);

private:
    double _hue;
    double _chroma;
};

} // namespace tirven
