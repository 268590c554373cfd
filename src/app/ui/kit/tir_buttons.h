// The four flat button styles of every page and the state resolvers and thin
// stroke they share. No style has a ripple, a shadow or a hover overlay; only
// focus gets a faint overlay (and, from the button base, a line in the button's ink).
#pragma once

#include "ui/kit/tir_button_style.h"
#include "ui/kit/tir_colors.h"

#include <QPen>

namespace tirven {

/** A text button in `color`; lighter while hovered or focused. */
[[nodiscard]] TirButtonStyle tirTextButtonStyle(const QColor &color);
/** A quiet filled button: white veils over the surface, light text. */
[[nodiscard]] TirButtonStyle tirNeutralButtonStyle();
/** A filled button in the accent `color` with dark text. */
[[nodiscard]] TirButtonStyle tirAccentButtonStyle(const QColor &color);
/** A bare round 36 × 36 icon button, icon 20, grey that lightens on hover. */
[[nodiscard]] TirButtonStyle tirBareIconStyle(const QColor &color = QColor::fromRgba(TirColors::muted),
                                              const QColor &hover = QColor::fromRgba(TirColors::lightInk));

/** Disabled: `color` at alpha 0.4; hovered or focused: `hover`; otherwise `color`. */
[[nodiscard]] TirStateColor tirHoverForeground(const QColor &color, const QColor &hover);
/** Focused: white at alpha 0.1; otherwise transparent. */
[[nodiscard]] const TirStateColor &tirQuietOverlay();

/** The stroke of the painted line icons: width 1.5 (in the units the painter is scaled to), round caps and
 * joins. */
[[nodiscard]] QPen thinStroke(const QColor &color);

} // namespace tirven
