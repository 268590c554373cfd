// The named colour roles of a dark theme (accent, container, surface and
// outline roles), as standard controls and pages read them.
#pragma once

#include <QColor>
#include <QRgb>

namespace tirven {

struct TirColorScheme {
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor primaryFixed, primaryFixedDim, onPrimaryFixed, onPrimaryFixedVariant;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor secondaryFixed, secondaryFixedDim, onSecondaryFixed, onSecondaryFixedVariant;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor tertiaryFixed, tertiaryFixedDim, onTertiaryFixed, onTertiaryFixedVariant;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, onSurfaceVariant;
    QColor surfaceDim, surfaceBright;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer;
    QColor surfaceContainerHigh, surfaceContainerHighest;
    QColor outline, outlineVariant;
    QColor shadow, scrim, inverseSurface, onInverseSurface, inversePrimary, surfaceTint;

    /**
     * The dark scheme of a seed colour in the "tonal spot" manner: a primary
     * palette of the seed's hue at chroma 36, secondary at chroma 16, tertiary
     * turned 60° at chroma 24, neutrals at chroma 6 and 8, error at hue 25 and
     * chroma 84; each role takes a fixed tone of its palette (accents 80 on 20,
     * containers 30 on 90, fixed roles 90/80 on 10/30, surface 6 on 90,
     * containers 4–22, outline 60, outline variant 30). See TonalPalette for
     * the colour model.
     */
    [[nodiscard]] static TirColorScheme darkFromSeed(QRgb seed);

    bool operator==(const TirColorScheme &) const = default;
};

} // namespace tirven
