/*
 * Draws the ghost as a single filled path and wraps it in a compact button whose selected state is
 * the on/off value. The click handler changes nothing itself; it runs the callback, and the owner
 * reports the new state through setValue().
 */
#include "ui/kit/tir_ghost_toggle.h"

#include "ui/kit/surfaces.h"
#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_colors.h"

#include <QPainter>
#include <QPainterPath>

namespace tirven {

TirGhostIcon::TirGhostIcon(QWidget *parent)
    : TirPaintedIcon(parent)
{
}

void TirGhostIcon::paintIcon(QPainter &painter, qreal side, const QColor &color) const
{
    paint(painter, QSizeF(side, side), color);
}

void TirGhostIcon::paint(QPainter &painter, const QSizeF &size, const QColor &color)
{
    const qreal w = size.width();
    const qreal h = size.height();
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.moveTo(0.14 * w, 0.95 * h);
    path.lineTo(0.14 * w, 0.45 * h);
    // The head: a clockwise half turn over the top, radius 0.36 w.
    const qreal r = 0.36 * w;
    path.arcTo(QRectF(0.5 * w - r, 0.45 * h - r, 2 * r, 2 * r), 180, -180);
    path.lineTo(0.86 * w, 0.95 * h);
    // The hem is four scallops running back to the left edge. Each curve gets only halfway to its
    // control point, so the notches end at 0.865 h, not 0.78 h.
    path.quadTo(0.76 * w, 0.78 * h, 0.68 * w, 0.95 * h);
    path.quadTo(0.59 * w, 0.78 * h, 0.5 * w, 0.95 * h);
    path.quadTo(0.41 * w, 0.78 * h, 0.32 * w, 0.95 * h);
    path.quadTo(0.24 * w, 0.78 * h, 0.14 * w, 0.95 * h);
    path.closeSubpath();
    const QSizeF eye(0.18 * h, 0.13 * w);
    for (const qreal x : {0.38 * w, 0.62 * w})
        path.addEllipse(QPointF(x, 0.45 * h), eye.width() / 2, eye.height() / 2);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(path);
    painter.restore();
}

TirGhostToggle::TirGhostToggle(bool value, const QString &tooltip, std::function<void()> onPressed,
                               QWidget *parent)
    : TirIconButton(new TirGhostIcon, parent)
    , _onPressed(std::move(onPressed))
{
    TirButtonStyle style;
    style.overlay = tirQuietOverlay();
    style.padding = QMarginsF();
    style.minimumSize = QSizeF(30, 26);
    style.fixedSize = QSizeF(30, 26);
    style.iconSize = 16;
    // A stadium, as compact icon buttons are.
    style.radius = 13;
    setButtonStyle(style);
    setToolTip(tooltip);
    setSelected(value);
    // Without a callback the toggle is disabled.
    setEnabled(bool(_onPressed));
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A copy is called, so the function stays alive even if it destroys this toggle.
        if (const auto action = _onPressed)
            action();
    });
    // The refresh inside setButtonStyle() came before the selection was set, so the colour is
    // worked out again.
    refreshIcon();
}

void TirGhostToggle::setValue(bool value)
{
    setSelected(value);
}

QColor TirGhostToggle::iconColor() const
{
    return isSelected() ? brandAccent(this) : QColor::fromRgba(TirColors::muted);
}

} // namespace tirven
