// The flashcard glyph: a card with a four-point star, alone or fanned over a
// second card whose lines stop where the front card lies.
#pragma once

#include "ui/kit/tir_painted_icon.h"

namespace tirven {

class TirCardGlyph final : public TirPaintedIcon {
public:
    /** Key "card-glyph-stacked" or "card-glyph-single". */
    TirCardGlyph(bool stacked, const QColor &color, qreal size, QWidget *parent = nullptr);

    [[nodiscard]] bool stacked() const { return _stacked; }
    void setStacked(bool stacked);

    void paintIcon(QPainter &painter, qreal side, const QColor &color) const override;
    /** Strokes the glyph on the 24-unit grid scaled to `side`. */
    static void paint(QPainter &painter, qreal side, bool stacked, const QColor &color);

private:
    bool _stacked;
};

} // namespace tirven
