/*
 * Draws each icon by collecting the strokes of its kind in one path and stroking that path at the
 * end with a round pen. The coordinates are on the grid that scaleToIconGrid() sets up, so the
 * shapes don't depend on the size asked for. Two kinds also have filled dots: they draw their
 * strokes early and go on with an empty path.
 */
#include "ui/pages/insights/insights_glyph.h"

#include <QPainter>
#include <QPainterPath>

namespace tirven {

InsightsGlyph::InsightsGlyph(InsightsGlyphKind kind, QWidget *parent)
    : TirPaintedIcon(parent)
    , _kind(kind)
{
}

// The same kind again causes no repaint, so a caller may set it on every refresh, as the insights
// page does.
void InsightsGlyph::setKind(InsightsGlyphKind kind)
{
    if (kind == _kind)
        return;
    _kind = kind;
    update();
}

void InsightsGlyph::paintIcon(QPainter &painter, qreal side, const QColor &color) const
{
    // Paired with the restore at the end, so the caller gets back its own scale, pen and brush.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    scaleToIconGrid(painter, side);
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // drawPath() fills open paths too, as if they were closed; a brush here would turn the lines
    // into solid areas.
    painter.setBrush(Qt::NoBrush);
    QPainterPath path;
    // The head is one stroke through the tip, so its two sides meet in a round join at the end of
    // the shaft.
    const auto arrow = [&path](QPointF from, QPointF to, QPointF headA, QPointF headB) {
        path.moveTo(from);
        path.lineTo(to);
        path.moveTo(headA);
        path.lineTo(to);
        path.lineTo(headB);
    };
    switch (_kind) {
    case InsightsGlyphKind::edit:
        path.moveTo(4, 20);
        path.lineTo(4, 16.5);
        path.lineTo(15.5, 5);
        path.lineTo(19, 8.5);
        path.lineTo(7.5, 20);
        path.closeSubpath();
        path.moveTo(13, 7.5);
        path.lineTo(16.5, 11);
        break;
    case InsightsGlyphKind::remove:
        path.moveTo(5, 7);
        path.lineTo(19, 7);
        path.moveTo(10, 7);
        path.lineTo(10, 4.5);
        path.lineTo(14, 4.5);
        path.lineTo(14, 7);
        path.moveTo(7, 7);
        path.lineTo(8, 20);
        path.lineTo(16, 20);
        path.lineTo(17, 7);
        break;
    case InsightsGlyphKind::filter:
        path.moveTo(4, 6);
        path.lineTo(20, 6);
        path.moveTo(7, 12);
        path.lineTo(17, 12);
        path.moveTo(10, 18);
        path.lineTo(14, 18);
        break;
    case InsightsGlyphKind::expand:
        path.moveTo(7, 10);
        path.lineTo(12, 15);
        path.lineTo(17, 10);
        break;
    case InsightsGlyphKind::history:
        path.addEllipse(QPointF(12, 12), 8, 8);
        path.moveTo(12, 7.5);
        path.lineTo(12, 12);
        path.lineTo(15, 14);
        break;
    case InsightsGlyphKind::trendUp:
        path.moveTo(3, 17);
        path.lineTo(9, 11);
        path.lineTo(13, 15);
        path.lineTo(20, 8);
        path.moveTo(15, 8);
        path.lineTo(20, 8);
        path.lineTo(20, 13);
        break;
    case InsightsGlyphKind::trendDown:
        path.moveTo(3, 7);
        path.lineTo(9, 13);
        path.lineTo(13, 9);
        path.lineTo(20, 16);
        path.moveTo(15, 16);
        path.lineTo(20, 16);
        path.lineTo(20, 11);
        break;
    case InsightsGlyphKind::trendFlat:
        arrow(QPointF(4, 12), QPointF(20, 12), QPointF(16, 8), QPointF(16, 16));
        break;
    case InsightsGlyphKind::insights:
        path.moveTo(4, 18);
        path.lineTo(9, 12);
        path.lineTo(13, 15);
        path.lineTo(20, 6);
        // The line is drawn before the brush is set, or the area under it would be filled. The
        // emptied path then leaves the last drawPath() nothing to add.
        painter.drawPath(path);
        path = QPainterPath();
        painter.setBrush(color);
        // The pen of width 2 is still on and adds 1 around each dot, so a radius of 1.3 shows as
        // 2.3.
        for (const QPointF &p : {QPointF(9, 12), QPointF(13, 15), QPointF(20, 6)})
            painter.drawEllipse(p, 1.3, 1.3);
        break;
    case InsightsGlyphKind::info:
        path.addEllipse(QPointF(12, 12), 8.5, 8.5);
        path.moveTo(12, 11);
        path.lineTo(12, 16.5);
        painter.drawPath(path);
        path = QPainterPath();
        // Without the pen the dot keeps its exact radius of 1.2; a stroke would make it nearly
        // twice as large.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QPointF(12, 7.8), 1.2, 1.2);
        break;
    }
    painter.drawPath(path);
    painter.restore();
}

} // namespace tirven
