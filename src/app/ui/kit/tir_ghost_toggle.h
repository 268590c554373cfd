// A small on/off icon button drawn as a ghost: in the brand accent when on,
// grey when off; compact (30 × 26) with only the focus overlay.
#pragma once

#include "ui/kit/tir_icon_button.h"
#include "ui/kit/tir_painted_icon.h"

#include <functional>

namespace tirven {

/** The ghost picture: one even-odd filled shape (the eyes are holes) in a 16 × 16 square. */
class TirGhostIcon final : public TirPaintedIcon {
public:
    explicit TirGhostIcon(QWidget *parent = nullptr);

    void paintIcon(QPainter &painter, qreal side, const QColor &color) const override;
    /** Fills the ghost into a `size` box. */
    static void paint(QPainter &painter, const QSizeF &size, const QColor &color);

protected:
    [[nodiscard]] qreal defaultIconSize() const override { return 16; }
};

class TirGhostToggle final : public TirIconButton {
public:
    TirGhostToggle(bool value, const QString &tooltip, std::function<void()> onPressed,
                   QWidget *parent = nullptr);

    [[nodiscard]] bool value() const { return isSelected(); }
    /** Marks the toggle selected and recolours the ghost. */
    void setValue(bool value);

    [[nodiscard]] QColor iconColor() const override;

private:
    std::function<void()> _onPressed;
};

} // namespace tirven
