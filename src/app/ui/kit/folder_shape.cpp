/*
 * Builds the closed outline of a tabbed card and strokes it. `outerPath` holds the geometry and
 * takes the tab's end and the corner radius from `tabEnd` and `radiusFor`; `innerPath` and `paint`
 * call it with a shrunken rectangle. Equality and hash read the same fields, so equal borders hash
 * alike.
 */
#include "ui/kit/folder_shape.h"

#include <QHashFunctions>
#include <QPainter>

#include <algorithm>

namespace tirven {

qreal TirFolderBorder::tabEnd(const QRectF &rect, qreal tabScale)
{
    const qreal w = rect.width();
    // At scale 1 a width of 600 gives 270 (0.45 W), 400 gives 240 (the floor) and 250 gives 200,
    // because the cap of 0.8 W is applied last.
    return rect.left() + std::min(std::max(0.45 * w, 240 * tabScale), 0.8 * w);
}

qreal TirFolderBorder::radiusFor(const QRectF &rect) const
{
    return std::max<qreal>(0, std::min(cornerRadius, std::min(rect.width(), rect.height()) / 4));
}

QPainterPath TirFolderBorder::outerPath(const QRectF &rect) const
{
    const qreal l = rect.left();
    const qreal t = rect.top();
    const qreal r = rect.right();
    const qreal b = rect.bottom();
    const qreal radius = radiusFor(rect);
    const qreal d = 2 * radius;
    const qreal x = tabEnd(rect, tabScale);
    const qreal h = kTabHeight;

    // Qt's angles turn counter-clockwise on screen: a negative sweep runs clockwise.
    QPainterPath path;
    path.moveTo(l, t + radius);
    path.arcTo(QRectF(l, t, d, d), 180, -90);
    path.lineTo(x - kCurveHalfWidth, t);
    // Each control point is level with the end point next to it, so the curve meets both straight
    // edges without a kink.
    path.cubicTo(x - 5.28, t, x + 5.28, t + h, x + kCurveHalfWidth, t + h);
    path.lineTo(r - radius, t + h);
    path.arcTo(QRectF(r - d, t + h, d, d), 90, -90);
    path.lineTo(r, b - radius);
    path.arcTo(QRectF(r - d, b - d, d, d), 0, -90);
    path.lineTo(l + radius, b);
    path.arcTo(QRectF(l, b - d, d, d), 270, -90);
    path.closeSubpath();
    return path;
}

qreal TirFolderBorder::dimension() const
{
    return side ? side->width : 0;
}

QPainterPath TirFolderBorder::innerPath(const QRectF &rect) const
{
    const qreal w = dimension();
    // The tab's end and the radius are worked out anew from the shrunken rectangle, while the tab
    // keeps its full height.
    return outerPath(rect.adjusted(w, w, -w, -w));
}

void TirFolderBorder::paint(QPainter &painter, const QRectF &rect) const
{
    // Qt draws a pen of width 0 as a hairline, so a side without width has to return before the
    // pen is made.
    if (!side || side->width <= 0)
        return;
    // The pen is centred on the path: an inset of half its width puts the stroke's outer edge on
    // `rect`.
    const qreal half = side->width / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(side->color, side->width));
    painter.drawPath(outerPath(rect.adjusted(half, half, -half, -half)));
    painter.restore();
}

TirFolderBorder TirFolderBorder::scaled(qreal t) const
{
    TirFolderBorder result = *this;
    if (result.side)
        result.side->width *= t;
    return result;
}

bool operator==(const TirFolderBorder &a, const TirFolderBorder &b)
{
    const bool sameSide = a.side.has_value() == b.side.has_value()
        && (!a.side || (a.side->color == b.side->color && a.side->width == b.side->width));
    return sameSide && a.cornerRadius == b.cornerRadius && a.tabScale == b.tabScale;
}

size_t qHash(const TirFolderBorder &border, size_t seed)
{
    const QRgb color = border.side ? border.side->color.rgba() : 0;
    // -1 tells a missing side from one of width 0; the two compare as unequal.
    const qreal width = border.side ? border.side->width : -1;
    return qHashMulti(seed, color, width, border.tabScale, border.cornerRadius);
}

} // namespace tirven
