// The line icons of the network screens, drawn on the kit's 24-unit grid in one colour.
#pragma once

#include "ui/kit/tir_painted_icon.h"

namespace tirven {

enum class NetworkGlyph {
    search,
    close,
    check,
    send,
    copy,
    moreVert,
    personAdd,
    forum,
    login,
    schedule,
    done,
    doneAll,
    errorOutline,
    trophy,
    attach,
    back,
    group,
    insights,
    lock,
    openInBrowser,
    openInNew,
};

class NetworkIcon final : public TirPaintedIcon {
public:
    explicit NetworkIcon(NetworkGlyph glyph, qreal size = 20, QWidget *parent = nullptr);

    [[nodiscard]] NetworkGlyph glyph() const { return _glyph; }
    void setGlyph(NetworkGlyph glyph);
    void paintIcon(QPainter &painter, qreal side, const QColor &color) const override;
    static void paint(QPainter &painter, qreal side, NetworkGlyph glyph, const QColor &color);

private:
    NetworkGlyph _glyph;
};

} // namespace tirven
