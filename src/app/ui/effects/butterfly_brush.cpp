#include "ui/effects/butterfly_brush.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace tirven {

namespace {

const double kBrushTiltSin = std::sin(ButterflyBrush::kCameraTilt);
const double kBrushTiltCos = std::cos(ButterflyBrush::kCameraTilt);

constexpr QRgb kBrushBlue = 0x9FC6FF;
constexpr QRgb kBrushWhite = 0xF2F7FF;
constexpr QRgb kBrushCyan = 0xC4ECFF;

QColor brushColor(QRgb rgb, double alpha)
{
    QColor c(rgb);
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

ButterflyVector brushCross(const ButterflyVector &a, const ButterflyVector &b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double brushCross2(QPointF a, QPointF b)
{
    return a.x() * b.y() - a.y() * b.x();
}

// Halo images come in whole pixels up to this radius and in steps of kBrushHaloStep above it:
// a soft ramp a few per cent wider or narrower looks the same, and a flock of mixed sizes
// then shares a few dozen images instead of one per pixel of radius.
constexpr double kBrushHaloFine = 24;
const double kBrushHaloStep = std::log(1.04);
constexpr double kBrushHaloCore = 0.45;
// Above this radius the largest image is drawn scaled: the ramp is smooth enough, and an image
// per size would cost memory with the square of the radius.
constexpr double kBrushHaloLargest = 160;
// How far a flattened arc of the glow bands may stray inside the true one, in pixels.
constexpr double kBrushArcError = 0.1;
// The finest step of those arcs, in radians: 256 chords to a half turn.
constexpr double kBrushArcStep = std::numbers::pi / 256;

int brushHaloRadius(double radius)
{
    radius = std::min(radius, kBrushHaloLargest);
    if (radius <= kBrushHaloFine)
        return std::max(1, int(std::lround(radius)));
    const double steps = std::round(std::log(radius / kBrushHaloFine) / kBrushHaloStep);
    return int(std::lround(kBrushHaloFine * std::exp(steps * kBrushHaloStep)));
}

// A square image, centred on its middle pixel's centre, holding the halo blue at the alpha
// `shape(d / radius)` (d the distance from the middle), premultiplied.
template<typename Shape>
QImage brushHaloImage(int radius, double reach, Shape shape)
{
    const int half = int(std::ceil(radius * reach)) + 1;
    QImage image(2 * half + 1, 2 * half + 1, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const double t = std::hypot(double(x - half), double(y - half)) / radius;
            const int a = int(std::lround(255 * std::clamp(shape(t), 0.0, 1.0)));
            line[x] = qPremultiply(qRgba(qRed(kBrushBlue), qGreen(kBrushBlue), qBlue(kBrushBlue), a));
        }
    }
    return image;
}

QPainterPath brushOutline(ButterflyKind kind)
{
    QPainterPath p;
    switch (kind) {
    case ButterflyKind::classic:
        p.moveTo(0, 0.06);
        p.cubicTo(0.18, 0.5, 0.68, 0.74, 0.92, 0.5);
        p.cubicTo(1.03, 0.3, 0.72, 0.07, 0.42, 0);
        p.cubicTo(0.74, -0.12, 0.8, -0.5, 0.5, -0.62);
        p.cubicTo(0.3, -0.7, 0.1, -0.36, 0, -0.06);
        break;
    case ButterflyKind::swallowtail:
        p.moveTo(0, 0.06);
        p.cubicTo(0.14, 0.44, 0.58, 0.8, 1.02, 0.64);
        p.cubicTo(0.86, 0.32, 0.62, 0.08, 0.4, 0);
        p.cubicTo(0.62, -0.16, 0.64, -0.4, 0.44, -0.54);
        p.lineTo(0.38, -0.98);
        p.lineTo(0.3, -0.6);
        p.cubicTo(0.18, -0.56, 0.06, -0.3, 0, -0.06);
        break;
    case ButterflyKind::round:
        p.moveTo(0, 0.05);
        p.cubicTo(0.14, 0.72, 0.92, 0.76, 0.86, 0.3);
        p.cubicTo(0.98, 0, 0.96, -0.52, 0.56, -0.56);
        p.cubicTo(0.3, -0.6, 0.1, -0.3, 0, -0.05);
        break;
    }
    p.closeSubpath();
    return p;
}

} // namespace

QPointF ButterflyPose::project(const ButterflyVector &v)
{
    return {v.x, -v.y * kBrushTiltCos + v.z * kBrushTiltSin};
}

double ButterflyPose::depth(const ButterflyVector &v)
{
    return v.z * kBrushTiltCos + v.y * kBrushTiltSin;
}

ButterflyPose ButterflyPose::of(const Butterfly &b)
{
    ButterflyPose pose;
    const double length = std::sqrt(b.axisX * b.axisX + b.axisY * b.axisY + b.axisZ * b.axisZ);
    pose.axis = length < 1e-6 || !std::isfinite(length)
        ? ButterflyVector{1, 0, 0}
        : ButterflyVector{b.axisX / length, b.axisY / length, b.axisZ / length};
    const ButterflyVector &f = pose.axis;
    const ButterflyVector up{-f.y * f.x, 1 - f.y * f.y, -f.y * f.z};
    const double upLength = std::sqrt(up.x * up.x + up.y * up.y + up.z * up.z);
    pose.up = upLength < 0.001 ? ButterflyVector{0, 0, 1}
                               : ButterflyVector{up.x / upLength, up.y / upLength, up.z / upLength};
    pose.side = brushCross(f, pose.up);
    const double theta = b.flap();
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const ButterflyVector &u = pose.up;
    const ButterflyVector &side = pose.side;
    pose.wing1 = {c * side.x + s * u.x, c * side.y + s * u.y, c * side.z + s * u.z};
    pose.wing2 = {-c * side.x + s * u.x, -c * side.y + s * u.y, -c * side.z + s * u.z};
    pose.body = project(f);
    pose.openness = (std::abs(brushCross2(project(pose.wing1), pose.body))
                     + std::abs(brushCross2(project(pose.wing2), pose.body)))
        / 2;
    return pose;
}

void ButterflyBrush::glowBand(const QPolygonF &line, double half, QPolygonF &out, std::vector<QPointF> &edges)
{
    // The band's edge on one side, then on the other in the opposite direction, joined by a
    // seam drawn both ways (which cancels). An outer turn gets an arc flattened to within
    // kBrushArcError, so a gentle turn is a single chord; an inner turn goes through the corner,
    // as the pen's own stroker does. The pen builds its joins from curves and is several times
    // slower for outlines this small.
    out.clear();
    edges.clear();
    // Each corner that starts an edge of some length, followed by that edge's unit normal.
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF a = line[i];
        const QPointF d = line[(i + 1) % n] - a;
        const double length = std::sqrt(d.x() * d.x() + d.y() * d.y());
        if (!(length > 1e-9))
            continue;
        edges.push_back(a);
        edges.emplace_back(-d.y() / length, d.x() / length);
    }
    const std::size_t m = edges.size() / 2;
    if (m < 2 || !(half > 0) || !std::isfinite(half))
        return;
    // Past a few thousand pixels of width the arcs keep a fixed number of chords: a finer step
    // would grow the band with its width (and reach 0, dividing the sweep by nothing).
    const double step = std::max(2 * std::acos(1 - std::min(kBrushArcError, half) / half), kBrushArcStep);
    const double stepCos = std::cos(step);
    const auto side = [&](bool forward) {
        for (std::size_t k = 0; k < m; ++k) {
            const std::size_t i = forward ? k : m - 1 - k;
            const std::size_t before = (i + m - 1) % m;
            const QPointF corner = edges[2 * i];
            // The normals of the edges into and out of the corner along this side's direction.
            const QPointF in = forward ? edges[2 * before + 1] : -edges[2 * i + 1];
            const QPointF on = forward ? edges[2 * i + 1] : -edges[2 * before + 1];
            out << corner + in * half;
            const double turn = in.x() * on.y() - in.y() * on.x();
            const double c = in.x() * on.x() + in.y() * on.y();
            if (turn > 0) {
                out << corner;
            } else if (c < stepCos) {
                // Round the outside of the turn, rotating from one edge's normal to the next;
                // folded back on itself (a wing seen edge-on) that is the half circle round the end.
                const double sweep = std::abs(std::atan2(turn, c));
                const int pieces = int(std::ceil(sweep / step));
                const double ca = std::cos(sweep / pieces);
                const double sa = -std::sin(sweep / pieces);
                QPointF d = in;
                for (int p = 1; p < pieces; ++p) {
                    d = QPointF(d.x() * ca - d.y() * sa, d.x() * sa + d.y() * ca);
                    out << corner + d * half;
                }
            }
            out << corner + on * half;
        }
    };
    side(true);
    const QPointF seam = out.front();
    out << seam;
    const qsizetype back = out.size();
    side(false);
    out << out[back] << seam;
}

