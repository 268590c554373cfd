/*
 * Feeds an ember simulation to a pair of layers, one behind the panels and one in front, and
 * paints it for them. sync() creates or drops the drift and starts or stops the layers; step()
 * hands ledges and pointer to the drift, advances it and reports back to the layers. The layers
 * call back for painting, for the areas painted and for what glass sees, and those functions only
 * read the drift. Areas and painting share the same size formulas, so a change to how far
 * something is drawn must be made in both.
 */
#include "ui/effects/tir_embers.h"

#include "ui/effects/spark_brush.h"
#include "ui/kit/motion.h"

#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// A spark's drawing reaches at most 2 past the line from its head to its tail (its width); its
// glass area grows that line by this much.
constexpr double kSparkReach = TirEmbers::kGlassMargin + 2;

// The same grey as the cold end of the spark ramp, so a dying ember's rim meets the colour of ash.
constexpr QRgb kEmberAshGrey = 0x6B625C;
// Embers further than this outside the layer are not painted.
constexpr double kEmberPaintMargin = 20;

QColor emberAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

// t is not clamped, so callers keep it within 0 to 1.
QColor emberMix(const QColor &from, const QColor &to, double t)
{
    const auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

bool emberOutside(const Ember &e, QSizeF size)
{
    const QPointF p = e.position;
    return p.x() < -kEmberPaintMargin || p.y() < -kEmberPaintMargin
        || p.x() > size.width() + kEmberPaintMargin || p.y() > size.height() + kEmberPaintMargin;
}

// Stirring swells an ember: at a stir of 1 it is 1.4 times its own radius.
double emberBase(const Ember &e)
{
    return e.radius() * (e.stir * 0.4 + 1);
}

// Rounds outwards to whole pixels and adds one more on each side, which leaves room for
// antialiased edges.
QRect emberGrown(const QRectF &r)
{
    return r.toAlignedRect().adjusted(-1, -1, 1, 1);
}

// An ember's halo, its body and the soft glow the glass sees are radial gradients that depend
// only on its glow and radius. Each is drawn once per step of glow (1/64) into a small
// premultiplied picture of a fixed radius and then drawn scaled onto the ember, which spares
// building a gradient (and its colour table) for every ember in every frame. The halo and the
// glow fade to nothing at their rim, so one radius serves every size; the body has a hard rim,
// so it is kept at a few radii (in device pixels) and the nearest one at least as large is used.
// Used on the UI thread only.
class EmberSprites {
public:
    enum class Kind : quint32 { halo, seen, body };

    static EmberSprites &shared()
    {
        static EmberSprites sprites;
        return sprites;
    }

    /** Draws the picture of `kind` for `glow` as a circle of `radius` around `centre`. */
    void draw(QPainter &painter, Kind kind, double glow, QPointF centre, double radius)
    {
        // A glow of 0.5 becomes step 32. The highest step is 134, from 2.1 × 64 rounded, so the
        // steps are few enough to cache.
        const int step = int(std::lround(std::clamp(glow, 0.0, kTopGlow) * kGlowSteps));
        int made = kSoftRadius;
        if (kind == Kind::body) {
            // The length of the transformed x axis gives the scale to device pixels, also under
            // rotation. A body of radius 3 at scale 2 needs 6 pixels and gets the picture of
            // radius 8; past 32 the largest picture is stretched.
            const double scale =
                std::max(std::hypot(painter.deviceTransform().m11(), painter.deviceTransform().m12()), 1e-3);
            made = kBodyRadii.back();
            for (int r : kBodyRadii) {
                if (r >= radius * scale) {
                    made = r;
                    break;
                }
            }
        }
        // Kind, radius and glow step take separate bits: the radius is at most 32 and fits in
        // eight, the step in the lowest sixteen. Wider values would make different pictures share
        // a key.
        const quint32 key = (quint32(kind) << 24) | (quint32(made) << 16) | quint32(step);
        auto found = _made.find(key);
        if (found == _made.end())
            found = _made.emplace(key, make(kind, double(step) / kGlowSteps, made)).first;
        // The picture holds its circle with one pixel to spare on every side.
        const double half = radius * (made + 1) / made;
        // The target grows by the same share as the spare pixel. For a radius of 12 and a picture
        // of 24, half is 12.5, so the circle inside lands at exactly 12.
        painter.drawImage(QRectF(centre.x() - half, centre.y() - half, 2 * half, 2 * half), found->second);
    }

private:
    static constexpr double kGlowSteps = 64;
    // Glow never passes 1.45; the body's rim colour keeps changing up to 0.7 × glow = 1.42.
    static constexpr double kTopGlow = 2.1;
    static constexpr int kSoftRadius = 24;
    static constexpr std::array<int, 5> kBodyRadii{2, 4, 8, 16, 32};

    static QImage make(Kind kind, double g, int radius)
    {
        QImage image(2 * radius + 2, 2 * radius + 2, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QPointF centre(radius + 1, radius + 1);
        QRadialGradient gradient(centre, radius);
        const QColor c = SparkBrush::colorOf(g);
        switch (kind) {
        case Kind::halo: {
            const double a = std::clamp(g, 0.0, 1.4);
            // At a glow of 1 the halo has an opacity of 0.42 in the middle and 0.12 at 30 % of the
            // radius.
            gradient.setColorAt(0, emberAlpha(c, 0.42 * a));
            gradient.setColorAt(0.3, emberAlpha(c, 0.12 * a));
            gradient.setColorAt(1, emberAlpha(c, 0));
            break;
        }
        case Kind::seen:
            gradient.setColorAt(0, emberAlpha(c, 0.3 * std::clamp(g, 0.0, 1.0)));
            gradient.setColorAt(1, emberAlpha(c, 0));
            break;
        case Kind::body:
            gradient.setColorAt(0, SparkBrush::colorOf(g + 0.25));
            gradient.setColorAt(0.55, c);
            // The rim runs from ash grey to the ramp's colour: at a glow of 0.25 it is 40 % of the
            // way, and from 0.625 on no grey is left.
            gradient.setColorAt(
                1, emberMix(QColor(kEmberAshGrey), SparkBrush::colorOf(0.7 * g), std::min(1.6 * g, 1.0)));
            break;
        }
        painter.setBrush(gradient);
        painter.drawEllipse(centre, radius, radius);
        return image;
    }

    // Pictures are never dropped, but their number is bounded: 135 glow steps for the halo, the
    // seen glow and the five body radii make at most 945.
    std::unordered_map<quint32, QImage> _made;
};

} // namespace

// The callbacks handed to the layers capture this object. Those that paint or measure check _drift
// first, because there is none before the first enabled sync() or after disabling.
TirEmbers::TirEmbers(const Args &args, DriftMaker drift)
    : _driftMaker(std::move(drift))
    , _brush(std::make_unique<SparkBrush>())
    , _layers(this, args,
              {.backName = u"tir-embers"_s,
               .frontName = u"tir-embers-front"_s,
               .backLabel = u"Brasas ao fundo"_s,
               .frontLabel = u"Brasas sobre os painéis"_s,
               .backdropLayer = 2,
               .changed = [this] { sync(); },
               .step = [this](std::optional<double> passed) { step(passed); },
               .paintedAreas = [this](QSizeF size, bool front) -> std::vector<QRect> {
                   return _drift ? paintedAreas(*_drift, size, front) : std::vector<QRect>{};
               },
               .paint =
                   [this](QPainter &painter, QSizeF size, bool front) {
                       if (_drift)
                           paintDrift(painter, *_drift, size, front, *_brush);
                   },
               .paintSeenByGlass =
                   [this](QPainter &painter, QSizeF size) {
                       if (_drift)
                           paintSeenByGlass(painter, *_drift, size, *_brush);
                   },
               .glassAreas = [this](QSizeF) -> std::vector<QRectF> {
                   return _drift ? glassAreas(*_drift) : std::vector<QRectF>{};
               },
               .glassMargin = kGlassMargin})
{
}

// Defined where SparkBrush is a complete type, which deleting it through a unique_ptr needs.
TirEmbers::~TirEmbers() = default;

void TirEmbers::setEnabled(bool enabled)
{
    if (enabled == _enabled)
        return;
    _enabled = enabled;
    sync();
}

// Brings drift and layers in line with the enabled flag and the motion setting. It also runs when
// the layers report a change, so it must be harmless to repeat.
void TirEmbers::sync()
{
    if (!_enabled) {
        // Noted before the reset, so that hide() is told whether there was a drift to drop.
        const bool dropped = _drift.has_value();
        _drift.reset();
        _layers.hide(dropped);
        return;
    }
    _layers.show();
    const bool still = reducedMotion();
    // The drift is replaced only when there is none or the motion setting has flipped; any other
    // sync() keeps the embers where they are.
    if (!_drift || _driftStill != still) {
        _driftStill = still;
        // Reduced motion takes the still drift even when a maker was given; the maker only
        // replaces the moving one.
        _drift = still ? EmberDrift::still() : _driftMaker ? _driftMaker() : EmberDrift::alive();
        _layers.cleared();
    }
    _layers.run(!still);
}

void TirEmbers::step(std::optional<double> passed)
{
    if (!passed)
        return;
    // After a stall the embers move on by 0.1 s at most instead of leaping across the layer.
    const double dt = std::clamp(*passed, 0.0, 0.1);
    QWidget *host = _layers.host();
    if (!_drift || !host)
        return;
    const QSizeF size = host->size();
    if (!(size.width() > 0 && size.height() > 0) || !(dt > 0))
        return;
    // Ledges are fetched only on the steps countStep() picks, not on each one. Ledges and pointer
    // go in before the drift steps, so that this step already works with them.
    if (_layers.countStep())
        _drift->setLedges(ledges());
    _drift->setPointer(_layers.pointer());
    _drift->step(size, dt);
    _layers.stepped();
}

std::vector<Ledge> TirEmbers::ledges() const
{
    return _layers.ledges();
}

double TirEmbers::haloRadius(const Ember &e)
{
    // The halo is 3.2 times the ember's base radius without glow, 5.8 times at a glow of 1, and
    // 6.97 times at most, as glow counts up to 1.45.
    return emberBase(e) * (std::clamp(e.glow, 0.0, 1.45) * 2.6 + 3.2);
}

void TirEmbers::paintDrift(QPainter &painter, const EmberDrift &drift, QSizeF size, bool front,
                           const SparkBrush &brush)
{
    EmberSprites &sprites = EmberSprites::shared();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    for (const Ember &e : drift.embers()) {
        // paintedAreas() skips embers by the same test; the two must agree, or embers would be
        // painted outside the areas reported.
        if (drift.inFront(e) != front || emberOutside(e, size))
            continue;
        const double base = emberBase(e);
        if (e.mood == EmberMood::ash) {
            // Ash fades and shrinks over the last 1.2 s of its timer: with 0.6 s left k is 0.5,
            // which gives an opacity of 0.35 and 0.7 of the base radius.
            const double k = std::clamp(e.ashTimer / 1.2, 0.0, 1.0);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.setBrush(emberAlpha(QColor(kEmberAshGrey), 0.7 * k));
            const double r = base * (0.4 * k + 0.5);
            painter.drawEllipse(e.position, r, r);
            continue;
        }
        const double g = e.glow;
        const double halo = haloRadius(e);
        if (halo > 0 && std::clamp(g, 0.0, 1.4) > 0) {
            // The halo adds its light to what is beneath; the body is then drawn normally over it,
            // so this order keeps the body's colour from being washed out.
            painter.setCompositionMode(QPainter::CompositionMode_Plus);
            sprites.draw(painter, EmberSprites::Kind::halo, g, e.position, halo);
        }
        if (base > 0) {
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            sprites.draw(painter, EmberSprites::Kind::body, g, e.position, base);
        }
    }
    painter.restore();
    // Sparks come after all the embers of this layer, and the brush sets up and restores the
    // painter itself.
    for (const Spark &s : drift.sparks()) {
        if (s.front == front)
            brush.paint(painter, s);
    }
}

void TirEmbers::paintSeenByGlass(QPainter &painter, const EmberDrift &drift, QSizeF size,
                                 const SparkBrush &brush)
{
    // Glass sees the back layer's picture plus an extra soft glow around each burning ember;
    // embers in front and ash add none.
    paintDrift(painter, drift, size, false, brush);
    EmberSprites &sprites = EmberSprites::shared();
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    for (const Ember &e : drift.embers()) {
        if (drift.inFront(e) || e.mood == EmberMood::ash)
            continue;
        const double halo = haloRadius(e);
        if (halo > 0)
            sprites.draw(painter, EmberSprites::Kind::seen, e.glow, e.position, halo);
    }
    painter.restore();
}

std::vector<QRectF> TirEmbers::glassAreas(const EmberDrift &drift)
{
    std::vector<QRectF> areas;
    for (const Ember &e : drift.embers()) {
        if (drift.inFront(e))
            continue;
        // The area reaches past the halo by the glass margin, and embers outside the layer are
        // included too.
        const double half = haloRadius(e) + kGlassMargin;
        areas.emplace_back(e.position - QPointF(half, half), QSizeF(2 * half, 2 * half));
    }
    for (const Spark &s : drift.sparks()) {
        if (s.front)
            continue;
        // A spark flying right or down has its tail left of or above its head, which gives a
        // negative size. Normalizing first makes the adjustment grow the box instead of shrinking
        // it.
        areas.push_back(QRectF(s.position, SparkBrush::tailOf(s))
                            .normalized()
                            .adjusted(-kSparkReach, -kSparkReach, kSparkReach, kSparkReach));
    }
    return areas;
}

std::vector<QRect> TirEmbers::paintedAreas(const EmberDrift &drift, QSizeF size, bool front)
{
    std::vector<QRect> areas;
    const QRectF layer(QPointF(0, 0), size);
    for (const Ember &e : drift.embers()) {
        if (drift.inFront(e) != front || emberOutside(e, size))
            continue;
        // Ash is drawn at 0.9 of the base radius at most, so the base radius covers it; a burning
        // ember needs room for its halo.
        const double r = e.mood == EmberMood::ash ? emberBase(e) : std::max(haloRadius(e), emberBase(e));
        const QRectF box(e.position - QPointF(r, r), QSizeF(2 * r, 2 * r));
        if (box.intersects(layer))
            areas.push_back(emberGrown(box));
    }
    for (const Spark &s : drift.sparks()) {
        if (s.front != front)
            continue;
        const double w = SparkBrush::widthOf(s);
        // A full width on each side covers the streak's corners, half a width out, and its nose,
        // 0.6 widths ahead.
        const QRectF box = QRectF(s.position, SparkBrush::tailOf(s)).normalized().adjusted(-w, -w, w, w);
        if (box.intersects(layer))
            areas.push_back(emberGrown(box));
    }
    return areas;
}

} // namespace tirven
