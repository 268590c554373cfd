// The liquid glass of the frosted panels: near a panel's edges the picture behind it bends, as
// through the rim of a thick glass, with the three colours bent a little differently. The bend
// is read from the refraction map (our own drawing of a rounded panel's edge, shipped as
// "assets/branding/liquid-glass-standard-map.jpg"), loaded once per process. The raster engine
// runs no fragment programs, so the bend is our own routine on the CPU: it takes the panel's
// eleven values and the two pictures, computes at the picture's own reduced scale, and the
// panel keeps its result until what lies behind it changes.
#pragma once

#include <QFuture>
#include <QImage>
#include <QMargins>
#include <QRect>
#include <QRectF>
#include <QSizeF>

#include <array>

class QTransform;

namespace tirven {

/**
 * The eleven values of one panel's refraction, in this order: the panel's width and height;
 * sx / rw, sy / rh, (tx - left) / rw, (ty - top) / rh, so that a panel point (x, y) lies at
 * (x × [2] + [4], y × [3] + [5]) in the picture's unit coordinates; 1 / rw and 1 / rh, one
 * logical pixel in those coordinates; and the bend of red, green and blue (-80, -92, -104): a
 * map value's offset from neutral, as a fraction of 255, times these logical pixels.
 */
using LiquidUniforms = std::array<float, 11>;

/**
 * The values of a panel `panel` big, placed in the window by `toWindow` (scale and
 * translation), over a picture lying at `area` in window coordinates.
 */
[[nodiscard]] LiquidUniforms liquidUniforms(const QSizeF &panel, const QTransform &toWindow,
                                            const QRectF &area);

/**
 * The panel's picture bent by the map, `scale` pixels per logical pixel, its device pixel
 * ratio (the panel's pixel
 * (i, j) shows its point ((i + ½) / scale, (j + ½) / scale)). The map is laid as nine slices:
 * its corners at one map pixel per logical pixel in the panel's corners, its middle stretched.
 * `smooth` samples the picture between its pixels (a sharp capture), else at the nearest one.
 * The pixels inside `skip` (when not empty) are not computed and stay transparent: a panel whose
 * middle shows the picture unbent takes that middle from elsewhere.
 */
[[nodiscard]] QImage refractLiquidGlass(const LiquidUniforms &uniforms, const QImage &picture,
                                        const QImage &map, bool smooth, double scale, const QRect &skip = {});

/**
 * How far in from a panel's edges the map can bend its picture (logical pixels, the same on
 * every side): past these margins a panel of any size shows the picture unbent.
 */
[[nodiscard]] QMarginsF liquidRims(const QImage &map);

struct LiquidGlass {
    /** Where the refraction map ships in the asset bundle. */
    static constexpr char16_t kMapAsset[] = u"assets/branding/liquid-glass-standard-map.jpg";
    /**
     * The process's one load of the map, started by the first call in a worker. It always
     * completes: with the map, or, when the map cannot be read, with a null image after the
     * debug log got "Vidro sem refração: " and the error; a failed load is not retried.
     */
    [[nodiscard]] static QFuture<QImage> load();
    /** The map once loaded, else a null image. */
    [[nodiscard]] static QImage ready();
    /** Forgets the load, so that the next `load` reads the map again (tests). */
    static void forget();
};

/**
 * One panel's kept refraction: made again only when its values, picture, map, sampling or
 * scale change.
 */
class LiquidRefraction {
public:
    [[nodiscard]] const QImage &refracted(const LiquidUniforms &uniforms, const QImage &picture,
                                          const QImage &map, bool smooth, double scale,
                                          const QRect &skip = {});
    /** How many times the refraction was computed. */
    [[nodiscard]] int computations() const { return _computations; }

private:
    LiquidUniforms _uniforms{};
    qint64 _picture = 0;
    qint64 _map = 0;
    bool _smooth = false;
    double _scale = 0;
    QRect _skip;
    QImage _image;
    int _computations = 0;
};

} // namespace tirven