const QPainterPath &ButterflyBrush::outline(ButterflyKind kind)
{
    static const std::array<QPainterPath, 3> outlines = {brushOutline(ButterflyKind::classic),
                                                         brushOutline(ButterflyKind::swallowtail),
                                                         brushOutline(ButterflyKind::round)};
    return outlines[std::size_t(kind)];
}

namespace {

// The outline flattened at `scale` times the unit size (chords within 0.5 / scale of the curve,
// in units of r), then brought back to unit size.
std::array<QPolygonF, 3> brushPolygons(double scale)
{
    std::array<QPolygonF, 3> out;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const QPainterPath grown =
            QTransform::fromScale(scale, scale).map(ButterflyBrush::outline(ButterflyKind(i)));
        out[i] = QTransform::fromScale(1 / scale, 1 / scale).map(grown.toFillPolygon());
    }
    return out;
}

} // namespace

const QPolygonF &ButterflyBrush::outlinePolygon(ButterflyKind kind)
{
    // Chords within r / 48 of the curve, under half a pixel for the largest wings the layers
    // draw (r about 20). Every vertex costs a round join in each stroke, so no finer than that.
    static const std::array<QPolygonF, 3> polygons = brushPolygons(24);
    return polygons[std::size_t(kind)];
}

const QPolygonF &ButterflyBrush::glowPolygon(ButterflyKind kind)
{
    // The glow is a blur of sigma 0.09 r at least: chords within r / 16 vanish in it.
    static const std::array<QPolygonF, 3> polygons = brushPolygons(8);
    return polygons[std::size_t(kind)];
}

