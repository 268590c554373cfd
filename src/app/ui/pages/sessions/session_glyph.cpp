/*
 * Draws the icons as vector shapes on the shared icon grid. A widget's paint goes through
 * `paintIcon`, which gives the static `paint` to the picture cache as its drawing callback, so the
 * shapes are built only when no kept picture fits or the painter cannot take a copy. The kind is
 * the only state here, and changing it schedules a repaint.
 */
#include "ui/pages/sessions/session_glyph.h"

#include "ui/pages/sessions/session_picture_cache.h"

#include <QPainter>
#include <QPainterPath>

namespace tirven {

SessionGlyph::SessionGlyph(Kind kind, QWidget *parent)
    : TirPaintedIcon(parent)
    , _kind(kind)
{
}

void SessionGlyph::setKind(Kind kind)
{
    if (_kind == kind)
        return;
    _kind = kind;
    update();
}

void SessionGlyph::paintIcon(QPainter &painter, qreal side, const QColor &color) const
{
    // Every tile of the queue shows the same few glyphs: painted once, then copied.
    const Kind kind = _kind;
    // The key must name all that changes the pixels besides size, ratio and hints, which the cache
    // compares itself: `play` gives "session-glyph-2-" and the colour in hex.
    SessionPictureCache::paint(painter, QPointF(0, 0), QSizeF(side, side),
                               QStringLiteral("session-glyph-%1-").arg(int(kind))
                                   + QString::number(quint64(color.rgba64()), 16),
                               [side, kind, color](QPainter &into) { paint(into, side, kind, color); });
}

void SessionGlyph::paint(QPainter &painter, qreal side, Kind kind, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    scaleToIconGrid(painter, side);
    QPen pen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (kind) {
    case Kind::bell: {
        QPainterPath bell;
        // The outline mirrors around x = 12: the right side stands at 17.5, the left at 6.5.
        bell.moveTo(5, 17);
        bell.lineTo(19, 17);
        bell.cubicTo(17.5, 15.5, 17.5, 14, 17.5, 11.5);
        bell.cubicTo(17.5, 7.5, 15, 5, 12, 5);
        bell.cubicTo(9, 5, 6.5, 7.5, 6.5, 11.5);
        bell.cubicTo(6.5, 14, 6.5, 15.5, 5, 17);
        bell.closeSubpath();
        painter.drawPath(bell);
        painter.drawLine(QPointF(12, 3), QPointF(12, 5));
        // Angles count sixteenths of a degree, anticlockwise from three o'clock, so this is the
        // lower half of the circle.
        painter.drawArc(QRectF(10, 17.5, 4, 4), 180 * 16, 180 * 16);
        // The ringing strokes on both sides.
        painter.drawArc(QRectF(1.5, 4.5, 6, 10), 120 * 16, 60 * 16);
        painter.drawArc(QRectF(16.5, 4.5, 6, 10), 0, 60 * 16);
        break;
    }
    case Kind::expand:
        painter.drawPolyline(QPolygonF{QPointF(14, 4), QPointF(20, 4), QPointF(20, 10)});
        painter.drawLine(QPointF(20, 4), QPointF(13.5, 10.5));
        painter.drawPolyline(QPolygonF{QPointF(10, 20), QPointF(4, 20), QPointF(4, 14)});
        painter.drawLine(QPointF(4, 20), QPointF(10.5, 13.5));
        break;
    case Kind::play: {
        // The pen stays on, so its round joins soften the corners; `pause` drops it to keep the
        // bars 4 units wide.
        painter.setBrush(color);
        QPainterPath triangle;
        triangle.moveTo(8, 5);
        triangle.lineTo(19, 12);
        triangle.lineTo(8, 19);
        triangle.closeSubpath();
        painter.drawPath(triangle);
        break;
    }
    case Kind::pause:
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(6.5, 5, 4, 14), 1, 1);
        painter.drawRoundedRect(QRectF(13.5, 5, 4, 14), 1, 1);
        break;
    case Kind::check:
        painter.drawPolyline(QPolygonF{QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19.5, 7)});
        break;
    }
    painter.restore();
}

} // namespace tirven
