// Paints one butterfly as a small luminous creature: an additive blue halo, two wings seen
// in perspective beating around the body axis, and a thin bright body. The pose is a pure
// function of the butterfly; the brush keeps its pens, its prerendered halo images and a
// scratch outline, and holds no simulation state.
#pragma once

#include "domain/effects/butterfly.h"

#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QPolygonF>

#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

class QPainter;

namespace tirven {

/** A 3-D direction in the butterfly's frame: x right, y up, z toward the viewer. */
struct ButterflyVector {
    double x = 0;
    double y = 0;
    double z = 0;
};

/** Where the body and wings point, projected with the fixed camera tilt. */
struct ButterflyPose {
    ButterflyVector axis; // F, normalised
    ButterflyVector up; // U
    ButterflyVector side; // S = F × U
    ButterflyVector wing1; // W1 = cos θ S + sin θ U
    ButterflyVector wing2; // W2 = -cos θ S + sin θ U
    QPointF body; // P(F) on the canvas
    double openness = 0; // E, how wide the wings look

    [[nodiscard]] static ButterflyPose of(const Butterfly &b);
    /** The canvas direction of a frame vector (y down). */
    [[nodiscard]] static QPointF project(const ButterflyVector &v);
    /** Larger is nearer the viewer. */
    [[nodiscard]] static double depth(const ButterflyVector &v);
};

class ButterflyBrush {
public:
    static constexpr double kCameraTilt = 0.35;

    ButterflyBrush();

    /** Draws `b` centred at `centre`, `r` half its on-screen span, every alpha times `glow`. */
    void paint(QPainter &painter, const Butterfly &b, QPointF centre, double r, double glow);
    /** The halo's radius for a pose: r × (0.9 E + 1.6). */
    [[nodiscard]] static double haloRadius(const ButterflyPose &pose, double r)
    {
        return r * (0.9 * pose.openness + 1.6);
    }
    /** The unit wing outline of a kind, in wing coordinates (x outward, y forward). */
    [[nodiscard]] static const QPainterPath &outline(ButterflyKind kind);
    /** The same outline flattened once into a closed polygon, for the fill and the outline. */
    [[nodiscard]] static const QPolygonF &outlinePolygon(ButterflyKind kind);
    /** A coarser flattening of the outline, for the blurred glow strokes. */
    [[nodiscard]] static const QPolygonF &glowPolygon(ButterflyKind kind);

    /**
     * The band that a pen of width 2 × `half` with round joins strokes around the closed polygon
     * `line` (within a tenth of a pixel for any width a screen shows), as one polygon to fill
     * with the winding rule; empty when the line has no length or the width is not finite.
     * `scratch` is working space, kept to spare allocations.
     */
    static void glowBand(const QPolygonF &line, double half, QPolygonF &band, std::vector<QPointF> &scratch);

    /**
     * Renders one butterfly of each kind once into a 64 × 64 image, so that the first real
     * frame finds every path and gradient path warm. Later calls return the same image.
     */
    static const QImage &warmUp();

    /**
     * A soft additive disc of the halo blue: `alpha` at `centre`, falling evenly to nothing at
     * `radius`, as a radial gradient would draw it, from the same held images as the halos.
     */
    void paintGlow(QPainter &painter, QPointF centre, double radius, double alpha);

    /** How many halo images the brush holds at most; the least recently used goes first. */
    static constexpr std::size_t kHaloImages = 48;
    /** The halo images held now (for tests: steady painting must not grow them). */
    [[nodiscard]] std::size_t haloImageCount() const { return _halos.size(); }

private:
    // The halo's radial ramp split into two fixed shapes whose sum, each scaled by its own
    // alpha, is the ramp: `core` falls from 1 at the centre to 0 at 0.45 R, `rim` rises to 1
    // at 0.45 R and falls back to 0 at R. Both are drawn additively, so the blend is exact.
    // `fade` falls evenly from 1 to 0 at R (the glow the glass sees). Each is made when first
    // drawn, in device pixels.
    enum class Ramp { core, rim, fade };
    struct HaloImages {
        int radius = 0; // R rounded to whole pixels
        QImage core;
        QImage rim;
        QImage fade;
        std::size_t lastUse = 0;
    };

    HaloImages &haloImages(double radius);
    static const QImage &rampImage(HaloImages &images, Ramp ramp);
    void paintRamps(QPainter &painter, QPointF centre, double radius,
                    std::initializer_list<std::pair<Ramp, double>> ramps);
    void paintWing(QPainter &painter, const Butterfly &b, const ButterflyPose &pose,
                   const ButterflyVector &wing, QPointF centre, double r, double glow, const QBrush &fill);

    std::vector<HaloImages> _halos;
    std::size_t _uses = 0;
    QPolygonF _wing;
    QPolygonF _band;
    std::vector<QPointF> _bandEdges;
    QPen _outlinePen;
    QPen _bodyPen;
};

} // namespace tirven
