// The outline of a card shaped like a file folder: a raised tab on the left of the top edge,
// 44 px high whatever the card's size, whose right flank is an S-curve 105.6 px wide, and the
// body's top edge lower to its right. Geometry only; the card paints it.
#pragma once

#include "ui/kit/tir_button_style.h"

#include <QPainterPath>
#include <QRectF>

#include <optional>

class QPainter;

namespace tirven {

struct TirFolderBorder {
    /** The line drawn along the outline; none draws nothing. */
    std::optional<TirBorderSide> side;
    qreal cornerRadius = 0;
    /** Widens the tab for larger text. */
    qreal tabScale = 1;

    /** The tab's height and the half width of its S-curve. */
    static constexpr qreal kTabHeight = 44;
    static constexpr qreal kCurveHalfWidth = 52.8;

    /** Where the tab ends: L + min(max(0.45 W, 240 × tab scale), 0.8 W). */
    [[nodiscard]] static qreal tabEnd(const QRectF &rect, qreal tabScale);
    /** The corner radius used for `rect`: at most a quarter of its shorter side. */
    [[nodiscard]] qreal radiusFor(const QRectF &rect) const;

    [[nodiscard]] QPainterPath outerPath(const QRectF &rect) const;
    /** The outer path of `rect` shrunk by the side's width on every side. */
    [[nodiscard]] QPainterPath innerPath(const QRectF &rect) const;
    /** The side's width (0 without a side). */
    [[nodiscard]] qreal dimension() const;
    /** Strokes the outline of `rect` shrunk by half the side's width; nothing without a visible side. */
    void paint(QPainter &painter, const QRectF &rect) const;
    /** The side's width scaled by t; radius and tab scale kept. */
    [[nodiscard]] TirFolderBorder scaled(qreal t) const;

    friend bool operator==(const TirFolderBorder &a, const TirFolderBorder &b);
};

[[nodiscard]] size_t qHash(const TirFolderBorder &border, size_t seed = 0);

} // namespace tirven
