#include "ui/kit/tir_icon_button.h"

#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_painted_icon.h"

#include <QPainter>

#include <cmath>

namespace tirven {

TirIconButton::TirIconButton(TirPaintedIcon *icon, QWidget *parent)
    : TirButtonBase(parent)
    , _icon(icon)
    , _style(tirBareIconStyle())
{
    _icon->setParent(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setButtonStyle(_style);
}

void TirIconButton::setButtonStyle(const TirButtonStyle &style)
{
    _style = style;
    if (_style.fixedSize)
        setFixedSize(_style.fixedSize->toSize());
    _icon->setGeometry(rect());
    updateGeometry();
    refreshIcon();
    update();
}

void TirIconButton::setIconColor(std::optional<QColor> color)
{
    _iconColor = color;
    refreshIcon();
}

QColor TirIconButton::baseIconColor() const
{
    return _iconColor ? *_iconColor : _style.foregroundAt(states());
}

QColor TirIconButton::iconColor() const
{
    return baseIconColor();
}

QSize TirIconButton::sizeHint() const
{
    if (_style.fixedSize)
        return _style.fixedSize->toSize();
    const qreal side = _style.iconSize;
    return QSize(int(std::ceil(qMax(side + _style.padding.left() + _style.padding.right(),
                                    _style.minimumSize.width()))),
                 int(std::ceil(qMax(side + _style.padding.top() + _style.padding.bottom(),
                                    _style.minimumSize.height()))));
}

void TirIconButton::statesChanged()
{
    refreshIcon();
}

void TirIconButton::refreshIcon()
{
    _icon->setIconSize(_style.iconSize);
    _icon->setColor(iconColor());
}

void TirIconButton::paintEvent(QPaintEvent *)
{
    // The icon's colour may come from the theme (the accent), which can change
    // above this button at any time; the icon paints after this, in the same pass.
    refreshIcon();
    QPainter painter(this);
    paintBox(painter, _style);
}

void TirIconButton::resizeEvent(QResizeEvent *event)
{
    TirButtonBase::resizeEvent(event);
    // The icon's square is centred in the whole button, which leaves room for
    // its motion (a turn or a hop) without clipping.
    _icon->setGeometry(rect());
}

} // namespace tirven
