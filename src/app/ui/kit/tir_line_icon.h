// Small stroked icons of the shared dialogs, page pieces and settings sections (calendar, upward
// arrow, person outline, account circle, palette, shield, update, month chevrons, drop-down caret,
// a note lifted into its own window),
// drawn on the 24-unit icon grid.
#pragma once

#include "ui/kit/tir_painted_icon.h"

namespace tirven {

enum class TirLineGlyph {
    calendar,
    arrowUpward,
    personOutline,
    accountCircle,
    palette,
    shield,
    update,
    chevronLeft,
    chevronRight,
    dropDown,
    edit,
    addPhoto,
    floatingNote,
    article,
};

class TirLineIcon final : public TirPaintedIcon {
public:
    explicit TirLineIcon(TirLineGlyph glyph, QWidget *parent = nullptr);

    [[nodiscard]] TirLineGlyph glyph() const { return _glyph; }
    void paintIcon(QPainter &painter, qreal side, const QColor &color) const override;
    static void paint(QPainter &painter, qreal side, TirLineGlyph glyph, const QColor &color);

private:
    TirLineGlyph _glyph;
};

} // namespace tirven
