/*
 * Draws the line icons as vector paths on a 24-unit grid. Both the widget's paintIcon() and direct
 * callers go through the static paint(), which scales the painter to the wanted side and strokes
 * the path that siteIconPath() builds for the glyph.
 */
#include "ui/pages/sites/site_blocker_icon.h"

#include "ui/kit/tir_buttons.h"

#include <QPainter>
#include <QPainterPath>

namespace tirven {

namespace {

QPainterPath siteIconPath(SiteBlockerGlyph glyph)
{
    QPainterPath path;
    switch (glyph) {
    case SiteBlockerGlyph::lockClosed:
    case SiteBlockerGlyph::lockOpen:
        path.addRoundedRect(QRectF(5, 11, 14, 10), 2, 2);
        path.moveTo(8, 11);
        // The left leg rises to y 7.5 and the negative sweep carries the arc clockwise over the
        // top to (16, 7.5). Only the closed lock then comes down to the body at y 11; the open one
        // stops 3.5 units above it.
        path.lineTo(8, 7.5);
        path.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
        if (glyph == SiteBlockerGlyph::lockClosed)
            path.lineTo(16, 11);
        path.addEllipse(QPointF(12, 16), 0.6, 0.6);
        break;
    case SiteBlockerGlyph::plus:
        path.moveTo(12, 5);
        path.lineTo(12, 19);
        path.moveTo(5, 12);
        path.lineTo(19, 12);
        break;
    case SiteBlockerGlyph::cross:
        path.moveTo(7, 7);
        path.lineTo(17, 17);
        path.moveTo(17, 7);
        path.lineTo(7, 17);
        break;
    case SiteBlockerGlyph::verifiedUser:
        path.moveTo(12, 3);
        path.lineTo(19, 6);
        path.lineTo(19, 11);
        path.cubicTo(19, 15.5, 16, 19, 12, 21);
        path.cubicTo(8, 19, 5, 15.5, 5, 11);
        path.lineTo(5, 6);
        path.closeSubpath();
        path.moveTo(9, 12);
        path.lineTo(11, 14);
        path.lineTo(15, 10);
        break;
    }
    return path;
}

} // namespace

SiteBlockerIcon::SiteBlockerIcon(SiteBlockerGlyph glyph, QWidget *parent)
    : TirPaintedIcon(parent)
    , _glyph(glyph)
{
}

void SiteBlockerIcon::setGlyph(SiteBlockerGlyph glyph)
{
    // An unchanged glyph asks for no repaint.
    if (_glyph == glyph)
        return;
    _glyph = glyph;
    update();
}

void SiteBlockerIcon::paintIcon(QPainter &painter, qreal side, const QColor &color) const
{
    paint(painter, side, _glyph, color);
}

void SiteBlockerIcon::paint(QPainter &painter, qreal side, SiteBlockerGlyph glyph, const QColor &color)
{
    // Scale, pen and brush change below, so the caller's painter state is saved here and put back
    // at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    scaleToIconGrid(painter, side);
    painter.setPen(thinStroke(color));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(siteIconPath(glyph));
    painter.restore();
}

} // namespace tirven
