/*
 * Sizes and paints a button from a style that buttonStyle works out afresh on each call, from the
 * kind, the nearest theme and the accent. sizeHint and paintEvent both read that style and share
 * the icon size and gap, so a change to either has to be made in both. The style's colours are
 * functions of the button's states, which paintEvent resolves at the moment of painting.
 */
#include "ui/kit/tir_form_button.h"

#include "ui/kit/surfaces.h"
#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tirven {

namespace {

constexpr qreal kFormIconSize = 18;
constexpr qreal kFormIconGap = 8;

} // namespace

QColor tirDangerColor()
{
    return QColor::fromRgba(0xFFFF6B6B);
}

QColor tirWarningColor()
{
    return QColor::fromRgba(0xFFFFB74D);
}

TirFormButton::TirFormButton(const QString &text, TirFormButtonKind kind, std::optional<TirFormGlyph> leading,
                             QWidget *parent)
    : TirButtonBase(parent)
    , _kind(kind)
    , _leading(leading)
{
    setText(text);
    setAccessibleName(text);
    setSizePolicy(kind == TirFormButtonKind::wide ? QSizePolicy::Expanding : QSizePolicy::Preferred,
                  QSizePolicy::Fixed);
}

// The trailing icon counts towards the size hint, so the layout is told as well as the painting.
void TirFormButton::setTrailing(std::optional<TirFormGlyph> glyph)
{
    _trailing = glyph;
    updateGeometry();
    update();
}

TirButtonStyle TirFormButton::buttonStyle() const
{
    // The theme can be null; each kind then falls back to a kit style.
    const TirThemeRef theme = tirThemeOf(this);
    const QColor accent = brandAccent(this);
    switch (_kind) {
    case TirFormButtonKind::text:
        return theme ? theme->textButton : tirTextButtonStyle(accent);
    case TirFormButtonKind::outlined:
        return theme ? theme->outlinedButton : tirNeutralButtonStyle();
    case TirFormButtonKind::filled:
        return theme ? theme->filledButton : tirAccentButtonStyle(accent);
    case TirFormButtonKind::danger: {
        // Works on a copy of the outlined style, so the changes to it stay with this button. The
        // border keeps its red when disabled and only fades from 0.7 to 0.3 opacity.
        TirButtonStyle style = theme ? theme->outlinedButton : tirNeutralButtonStyle();
        const QColor red = tirDangerColor();
        style.foreground = tirHoverForeground(red, red.lighter(115));
        style.background = {};
        style.side = [red](TirStates s) -> std::optional<TirBorderSide> {
            return TirBorderSide{TirColors::withAlpha(red, s.testFlag(TirState::disabled) ? 0.3 : 0.7), 1};
        };
        return style;
    }
    case TirFormButtonKind::chip:
    case TirFormButtonKind::wide: {
        TirButtonStyle style = theme ? theme->outlinedButton : tirNeutralButtonStyle();
        const QColor border = surfaces(this).controlBorder();
        const bool chip = _kind == TirFormButtonKind::chip;
        // A radius of 17 is half the chip's minimum height of 34, which gives it fully round ends
        // at that height.
        style.font = TirFonts::text(chip ? 13 : 14, chip ? 600 : 500);
        style.padding = chip ? QMarginsF(12, 6, 12, 6) : QMarginsF(14, 10, 14, 10);
        style.minimumSize = QSizeF(0, chip ? 34 : 48);
        style.radius = chip ? 17 : 12;
        // Disabled is tested first, so a chip that is both selected and disabled shows the faded
        // ink.
        style.foreground = [accent](TirStates s) {
            if (s.testFlag(TirState::disabled))
                return TirColors::withAlpha(QColor::fromRgba(TirColors::lightInk), 0.4);
            return s.testFlag(TirState::selected) ? accent.lighter(115)
                                                  : QColor::fromRgba(TirColors::lightInk);
        };
        // Selection wins over hover: a selected button keeps its accent tint and does not lighten
        // under the pointer.
        style.background = [accent, inset = surfaces(this).inset()](TirStates s) {
            if (s.testFlag(TirState::selected))
                return TirColors::over(TirColors::withAlpha(accent, 0.2), inset);
            return s.testFlag(TirState::hovered) ? inset.lighter(120) : inset;
        };
        // Focus shares the accent border with selection, so the fill and ink are what tell the two
        // apart.
        style.side = [accent, border](TirStates s) -> std::optional<TirBorderSide> {
            if (s.testFlag(TirState::selected) || s.testFlag(TirState::focused))
                return TirBorderSide{accent, 1.5};
            return TirBorderSide{border, 1};
        };
        return style;
    }
    }
    // Reached only if the kind holds a value outside the enumeration, since each case above
    // returns.
    return tirNeutralButtonStyle();
}

