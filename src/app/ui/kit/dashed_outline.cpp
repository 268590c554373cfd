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

QPainterPath DashedOutline::dashPath(const QSizeF &size)
{
    const QPainterPath contour = outline(size);
    QPainterPath result;
    const qreal length = contour.length();
    if (length <= 0)
        return result;
    // Each dash follows the curve through a few points; half a unit apart is finer than a pixel.
    for (const DashSpan &dash : dashes(length)) {
        result.moveTo(contour.pointAtPercent(contour.percentAtLength(dash.from)));
        const int pieces = std::max(1, int(std::ceil((dash.to - dash.from) / 0.5)));
        for (int i = 1; i <= pieces; ++i) {
            const qreal at = dash.from + (dash.to - dash.from) * i / pieces;
            result.lineTo(contour.pointAtPercent(contour.percentAtLength(at)));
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
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(_color, kStroke, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    painter.drawPath(_dashes);
}

void DashedOutline::resizeEvent(QResizeEvent *event)
{
    _dashes = dashPath(size());
    QWidget::resizeEvent(event);
}

} // namespace tirven
