// The line icons of the end-of-block notice and the mini timer, on the 24-unit icon grid.
#pragma once

#include "ui/kit/tir_painted_icon.h"

namespace tirven {

class SessionGlyph final : public TirPaintedIcon {
public:
    enum class Kind { bell, expand, play, pause, check };

    explicit SessionGlyph(Kind kind, QWidget *parent = nullptr);

    [[nodiscard]] Kind kind() const { return _kind; }
    void setKind(Kind kind);
    void paintIcon(QPainter &painter, qreal side, const QColor &color) const override;
    static void paint(QPainter &painter, qreal side, Kind kind, const QColor &color);

private:
    Kind _kind;
};

} // namespace tirven
