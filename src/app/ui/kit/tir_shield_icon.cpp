/*
 * Paints a shield whose outline is always stroked and whose inside is tinted by a fill level. The
 * widget stores the level and passes it to the static paint.
 */
#include "ui/kit/tir_shield_icon.h"

#include "ui/kit/svg_outline.h"
#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_colors.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

TirShieldIcon::TirShieldIcon(qreal fill, QWidget *parent)
    : TirPaintedIcon(parent)
    , _fill(fill)
{
    setObjectName(u"tir-shield"_s);
}

void TirShieldIcon::setFill(qreal fill)
{
    if (fill == _fill)
        return;
    _fill = fill;
    update();
}

void TirShieldIcon::paintIcon(QPainter &painter, qreal side, const QColor &color) const
{
    paint(painter, side, color, _fill);
}

void TirShieldIcon::paint(QPainter &painter, qreal side, const QColor &color, qreal fill)
{
    static const QPainterPath path = svgOutline(
        {u"M12 3a12 12 0 0 0 8.5 3a12 12 0 0 1 -8.5 15a12 12 0 0 1 -8.5 -15a12 12 0 0 0 8.5 -3"_s});
    painter.save();
    scaleToIconGrid(painter, side);
    // The level sets the tint's opacity, not how high it reaches: 0.5 asks for half the colour's
    // alpha, 1.7 counts as 1, and 0 or less paints no tint.
    if (fill > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(TirColors::scaleAlpha(color, std::clamp(fill, 0.0, 1.0)));
        painter.drawPath(path);
    }
    // Stroked after the tint, so that the tint does not cover the inner half of the line.
    painter.setPen(thinStroke(color));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

} // namespace tirven
