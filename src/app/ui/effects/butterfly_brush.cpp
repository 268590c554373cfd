#include "ui/effects/butterfly_brush.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>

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

const ButterflyBrush::HaloImages &ButterflyBrush::haloImages(double radius)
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
    fresh.core = brushHaloImage(key, kBrushHaloCore, [](double t) { return 1 - t / kBrushHaloCore; });
    fresh.rim = brushHaloImage(key, 1, [](double t) {
        return t < kBrushHaloCore ? t / kBrushHaloCore : (1 - t) / (1 - kBrushHaloCore);
    });
    if (_halos.size() < kHaloImages) {
        _halos.push_back(std::move(fresh));
        return _halos.back();
    }
    auto oldest = std::min_element(_halos.begin(), _halos.end(),
                                   [](const auto &a, const auto &b) { return a.lastUse < b.lastUse; });
    *oldest = std::move(fresh);
    return *oldest;
}

void ButterflyBrush::paintHalo(QPainter &painter, QPointF centre, double radius, double coreAlpha,
                               double rimAlpha)
{
    if (!(coreAlpha > 0) && !(rimAlpha > 0))
        return;
    const HaloImages &images = haloImages(radius);
    // The images' middle pixel goes on the pixel holding the centre; the painter draws them
    // unscaled, a plain additive copy, unless the halo is larger than the largest image.
    const QPointF at(std::floor(centre.x()), std::floor(centre.y()));
    const bool scaled = radius > kBrushHaloLargest;
    const double opacity = painter.opacity();
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    if (scaled)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const auto &[image, alpha] :
         {std::pair{&images.core, coreAlpha}, std::pair{&images.rim, rimAlpha}}) {
        if (!(alpha > 0))
            continue;
        painter.setOpacity(opacity * std::min(alpha, 1.0));
        const double half = image->width() / 2;
        if (scaled) {
            const double grown = half * radius / images.radius;
            painter.drawImage(QRectF(centre.x() - grown, centre.y() - grown, 2 * grown, 2 * grown), *image);
        } else {
            painter.drawImage(QPointF(at.x() - half, at.y() - half), *image);
        }
    }
    painter.setOpacity(opacity);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

ButterflyBrush::ButterflyBrush()
{
    for (QPen *pen : {&_glowPen, &_outlinePen, &_bodyPen}) {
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
    paintHalo(painter, centre, haloRadius(pose, r), (0.2 * pose.openness + 0.26) * glow, 0.08 * glow);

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
    painter.setBrush(Qt::NoBrush);
    constexpr std::array<std::pair<double, double>, 2> passes{{{1.6, 0.4}, {0.0, 0.65}}};
    for (const auto &[spread, share] : passes) {
        _glowPen.setColor(brushColor(kBrushBlue, 0.75 * glow * share));
        _glowPen.setWidthF(width + 2 * spread * sigma);
        painter.setPen(_glowPen);
        painter.drawPolygon(_wing);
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
