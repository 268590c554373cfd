// The line icons of the form dialogs (block editor, subject picker, manual study): painted on the
// 24-unit grid like the kit's other line icons, in one colour.
#pragma once

#include "ui/kit/tir_painted_icon.h"

namespace tirven {

enum class TirFormGlyph {
    timer,
    school,
    search,
    close,
    plus,
    minus,
    check,
    remove,
    blocked,
    schedule,
    calendar,
    refresh,
    install
};

class TirFormIcon final : public TirPaintedIcon {
public:
    explicit TirFormIcon(TirFormGlyph glyph, QWidget *parent = nullptr);

    [[nodiscard]] TirFormGlyph glyph() const { return _glyph; }
    void paintIcon(QPainter &painter, qreal side, const QColor &color) const override;
    static void paint(QPainter &painter, qreal side, TirFormGlyph glyph, const QColor &color);

private:
    TirFormGlyph _glyph;
};

} // namespace tirven
