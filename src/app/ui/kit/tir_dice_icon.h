// The shuffle icon: two dice, the front one cut out of the rear one's lines.
#pragma once

#include "ui/kit/tir_painted_icon.h"

namespace tirven {

class TirDiceIcon final : public TirPaintedIcon {
public:
    /** Key "tir-dice". */
    explicit TirDiceIcon(QWidget *parent = nullptr);

    void paintIcon(QPainter &painter, qreal side, const QColor &color) const override;
    /** Paints the dice in a square of `side`; the cut-out erases only the icon's own lines. */
    static void paint(QPainter &painter, qreal side, const QColor &color);
};

} // namespace tirven
