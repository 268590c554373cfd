/*
 * Keeps one flock in a fixed scene and maps it onto the host's size each time it is stepped,
 * painted or measured. Settings, page changes and the callbacks given to `_layers` all act on that
 * shared flock: `sync` creates or drops it, `step` moves it, and the paint and area callbacks read
 * it. Pointer and ledges are converted from host to scene units before the flock gets them, while
 * drawing converts the other way. The functions that paint and those that report areas use the
 * same placement, so a change to one must be matched in the other.
 */
#include "ui/effects/moon_butterflies.h"

#include "ui/effects/butterfly_brush.h"
#include "ui/kit/motion.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// A butterfly's halo reaches at most 2.5 of its radii: three keep the whole drawing.
constexpr double kMoonReach = 3;

struct MoonPlace {
    QPointF centre;
    double radius = 0;
};

// `size` is a full width in scene units, hence the half: a size of 40 at scale 0.5 gives a radius
// of 10 host pixels.
MoonPlace moonPlace(const Butterfly &b, const MageRoom &room)
{
    return {b.position * room.scale + room.offset, b.size * room.scale / 2};
}

// The margin keeps a butterfly whose centre has left the host while its halo may still show: with
// radius 10 it is 30, so a centre at x = -20 is drawn and one at -31 is skipped.
bool moonOutside(const MoonPlace &p, QSizeF size)
{
    const double m = kMoonReach * p.radius;
    return p.centre.x() < -m || p.centre.y() < -m || p.centre.x() > size.width() + m
        || p.centre.y() > size.height() + m;
}

// Butterflies land on the shared panels' top edges as well as on the glass panels'.
AmbientLayers::Args withPanelLedges(AmbientLayers::Args args)
{
    args.panelLedges = true;
    return args;
}

} // namespace

MageRoom MageRoom::fit(QSizeF size)
{
    // The larger ratio covers the host, so the offset is zero on one axis and zero or negative on
    // the other. A 1000 × 1000 host gives max(0.5, 0.889) = 0.889 and an x offset of about -389,
    // cropping both sides equally.
    const double s = std::max(size.width() / kWidth, size.height() / kHeight);
    return {QPointF((size.width() - kWidth * s) / 2, (size.height() - kHeight * s) / 2), s};
}

// The callbacks capture `this` and test `_flock` first, because there is none until `sync` makes
// one and again while the effect is off.
MoonButterflies::MoonButterflies(const Args &args, FlockMaker flock)
    : _flockMaker(std::move(flock))
    , _backBrush(std::make_unique<ButterflyBrush>())
    , _frontBrush(std::make_unique<ButterflyBrush>())
    , _glassBrush(std::make_unique<ButterflyBrush>())
    , _layers(this, withPanelLedges(args),
              {.backName = u"moon-butterflies"_s,
               .frontName = u"moon-butterflies-glow"_s,
               .backLabel = u"Borboletas ao fundo"_s,
               .frontLabel = u"Borboletas sobre os painéis"_s,
               .backdropLayer = 1,
               .changed = [this] { sync(); },
               .step = [this](std::optional<double> passed) { step(passed); },
               .paintedAreas = [this](QSizeF size, bool front) -> std::vector<QRect> {
                   return _flock ? paintedAreas(*_flock, size, front) : std::vector<QRect>{};
               },
               .paint =
                   [this](QPainter &painter, QSizeF size, bool front) {
                       if (_flock)
                           paintFlock(painter, *_flock, size, front, front ? *_frontBrush : *_backBrush);
                   },
               .paintSeenByGlass =
                   [this](QPainter &painter, QSizeF size) {
                       if (_flock)
                           paintSeenByGlass(painter, *_flock, size, *_glassBrush);
                   },
               .glassAreas = [this](QSizeF size) -> std::vector<QRectF> {
                   return _flock ? glassAreas(*_flock, size) : std::vector<QRectF>{};
               },
               .glassMargin = kGlassMargin})
{
}

// Defaulted here because the header only forward-declares `ButterflyBrush`, and `unique_ptr` needs
// the complete type to delete it.
MoonButterflies::~MoonButterflies() = default;

void MoonButterflies::setEnabled(bool enabled, bool moon)
{
    if (enabled == _enabled && moon == _moon)
        return;
    _enabled = enabled;
    _moon = moon;
    sync();
}

void MoonButterflies::setPage(int page)
{
    if (page == _page)
        return;
    // `_page` starts at -1, so the first page is only recorded: nothing has to take off when the
    // shell merely reports where it begins.
    const bool first = _page < 0;
    _page = page;
    if (first || !_flock)
        return;
    _flock->takeOff();
    _layers.readLedgesNext();
}

void MoonButterflies::sync()
{
    if (!_enabled) {
        // Read before the reset, since afterwards nothing tells whether a flock was there.
        const bool dropped = _flock.has_value();
        _flock.reset();
        _layers.hide(dropped);
        return;
    }
    _layers.show();
    const bool still = reducedMotion();
    // `_flockStill` and `_flockMoon` hold what the current flock was made with, so a call that
    // changes neither keeps the butterflies where they are.
    if (!_flock || _flockStill != still || _flockMoon != _moon) {
        _flockStill = still;
        _flockMoon = _moon;
        _flock = still    ? ButterflyFlock::still(_moon)
            : _flockMaker ? _flockMaker(_moon)
                          : ButterflyFlock::alive(_moon);
        _layers.cleared();
    }
    _layers.run(!still);
}

