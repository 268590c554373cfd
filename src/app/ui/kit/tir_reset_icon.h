// The reset icon: a nearly closed circle ending in an arrow head.
#pragma once

#include "ui/kit/tir_painted_icon.h"

namespace tirven {

class TirResetIcon final : public TirPaintedIcon {
public:
    /** Key "tir-reset". */
    explicit TirResetIcon(QWidget *parent = nullptr);

    void paintIcon(QPainter &painter, qreal side, const QColor &color) const override;
    static void paint(QPainter &painter, qreal side, const QColor &color);
};

} // namespace tirven
