/*
 * Draws the flashcard glyph from paths that are built once and shared by every instance. The
 * widget holds only the stacked flag and hands its painting to the static `paint`, which can also
 * draw the glyph without a widget. The shapes are laid out on a 24-unit grid, and the painter is
 * scaled to it before anything is stroked.
 */
#include "ui/kit/tir_card_glyph.h"

#include "ui/kit/tir_buttons.h"

#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

struct CardPaths {
    QPainterPath card;
    QPainterPath star;
    QPainterPath frontCard;
    QPainterPath rearCard;
    QPainterPath frontStar;
    QPainterPath behindFront;
};

// A turn by `degrees` about the foot of the fan, (12.75, 19).
QTransform fan(qreal degrees)
{
    // Each call applies before the earlier ones, so a point is first moved to the origin, then
    // turned, then moved back. Positive degrees turn clockwise on screen: fan(10) takes the card's
    // centre from (12.75, 11) to about (14.1, 11.1).
    return QTransform().translate(12.75, 19).rotate(degrees).translate(-12.75, -19);
}

const CardPaths &cardPaths()
{
    static const CardPaths paths = [] {
        CardPaths p;
        p.card.addRoundedRect(QRectF(12.75 - 7.5, 11 - 4.5, 15, 9), 1.5, 1.5);
        // The four points, top, right, bottom, left, joined and closed.
        p.star.moveTo(12.75, 7.6);
        p.star.lineTo(16.15, 11);
        p.star.lineTo(12.75, 14.4);
        p.star.lineTo(9.35, 11);
        p.star.closeSubpath();
        p.frontCard = fan(10).map(p.card);
        p.rearCard = fan(-16).map(p.card);
        p.frontStar = fan(10).map(p.star);
        QPainterPath square;
        square.addRect(0, 0, 24, 24);
        // The grid square without the front card: the area where lines of the rear card may show.
        p.behindFront = square.subtracted(p.frontCard);
        return p;
    }();
    return paths;
}

} // namespace

TirCardGlyph::TirCardGlyph(bool stacked, const QColor &color, qreal size, QWidget *parent)
    : TirPaintedIcon(parent)
    , _stacked(stacked)
{
    setObjectName(stacked ? u"card-glyph-stacked"_s : u"card-glyph-single"_s);
    setColor(color);
    setIconSize(size);
}

void TirCardGlyph::setStacked(bool stacked)
{
    if (stacked == _stacked)
        return;
    _stacked = stacked;
    // The name is a key for the current form, so it has to change along with the flag.
    setObjectName(stacked ? u"card-glyph-stacked"_s : u"card-glyph-single"_s);
    update();
}

void TirCardGlyph::paintIcon(QPainter &painter, qreal side, const QColor &color) const
{
    paint(painter, side, _stacked, color);
}

void TirCardGlyph::paint(QPainter &painter, qreal side, bool stacked, const QColor &color)
{
    const CardPaths &p = cardPaths();
    painter.save();
    scaleToIconGrid(painter, side);
    painter.setPen(thinStroke(color));
    painter.setBrush(Qt::NoBrush);
    if (stacked) {
        painter.save();
        // Nothing is filled, so the front card cannot cover the rear one; the clip cuts the rear
        // lines instead. Intersecting keeps a clip the caller has set.
        painter.setClipPath(p.behindFront, Qt::IntersectClip);
        painter.drawPath(p.rearCard);
        // Drops the clip before the front card is drawn, or the inner half of its outline and its
        // star would be cut away.
        painter.restore();
        painter.drawPath(p.frontCard);
        painter.drawPath(p.frontStar);
    } else {
        // Moves the upright card's centre from (12.75, 11) to (12, 12), the middle of the grid.
        painter.translate(-0.75, 1);
        painter.drawPath(p.card);
        painter.drawPath(p.star);
    }
    painter.restore();
}

} // namespace tirven
