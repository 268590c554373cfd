// A bare icon button of the kit: a round 36 × 36 target whose painted icon
// takes the style's state colour (grey, lighter on hover or focus).
#pragma once

#include "ui/kit/tir_button_base.h"

#include <functional>
#include <optional>

namespace tirven {

class TirPaintedIcon;

class TirIconButton : public TirButtonBase {
    Q_OBJECT

public:
    /** Takes ownership of `icon`; the style defaults to the bare icon style. */
    explicit TirIconButton(TirPaintedIcon *icon, QWidget *parent = nullptr);

    [[nodiscard]] TirPaintedIcon *icon() const { return _icon; }
    void setButtonStyle(const TirButtonStyle &style);
    [[nodiscard]] TirButtonStyle buttonStyle() const override { return _style; }

    /** A fixed icon colour instead of the style's foreground (none returns to it). */
    void setIconColor(std::optional<QColor> color);
    /** The colour the icon is shown in for the current states. */
    [[nodiscard]] virtual QColor iconColor() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void statesChanged() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    /** The state colour (or the fixed one) before any effect of a subclass. */
    [[nodiscard]] QColor baseIconColor() const;
    /** Gives the icon its colour and size for the current states. */
    void refreshIcon();

private:
    TirPaintedIcon *_icon;
    TirButtonStyle _style;
    std::optional<QColor> _iconColor;
};

} // namespace tirven
