// The line icons of the planning page and the notice board, on the 24-unit icon grid in one
// colour: the goal's flag, add, manage, edit, options, the empty board's calendar and the
// notice's check box.
#pragma once

#include "ui/kit/tir_painted_icon.h"

namespace tirven {

class PlanningGlyph final : public TirPaintedIcon {
public:
    enum class Kind { flag, plus, tune, edit, more, event, box, ticked };

    explicit PlanningGlyph(Kind kind, QWidget *parent = nullptr);

    [[nodiscard]] Kind kind() const { return _kind; }
    void setKind(Kind kind);
    void paintIcon(QPainter &painter, qreal side, const QColor &color) const override;
    static void paint(QPainter &painter, qreal side, Kind kind, const QColor &color);

private:
    Kind _kind;
};

} // namespace tirven
