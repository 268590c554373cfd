#include "ui/kit/tir_line_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace tirven {

TirLineIcon::TirLineIcon(TirLineGlyph glyph, QWidget *parent)
    : TirPaintedIcon(parent)
    , _glyph(glyph)
{
}

void TirLineIcon::paintIcon(QPainter &painter, qreal side, const QColor &color) const
{
    paint(painter, side, _glyph, color);
}

void TirLineIcon::paint(QPainter &painter, qreal side, TirLineGlyph glyph, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    scaleToIconGrid(painter, side);
    QPen pen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (glyph) {
    case TirLineGlyph::calendar:
        painter.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2.5, 2.5);
        painter.drawLine(QPointF(3.5, 10), QPointF(20.5, 10));
        painter.drawLine(QPointF(8, 3), QPointF(8, 7));
        painter.drawLine(QPointF(16, 3), QPointF(16, 7));
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (const QPointF dot :
             {QPointF(8, 14), QPointF(12, 14), QPointF(16, 14), QPointF(8, 17.5), QPointF(12, 17.5)})
            painter.drawEllipse(dot, 1.1, 1.1);
        break;
    case TirLineGlyph::arrowUpward:
        painter.drawLine(QPointF(12, 20), QPointF(12, 4.5));
        painter.drawPolyline(QList<QPointF>{{5.5, 11}, {12, 4.5}, {18.5, 11}});
        break;
    case TirLineGlyph::personOutline: {
        painter.drawEllipse(QPointF(12, 8), 3.8, 3.8);
        QPainterPath body;
        body.moveTo(4.5, 20);
        body.cubicTo(4.5, 15.2, 8.2, 14, 12, 14);
        body.cubicTo(15.8, 14, 19.5, 15.2, 19.5, 20);
        body.closeSubpath();
        painter.drawPath(body);
        break;
    }
    case TirLineGlyph::chevronLeft:
        painter.drawPolyline(QList<QPointF>{{14.5, 6}, {8.5, 12}, {14.5, 18}});
        break;
    case TirLineGlyph::chevronRight:
        painter.drawPolyline(QList<QPointF>{{9.5, 6}, {15.5, 12}, {9.5, 18}});
        break;
    case TirLineGlyph::dropDown: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPolygon(QPolygonF(QList<QPointF>{{7, 10}, {17, 10}, {12, 15}}));
        break;
    }
    }
    painter.restore();
}

} // namespace tirven
