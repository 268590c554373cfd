/*
 * Draws a small set of line icons with vector strokes, either as a widget that remembers its kind
 * or through a static call that needs no widget. The widget's paint hook hands its stored kind to
 * the static painter, so both ways give the same picture. Every shape is written in grid units and
 * scaled to the requested side.
 */
#include "ui/pages/planning/planning_glyph.h"

#include <QPainter>
#include <QPainterPath>

namespace tirven {

PlanningGlyph::PlanningGlyph(Kind kind, QWidget *parent)
    : TirPaintedIcon(parent)
    , _kind(kind)
{
}

void PlanningGlyph::setKind(Kind kind)
{
    // Setting the kind already shown schedules no repaint.
    if (_kind == kind)
        return;
    _kind = kind;
    update();
}

void PlanningGlyph::paintIcon(QPainter &painter, qreal side, const QColor &color) const
{
    paint(painter, side, _kind, color);
}

void PlanningGlyph::paint(QPainter &painter, qreal side, Kind kind, const QColor &color)
{
    // The save and the restore at the end enclose the scale, pen and brush changes, so the
    // caller's painter comes back as it was.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    scaleToIconGrid(painter, side);
    // The width counts in grid units because the scale is already set: an icon twice as large gets
    // strokes twice as thick.
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (kind) {
    case Kind::flag: {
        // The pole also closes the cloth, whose path is left open between (5, 13) and (5, 4).
        painter.drawLine(QPointF(5, 3), QPointF(5, 21));
        QPainterPath cloth;
        cloth.moveTo(5, 4);
        cloth.lineTo(19, 4);
        cloth.lineTo(16, 8.5);
        cloth.lineTo(19, 13);
        cloth.lineTo(5, 13);
        painter.drawPath(cloth);
        break;
    }
    case Kind::plus:
        painter.drawLine(QPointF(12, 5), QPointF(12, 19));
        painter.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case Kind::tune:
        for (const auto &[y, knob] : {std::pair{6.0, 15.0}, {12.0, 8.0}, {18.0, 13.0}}) {
            painter.drawLine(QPointF(3, y), QPointF(21, y));
            painter.setBrush(color);
            painter.drawEllipse(QPointF(knob, y), 2, 2);
            painter.setBrush(Qt::NoBrush);
        }
        break;
    case Kind::edit: {
        QPainterPath pencil;
        pencil.moveTo(4, 20);
        pencil.lineTo(5, 15.5);
        pencil.lineTo(15.5, 5);
        pencil.lineTo(19, 8.5);
        pencil.lineTo(8.5, 19);
        pencil.closeSubpath();
        painter.drawPath(pencil);
        painter.drawLine(QPointF(13, 7.5), QPointF(16.5, 11));
        break;
    }
    case Kind::more:
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (const qreal y : {5.5, 12.0, 18.5})
            painter.drawEllipse(QPointF(12, y), 1.9, 1.9);
        break;
    case Kind::event:
        painter.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2.5, 2.5);
        painter.drawLine(QPointF(3.5, 9.5), QPointF(20.5, 9.5));
        painter.drawLine(QPointF(8, 3), QPointF(8, 6.5));
        painter.drawLine(QPointF(16, 3), QPointF(16, 6.5));
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(13, 13.5, 4, 4), 0.8, 0.8);
        break;
    case Kind::box:
        painter.drawRoundedRect(QRectF(4, 4, 16, 16), 4, 4);
        break;
    case Kind::ticked:
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(3, 3, 18, 18), 4.5, 4.5);
        // The tick has a fixed dark colour, since in `color` it would vanish into the box just
        // filled with it.
        painter.setPen(QPen(QColor(0xFF10151E), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(QPolygonF({{7.5, 12.2}, {10.6, 15.3}, {16.8, 8.8}}));
        break;
    }
    painter.restore();
}

} // namespace tirven
