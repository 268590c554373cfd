/*
 * Holds the size, colour and motion of a painted icon and prepares the painter for the subclass's
 * paintIcon. Setters skip equal values, so repeating one costs no repaint.
 */
#include "ui/kit/tir_painted_icon.h"

#include "ui/kit/tir_colors.h"

#include <QPainter>

#include <cmath>

namespace tirven {

TirPaintedIcon::TirPaintedIcon(QWidget *parent)
    : QWidget(parent)
{
    // Icons are pictures: the control that shows one takes the input.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TirPaintedIcon::setIconSize(std::optional<qreal> size)
{
    if (size == _size)
        return;
    _size = size;
    // The size hint depends on the icon size, so the layout must ask for it again.
    updateGeometry();
    update();
}

QColor TirPaintedIcon::color() const
{
    return _color.value_or(QColor::fromRgba(TirColors::lightInk));
}

void TirPaintedIcon::setColor(std::optional<QColor> color)
{
    if (color == _color)
        return;
    _color = color;
    update();
}

void TirPaintedIcon::setMotion(const QTransform &motion)
{
    if (motion == _motion)
        return;
    _motion = motion;
    update();
}

QSize TirPaintedIcon::sizeHint() const
{
    // Rounds up so that a fractional size is not cut off: 18.5 gives 19.
    const int side = int(std::ceil(iconSize()));
    return QSize(side, side);
}

void TirPaintedIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = iconSize();
    const QPointF centre = QRectF(rect()).center();
    // Points pass through these steps in reverse: the square is first shifted to put its middle at
    // the origin, then moved by _motion, then brought to the widget's centre. That makes a
    // rotation spin the icon in place.
    painter.translate(centre);
    painter.setTransform(_motion, true);
    painter.translate(-side / 2, -side / 2);
    paintIcon(painter, side, color());
}

void scaleToIconGrid(QPainter &painter, qreal side)
{
    const qreal scale = side / 24.0;
    painter.scale(scale, scale);
}

} // namespace tirven
