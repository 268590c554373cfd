#include "ui/effects/live_backdrop.h"

#include "ui/effects/glass_blur.h"
#include "ui/effects/glass_pixels.h"

#include <QPainter>
#include <QRegion>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tirven {

namespace {

constexpr char kScopeProperty[] = "tirvenLiveBackdrop";

bool overlaps(const QRectF &a, const QRectF &b)
{
    return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() && b.top() < a.bottom();
}

} // namespace

LiveBackdrop::LiveBackdrop(Clock &clock, QObject *parent)
    : QObject(parent)
    , _clock(clock)
{
}

LiveBackdrop::~LiveBackdrop()
{
    dispose();
}

void LiveBackdrop::provide(QWidget *scope, LiveBackdrop *backdrop)
{
    if (scope)
        scope->setProperty(kScopeProperty, QVariant::fromValue(QPointer<LiveBackdrop>(backdrop)));
}

LiveBackdrop *LiveBackdrop::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant held = w->property(kScopeProperty);
        // A scope whose backdrop is gone offers none (the pointer is guarded).
        if (held.isValid())
            return held.value<QPointer<LiveBackdrop>>().data();
    }
    return nullptr;
}

void LiveBackdrop::setSharp(bool sharp)
{
    if (sharp == _sharp)
        return;
    _sharp = sharp;
    retake();
}

void LiveBackdrop::setPixelRatio(double ratio)
{
    if (!std::isfinite(ratio) || ratio <= 0 || ratio == _pixelRatio)
        return;
    _pixelRatio = ratio;
    if (_sharp)
        retake();
}

void LiveBackdrop::setSigma(double sigma)
{
    const double clamped = std::isnan(sigma) ? 0.0 : std::clamp(sigma, 0.0, kMaxSigma);
    if (clamped == _sigma)
        return;
    _sigma = clamped;
    retake();
}

QRectF LiveBackdrop::cover() const
{
    if (_published.isNull())
        return {};
    return {0, 0, _published.width() / _publishedScale, _published.height() / _publishedScale};
}

void LiveBackdrop::addSource(QWidget *widget, SourceArgs args)
{
    if (!widget || _disposed)
        return;
    removeSource(widget);
    _sources.push_back(Source{.widget = widget, .args = std::move(args)});
    std::stable_sort(_sources.begin(), _sources.end(),
                     [](const Source &a, const Source &b) { return a.args.layer < b.args.layer; });
    scheduleFrame();
}

void LiveBackdrop::removeSource(QWidget *widget)
{
    std::erase_if(_sources, [widget](const Source &s) { return s.widget == widget || !s.widget; });
}

void LiveBackdrop::sourceChanged(QWidget *widget, std::optional<std::vector<QRectF>> areas)
{
    if (_disposed)
        return;
    for (Source &source : _sources) {
        if (source.widget != widget)
            continue;
        // Areas of changes not yet collected add up; "anywhere" wins over any list.
        if (!source.painted)
            source.areas = std::move(areas);
        else if (source.areas && areas)
            source.areas->insert(source.areas->end(), areas->begin(), areas->end());
        else
            source.areas.reset();
        source.painted = true;
        scheduleFrame();
        return;
    }
}

void LiveBackdrop::sourceStepped(QWidget *)
{
    if (!_pending.isNull())
        publish();
}

void LiveBackdrop::addGlass(QWidget *glass)
{
    if (!glass || _disposed)
        return;
    if (std::find(_glass.begin(), _glass.end(), glass) == _glass.end())
        _glass.emplace_back(glass);
    // A panel that appears may see changes that nobody could see (or blurred) before.
    if (!_dirty.empty() || !_kept.stale.isEmpty())
        scheduleFrame();
}

void LiveBackdrop::removeGlass(QWidget *glass)
{
    std::erase_if(_glass, [glass](const QPointer<QWidget> &g) { return g == glass || !g; });
}

std::optional<QRectF> LiveBackdrop::liveSeen(const QWidget *glass)
{
    if (!glass || !glass->isVisible() || glass->size().isEmpty())
        return std::nullopt;
    return QRectF(toWindow(glass), glass->size()).adjusted(-8, -8, 8, 8);
}

