// The small line icons of the site blocker's screen: closed and open lock, plus, cross and the
// verified shield of the authorise button, on the 24-unit icon grid.
#pragma once

#include "ui/kit/tir_painted_icon.h"

namespace tirven {

enum class SiteBlockerGlyph { lockClosed, lockOpen, plus, cross, verifiedUser };

class SiteBlockerIcon final : public TirPaintedIcon {
public:
    explicit SiteBlockerIcon(SiteBlockerGlyph glyph, QWidget *parent = nullptr);

    [[nodiscard]] SiteBlockerGlyph glyph() const { return _glyph; }
    void setGlyph(SiteBlockerGlyph glyph);
    void paintIcon(QPainter &painter, qreal side, const QColor &color) const override;
    static void paint(QPainter &painter, qreal side, SiteBlockerGlyph glyph, const QColor &color);

private:
    SiteBlockerGlyph _glyph;
};

} // namespace tirven
