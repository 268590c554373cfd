/*
 * Draws the kit's line glyphs from fixed coordinates with one round pen, 2 grid units wide. The
 * widget only remembers its glyph and hands the work to the static paint(), which also serves
 * callers that have a painter but no widget. The painter's state is saved before the grid scale is
 * applied and given back on each way out.
 */
#include "ui/kit/tir_line_icon.h"

#include "ui/kit/tir_shield_icon.h"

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
    // From here on coordinates and pen width are both in grid units, so strokes grow with the
    // icon: at side 48 the 2-unit pen is 4 wide.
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
        // The dots are filled without an outline; the pen would add 1 to their radius of 1.1 and
        // nearly double it.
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
    // The head's stroke ends at 8 + 3.8 + 1 = 12.8 and the body's begins at 14 - 1 = 13, so the
    // two stay just apart.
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
    // The shoulders are an open curve whose ends lie about 8.4 from the centre, within the ring's
    // stroke (8 to 10), so they join it without a gap.
    case TirLineGlyph::accountCircle: {
        painter.drawEllipse(QPointF(12, 12), 9, 9);
        painter.drawEllipse(QPointF(12, 10), 3, 3);
        QPainterPath shoulders;
        shoulders.moveTo(6.6, 18.4);
        shoulders.cubicTo(8, 16, 10, 15, 12, 15);
        shoulders.cubicTo(14, 15, 16, 16, 17.4, 18.4);
        painter.drawPath(shoulders);
        break;
    }
    // Each curve starts where the last one ended; the short ones in the middle cut the notch at
    // the lower right.
    case TirLineGlyph::palette: {
        QPainterPath blob;
        blob.moveTo(12, 3);
        blob.cubicTo(7, 3, 3, 7, 3, 12);
        blob.cubicTo(3, 17, 7, 21, 12, 21);
        blob.cubicTo(13.1, 21, 13.8, 20.2, 13.8, 19.2);
        blob.cubicTo(13.8, 18.4, 13, 17.6, 13, 16.7);
        blob.cubicTo(13, 15.7, 13.7, 15, 14.7, 15);
        blob.lineTo(16.5, 15);
        blob.cubicTo(19, 15, 21, 13, 21, 10.5);
        blob.cubicTo(21, 6.4, 17, 3, 12, 3);
        blob.closeSubpath();
        painter.drawPath(blob);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (const QPointF dot : {QPointF(7, 12), QPointF(9.5, 8), QPointF(14.5, 8), QPointF(17, 11.5)})
            painter.drawEllipse(dot, 1.4, 1.4);
        break;
    }
    case TirLineGlyph::shield:
        // The site blocker's shield, empty: one shield drawing across the app.
        painter.restore();
        // The shield gets the plain side, so the grid scale had to be undone first. Returning here
        // skips the restore after the switch, which would pop a state this function did not save.
        TirShieldIcon::paint(painter, side, color, 0);
        return;
    case TirLineGlyph::update: {
        // A clock whose rim turns back into an arrow: time to bring the program up to date.
        QPainterPath rim;
        const QRectF circle(3.5, 3.5, 17, 17);
        // Angles run counter-clockwise from three o'clock: 300 degrees from 135 end at 75, leaving
        // a 60 degree gap at the top. Without arcMoveTo() a line would be drawn from the origin to
        // the rim.
        rim.arcMoveTo(circle, 135);
        rim.arcTo(circle, 135, 300);
        painter.drawPath(rim);
        painter.drawPolyline(QList<QPointF>{{4.2, 4.6}, {5.6, 6.5}, {7.8, 5.6}});
        painter.drawPolyline(QList<QPointF>{{12, 7.5}, {12, 12}, {15, 14}});
        break;
    }
    // The two chevrons mirror each other about x = 12 (14.5 becomes 9.5, 8.5 becomes 15.5); change
    // them together.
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
    case TirLineGlyph::edit:
        // A pencil lying from the lower left to the upper right.
        painter.drawPolygon(
            QPolygonF(QList<QPointF>{{4, 20}, {4.8, 15.6}, {15.6, 4.8}, {19.2, 8.4}, {8.4, 19.2}}));
        // Both ends lie on the pencil's long edges, where x + y is 20.4 and 27.6; if the outline
        // moves, this line must move with it.
        painter.drawLine(QPointF(13.2, 7.2), QPointF(16.8, 10.8));
        break;
    case TirLineGlyph::addPhoto: {
        // A camera with a plus at its upper right corner.
        QPainterPath body;
        // The outline stays open from (13, 6.5) to (19, 12.5) to leave room for the plus, whose
        // arms reach 3.5 from (19, 6).
        body.moveTo(13, 6.5);
        body.lineTo(9.5, 6.5);
        body.lineTo(8, 8.5);
        body.lineTo(4.5, 8.5);
        body.quadTo(3, 8.5, 3, 10);
        body.lineTo(3, 18.5);
        body.quadTo(3, 20, 4.5, 20);
        body.lineTo(17.5, 20);
        body.quadTo(19, 20, 19, 18.5);
        body.lineTo(19, 12.5);
        painter.drawPath(body);
        painter.drawEllipse(QPointF(11, 14.2), 3.2, 3.2);
        painter.drawLine(QPointF(19, 2.5), QPointF(19, 9.5));
        painter.drawLine(QPointF(15.5, 6), QPointF(22.5, 6));
        break;
    }
    case TirLineGlyph::floatingNote: {
        // A page with a smaller window lifted over its upper right corner.
        QPainterPath page;
        // The page is open at its upper right because nothing erases what lies behind the small
        // window; a closed outline would show through it.
        page.moveTo(10, 6);
        page.lineTo(5, 6);
        page.quadTo(3.5, 6, 3.5, 7.5);
        page.lineTo(3.5, 19);
        page.quadTo(3.5, 20.5, 5, 20.5);
        page.lineTo(16.5, 20.5);
        page.quadTo(18, 20.5, 18, 19);
        page.lineTo(18, 14);
        painter.drawPath(page);
        painter.drawRoundedRect(QRectF(12, 3.5, 8.5, 7), 1.5, 1.5);
        painter.drawLine(QPointF(7, 17), QPointF(12.5, 11.5));
        break;
    }
    case TirLineGlyph::article:
        // A page with three lines of text, the last one shorter.
        painter.drawRoundedRect(QRectF(4.5, 3.5, 15, 17), 2, 2);
        painter.drawLine(QPointF(8, 8.5), QPointF(16, 8.5));
        painter.drawLine(QPointF(8, 12), QPointF(16, 12));
        painter.drawLine(QPointF(8, 15.5), QPointF(13, 15.5));
        break;
    }
    painter.restore();
}

} // namespace tirven