QPoint LiveBackdrop::toWindow(const QWidget *widget)
{
    return widget->mapTo(widget->window(), QPoint(0, 0));
}

bool LiveBackdrop::ready(const Source &source)
{
    // A layer that is not shown has no place in the window yet (its size is a placeholder until
    // the window lays it out): drawing it would blur a picture that nobody can see.
    return source.widget && source.widget->isVisible() && !source.widget->size().isEmpty();
}

std::optional<LiveBackdrop::Changed> LiveBackdrop::changedAreas(Source &source)
{
    if (!ready(source))
        return std::nullopt;
    const QPoint offset = toWindow(source.widget);
    const QSize size = source.widget->size();
    const bool moved = offset != source.lastOffset || size != source.lastSize;
    if (!moved && !source.painted)
        return std::nullopt;
    source.painted = false;
    source.snapshotDirty = true;
    // A source that moved or shrank changed where it was too: the capture redraws only where
    // something changed, and the glass there repaints.
    std::vector<QRectF> whole{QRectF(offset, size)};
    if (moved && source.lastOffset && source.lastSize)
        whole.emplace_back(*source.lastOffset, *source.lastSize);
    source.lastOffset = offset;
    source.lastSize = size;
    std::optional<std::vector<QRectF>> areas = std::exchange(source.areas, std::nullopt);
    if (moved || !areas)
        return Changed{std::move(whole), 0};
    for (QRectF &area : *areas)
        area.translate(offset);
    return Changed{std::move(*areas), source.args.margin};
}

void LiveBackdrop::merge(std::vector<QRectF> &areas, const std::vector<QRectF> &more)
{
    // An area that overlaps one already listed so much that their union is no bigger than the
    // two apart (an effect's square before and after a step) joins it: the list stays short
    // and covers no more than it did.
    const auto size = [](const QRectF &r) { return r.width() * r.height(); };
    for (const QRectF &area : more) {
        QRectF joined = area;
        for (auto it = areas.begin(); it != areas.end();) {
            const QRectF both = joined.united(*it);
            if (!joined.isEmpty() && !it->isEmpty() && size(both) <= size(joined) + size(*it)) {
                joined = both;
                it = areas.erase(it);
            } else {
                ++it;
            }
        }
        areas.push_back(joined);
    }
    if (areas.size() > size_t(kMaxAreas)) {
        QRectF all;
        for (const QRectF &area : areas)
            all = all.isNull() ? area : all.united(area);
        areas.assign(1, all);
    }
}

QRegion LiveBackdrop::glassReads(double a, const QRect &bounds) const
{
    QRegion reads;
    for (const QPointer<QWidget> &g : _glass) {
        if (!g || !g->isVisible())
            continue;
        const std::optional<QRectF> seen = liveSeen(g);
        if (!seen)
            return QRegion(bounds); // not laid out yet: it may read anywhere
        const double grow = std::max(0.0, kGlassReads - 8); // liveSeen grew it by 8 already
        const QRectF r = seen->adjusted(-grow, -grow, grow, grow);
        reads += QRectF(r.left() * a, r.top() * a, r.width() * a, r.height() * a)
                     .toAlignedRect()
                     .adjusted(-1, -1, 1, 1)
                     .intersected(bounds);
    }
    return reads;
}

bool LiveBackdrop::staleSeen() const
{
    return readsStale(_kept.stale, _kept.scale, _kept.drawn.size());
}

bool LiveBackdrop::readsStale(const QRegion &stale, double scale, const QSize &pixels) const
{
    if (stale.isEmpty() || scale <= 0)
        return false;
    return stale.intersects(glassReads(scale, QRect(QPoint(0, 0), pixels)));
}

std::optional<QRegion> LiveBackdrop::changedBetween(qint64 from, qint64 to) const
{
    QRegion changed;
    qint64 at = to;
    // Newest first: each capture follows the one before it.
    for (auto it = _changes.rbegin(); at != from; ++it) {
        it = std::find_if(it, _changes.rend(), [at](const Change &c) { return c.to == at; });
        if (it == _changes.rend())
            return std::nullopt;
        changed += it->area;
        at = it->from;
    }
    return changed;
}

