// Paints one butterfly as a small luminous creature: an additive blue halo, two wings seen
// in perspective beating around the body axis, and a thin bright body. The pose is a pure
// function of the butterfly; the brush keeps its pens and holds no simulation state.
#pragma once

#include "domain/effects/butterfly.h"

#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QPointF>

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

    /**
     * Renders one butterfly of each kind once into a 64 × 64 image, so that the first real
     * frame finds every path and gradient path warm. Later calls return the same image.
     */
    static const QImage &warmUp();

private:
    void paintWing(QPainter &painter, const Butterfly &b, const ButterflyPose &pose,
                   const ButterflyVector &wing, QPointF centre, double r, double glow);

    QPen _glowPen;
    QPen _outlinePen;
    QPen _bodyPen;
};

} // namespace tirven
