// The site-blocker icon: a shield outline whose inside fills with the colour
// as the fill level goes from 0 (outline only) to 1 (full).
#pragma once

#include "ui/kit/tir_painted_icon.h"

namespace tirven {

class TirShieldIcon final : public TirPaintedIcon {
public:
    /** Key "tir-shield". */
    explicit TirShieldIcon(qreal fill = 0, QWidget *parent = nullptr);

    [[nodiscard]] qreal fill() const { return _fill; }
    /** Repaints only when the level differs. */
    void setFill(qreal fill);

    void paintIcon(QPainter &painter, qreal side, const QColor &color) const override;
    static void paint(QPainter &painter, qreal side, const QColor &color, qreal fill);

private:
    qreal _fill;
};

} // namespace tirven