// The clamp also bounds long gaps: after half a second without a step the flock advances by 1/15
// s, not by a jump.
void MoonButterflies::step(std::optional<double> passed)
{
    // The first step after a start or a pause is a short one, as if one frame had passed.
    const double dt = std::clamp(passed.value_or(0.0), 1.0 / 60, 1.0 / 15);
    QWidget *host = _layers.host();
    if (!_flock || !host)
        return;
    const QSizeF size = host->size();
    // An empty host would give a scale of zero, and the pointer and scare radius below are divided
    // by it.
    if (!(size.width() > 0 && size.height() > 0))
        return;
    const MageRoom room = MageRoom::fit(size);
    if (_layers.countStep())
        _flock->setLedges(ledges());
    const std::optional<QPointF> at = _layers.pointer();
    _flock->setPointer(at ? std::optional<QPointF>((*at - room.offset) / room.scale) : std::nullopt);
    // Dividing by the scale keeps the radius at 90 host pixels at any window size: at scale 0.5 it
    // is 180 scene units.
    _flock->setScareRadius(90 / room.scale);
    _flock->step(dt);
    _layers.stepped();
}

std::vector<Ledge> MoonButterflies::ledges() const
{
    std::vector<Ledge> found = _layers.ledges();
    const QWidget *host = _layers.host();
    if (found.empty() || !host)
        return found;
    const MageRoom room = MageRoom::fit(host->size());
    for (Ledge &l : found) {
        // Inverts the scene mapping. The braces build a whole new ledge before assigning it, so
        // the old fields are still intact while they are read.
        l = {(l.left - room.offset.x()) / room.scale, (l.right - room.offset.x()) / room.scale,
             (l.top - room.offset.y()) / room.scale};
    }
    return found;
}

// Swings between 0.70 and 1.0; the seed shifts the phase so that butterflies with different seeds
// do not pulse together.
double MoonButterflies::glowOf(const ButterflyFlock &flock, const Butterfly &b)
{
    return std::sin(flock.time() * 1.7 + b.seed * 5) * 0.15 + 0.85;
}

void MoonButterflies::paintFlock(QPainter &painter, const ButterflyFlock &flock, QSizeF size, bool front,
                                 ButterflyBrush &brush)
{
    const MageRoom room = MageRoom::fit(size);
    for (const Butterfly &b : flock.butterflies()) {
        const MoonPlace p = moonPlace(b, room);
        if (moonOutside(p, size) || flock.inFront(b) != front)
            continue;
        brush.paint(painter, b, p.centre, p.radius, glowOf(flock, b));
    }
}

void MoonButterflies::paintSeenByGlass(QPainter &painter, const ButterflyFlock &flock, QSizeF size,
                                       ButterflyBrush &brush)
{
    paintFlock(painter, flock, size, false, brush);
    // Each glow is the radial ramp the brush keeps as an image, added to what lies beneath.
    const MageRoom room = MageRoom::fit(size);
    for (const Butterfly &b : flock.butterflies()) {
        if (flock.inFront(b))
            continue;
        // The extent equals three radii, the same reach `glassAreas` allows for, and the strength
        // stays between 0.21 and 0.3.
        brush.paintGlow(painter, b.position * room.scale + room.offset, b.size * room.scale * 1.5,
                        glowOf(flock, b) * 0.3);
    }
}

std::vector<QRectF> MoonButterflies::glassAreas(const ButterflyFlock &flock, QSizeF size)
{
    const MageRoom room = MageRoom::fit(size);
    std::vector<QRectF> areas;
    for (const Butterfly &b : flock.butterflies()) {
        if (flock.inFront(b))
            continue;
        // Three radii of drawing plus the blur's reach: size 40 at scale 0.5 gives 30 + 62.4 =
        // 92.4 each way. Shrinking by the margin, also handed to the layers, leaves the drawn
        // part.
        const double half = b.size * room.scale / 2 * 3 + kGlassMargin;
        const QPointF c = b.position * room.scale + room.offset;
        areas.emplace_back(c - QPointF(half, half), QSizeF(2 * half, 2 * half));
    }
    return areas;
}

std::vector<QRect> MoonButterflies::paintedAreas(const ButterflyFlock &flock, QSizeF size, bool front)
{
    const MageRoom room = MageRoom::fit(size);
    const QRectF layer(QPointF(0, 0), size);
    std::vector<QRect> areas;
    for (const Butterfly &b : flock.butterflies()) {
        const MoonPlace p = moonPlace(b, room);
        // Must skip exactly what `paintFlock` skips, or a butterfly would be painted outside the
        // reported areas.
        if (moonOutside(p, size) || flock.inFront(b) != front)
            continue;
        const double m = kMoonReach * p.radius;
        const QRectF box(p.centre - QPointF(m, m), QSizeF(2 * m, 2 * m));
        // `moonOutside` lets through a box that only touches the host's edge or lies past a corner
        // by less than its reach; `intersects` drops those that share no area with it.
        if (box.intersects(layer))
            areas.push_back(box.toAlignedRect().adjusted(-1, -1, 1, 1));
    }
    return areas;
}

} // namespace tirven
