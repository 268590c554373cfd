/*
 * Draws small line icons as vectors in one colour, so a glyph can be painted at whatever size is
 * asked for. The widget side only remembers which glyph is current and passes it on when its base
 * class asks for a paint. The drawing itself reads no widget state, so other code can paint a
 * glyph with just a painter, a side length and a colour.
 */
#include "ui/pages/online/network_icon.h"

#include <QPainter>
#include <QPainterPath>

#include <numbers>

namespace tirven {

NetworkIcon::NetworkIcon(NetworkGlyph glyph, qreal size, QWidget *parent)
    : TirPaintedIcon(parent)
    , _glyph(glyph)
{
    setIconSize(size);
}

void NetworkIcon::setGlyph(NetworkGlyph glyph)
{
    // Setting the glyph already shown returns early and schedules no repaint.
    if (glyph == _glyph)
        return;
    _glyph = glyph;
    update();
}

void NetworkIcon::paintIcon(QPainter &painter, qreal side, const QColor &color) const
{
    paint(painter, side, _glyph, color);
}

void NetworkIcon::paint(QPainter &painter, qreal side, NetworkGlyph glyph, const QColor &color)
{
    // Pen, brush, transform and render hint all change below; the matching restore hands the
    // painter back as it came. Cases therefore leave with break, not return.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    scaleToIconGrid(painter, side);
    // The width is in grid units, so strokes thicken in proportion as the icon grows.
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // Head and shoulders around the head's centre (x, y). With (10, 7.5, 1) the head has radius
    // 3.2 and the shoulders run from x 4 to 16, peaking at y 13.5 and ending at y 18.5. The path
    // stays open, so no line closes the bottom.
    const auto person = [&](qreal x, qreal y, qreal scale) {
        painter.drawEllipse(QPointF(x, y), 3.2 * scale, 3.2 * scale);
        QPainterPath body;
        body.moveTo(x - 6 * scale, y + 11 * scale);
        body.cubicTo(x - 6 * scale, y + 7 * scale, x - 3 * scale, y + 6 * scale, x, y + 6 * scale);
        body.cubicTo(x + 3 * scale, y + 6 * scale, x + 6 * scale, y + 7 * scale, x + 6 * scale,
                     y + 11 * scale);
        painter.drawPath(body);
    };
    switch (glyph) {
    case NetworkGlyph::search:
        painter.drawEllipse(QPointF(10, 10), 6, 6);
        painter.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
        break;
    case NetworkGlyph::close:
        painter.drawLine(QPointF(6, 6), QPointF(18, 18));
        painter.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case NetworkGlyph::check:
    case NetworkGlyph::done:
        painter.drawPolyline(QList<QPointF>{{5, 12.5}, {10, 17.5}, {19, 7}});
        break;
    case NetworkGlyph::doneAll:
        painter.drawPolyline(QList<QPointF>{{2, 12.5}, {7, 17.5}, {15, 8}});
        // The second tick's short arm is cut to a stub; at full length from (7, 12.5) it would
        // cross the first tick's long arm.
        painter.drawPolyline(QList<QPointF>{{11, 16.5}, {12, 17.5}, {21, 7}});
        break;
    // The braces scope the local path, since later case labels may not jump over its
    // initialisation.
    case NetworkGlyph::send: {
        QPainterPath arrow;
        arrow.moveTo(3.5, 4.5);
        arrow.lineTo(21, 12);
        arrow.lineTo(3.5, 19.5);
        arrow.lineTo(5.5, 12);
        arrow.closeSubpath();
        painter.drawPath(arrow);
        painter.drawLine(QPointF(5.5, 12), QPointF(12, 12));
        break;
    }
    case NetworkGlyph::copy:
        painter.drawRoundedRect(QRectF(8, 8, 12, 13), 2, 2);
        // With no fill, the front sheet can't hide the back one, so only the visible edges are
        // drawn, stopping short of it at 5.
        painter.drawPolyline(QList<QPointF>{{5, 16}, {4, 16}, {4, 3.5}, {15, 3.5}, {15, 5}});
        break;
    case NetworkGlyph::moreVert:
        // Dots are filled without an outline; the pen would add 1 to their radius of 1.9.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (const qreal y : {5.5, 12.0, 18.5})
            painter.drawEllipse(QPointF(12, y), 1.9, 1.9);
        break;
    case NetworkGlyph::personAdd:
        person(10, 7.5, 1);
        painter.drawLine(QPointF(19, 8), QPointF(19, 14));
        painter.drawLine(QPointF(16, 11), QPointF(22, 11));
        break;
    case NetworkGlyph::group:
        person(8.5, 8, 0.9);
        person(16.5, 8, 0.9);
        break;
    case NetworkGlyph::forum:
        painter.drawRoundedRect(QRectF(3, 3.5, 13, 10), 2, 2);
        painter.drawPolyline(QList<QPointF>{{6, 13.5}, {6, 17}, {9.5, 13.5}});
        painter.drawPolyline(
            QList<QPointF>{{18.5, 8}, {21, 8}, {21, 18}, {18, 18}, {18, 21}, {14.5, 18}, {9, 18}, {9, 16}});
        break;
    case NetworkGlyph::login:
        painter.drawPolyline(QList<QPointF>{{13, 4}, {19.5, 4}, {19.5, 20}, {13, 20}});
        painter.drawLine(QPointF(3.5, 12), QPointF(14.5, 12));
        painter.drawPolyline(QList<QPointF>{{10.5, 8}, {14.5, 12}, {10.5, 16}});
        break;
    case NetworkGlyph::schedule:
        painter.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        painter.drawPolyline(QList<QPointF>{{12, 7}, {12, 12}, {15.5, 14}});
        break;
    case NetworkGlyph::errorOutline:
        painter.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        painter.drawLine(QPointF(12, 7.5), QPointF(12, 12.5));
        // The pen is dropped only after the ring and bar, which need it.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QPointF(12, 16.2), 1.2, 1.2);
        break;
    case NetworkGlyph::trophy: {
        QPainterPath cup;
        cup.moveTo(7, 4);
        cup.lineTo(17, 4);
        cup.lineTo(17, 9);
        cup.cubicTo(17, 12, 14.8, 14, 12, 14);
        cup.cubicTo(9.2, 14, 7, 12, 7, 9);
        cup.closeSubpath();
        painter.drawPath(cup);
        painter.drawPolyline(QList<QPointF>{{7, 6}, {4, 6}, {4, 8}, {7, 11}});
        painter.drawPolyline(QList<QPointF>{{17, 6}, {20, 6}, {20, 8}, {17, 11}});
        painter.drawLine(QPointF(12, 14), QPointF(12, 18));
        painter.drawLine(QPointF(8, 20), QPointF(16, 20));
        break;
    }
    case NetworkGlyph::attach: {
        QPainterPath clip;
        clip.moveTo(16, 7);
        clip.lineTo(16, 16);
        // Angles are in degrees from three o'clock, and a negative sweep runs clockwise: this goes
        // from (16, 16) through the bottom to (8, 16), where the next line starts.
        clip.arcTo(QRectF(8, 12, 8, 8), 0, -180);
        clip.lineTo(8, 6);
        clip.arcTo(QRectF(8, 2.5, 6, 6), 180, -180);
        clip.lineTo(14, 15);
        clip.arcTo(QRectF(10, 13, 4, 4), 0, -180);
        clip.lineTo(10, 7);
        painter.drawPath(clip);
        break;
    }
    case NetworkGlyph::back:
        painter.drawLine(QPointF(4.5, 12), QPointF(19.5, 12));
        painter.drawPolyline(QList<QPointF>{{11, 5.5}, {4.5, 12}, {11, 18.5}});
        break;
    case NetworkGlyph::insights:
        painter.drawPolyline(QList<QPointF>{{3, 18}, {9, 11}, {13, 14.5}, {20.5, 6}});
        painter.drawPolyline(QList<QPointF>{{16, 6}, {20.5, 6}, {20.5, 10.5}});
        break;
    case NetworkGlyph::lock:
        painter.drawRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
        // drawArc counts sixteenths of a degree, unlike arcTo. The half turn ends at y 9, and the
        // two short lines carry it down to the body at 10.5.
        painter.drawArc(QRectF(8, 3.5, 8, 11), 0, 180 * 16);
        painter.drawLine(QPointF(8, 9), QPointF(8, 10.5));
        painter.drawLine(QPointF(16, 9), QPointF(16, 10.5));
        break;
    case NetworkGlyph::openInBrowser:
        // The frame stays open between x 9 and 15 to let the arrow's shaft through at 12.
        painter.drawPolyline(QList<QPointF>{{9, 20}, {4, 20}, {4, 4}, {20, 4}, {20, 20}, {15, 20}});
        painter.drawLine(QPointF(4, 8), QPointF(20, 8));
        painter.drawLine(QPointF(12, 11), QPointF(12, 20));
        painter.drawPolyline(QList<QPointF>{{8.5, 14.5}, {12, 11}, {15.5, 14.5}});
        break;
    case NetworkGlyph::openInNew:
        painter.drawPolyline(QList<QPointF>{{11, 4.5}, {4.5, 4.5}, {4.5, 19.5}, {19.5, 19.5}, {19.5, 13}});
        painter.drawLine(QPointF(11, 13), QPointF(19.5, 4.5));
        painter.drawPolyline(QList<QPointF>{{14, 4.5}, {19.5, 4.5}, {19.5, 10}});
        break;
    }
    painter.restore();
}

} // namespace tirven
