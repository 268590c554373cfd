// The stroked icons of the flashcards page's buttons and menus, on the 24-unit icon grid.
#pragma once

#include "ui/kit/tir_painted_icon.h"

class QIcon;

namespace tirven {

enum class FlashcardPageGlyph { tune, download, upload, transfer, add, newFolder, list };

class FlashcardPageIcon final : public TirPaintedIcon {
public:
    explicit FlashcardPageIcon(FlashcardPageGlyph glyph, QWidget *parent = nullptr);

    [[nodiscard]] FlashcardPageGlyph glyph() const { return _glyph; }
    void paintIcon(QPainter &painter, qreal side, const QColor &color) const override;

private:
    FlashcardPageGlyph _glyph;
};

/** The glyph as a menu entry's icon: 16 px in light ink, sharp at `pixelRatio`. */
[[nodiscard]] QIcon flashcardPageMenuIcon(FlashcardPageGlyph glyph, qreal pixelRatio);

} // namespace tirven
