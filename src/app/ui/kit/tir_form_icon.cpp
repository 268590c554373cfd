/*
 * Strokes each glyph from lines, arcs and paths on a 24-unit grid, with one round-capped pen and
 * no fill. The widget's paintIcon forwards to the static paint, so other widgets can draw the same
 * glyph without creating an icon. The calendar is the exception and is handed to TirLineIcon.
 * Coordinates in the switch are grid units with y pointing down.
 */
#include "ui/kit/tir_form_icon.h"

#include "ui/kit/tir_line_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace tirven {

TirFormIcon::TirFormIcon(TirFormGlyph glyph, QWidget *parent)
    : TirPaintedIcon(parent)
    , _glyph(glyph)
{
}

void TirFormIcon::paintIcon(QPainter &painter, qreal side, const QColor &color) const
{
    paint(painter, side, _glyph, color);
}

void TirFormIcon::paint(QPainter &painter, qreal side, TirFormGlyph glyph, const QColor &color)
{
    // Handed over before the painter is scaled, since TirLineIcon gets the side itself.
    if (glyph == TirFormGlyph::calendar) {
        TirLineIcon::paint(painter, side, TirLineGlyph::calendar, color);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    scaleToIconGrid(painter, side);
    // The width is in grid units too: at a side of 18 the stroke is 2 * 18 / 24 = 1.5 wide. Round
    // caps reach one unit beyond each end point, so the shapes stay clear of the grid's edge.
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (glyph) {
    case TirFormGlyph::timer:
        painter.drawEllipse(QPointF(12, 13.5), 7.5, 7.5);
        painter.drawLine(QPointF(12, 13.5), QPointF(12, 9.5));
        painter.drawLine(QPointF(9.5, 3), QPointF(14.5, 3));
        painter.drawLine(QPointF(18.5, 6.5), QPointF(20, 5));
        break;
    case TirFormGlyph::school: {
        // The polygon closes itself into the flat cap. Its lower left edge passes y = 11 at x = 6,
        // so the gown, starting at 11.2, appears to hang from it; the right side mirrors this at x
        // = 18.
        painter.drawPolygon(QPolygonF({{2, 9}, {12, 4}, {22, 9}, {12, 14}}));
        QPainterPath gown;
        gown.moveTo(6, 11.2);
        gown.lineTo(6, 16);
        gown.cubicTo(6, 18, 9, 19.5, 12, 19.5);
        gown.cubicTo(15, 19.5, 18, 18, 18, 16);
        gown.lineTo(18, 11.2);
        painter.drawPath(gown);
        painter.drawLine(QPointF(22, 9), QPointF(22, 15));
        break;
    }
    case TirFormGlyph::search:
        painter.drawEllipse(QPointF(10.5, 10.5), 6, 6);
        // The ring's lower right rim lies near 14.7 on both axes (10.5 + 6 * 0.707), so a handle
        // starting at 15 joins it.
        painter.drawLine(QPointF(15, 15), QPointF(20.5, 20.5));
        break;
    case TirFormGlyph::close:
        painter.drawLine(QPointF(6, 6), QPointF(18, 18));
        painter.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case TirFormGlyph::plus:
        painter.drawLine(QPointF(12, 5), QPointF(12, 19));
        painter.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case TirFormGlyph::minus:
        painter.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case TirFormGlyph::check:
        painter.drawPolyline(QList<QPointF>{{5, 12.5}, {10, 17.5}, {19.5, 7}});
        break;
    case TirFormGlyph::remove:
        // The lid line, the handle above it, a body narrowing towards the bottom, and two ribs
        // inside.
        painter.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
        painter.drawPolyline(QList<QPointF>{{9, 6.5}, {9.5, 3.5}, {14.5, 3.5}, {15, 6.5}});
        painter.drawPolyline(QList<QPointF>{{6, 6.5}, {7, 20.5}, {17, 20.5}, {18, 6.5}});
        painter.drawLine(QPointF(10.2, 10.5), QPointF(10.2, 16.5));
        painter.drawLine(QPointF(13.8, 10.5), QPointF(13.8, 16.5));
        break;
    case TirFormGlyph::blocked:
        painter.drawEllipse(QPointF(12, 12), 8, 8);
        // Each end lies 5.6 off the centre on both axes, about 7.9 away, so the slash meets the
        // ring of radius 8.
        painter.drawLine(QPointF(6.4, 17.6), QPointF(17.6, 6.4));
        break;
    case TirFormGlyph::schedule:
        painter.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        painter.drawPolyline(QList<QPointF>{{12, 7}, {12, 12}, {15.5, 14}});
        break;
    // Already returned above; the case keeps the switch naming each glyph.
    case TirFormGlyph::calendar:
        break;
    case TirFormGlyph::refresh: {
        // Nearly a full turn, with the arrow head at its open end.
        QPainterPath turn;
        // Angles run anticlockwise from three o'clock, so the arc starts at 60 degrees, near
        // (15.75, 5.5) by the arrow head, and ends at 0, leaving the upper right open. Without
        // arcMoveTo a line from the origin to the arc's start would be drawn.
        turn.arcMoveTo(QRectF(4.5, 4.5, 15, 15), 60);
        turn.arcTo(QRectF(4.5, 4.5, 15, 15), 60, 300);
        painter.drawPath(turn);
        painter.drawPolyline(QList<QPointF>{{15.5, 3}, {16, 6.6}, {12.4, 7.4}});
        break;
    }
    case TirFormGlyph::install:
        painter.drawLine(QPointF(12, 3.5), QPointF(12, 14.5));
        // The middle point equals the shaft's lower end, so head and shaft form one arrow; move
        // them together.
        painter.drawPolyline(QList<QPointF>{{7.5, 10}, {12, 14.5}, {16.5, 10}});
        painter.drawPolyline(QList<QPointF>{{4.5, 15}, {4.5, 19.5}, {19.5, 19.5}, {19.5, 15}});
        break;
    }
    painter.restore();
}

} // namespace tirven
