/*
 * Derives a whole dark colour scheme from the hue of one seed colour. The hue feeds palettes of
 * fixed chroma, and each role then picks a tone from one of them, with shadow and scrim plain
 * black.
 */
#include "ui/kit/tir_color_scheme.h"

#include "ui/kit/tonal_palette.h"

#include <cmath>

namespace tirven {

TirColorScheme TirColorScheme::darkFromSeed(QRgb seed)
{
    // Only the hue survives; the seed's own chroma and tone are dropped, so a pale and a vivid
    // seed of equal hue give the same scheme.
    const double hue = TonalPalette::of(seed).hue();
    const TonalPalette p(hue, 36.0);
    const TonalPalette s(hue, 16.0);
    // The remainder wraps the turned hue back into the circle: 330 + 60 = 390 becomes 30.
    const TonalPalette t(std::fmod(hue + 60.0, 360.0), 24.0);
    const TonalPalette n(hue, 6.0);
    const TonalPalette nv(hue, 8.0);
    // Independent of the seed, so errors look the same in every scheme.
    const TonalPalette e(25.0, 84.0);

    TirColorScheme c;
    c.primary = p.tone(80);
    c.onPrimary = p.tone(20);
    c.primaryContainer = p.tone(30);
    c.onPrimaryContainer = p.tone(90);
    c.primaryFixed = p.tone(90);
    c.primaryFixedDim = p.tone(80);
    c.onPrimaryFixed = p.tone(10);
    c.onPrimaryFixedVariant = p.tone(30);
    c.secondary = s.tone(80);
    c.onSecondary = s.tone(20);
    c.secondaryContainer = s.tone(30);
    c.onSecondaryContainer = s.tone(90);
    c.secondaryFixed = s.tone(90);
    c.secondaryFixedDim = s.tone(80);
    c.onSecondaryFixed = s.tone(10);
    c.onSecondaryFixedVariant = s.tone(30);
    c.tertiary = t.tone(80);
    c.onTertiary = t.tone(20);
    c.tertiaryContainer = t.tone(30);
    c.onTertiaryContainer = t.tone(90);
    c.tertiaryFixed = t.tone(90);
    c.tertiaryFixedDim = t.tone(80);
    c.onTertiaryFixed = t.tone(10);
    c.onTertiaryFixedVariant = t.tone(30);
    c.error = e.tone(80);
    c.onError = e.tone(20);
    c.errorContainer = e.tone(30);
    c.onErrorContainer = e.tone(90);
    c.surface = n.tone(6);
    c.onSurface = n.tone(90);
    c.onSurfaceVariant = nv.tone(80);
    c.surfaceDim = n.tone(6);
    c.surfaceBright = n.tone(24);
    // Lowest lies below the surface tone of 6; the other containers rise above it in steps, 10,
    // 12, 17 and 22, so their order must hold for layers to read as raised.
    c.surfaceContainerLowest = n.tone(4);
    c.surfaceContainerLow = n.tone(10);
    c.surfaceContainer = n.tone(12);
    c.surfaceContainerHigh = n.tone(17);
    c.surfaceContainerHighest = n.tone(22);
    c.outline = nv.tone(60);
    c.outlineVariant = nv.tone(30);
    c.shadow = QColor(0, 0, 0);
    c.scrim = QColor(0, 0, 0);
    c.inverseSurface = n.tone(90);
    c.onInverseSurface = n.tone(20);
    c.inversePrimary = p.tone(40);
    // Copies a role set above, so it must come after primary.
    c.surfaceTint = c.primary;
    return c;
}

} // namespace tirven
