// The line icons of the shell's six pages, drawn from outline strings built
// once into a table, 18 units by default.
#pragma once

#include "ui/kit/tir_painted_icon.h"

#include <QString>

namespace tirven {

enum class TirNavGlyph { sessions, charts, notes, flashcards, network, settings };

/** "sessions", "charts", "notes", "flashcards", "network", "settings". */
[[nodiscard]] QString tirNavGlyphName(TirNavGlyph glyph);

class TirNavIcon final : public TirPaintedIcon {
public:
    /** Key "nav-icon-" + the glyph's name. */
    explicit TirNavIcon(TirNavGlyph glyph, QWidget *parent = nullptr);

    [[nodiscard]] TirNavGlyph glyph() const { return _glyph; }

    void paintIcon(QPainter &painter, qreal side, const QColor &color) const override;
    /** Strokes the glyph on the 24-unit grid scaled to `side`. */
    static void paint(QPainter &painter, qreal side, TirNavGlyph glyph, const QColor &color);

protected:
    [[nodiscard]] qreal defaultIconSize() const override { return 18; }

private:
    TirNavGlyph _glyph;
};

} // namespace tirven
