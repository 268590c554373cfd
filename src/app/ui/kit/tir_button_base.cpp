/*
 * Turns widget conditions into the state flags that styles resolve against and paints the shared
 * button box from them. Presses, hover, focus, enabling and selection all end in the same pair of
 * calls: statesChanged, the hook for subclasses, then update for a repaint. Subclasses supply the
 * style and call paintBox before drawing their own content.
 */
#include "ui/kit/tir_button_base.h"

#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace tirven {

TirButtonBase::TirButtonBase(QWidget *parent)
    : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover);
    // A click does not take the focus (no lasting focus overlay after a
    // click); Tab still reaches the button.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // The signals, unlike mouse events, also cover presses from the keyboard and from click().
    connect(this, &QAbstractButton::pressed, this, [this] {
        statesChanged();
        update();
    });
    connect(this, &QAbstractButton::released, this, [this] {
        statesChanged();
        update();
    });
}

// Read live from the widget at each call; selection alone is stored here. Several flags can be set
// together, and their precedence is left to the style.
TirStates TirButtonBase::states() const
{
    TirStates s;
    if (!isEnabled())
        s |= TirState::disabled;
    if (isDown())
        s |= TirState::pressed;
    if (underMouse())
        s |= TirState::hovered;
    if (hasFocus())
        s |= TirState::focused;
    if (_selected)
        s |= TirState::selected;
    return s;
}

void TirButtonBase::setSelected(bool selected)
{
    if (selected == _selected)
        return;
    _selected = selected;
    statesChanged();
    update();
}

// Paints from the bottom up: fill, overlay, border, focus line. The painter's state is restored,
// so the caller can go on with its own pen and font.
void TirButtonBase::paintBox(QPainter &painter, const TirButtonStyle &style) const
{
    const TirStates s = states();
    const QRectF box = rect();
    QPainterPath shape;
    if (style.circle)
        shape.addEllipse(box);
    else
        shape.addRoundedRect(box, style.radius, style.radius);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (const QColor fill = style.backgroundAt(s); fill.alpha() > 0)
        painter.fillPath(shape, fill);
    if (const QColor overlay = style.overlayAt(s); overlay.alpha() > 0)
        painter.fillPath(shape, overlay);
    if (const auto side = style.sideAt(s); side && side->width > 0 && side->color.alpha() > 0) {
        // A stroke is centred on its outline, so the box shrinks by half the width to keep the
        // border inside. A 1 pixel border on a radius of 8 is drawn with radius 7.5.
        const qreal half = side->width / 2;
        const QRectF inner = box.adjusted(half, half, -half, -half);
        painter.setPen(QPen(side->color, side->width));
        painter.setBrush(Qt::NoBrush);
        if (style.circle)
            painter.drawEllipse(inner);
        else
            painter.drawRoundedRect(inner, qMax(0.0, style.radius - half), qMax(0.0, style.radius - half));
    }
    if (s.testFlag(TirState::focused) && !s.testFlag(TirState::disabled)) {
        // The focus veil alone hardly shows on a light accent fill: a line inside the edge, in the
        // button's own ink (made to read on its fill), marks where the keyboard stands.
        QColor ink = style.foregroundAt(s);
        if (!ink.isValid() || ink.alpha() == 0)
            ink = QColor::fromRgba(TirColors::lightInk);
        // Made opaque, so a translucent ink still gives a clear line.
        ink.setAlpha(255);
        // The middle of the line is 2 + 1 = 3 pixels in, so it covers the pixels from 2 to 4; the
        // radius shrinks by the same 3 to stay parallel to the edge.
        const qreal centre = kFocusInset + kFocusWidth / 2;
        const QRectF ring = box.adjusted(centre, centre, -centre, -centre);
        painter.setPen(QPen(ink, kFocusWidth));
        painter.setBrush(Qt::NoBrush);
        if (style.circle)
            painter.drawEllipse(ring);
        else
            painter.drawRoundedRect(ring, qMax(0.0, style.radius - centre), qMax(0.0, style.radius - centre));
    }
    painter.restore();
}

bool TirButtonBase::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        // Without hints the theme keeps tooltips from showing on hover.
        if (const TirThemeRef theme = tirThemeOf(this); theme && theme->tooltip.manual) {
            event->accept();
            return true;
        }
        break;
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        // The base class handles the event first, so the hook runs after its changes, and its
        // result is what the caller gets.
        const bool handled = QAbstractButton::event(event);
        statesChanged();
        update();
        return handled;
    }
    default:
        break;
    }
    return QAbstractButton::event(event);
}

void TirButtonBase::keyPressEvent(QKeyEvent *event)
{
    // Auto-repeat is left out, so holding the key down clicks once. The press is accepted here and
    // does not travel on to the parent.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void TirButtonBase::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // Also arrives when a parent is enabled or disabled, so the disabled look follows without a
    // call on the button itself.
    if (event->type() == QEvent::EnabledChange) {
        statesChanged();
        update();
    }
}

} // namespace tirven
