/*
 * Builds the button styles as plain values whose colours are functions of the interaction state.
 * Where a resolver tests several states, disabled comes first and the first match wins, so the
 * order of the tests is part of the look. The accent style starts from the neutral one and
 * replaces its colours and border, while all of them share a single focus overlay.
 */
#include "ui/kit/tir_buttons.h"

#include "ui/kit/tir_fonts.h"

namespace tirven {

namespace {

QColor white(qreal alpha)
{
    return TirColors::withAlpha(Qt::white, alpha);
}

// True when at least one of the flags in `of` is set, not only when all are.
bool any(TirStates s, TirStates of)
{
    return bool(s & of);
}

// The text of the neutral and accent buttons.
QFont filledButtonFont()
{
    return TirFonts::text(14, 600);
}

} // namespace

// Both colours are captured by value, so the resolver may outlive the arguments. Disabled replaces
// the alpha rather than scaling it: a `color` already at 0.5 still ends at 0.4.
TirStateColor tirHoverForeground(const QColor &color, const QColor &hover)
{
    return [color, hover](TirStates s) {
        if (s & TirState::disabled)
            return TirColors::withAlpha(color, 0.4);
        if (any(s, TirState::hovered | TirState::focused))
            return hover;
        return color;
    };
}

const TirStateColor &tirQuietOverlay()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid; styles copy it.
    static const TirStateColor overlay = [](TirStates s) {
        return (s & TirState::focused) ? white(0.1) : QColor(Qt::transparent);
    };
    return overlay;
}

TirButtonStyle tirTextButtonStyle(const QColor &color)
{
    // Background and side stay empty, which the style resolves to transparent and no border.
    TirButtonStyle style;
    // Text, padding and size are the toolkit's text-button defaults.
    style.font = TirFonts::text(14, 500, 0.1);
    style.padding = QMarginsF(12, 8, 12, 8);
    style.minimumSize = QSizeF(64, 40);
    style.foreground = [color](TirStates s) {
        if (s & TirState::disabled)
            return white(0.36);
        // A channel of 55 moves 35% of the way to 255: 55 + 200 × 0.35 = 125.
        if (any(s, TirState::hovered | TirState::focused))
            return TirColors::blend(color, Qt::white, 0.35);
        return color;
    };
    style.overlay = tirQuietOverlay();
    style.radius = 4;
    return style;
}

TirButtonStyle tirNeutralButtonStyle()
{
    TirButtonStyle style;
    style.font = filledButtonFont();
    style.background = [](TirStates s) {
        if (s & TirState::disabled)
            return white(0.03);
        // Pressed goes before hovered because a button under a pressing pointer is normally both;
        // the other way round the veil would stay at 0.09 instead of dropping to 0.04.
        if (s & TirState::pressed)
            return white(0.04);
        if (s & TirState::hovered)
            return white(0.09);
        return white(0.06);
    };
    style.foreground = [](TirStates s) {
        if (s & TirState::disabled)
            return white(0.36);
        if (s & TirState::pressed)
            return TirColors::withAlpha(QColor::fromRgba(TirColors::lightInk), 0.78);
        return QColor::fromRgba(TirColors::lightInk);
    };
    style.side = [](TirStates s) -> std::optional<TirBorderSide> {
        return TirBorderSide{TirColors::hairline((s & TirState::disabled) ? 0.05 : 0.1), 1};
    };
    style.overlay = tirQuietOverlay();
    style.padding = QMarginsF(16, 0, 16, 0);
    style.minimumSize = QSizeF(0, 36);
    style.radius = 4;
    return style;
}

TirButtonStyle tirAccentButtonStyle(const QColor &color)
{
    // Font, padding, minimum size, radius and overlay carry over, so changing them in the neutral
    // style changes this one too.
    TirButtonStyle style = tirNeutralButtonStyle();
    style.background = [color](TirStates s) {
        if (s & TirState::disabled)
            return white(0.06);
        if (s & TirState::pressed)
            return TirColors::blend(color, Qt::black, 0.12);
        if (s & TirState::hovered)
            return TirColors::blend(color, Qt::white, 0.1);
        return color;
    };
    style.foreground = [](TirStates s) {
        return (s & TirState::disabled) ? white(0.36) : QColor::fromRgba(TirColors::darkInk);
    };
    style.side = [](TirStates) -> std::optional<TirBorderSide> { return TirBorderSide{white(0.12), 1}; };
    return style;
}

TirButtonStyle tirBareIconStyle(const QColor &color, const QColor &hover)
{
    TirButtonStyle style;
    style.foreground = tirHoverForeground(color, hover);
    style.overlay = tirQuietOverlay();
    style.padding = QMarginsF();
    style.minimumSize = QSizeF(36, 36);
    style.fixedSize = QSizeF(36, 36);
    style.iconSize = 20;
    style.circle = true;
    return style;
}

QPen thinStroke(const QColor &color)
{
    // The width is not cosmetic, so it grows with the painter's scale: at twice the size the line
    // is 3 pixels wide.
    QPen pen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    return pen;
}

} // namespace tirven
