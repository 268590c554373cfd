/*
 * Strokes the reset outline in the given colour, through the widget or through the static paint on
 * its own.
 */
#include "ui/kit/tir_reset_icon.h"

#include "ui/kit/svg_outline.h"
#include "ui/kit/tir_buttons.h"

#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace tirven {

TirResetIcon::TirResetIcon(QWidget *parent)
    : TirPaintedIcon(parent)
{
    setObjectName(u"tir-reset"_s);
}

void TirResetIcon::paintIcon(QPainter &painter, qreal side, const QColor &color) const
{
    paint(painter, side, color);
}

void TirResetIcon::paint(QPainter &painter, qreal side, const QColor &color)
{
    // Parsed once, on the first paint, and reused by later ones; size and colour are applied to
    // the painter instead.
    static const QPainterPath path = svgOutline({u"M4.05 11a8 8 0 1 1 .5 4m-.5 5v-5h5"_s});
    painter.save();
    scaleToIconGrid(painter, side);
    painter.setPen(thinStroke(color));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

} // namespace tirven