// Adds padding and 26 units per icon to the label, then applies the style's minimum. A chip with a
// leading icon and a label 40 wide gets 40 + 24 + 26 = 90. Its height is at least 18 + 12 = 30,
// which the minimum raises to 34. Rounding up keeps fractional text widths from being cut.
QSize TirFormButton::sizeHint() const
{
    const TirButtonStyle style = buttonStyle();
    const QFontMetricsF metrics(style.font);
    qreal width = metrics.horizontalAdvance(text()) + style.padding.left() + style.padding.right();
    if (_leading)
        width += kFormIconSize + kFormIconGap;
    if (_trailing)
        width += kFormIconSize + kFormIconGap;
    const qreal height =
        std::max(metrics.height(), kFormIconSize) + style.padding.top() + style.padding.bottom();
    return QSize(int(std::ceil(std::max(width, style.minimumSize.width()))),
                 int(std::ceil(std::max(height, style.minimumSize.height()))));
}

// The wide button may shrink to 120 whatever its label, because paintEvent elides text that
// doesn't fit. The other kinds refuse to go below their full size hint.
QSize TirFormButton::minimumSizeHint() const
{
    if (_kind == TirFormButtonKind::wide)
        return QSize(120, sizeHint().height());
    return sizeHint();
}

void TirFormButton::paintEvent(QPaintEvent *)
{
    const TirButtonStyle style = buttonStyle();
    QPainter painter(this);
    paintBox(painter, style);
    const QColor ink = style.foregroundAt(states());
    QRectF content = QRectF(rect()).marginsRemoved(style.padding);
    const QFontMetricsF metrics(style.font);
    const bool wide = _kind == TirFormButtonKind::wide;
    // Narrow buttons centre icon and label together; the wide one keeps them at its start.
    qreal used = metrics.horizontalAdvance(text()) + (_leading ? kFormIconSize + kFormIconGap : 0);
    // The lower bound of 0 keeps the start at the content's left edge when the label is wider than
    // the space, so it loses its end and not its beginning.
    qreal x = wide ? content.left() : content.left() + std::max(0.0, (content.width() - used) / 2);
    const qreal iconTop = (height() - kFormIconSize) / 2.0;
    if (_leading) {
        painter.save();
        painter.translate(x, iconTop);
        TirFormIcon::paint(painter, kFormIconSize, *_leading, ink);
        painter.restore();
        x += kFormIconSize + kFormIconGap;
    }
    // The trailing icon is pinned to the right edge, and the label's limit then moves left past it
    // and its gap.
    qreal right = content.right();
    if (_trailing) {
        painter.save();
        painter.translate(right - kFormIconSize, iconTop);
        TirFormIcon::paint(painter, kFormIconSize, *_trailing, TirColors::withAlpha(ink, 0.7));
        painter.restore();
        right -= kFormIconSize + kFormIconGap;
    }
    painter.setFont(style.font);
    painter.setPen(ink);
    // Spans the full height, so the label is centred on the same line as the icons regardless of
    // the vertical padding. The width is held at 0 or more for buttons narrower than their icons.
    const QRectF textRect(x, 0, std::max(0.0, right - x), height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     metrics.elidedText(text(), Qt::ElideRight, textRect.width()));
}

} // namespace tirven