bool LiveBackdrop::sees(const QWidget *glass, const std::vector<QRectF> &areas) const
{
    if (glass && !glass->isVisible())
        return false; // a hidden page's panel looks again when it shows (addGlass)
    const std::optional<QRectF> seen = liveSeen(glass);
    if (!seen)
        return true;
    return std::any_of(areas.begin(), areas.end(), [&](const QRectF &area) { return overlaps(area, *seen); });
}

void LiveBackdrop::afterFrame()
{
    _frameTimer.cancel();
    if (_disposed || _held || _sources.empty())
        return;
    bool animated = false;
    for (Source &source : _sources) {
        std::optional<Changed> changed = changedAreas(source);
        if (!changed)
            continue;
        merge(_dirty, changed->areas);
        // Where the drawing itself differs: the areas without the margin the source gave them.
        std::vector<QRectF> drawn;
        const double m = std::max(0.0, changed->margin);
        for (const QRectF &area : changed->areas) {
            const QRectF inner = area.adjusted(m, m, -m, -m);
            if (inner.width() > 0 && inner.height() > 0)
                drawn.push_back(inner);
        }
        merge(_drawnDirty, drawn);
        animated = animated || source.args.animated;
    }
    // Glass that came to read where changes were drawn but not blurred yet asks for them now.
    const bool stale = staleSeen();
    if (_dirty.empty() && !stale)
        return;
    if (!stale && !_published.isNull()
        && std::none_of(_glass.begin(), _glass.end(),
                        [&](const QPointer<QWidget> &g) { return g && sees(g, _dirty); }))
        return;
    QImage image = capture();
    if (image.isNull())
        return;
    merge(_pendingAreas, _dirty);
    merge(_pendingAreas, std::exchange(_refreshed, {}));
    _dirty.clear();
    _drawnDirty.clear();
    recycle(std::exchange(_pending, std::move(image)));
    _pendingScale = captureScale();
    _pendingStale = _kept.stale;
    if (animated) {
        _publishTimer = _clock.singleShot(kPublishFallbackMs, [this] { publish(); });
    } else {
        publish();
    }
}

void LiveBackdrop::ensurePublished()
{
    if (_disposed || _held || !_published.isNull())
        return;
    afterFrame();
    publish(); // an animated layer's first capture does not wait for its step
}

void LiveBackdrop::ensureCurrent()
{
    if (_disposed || _held || _published.isNull())
        return;
    // Changes no glass saw were left for later; glass that moved over them sees them now (a
    // change that a scheduled frame looks at anyway is left to it).
    const bool unseenNowSeen = !_dirty.empty() && !_frameTimer.isActive()
        && std::any_of(_glass.begin(), _glass.end(),
                       [&](const QPointer<QWidget> &g) { return g && sees(g, _dirty); });
    if (staleSeen() || unseenNowSeen) {
        afterFrame();
        publish();
    } else if (!_pending.isNull() && readsStale(_publishedStale, _publishedScale, _published.size())) {
        // The capture waiting for a layer's step has blurred what the shown one still lacks.
        publish();
    }
}

void LiveBackdrop::hold()
{
    if (_disposed)
        return;
    _held = true;
    _frameTimer.cancel();
}

void LiveBackdrop::releaseAfterFrame()
{
    if (_disposed || !_held || _releaseTimer.isActive())
        return;
    _releaseTimer = _clock.singleShot(0, [this] {
        _held = false;
        // What was prepared for the first frame's glass and not taken is not needed any more.
        glass::forgetBlankImages();
        afterFrame();
    });
}

void LiveBackdrop::setStandIn(QImage picture)
{
    if (_disposed || !_published.isNull())
        return;
    _standIn = std::move(picture);
    for (const QPointer<QWidget> &g : _glass) {
        if (g)
            g->update();
    }
}

