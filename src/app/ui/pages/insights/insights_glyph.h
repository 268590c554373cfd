// The insights page's small stroked icons: the record actions, the filter, the history and the
// trend arrows, drawn on the 24-unit icon grid.
#pragma once

#include "ui/kit/tir_painted_icon.h"

namespace tirven {

enum class InsightsGlyphKind {
    edit,
    remove,
    filter,
    expand,
    history,
    trendUp,
    trendDown,
    trendFlat,
    insights,
    info
};

class InsightsGlyph final : public TirPaintedIcon {
public:
    explicit InsightsGlyph(InsightsGlyphKind kind, QWidget *parent = nullptr);

    [[nodiscard]] InsightsGlyphKind kind() const { return _kind; }
    void setKind(InsightsGlyphKind kind);
    void paintIcon(QPainter &painter, qreal side, const QColor &color) const override;

private:
    InsightsGlyphKind _kind;
};

} // namespace tirven
