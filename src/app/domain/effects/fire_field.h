// The look of the session fire: a flickering outline of flames around a card, tallest above it,
// rising with time. It is a function of the place in the fire's paint area and of 22 numbers
// (the area, the card's rectangle inside it, the corner radius, the time, the flame reach, the
// fade and four colours from deep orange to pale yellow), computed per cell of a coarse grid and
// drawn stretched: the raster engine runs no fragment programs.
#pragma once

#include <QImage>
#include <QRgb>
#include <QSizeF>

#include <array>

namespace tirven {

struct SessionFireField {
    /** The paint area reaches this far beyond the card on the left, right and bottom... */
    static constexpr double kSideMargin = 16;
    /** ...and this far above it. */
    static constexpr double kTopMargin = 32;
    /** Pixels of the paint area along each side of one computed cell. */
    static constexpr int kCell = 4;

    using Uniforms = std::array<float, 22>;

    /**
     * The inputs for a paint area of `area`: its size, the card's rectangle (16, 32, w - 16,
     * h - 16), the corner radius 12, the time `t` in seconds, the reach 24, `fade` through an
     * ease-in-out curve and the red, green and blue of the four colours.
     */
    [[nodiscard]] static Uniforms uniforms(QSizeF area, double t, double fade);
    /** The premultiplied colour at (x, y) of the paint area: clear on the card and far from it. */
    [[nodiscard]] static QRgb pixel(const Uniforms &u, double x, double y);
    /**
     * Fills `image` with the cells of the whole area, one pixel per `cell` × `cell` pixels
     * (sampled at the cell's centre); it is (re)made only when its size differs.
     */
    static void render(const Uniforms &u, QImage &image, int cell = kCell);
    /** The grid size `render` uses for an area. */
    [[nodiscard]] static QSize gridFor(QSizeF area, int cell = kCell);
};

} // namespace tirven
