/*
 * Turns an open ring by feeding an endless angle animation into the icon's motion transform, while
 * paintIcon draws the ring itself unrotated. Showing the widget starts the animation unless motion
 * is reduced, and hiding it stops the animation.
 */
#include "ui/kit/tir_spinner.h"

#include "ui/kit/motion.h"

#include <QPainter>
#include <QVariantAnimation>

namespace tirven {

TirSpinner::TirSpinner(QWidget *parent)
    : TirPaintedIcon(parent)
    , _turning(new QVariantAnimation(this))
{
    _turning->setStartValue(0.0);
    _turning->setEndValue(360.0);
    _turning->setDuration(kTurnMs);
    _turning->setLoopCount(-1);
    // The end angle of 360 gives the same picture as 0, so the loop restarts without a jump.
    connect(_turning, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &angle) { setMotion(QTransform().rotate(angle.toReal())); });
}

void TirSpinner::paintIcon(QPainter &painter, qreal side, const QColor &color) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    scaleToIconGrid(painter, side);
    const QRectF ring(4, 4, 16, 16);
    // A faint full ring under three quarters of it in full colour.
    QColor track = color;
    track.setAlphaF(color.alphaF() * 0.25);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(track, 2.5));
    painter.drawEllipse(ring);
    painter.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. Starting
    // at 90 and spanning -270 runs clockwise from the top to nine o'clock, so the upper left
    // quarter shows only the track.
    painter.drawArc(ring, 90 * 16, -270 * 16);
    painter.restore();
}

void TirSpinner::showEvent(QShowEvent *event)
{
    TirPaintedIcon::showEvent(event);
    if (!reducedMotion())
        _turning->start();
}

void TirSpinner::hideEvent(QHideEvent *event)
{
    TirPaintedIcon::hideEvent(event);
    _turning->stop();
    // Back to upright, or a spinner shown again under reduced motion would stand at its last
    // angle.
    setMotion({});
}

} // namespace tirven
