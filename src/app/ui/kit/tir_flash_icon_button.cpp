/*
 * Runs one 600 ms animation from 0 to 1 on each press, and every step sets both the icon's motion
 * and its colour through setFlashValue. The tint follows strength, which is 0 at progress 1, so a
 * resting button shows its base colour. The stored action also decides whether the button is
 * enabled.
 */
#include "ui/kit/tir_flash_icon_button.h"

#include "ui/kit/motion.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_painted_icon.h"

#include <QVariantAnimation>

namespace tirven {

TirFlashIconButton::TirFlashIconButton(const QString &key, const QString &tooltip,
                                       std::function<void()> onPressed, TirPaintedIcon *icon,
                                       TirIconMotion motion, QWidget *parent)
    : TirIconButton(icon, parent)
    , _motion(motion)
    , _flash(new QVariantAnimation(this))
{
    setObjectName(key);
    setToolTip(tooltip);
    _flash->setStartValue(0.0);
    _flash->setEndValue(1.0);
    _flash->setDuration(600);
    connect(_flash, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setFlashValue(value.toReal()); });
    connect(_flash, &QVariantAnimation::finished, this, [this] { setFlashValue(1.0); });
    connect(this, &QAbstractButton::clicked, this, [this] { press(); });
    setOnPressed(std::move(onPressed));
    refreshIcon();
}

void TirFlashIconButton::setOnPressed(std::function<void()> onPressed)
{
    _onPressed = std::move(onPressed);
    setEnabled(bool(_onPressed));
}

qreal TirFlashIconButton::strength(qreal v)
{
    // The first fifth of 600 ms is the rise: v = 0.1 is halfway up in time. The rest is the fall:
    // v = 0.6 is halfway down, (0.6 - 0.2) / 0.8 = 0.5. Both branches meet at full strength.
    if (v < 0.2)
        return TirCurves::easeOut().valueForProgress(qBound(0.0, v / 0.2, 1.0));
    return 1 - TirCurves::easeInOut().valueForProgress(qBound(0.0, (v - 0.2) / 0.8, 1.0));
}

QColor TirFlashIconButton::iconColor() const
{
    const qreal s = strength(_flashValue);
    const QColor base = baseIconColor();
    return s > 0 ? TirColors::blend(base, brandAccent(this), s) : base;
}

void TirFlashIconButton::press()
{
    if (!_onPressed)
        return;
    // With reduced motion the action still runs, just without the flash. Otherwise stop comes
    // first because start does nothing on a running animation, so a second press would not restart
    // the flash.
    if (!reducedMotion()) {
        _flash->stop();
        _flash->start();
    }
    // The action may delete this button (a page rebuilt): call it last, on a copy.
    const auto action = _onPressed;
    action();
}

void TirFlashIconButton::setFlashValue(qreal value)
{
    _flashValue = value;
    icon()->setMotion(tirIconMotionAt(_motion, value));
    refreshIcon();
}

} // namespace tirven
