#include "ui/kit/dashed_outline.h"

#include "ui/kit/tir_colors.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tirven {

DashedOutline::DashedOutline(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , _color(TirColors::withAlpha(Qt::white, 0.16))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
}

QPainterPath DashedOutline::outline(const QSizeF &size)
{
    QPainterPath path;
    const QRectF box = QRectF(QPointF(0, 0), size).adjusted(0.6, 0.6, -0.6, -0.6);
    if (box.width() > 0 && box.height() > 0)
        path.addRoundedRect(box, kRadius, kRadius);
    return path;
}

QList<DashSpan> DashedOutline::dashes(qreal length)
{
    QList<DashSpan> spans;
    for (qreal at = 0; at < length; at += kPeriod)
        spans.append({at, std::min(at + kDash, length)});
    return spans;
}

namespace {

// One line or curve of a contour, as a path of its own, and where it starts along the contour.
struct DashedOutlinePiece {
    QPainterPath path;
    qreal start = 0;
    qreal length = 0;
};

QList<DashedOutlinePiece> dashedOutlinePieces(const QPainterPath &contour)
{
    QList<DashedOutlinePiece> pieces;
    qreal at = 0;
    for (int i = 1; i < contour.elementCount(); ++i) {
        const QPainterPath::Element &e = contour.elementAt(i);
        QPainterPath piece(contour.elementAt(i - 1));
        if (e.isLineTo()) {
            piece.lineTo(e);
        } else if (e.isCurveTo() && i + 2 < contour.elementCount()) {
            piece.cubicTo(e, contour.elementAt(i + 1), contour.elementAt(i + 2));
            i += 2;
        } else {
            continue;
        }
        const qreal length = piece.length();
        if (length <= 0)
            continue;
        pieces.append({piece, at, length});
        at += length;
    }
    return pieces;
}

} // namespace

QPainterPath DashedOutline::dashPath(const QSizeF &size)
{
    const QPainterPath contour = outline(size);
    QPainterPath result;
    const qreal length = contour.length();
    if (length <= 0)
        return result;
    // A point at a length along the whole contour costs the measure of every piece before it
    // (the curves by subdivision), twice: each point is found in its own piece instead. The
    // points come in order along the contour, so the piece only ever moves on.
    const QList<DashedOutlinePiece> pieces = dashedOutlinePieces(contour);
    if (pieces.isEmpty())
        return result;
    qsizetype current = 0;
    const auto pointAt = [&pieces, &current](qreal distance) {
        while (current + 1 < pieces.size() && distance > pieces[current].start + pieces[current].length)
            ++current;
        const DashedOutlinePiece &piece = pieces[current];
        const qreal along = std::clamp(distance - piece.start, qreal(0), piece.length);
        return piece.path.pointAtPercent(piece.path.percentAtLength(along));
    };
    // Each dash follows the curve through a few points; half a unit apart is finer than a pixel.
    for (const DashSpan &dash : dashes(length)) {
        result.moveTo(pointAt(dash.from));
        const int steps = std::max(1, int(std::ceil((dash.to - dash.from) / 0.5)));
        for (int i = 1; i <= steps; ++i) {
            const qreal at = dash.from + (dash.to - dash.from) * i / steps;
            result.lineTo(pointAt(at));
        }
    }
    return result;
}

void DashedOutline::setColor(const QColor &color)
{
    if (color == _color)
        return;
    _color = color;
    update();
}

void DashedOutline::paintEvent(QPaintEvent *)
{
    if (_dashesSize != size()) {
        _dashes = dashPath(size());
        _dashesSize = size();
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(_color, kStroke, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    painter.drawPath(_dashes);
}

} // namespace tirven
