// Pictures that many block tiles paint alike (their surfaces' washes, their buttons' circles and
// glyphs), kept once per look, size, pixel ratio and sub-pixel place, so that a tile copies them
// instead of filling their anti-aliased shapes again on every frame. A copy lands on whole device
// pixels at the place a fresh paint would start from; a painter it cannot serve that way (turned,
// scaled apart from a whole pixel ratio, translucent, another blend, not the raster engine) gets a
// fresh paint.
#pragma once

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>

class QPainter;

namespace tirven {

class SessionPictureCache final {
public:
    /** Paints in the box (0, 0, size) of a painter in logical pixels. */
    using Draw = std::function<void(QPainter &painter)>;

    /**
     * Paints the picture named `look` (equal looks paint equal pixels at equal sizes) with the
     * top-left corner of its box of `size` at `origin`. Strokes may reach 2 device pixels past the
     * box; farther than that nothing is kept.
     */
    static void paint(QPainter &painter, const QPointF &origin, const QSizeF &size, const QString &look,
                      const Draw &draw);
    /** How many pictures are kept now. */
    [[nodiscard]] static int kept();
    static void clear();
};

} // namespace tirven
