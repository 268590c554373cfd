// A bare icon button whose icon, when pressed, lights up in the brand accent
// and moves (spins or hops) for 600 ms. Without an action it is disabled.
#pragma once

#include "ui/kit/tir_icon_button.h"
#include "ui/kit/tir_icon_motion.h"

#include <functional>

class QVariantAnimation;

namespace tirven {

class TirFlashIconButton final : public TirIconButton {
public:
    /** Takes ownership of `icon`; `onPressed` empty disables the button. */
    TirFlashIconButton(const QString &key, const QString &tooltip, std::function<void()> onPressed,
                       TirPaintedIcon *icon, TirIconMotion motion, QWidget *parent = nullptr);

    void setOnPressed(std::function<void()> onPressed);
    [[nodiscard]] TirIconMotion motion() const { return _motion; }

    /** The flash's progress: 0 at the press, 1 at rest. */
    [[nodiscard]] qreal flashValue() const { return _flashValue; }
    /** The flash animation (600 ms); tests drive it by its current time. */
    [[nodiscard]] QVariantAnimation *flashAnimation() const { return _flash; }

    /** How strongly the icon is tinted at flash progress v: up in 120 ms, down over 480 ms. */
    [[nodiscard]] static qreal strength(qreal v);

    [[nodiscard]] QColor iconColor() const override;

private:
    void press();
    void setFlashValue(qreal value);

    std::function<void()> _onPressed;
    TirIconMotion _motion;
    QVariantAnimation *_flash;
    qreal _flashValue = 1;
};

} // namespace tirven