ButterflyBrush::HaloImages &ButterflyBrush::haloImages(double radius)
{
    const int key = brushHaloRadius(radius);
    ++_uses;
    for (HaloImages &held : _halos)
        if (held.radius == key) {
            held.lastUse = _uses;
            return held;
        }
    HaloImages fresh;
    fresh.radius = key;
    fresh.lastUse = _uses;
    if (_halos.size() < kHaloImages) {
        _halos.push_back(std::move(fresh));
        return _halos.back();
    }
    auto oldest = std::min_element(_halos.begin(), _halos.end(),
                                   [](const auto &a, const auto &b) { return a.lastUse < b.lastUse; });
    *oldest = std::move(fresh);
    return *oldest;
}

const QImage &ButterflyBrush::rampImage(HaloImages &images, Ramp ramp)
{
    // Made when first drawn: the glass's brush draws fades, the layers' brushes cores and rims.
    QImage &image = ramp == Ramp::core ? images.core : (ramp == Ramp::rim ? images.rim : images.fade);
    if (!image.isNull())
        return image;
    switch (ramp) {
    case Ramp::core:
        image =
            brushHaloImage(images.radius, kBrushHaloCore, [](double t) { return 1 - t / kBrushHaloCore; });
        break;
    case Ramp::rim:
        image = brushHaloImage(images.radius, 1, [](double t) {
            return t < kBrushHaloCore ? t / kBrushHaloCore : (1 - t) / (1 - kBrushHaloCore);
        });
        break;
    case Ramp::fade:
        image = brushHaloImage(images.radius, 1, [](double t) { return 1 - t; });
        break;
    }
    return image;
}

void ButterflyBrush::paintRamps(QPainter &painter, QPointF centre, double radius,
                                std::initializer_list<std::pair<Ramp, double>> ramps)
{
    if (std::none_of(ramps.begin(), ramps.end(), [](const auto &r) { return r.second > 0; }))
        return;
    // A painter that only scales and moves (the glass's reduced capture, a high density screen)
    // gets images made for the size they land at, copied unscaled in device pixels.
    const QTransform world = painter.worldTransform();
    const QTransform device = painter.deviceTransform();
    const bool toDevice = device.type() == QTransform::TxScale && device.m11() > 0
        && device.m11() == device.m22() && device.isInvertible();
    if (toDevice) {
        centre = device.map(centre);
        radius *= device.m11();
        painter.setWorldTransform(device.inverted() * world);
    }
    HaloImages &images = haloImages(radius);
    // The images' middle pixel goes on the pixel holding the centre; the painter draws them
    // unscaled, a plain additive copy, unless the halo is larger than the largest image.
    const QPointF at(std::floor(centre.x()), std::floor(centre.y()));
    const bool scaled = radius > kBrushHaloLargest;
    const double opacity = painter.opacity();
    const QPainter::CompositionMode mode = painter.compositionMode();
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    if (scaled)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const auto &[ramp, alpha] : ramps) {
        if (!(alpha > 0))
            continue;
        const QImage &image = rampImage(images, ramp);
        painter.setOpacity(opacity * std::min(alpha, 1.0));
        const double half = image.width() / 2;
        if (scaled) {
            const double grown = half * radius / images.radius;
            painter.drawImage(QRectF(centre.x() - grown, centre.y() - grown, 2 * grown, 2 * grown), image);
        } else {
            painter.drawImage(QPointF(at.x() - half, at.y() - half), image);
        }
    }
    painter.setOpacity(opacity);
    painter.setCompositionMode(mode);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    if (toDevice)
        painter.setWorldTransform(world);
}