QImage LiveBackdrop::capture()
{
    const double a = captureScale();
    struct Noted {
        Source *source;
        QPoint position;
    };
    std::vector<Noted> noted;
    std::vector<const QWidget *> order;
    QRectF extent(0, 0, 0, 0);
    for (Source &source : _sources) {
        if (!ready(source))
            continue;
        const QPoint position = toWindow(source.widget);
        noted.push_back({&source, position});
        order.push_back(source.widget);
        extent = extent.united(QRectF(
            QPointF(0, 0), QPointF(position + QPoint(source.widget->width(), source.widget->height()))));
    }
    const int w = int(std::ceil(extent.width() * a));
    const int h = int(std::ceil(extent.height() * a));
    if (noted.empty() || w <= 0 || h <= 0)
        return {};
    const QSize pixels(w, h);
    const QRect bounds(QPoint(0, 0), pixels);
    const double blur = _sigma * a;

    // Where the drawing changed since the last capture, in its pixels (a pixel touched by a
    // changed area at all counts), and the parts of the blurred picture that this reaches.
    // Only what glass reads is blurred again now; the rest waits (stale) until glass reads it.
    // Parts close together are blurred as one, so the margin each reads is read once.
    bool whole = _kept.drawn.size() != pixels || _kept.captured.size() != pixels || _kept.scale != a
        || _kept.sigma != _sigma || _kept.sources != order;
    const auto toPixels = [a, &bounds](const QRectF &area) {
        const QRectF scaled = QRectF(area.left() * a, area.top() * a, area.width() * a, area.height() * a)
                                  .intersected(QRectF(bounds));
        return scaled.isEmpty() ? QRect() : scaled.toAlignedRect().adjusted(-1, -1, 1, 1).intersected(bounds);
    };
    QRegion redraw;
    std::vector<QRect> patches;
    QRegion stale;
    QRegion refreshed;
    if (!whole) {
        const int reach = glassBlurReach(blur);
        const auto cost = [reach](const QRect &r) {
            return qint64(r.width() + 2 * reach) * qint64(r.height() + 2 * reach);
        };
        QRegion reached = _kept.stale;
        for (const QRectF &area : _drawnDirty) {
            const QRect changed = toPixels(area);
            if (changed.isEmpty())
                continue;
            redraw += changed;
            reached += changed.adjusted(-reach, -reach, reach, reach).intersected(bounds);
        }
        const QRegion reads = glassReads(a, bounds);
        stale = reached - reads;
        for (const QRect &part : reached &reads) {
            QRect patch = part;
            for (auto it = patches.begin(); it != patches.end();) {
                const QRect both = patch.united(*it);
                if (cost(both) <= cost(patch) + cost(*it)) {
                    patch = both;
                    it = patches.erase(it);
                } else {
                    ++it;
                }
            }
            patches.push_back(patch);
        }
        qint64 work = 0;
        for (const QRect &patch : patches)
            work += cost(patch);
        whole = double(work) >= kWholeCaptureShare * double(w) * double(h);
        refreshed = whole ? _kept.stale : _kept.stale & reads;
    }
    // Where the picture changes although nothing was drawn there now: the glass repaints there.
    for (const QRect &was : refreshed)
        _refreshed.emplace_back(was.left() / a, was.top() / a, was.width() / a, was.height() / a);

    if (whole) {
        if (_kept.drawn.size() != pixels)
            _kept.drawn = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        redraw = QRegion(bounds);
        stale = QRegion();
    }
    if (!redraw.isEmpty()) {
        QPainter painter(&_kept.drawn);
        painter.setClipRegion(redraw);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(bounds, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (const Noted &n : noted) {
            Source &source = *n.source;
            const QSizeF size = source.widget->size();
            if (!source.args.paint)
                continue;
            if (!source.args.keep) {
                painter.save();
                painter.translate(QPointF(n.position) * a);
                painter.scale(a, a);
                source.args.paint(painter, size);
                painter.restore();
                continue;
            }
            if (source.snapshot.isNull() || source.snapshotDirty || source.snapshotScale != a) {
                QImage snapshot((size * a).toSize().expandedTo(QSize(1, 1)),
                                QImage::Format_ARGB32_Premultiplied);
                snapshot.fill(Qt::transparent);
                QPainter layer(&snapshot);
                layer.setRenderHint(QPainter::SmoothPixmapTransform);
                layer.scale(a, a);
                source.args.paint(layer, size);
                layer.end();
                source.snapshot = std::move(snapshot);
                source.snapshotScale = a;
                source.snapshotDirty = false;
            }
            painter.drawImage(QPointF(n.position) * a, source.snapshot);
        }
    }
    _kept.stale = stale;
    _kept.sources = std::move(order);
    ++_captures;

    if (!whole && patches.empty()) {
        // Nothing glass reads changed: the picture stays the one handed out.
        ++_partialCaptures;
        return _kept.captured;
    }
    QImage image = blankCapture(pixels);
    if (whole) {
        blurAndSaturateArea(_kept.drawn, image, bounds, blur);
        _changes.clear();
    } else {
        // The last capture where nothing changed, blurred again where something did.
        const qsizetype bytes = qsizetype(w) * qsizetype(sizeof(QRgb));
        for (int y = 0; y < h; ++y)
            std::memcpy(image.scanLine(y), _kept.captured.constScanLine(y), size_t(bytes));
        QRegion changed;
        for (const QRect &patch : patches) {
            blurAndSaturateArea(_kept.drawn, image, patch, blur);
            changed += QRectF(patch.left() / a, patch.top() / a, patch.width() / a, patch.height() / a)
                           .toAlignedRect();
        }
        _changes.push_back({_kept.captured.cacheKey(), image.cacheKey(), std::move(changed)});
        if (_changes.size() > kKeptChanges)
            _changes.erase(_changes.begin());
        ++_partialCaptures;
    }
    _kept.captured = image;
    _kept.scale = a;
    _kept.sigma = _sigma;
    return image;
}

QImage LiveBackdrop::blankCapture(const QSize &pixels)
{
    QImage image = std::exchange(_spare, QImage());
    if (image.size() == pixels && image.isDetached())
        return image;
    return QImage(pixels, QImage::Format_ARGB32_Premultiplied);
}

void LiveBackdrop::recycle(QImage image)
{
    // A picture a glass panel (or anyone) still holds stays theirs.
    if (!image.isNull() && image.isDetached() && image.format() == QImage::Format_ARGB32_Premultiplied)
        _spare = std::move(image);
}

void LiveBackdrop::publish()
{
    _publishTimer.cancel();
    if (_pending.isNull() || _disposed)
        return;
    recycle(std::exchange(_published, std::exchange(_pending, QImage())));
    _publishedScale = _pendingScale;
    _publishedStale = std::exchange(_pendingStale, QRegion());
    _standIn = QImage();
    const std::vector<QRectF> areas = std::exchange(_pendingAreas, {});
    const std::vector<QPointer<QWidget>> glass = _glass;
    for (const QPointer<QWidget> &g : glass) {
        if (!g)
            continue;
        const std::optional<QRectF> seen = liveSeen(g);
        if (!seen) {
            g->update();
            continue;
        }
        // Only where the picture changed: a panel repainted whole at every step of an animated
        // layer repaints everything on it too.
        const QRectF own(QPointF(0, 0), QSizeF(g->size()));
        const QPointF at = toWindow(g);
        QRegion changed;
        for (const QRectF &area : areas) {
            if (overlaps(area, *seen))
                changed += area.translated(-at).intersected(own).toAlignedRect();
        }
        if (!changed.isEmpty())
            g->update(changed);
    }
}

void LiveBackdrop::retake()
{
    const std::vector<QRectF> everywhere{QRectF(QPointF(-1e9, -1e9), QPointF(1e9, 1e9))};
    merge(_dirty, everywhere);
    merge(_drawnDirty, everywhere);
    scheduleFrame();
}

void LiveBackdrop::scheduleFrame()
{
    // A held backdrop looks at every change at once when the hold ends.
    if (_disposed || _held || _frameTimer.isActive())
        return;
    _frameTimer = _clock.singleShot(0, [this] { afterFrame(); });
}

void LiveBackdrop::dispose()
{
    _disposed = true;
    _publishTimer.cancel();
    _frameTimer.cancel();
    _releaseTimer.cancel();
    _pending = QImage();
    _published = QImage();
    _standIn = QImage();
    _kept = Kept();
    _pendingStale = QRegion();
    _publishedStale = QRegion();
    _changes.clear();
    _spare = QImage();
    _glass.clear();
    _sources.clear();
}

} // namespace tirven