void ButterflyBrush::paintGlow(QPainter &painter, QPointF centre, double radius, double alpha)
{
    if (!(radius > 0) || !std::isfinite(radius) || !std::isfinite(centre.x()) || !std::isfinite(centre.y()))
        return;
    paintRamps(painter, centre, radius, {{Ramp::fade, alpha}});
}

ButterflyBrush::ButterflyBrush()
{
    for (QPen *pen : {&_outlinePen, &_bodyPen}) {
        pen->setCapStyle(Qt::RoundCap);
        pen->setJoinStyle(Qt::RoundJoin);
    }
}

void ButterflyBrush::paint(QPainter &painter, const Butterfly &b, QPointF centre, double r, double glow)
{
    if (!(r > 0) || !std::isfinite(r) || !std::isfinite(centre.x()) || !std::isfinite(centre.y()))
        return;
    glow = std::isfinite(glow) ? std::clamp(glow, 0.0, 1.0) : 0.0;
    const ButterflyPose pose = ButterflyPose::of(b);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // Halo, added to what lies beneath.
    paintRamps(painter, centre, haloRadius(pose, r),
               {{Ramp::core, (0.2 * pose.openness + 0.26) * glow}, {Ramp::rim, 0.08 * glow}});

    QRadialGradient gradient(centre, 1.05 * r);
    gradient.setColorAt(0, brushColor(kBrushWhite, 0.95 * glow));
    gradient.setColorAt(0.55, brushColor(kBrushCyan, 0.55 * glow));
    gradient.setColorAt(1, brushColor(kBrushBlue, 0.3 * glow));
    const QBrush fill(gradient);

    const bool firstIsTwo = ButterflyPose::depth(pose.wing1) >= ButterflyPose::depth(pose.wing2);
    paintWing(painter, b, pose, firstIsTwo ? pose.wing2 : pose.wing1, centre, r, glow, fill);

    _bodyPen.setColor(brushColor(kBrushWhite, glow));
    _bodyPen.setWidthF(std::max(0.07 * r, 1.2));
    painter.setPen(_bodyPen);
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(centre - pose.body * r * 0.38, centre + pose.body * r * 0.3);

    paintWing(painter, b, pose, firstIsTwo ? pose.wing1 : pose.wing2, centre, r, glow, fill);
    painter.restore();
}

void ButterflyBrush::paintWing(QPainter &painter, const Butterfly &b, const ButterflyPose &pose,
                               const ButterflyVector &wing, QPointF centre, double r, double glow,
                               const QBrush &fill)
{
    const QPointF across = ButterflyPose::project(wing) * r;
    const QPointF along = pose.body * r;
    const QTransform matrix(across.x(), across.y(), along.x(), along.y(), centre.x(), centre.y());
    // The flattened outlines, mapped into the scratch polygon: no curve is flattened again
    // for each of the wing's strokes and fill.
    const auto place = [&](const QPolygonF &unit) {
        _wing.resize(unit.size());
        for (qsizetype i = 0; i < unit.size(); ++i)
            _wing[i] = matrix.map(unit[i]);
    };
    place(glowPolygon(b.kind));

    // The glow stroke's blur (sigma max(0.09 r, 1.5)) as two strokes, a wide faint one
    // under the stroke itself: each stroke is a whole rasterising pass, so few of them.
    const double width = std::max(0.16 * r, 2.0);
    const double sigma = std::max(0.09 * r, 1.5);
    painter.setPen(Qt::NoPen);
    constexpr std::array<std::pair<double, double>, 2> passes{{{1.6, 0.4}, {0.0, 0.65}}};
    for (const auto &[spread, share] : passes) {
        glowBand(_wing, (width + 2 * spread * sigma) / 2, _band, _bandEdges);
        painter.setBrush(brushColor(kBrushBlue, 0.75 * glow * share));
        painter.drawPolygon(_band, Qt::WindingFill);
    }

    place(outlinePolygon(b.kind));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPolygon(_wing);

    _outlinePen.setColor(brushColor(kBrushWhite, 0.9 * glow));
    _outlinePen.setWidthF(std::max(0.035 * r, 0.8));
    painter.setPen(_outlinePen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(_wing);
}

const QImage &ButterflyBrush::warmUp()
{
    static const QImage image = [] {
        QImage out(64, 64, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        QPainter painter(&out);
        ButterflyBrush brush;
        for (ButterflyKind kind :
             {ButterflyKind::classic, ButterflyKind::swallowtail, ButterflyKind::round}) {
            Butterfly b;
            b.size = 32;
            b.seed = 0.5;
            b.life = 1;
            b.style = FlightStyle::wander;
            b.kind = kind;
            brush.paint(painter, b, QPointF(32, 32), 16, 1);
        }
        return out;
    }();
    return image;
}

} // namespace tirven
