#include "ui/effects/frosted_glass.h"

#include "base/async.h"
#include "ui/effects/glass_pixels.h"
#include "ui/effects/glass_scroll.h"
#include "ui/effects/liquid_glass.h"
#include "ui/effects/live_backdrop.h"
#include "ui/kit/surfaces.h"

#include <QFutureWatcher>
#include <QLinearGradient>
#include <QPainter>
#include <QRegion>
#include <QVariant>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace tirven {

namespace {

using glass::blankAlpha;
using glass::blankImage;
using glass::byteMul;
using glass::coverOf;
using glass::devicePlace;

constexpr char kClarityProperty[] = "tirvenGlassClarity";

// The glass of each host widget (UI thread only).
std::unordered_map<const QWidget *, FrostedGlass *> &frostedHosts()
{
    static std::unordered_map<const QWidget *, FrostedGlass *> hosts;
    return hosts;
}

// The picture behind, lying at `area` in the window, as the brush that paints it at the place of
// something `offset` into the window (logical pixels).
QBrush behindBrush(const QImage &image, const QRectF &area, const QPointF &offset)
{
    QBrush brush(image);
    brush.setTransform(QTransform::fromTranslate(area.left() - offset.x(), area.top() - offset.y())
                           .scale(area.width() / image.width(), area.height() / image.height()));
    return brush;
}

// The two lines of a panel's rim, in its outline's shape.
struct RimPaths {
    QPainterPath light;
    QPainterPath line;
};

RimPaths rimPaths(const QRectF &rect, const FrostedGlass::Shape &shape)
{
    return {shape(rect.adjusted(0.75, 0.75, -0.75, -0.75)), shape(rect.adjusted(0.25, 0.25, -0.25, -0.25))};
}

// A light rim, brightest along the lower right, and a thin inner line.
void paintRim(QPainter &p, const QRectF &rect, const RimPaths &paths)
{
    const QPointF centre = rect.center();
    const double half = (rect.width() * 0.7071 + rect.height() * 0.7071) / 2;
    const QPointF direction(0.7071, 0.7071);
    QLinearGradient rim(centre - direction * half, centre + direction * half);
    rim.setColorAt(0, QColor(255, 255, 255, 0));
    rim.setColorAt(0.33, QColor(255, 255, 255, 15));
    rim.setColorAt(0.66, QColor(255, 255, 255, 38));
    rim.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QBrush(rim), 1.5));
    p.drawPath(paths.light);
    p.setPen(QPen(QColor(255, 255, 255, 38), 0.5));
    p.drawPath(paths.line);
}

void paintRim(QPainter &p, const QRectF &rect, const FrostedGlass::Shape &shape)
{
    paintRim(p, rect, rimPaths(rect, shape));
}

// A path of the same elements and fill rule that shares nothing with `path`: a path reached
// from two threads must not share the bounds it caches when first asked.
QPainterPath ownCopy(const QPainterPath &path)
{
    QPainterPath copy;
    copy.addPath(path);
    copy.setFillRule(path.fillRule());
    return copy;
}

RimPaths ownCopies(const RimPaths &paths)
{
    return {ownCopy(paths.light), ownCopy(paths.line)};
}

} // namespace

// A panel's outline at one size. On each row, the run of pixels fully inside the outline and
// clear of the rim takes the picture behind unchanged; only the pixels outside that run keep
// their coverage and rim, so a big panel keeps little more than its border.
struct GlassEdges {
    struct Row {
        int lo = 0;
        int hi = 0;
        size_t start = 0; // of the row's own pixels in `coverage` and `rim`
    };
    QSize size;
    qreal ratio = 1;
    QPainterPath outer;
    QSize device;
    std::vector<Row> rows;
    std::vector<uchar> coverage;
    std::vector<QRgb> rim;
};

// What lies behind the whole window under one tint, at the window's device pixels. It is made
// only where glass asks for it (`made`, logical pixels of the window), and follows the live
// backdrop in place: after a capture that changed a few patches, only those are made again.
struct GlassWindowPicture {
    mutable qint64 picture = 0;
    QRectF area;
    QSize window;
    qreal ratio = 1;
    std::optional<QRgb> tint;
    mutable QImage image;
    mutable QRegion made;
};

namespace {

// Touches nothing but its arguments: runs in a worker too.
std::shared_ptr<GlassEdges> makeEdges(const QSize &size, qreal ratio, const QPainterPath &outer,
                                      const RimPaths &rimPaths)
{
    auto edges = std::make_shared<GlassEdges>();
    edges->size = size;
    edges->ratio = ratio;
    edges->outer = outer;
    // Both are drawn in white alone: their alpha is all they hold.
    QImage mask = blankAlpha(size, ratio);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPath(outer);
    }
    QImage rim = blankAlpha(size, ratio);
    {
        QPainter p(&rim);
        p.setRenderHint(QPainter::Antialiasing);
        paintRim(p, QRectF(QPointF(0, 0), QSizeF(size)), rimPaths);
    }
    edges->device = mask.size();
    const int width = mask.width();
    edges->rows.reserve(size_t(mask.height()));
    for (int y = 0; y < mask.height(); ++y) {
        const uchar *coverage = mask.constScanLine(y);
        const uchar *light = rim.constScanLine(y);
        const auto clear = [&](int x) { return coverage[x] == 255 && light[x] == 0; };
        GlassEdges::Row row;
        while (row.lo < width && !clear(row.lo))
            ++row.lo;
        row.hi = row.lo;
        while (row.hi < width && clear(row.hi))
            ++row.hi;
        row.start = edges->rim.size();
        for (int x = 0; x < width; ++x) {
            if (x >= row.lo && x < row.hi)
                continue;
            edges->coverage.push_back(coverage[x]);
            edges->rim.push_back(glass::whiteOf(light[x]));
        }
        edges->rows.push_back(row);
    }
    return edges;
}

// Whether the raster engine scales `behind` onto the window picture with exact steps: then a
// pixel comes out the same whatever run of pixels it is painted in. Otherwise each row's run
// must start at the window's left edge, as when the whole picture is made.
bool exactSteps(const QImage &behind, const QRectF &area, qreal ratio)
{
    const QTransform toDevice = QTransform::fromTranslate(area.left(), area.top())
                                    .scale(area.width() / behind.width(), area.height() / behind.height())
        * QTransform::fromScale(ratio, ratio);
    bool invertible = false;
    const QTransform back = toDevice.inverted(&invertible);
    const auto whole = [](double v) { return std::isfinite(v) && v == std::floor(v); };
    return invertible && whole(back.m11() * 32768) && whole(back.dx() * 65536);
}

// Makes `part` (logical pixels of the window) of the picture again, as making the whole of it
// gives there.
void paintWindowPart(const GlassWindowPicture &made, const QImage &behind, const QRegion &part)
{
    if (part.isEmpty())
        return;
    const QRect all(QPoint(0, 0), made.window);
    const QRectF rect(all);
    QPainter p(&made.image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QBrush brush = behindBrush(behind, made.area, QPointF(0, 0));
    if (part == QRegion(all)) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(rect, Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.fillRect(rect, brush);
        if (made.tint)
            p.fillRect(rect, QColor::fromRgba(*made.tint));
        made.made = all;
        return;
    }
    const bool exact = exactSteps(behind, made.area, made.ratio);
    for (QRect r : part) {
        if (!exact)
            r.setLeft(0);
        p.setClipRect(r);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(r, Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.fillRect(rect, brush);
        if (made.tint)
            p.fillRect(r, QColor::fromRgba(*made.tint));
        made.made += r;
    }
}

// An empty window picture: nothing made yet.
std::shared_ptr<GlassWindowPicture> blankWindowPicture(const QImage &behind, const QRectF &area,
                                                       const QSize &window, qreal ratio,
                                                       std::optional<QRgb> tint)
{
    auto made = std::make_shared<GlassWindowPicture>();
    made->picture = behind.cacheKey();
    made->area = area;
    made->window = window;
    made->ratio = ratio;
    made->tint = tint;
    made->image = blankImage(window, ratio);
    return made;
}

// The picture's `part` made where it is not yet; a fractional pixel ratio makes it all at once.
void makeWindowPart(const GlassWindowPicture &made, const QImage &behind, const QRect &part)
{
    const QRect all(QPoint(0, 0), made.window);
    const bool whole = part.isEmpty() || made.ratio != std::floor(made.ratio);
    paintWindowPart(made, behind, QRegion(whole ? all : part.intersected(all)) - made.made);
}

std::shared_ptr<const GlassWindowPicture> makeWindowPicture(const QImage &behind, const QRectF &area,
                                                            const QSize &window, qreal ratio,
                                                            std::optional<QRgb> tint)
{
    auto made = blankWindowPicture(behind, area, window, ratio, tint);
    makeWindowPart(*made, behind, {});
    return made;
}

// The window pictures in use, shared by the panels of one tint over one picture.
std::vector<std::weak_ptr<const GlassWindowPicture>> &windowPictures()
{
    static std::vector<std::weak_ptr<const GlassWindowPicture>> pictures;
    return pictures;
}

// The first of the two bent pixels that device pixel `i` lies between, `step` bent pixels per
// device pixel: its centre at (i + ½) × step, less half a pixel, in 16.16 fixed point as the
// raster engine places it (before keeping it inside the picture).
int bentBefore(int i, double step)
{
    return (int(((i + 0.5) * step) * 65536) - 32768) >> 16;
}

// A liquid panel's own pixels: its bent picture (at the picture's scale) scaled to the panel's
// device pixels between its pixels, the way the raster engine draws a picture smoothly scaled
// (first down, then across, in steps of 1/256), with the tint laid over as it fills a colour.
// Rows are made only where the panel shows its own picture, as the glass is composed.
class BentRows {
public:
    BentRows(const QImage &bent, const QSize &device, double step, std::optional<QRgb> tint)
        : _bent(bent)
        , _across(steps(device.width(), step, bent.width()))
        , _down(steps(device.height(), step, bent.height()))
        , _rb(size_t(bent.width()))
        , _ag(size_t(bent.width()))
    {
        if (tint) {
            _tint = QColor::fromRgba(*tint).rgba64().premultiplied().toArgb32();
            _tinted = true;
        }
    }

    // Pixels `from`..`to` of device row `y` into `row` (indexed by device x).
    void fill(int y, int from, int to, QRgb *row) const
    {
        if (from >= to)
            return;
        const Step &down = _down[size_t(y)];
        const auto *top = reinterpret_cast<const QRgb *>(_bent.constScanLine(down.first));
        const auto *bottom = reinterpret_cast<const QRgb *>(_bent.constScanLine(down.second));
        const uint dy = down.weight;
        const uint idy = 256 - dy;
        // First the row between the two bent rows, as red-blue and alpha-green, over the bent
        // pixels these device pixels read.
        const int first = _across[size_t(from)].first;
        const int last = _across[size_t(to - 1)].second;
        for (int x = first; x <= last; ++x) {
            const QRgb t = top[x];
            const QRgb b = bottom[x];
            _rb[size_t(x)] = (((t & 0xff00ff) * idy + (b & 0xff00ff) * dy) >> 8) & 0xff00ff;
            _ag[size_t(x)] = ((((t >> 8) & 0xff00ff) * idy + ((b >> 8) & 0xff00ff) * dy) >> 8) & 0xff00ff;
        }
        // Then across it.
        const uint clear = 255 - qAlpha(_tint);
        for (int x = from; x < to; ++x) {
            const Step &across = _across[size_t(x)];
            const uint dx = across.weight;
            const uint idx = 256 - dx;
            const size_t a = size_t(across.first);
            const size_t b = size_t(across.second);
            const uint rb = (_rb[a] * idx + _rb[b] * dx) & 0xff00ff00;
            const uint ag = (_ag[a] * idx + _ag[b] * dx) & 0xff00ff00;
            const QRgb seen = (rb >> 8) | ag;
            row[x] = _tinted ? _tint + byteMul(seen, clear) : seen;
        }
    }

private:
    // The two bent pixels a device pixel lies between and its weight towards the second.
    struct Step {
        int first = 0;
        int second = 0;
        uint weight = 0;
    };

    // Each device pixel's two bent pixels (`bentBefore`) and weight; the bent picture's edge
    // stands for what lies past it.
    static std::vector<Step> steps(int count, double step, int size)
    {
        std::vector<Step> made(size_t(std::max(count, 0)));
        for (int i = 0; i < count; ++i) {
            const int fixed = int(((i + 0.5) * step) * 65536) - 32768;
            Step &s = made[size_t(i)];
            s.first = bentBefore(i, step);
            if (s.first < 0) {
                s.first = s.second = 0;
            } else if (s.first >= size - 1) {
                s.first = s.second = size - 1;
            } else {
                s.second = s.first + 1;
            }
            s.weight = uint(fixed & 0xffff) >> 8;
        }
        return made;
    }

    const QImage &_bent;
    std::vector<Step> _across;
    std::vector<Step> _down;
    mutable std::vector<uint> _rb; // the row between two bent rows, per bent pixel
    mutable std::vector<uint> _ag;
    QRgb _tint = 0;
    bool _tinted = false;
};

// The window picture of `behind` for glass lying at `part` of the window, made there: one the
// shown glass already holds when it fits, or one of an earlier capture made again only where
// the backdrop changed it since, or a new one.
std::shared_ptr<const GlassWindowPicture> heldWindowPicture(const QImage &behind, const QRectF &area,
                                                            const QSize &window, qreal ratio,
                                                            std::optional<QRgb> tint, const QRect &part,
                                                            const LiveBackdrop *backdrop)
{
    auto &shared = windowPictures();
    std::erase_if(shared, [](const std::weak_ptr<const GlassWindowPicture> &w) { return w.expired(); });
    const qint64 key = behind.cacheKey();
    const auto same = [&](const GlassWindowPicture &w) {
        return w.area == area && w.window == window && w.ratio == ratio && w.tint == tint;
    };
    std::shared_ptr<const GlassWindowPicture> found;
    for (const auto &held : shared) {
        if (auto w = held.lock(); w && same(*w) && w->picture == key) {
            found = std::move(w);
            break;
        }
    }
    // A fractional pixel ratio makes the picture whole (its parts would not meet in whole pixels).
    const bool inParts = ratio == std::floor(ratio);
    for (size_t i = 0; !found && backdrop && inParts && i < shared.size(); ++i) {
        auto w = shared[i].lock();
        if (!w || !same(*w))
            continue;
        const std::optional<QRegion> changed = backdrop->changedBetween(w->picture, key);
        if (!changed)
            continue;
        // A changed pixel of the picture behind reaches the pixels its smooth scaling touches.
        const int reach = int(std::ceil(1.5 * area.width() / behind.width())) + 1;
        QRegion again;
        for (const QRect &r : *changed)
            again += r.adjusted(-reach, -reach, reach, reach);
        const QRegion made = std::exchange(w->made, {});
        paintWindowPart(*w, behind, again & made);
        w->made = made;
        w->picture = key;
        found = std::move(w);
    }
    if (!found) {
        auto made = blankWindowPicture(behind, area, window, ratio, tint);
        shared.push_back(made);
        found = std::move(made);
    }
    makeWindowPart(*found, behind, part);
    return found;
}

// The panel's glass: its part of the window's picture under its outline's coverage and rim. A
// liquid panel gives its own pixels `own`, which it shows everywhere but in `middle` (device
// pixels), where the window's picture lies unbent.
QImage composeGlass(const GlassWindowPicture &window, const GlassEdges &edges, const QPoint &offset,
                    const BentRows *own = nullptr, const QRect &middle = {})
{
    QImage out(edges.device, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(edges.ratio);
    const QImage &behind = window.image;
    const int width = out.width();
    const int behindWidth = behind.width();
    std::vector<QRgb> ownRow(own ? size_t(width) : 0);
    for (int y = 0; y < out.height(); ++y) {
        const int by = offset.y() + y;
        const auto *src = by >= 0 && by < behind.height()
            ? reinterpret_cast<const QRgb *>(behind.constScanLine(by))
            : nullptr;
        const QRgb *mine = own ? ownRow.data() : nullptr;
        // The row's own pixels lie before `ownTo` and from `ownFrom` on; the window's between.
        int ownTo = 0;
        int ownFrom = width;
        if (own) {
            const bool crosses = y >= middle.top() && y <= middle.bottom() && !middle.isEmpty();
            ownTo = crosses ? middle.left() : width;
            ownFrom = crosses ? middle.right() + 1 : width;
            own->fill(y, 0, ownTo, ownRow.data());
            own->fill(y, ownFrom, width, ownRow.data());
        }
        const auto seen = [&](int x) {
            if (x < ownTo || x >= ownFrom)
                return mine[x];
            const int bx = offset.x() + x;
            return src && bx >= 0 && bx < behindWidth ? src[bx] : QRgb(0);
        };
        const GlassEdges::Row &row = edges.rows[size_t(y)];
        const uchar *coverage = edges.coverage.data() + row.start;
        const QRgb *rim = edges.rim.data() + row.start;
        auto *dst = reinterpret_cast<QRgb *>(out.scanLine(y));
        // Pixels `from`..`to` of the row, the `at`th onwards of the row's kept ones.
        const auto blend = [&](int from, int to, size_t at) {
            for (int x = from; x < to; ++x, ++at) {
                const QRgb shaped = byteMul(seen(x), coverage[at]);
                dst[x] = rim[at] + byteMul(shaped, 255 - qAlpha(rim[at]));
            }
        };
        // Pixels `from`..`to` of the row, taken unchanged.
        const auto copy = [&](int from, int to) {
            if (from >= to)
                return;
            const int bx = offset.x() + from;
            if (from >= ownTo && to <= ownFrom && src && bx >= 0 && bx + (to - from) <= behindWidth) {
                std::memcpy(dst + from, src + bx, size_t(to - from) * sizeof(QRgb));
            } else if ((to <= ownTo || from >= ownFrom) && mine) {
                std::memcpy(dst + from, mine + from, size_t(to - from) * sizeof(QRgb));
            } else {
                for (int x = from; x < to; ++x)
                    dst[x] = seen(x);
            }
        };
        blend(0, row.lo, 0);
        if (row.lo < row.hi) {
            const int a = std::clamp(ownTo, row.lo, row.hi);
            const int b = std::clamp(ownFrom, a, row.hi);
            copy(row.lo, a);
            copy(a, b);
            copy(b, row.hi);
        }
        blend(row.hi, width, size_t(row.lo));
    }
    return out;
}

// Makes `part` (device pixels of the panel) of a plain panel's glass `out` again, as
// composeGlass makes it there.
void composeGlassPart(QImage &out, const GlassWindowPicture &window, const GlassEdges &edges,
                      const QPoint &offset, const QRect &part)
{
    const QImage &behind = window.image;
    const QRect rect = part.intersected(QRect(QPoint(0, 0), edges.device));
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const int by = offset.y() + y;
        const auto *src = by >= 0 && by < behind.height()
            ? reinterpret_cast<const QRgb *>(behind.constScanLine(by))
            : nullptr;
        const auto seen = [&](int x) {
            const int bx = offset.x() + x;
            return src && bx >= 0 && bx < behind.width() ? src[bx] : QRgb(0);
        };
        const GlassEdges::Row &row = edges.rows[size_t(y)];
        auto *dst = reinterpret_cast<QRgb *>(out.scanLine(y));
        // The row's clear middle is the window's pixels unchanged; its ends are shaped and lit.
        const int from = std::clamp(row.lo, rect.left(), rect.right() + 1);
        const int to = std::clamp(row.hi, from, rect.right() + 1);
        const int bx = offset.x() + from;
        if (from < to && src && bx >= 0 && bx + (to - from) <= behind.width())
            std::memcpy(dst + from, src + bx, size_t(to - from) * sizeof(QRgb));
        else
            for (int x = from; x < to; ++x)
                dst[x] = seen(x);
        const auto shape = [&](int x) {
            const size_t at = row.start + size_t(x < row.lo ? x : row.lo + (x - row.hi));
            const QRgb shaped = byteMul(seen(x), edges.coverage[at]);
            dst[x] = edges.rim[at] + byteMul(shaped, 255 - qAlpha(edges.rim[at]));
        };
        for (int x = rect.left(); x < from; ++x)
            shape(x);
        for (int x = to; x <= rect.right(); ++x)
            shape(x);
    }
}

// Where a panel's bent picture lies in it: its device pixel ratio is its scale (the raster
// engine would not scale an image of a ratio below 1 drawn at a point).
QRectF bentPlace(const QImage &bent)
{
    return {0, 0, bent.width() / bent.devicePixelRatio(), bent.height() / bent.devicePixelRatio()};
}

// The band along a liquid panel's rims where its picture is its own, bent one, in device pixels: the
// rest, `middle`, shows the window's picture. `skip` is the part of the bent picture (`scale`
// pixels per logical pixel) that the band never reads.
struct LiquidBand {
    QRect middle;
    QRect skip;
};

// The map's rims, found once per map (the panels share one map).
QMarginsF rimsOf(const QImage &map)
{
    static qint64 key = 0;
    static QMarginsF rims;
    if (map.cacheKey() != key) {
        rims = liquidRims(map);
        key = map.cacheKey();
    }
    return rims;
}

LiquidBand liquidBand(const QSize &size, qreal ratio, double scale, const QImage &map)
{
    const QMarginsF rims = rimsOf(map);
    // Past the rims the bent picture is unbent; a little further, where the scaled picture no
    // longer reads a bent pixel, the window's picture takes over, which differs from it only by
    // rounding.
    const double slack = 2 / scale + 1;
    const auto device = [&](double margin) { return int(std::ceil((margin + slack) * ratio)); };
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    LiquidBand band;
    band.middle =
        QRect(QPoint(device(rims.left()), device(rims.top())),
              QPoint(pixels.width() - 1 - device(rims.right()), pixels.height() - 1 - device(rims.bottom())));
    if (band.middle.isEmpty())
        return {};
    // The bent pixels the band reads: up to the second of those its last pixel before the middle
    // lies between, from the first of those its first pixel after it lies between.
    const double step = scale / ratio;
    band.skip = QRect(
        QPoint(bentBefore(band.middle.left() - 1, step) + 2, bentBefore(band.middle.top() - 1, step) + 2),
        QPoint(bentBefore(band.middle.right() + 1, step) - 1,
               bentBefore(band.middle.bottom() + 1, step) - 1));
    if (band.skip.isEmpty())
        band.skip = {};
    return band;
}

// A liquid panel's glass: its own bent picture, scaled to its device pixels and tinted, along its
// rims, and the window's picture in its `middle` (everywhere its own when that is empty), under
// its outline's coverage and rim.
QImage bentGlass(const QImage &bent, const GlassEdges &edges, std::optional<QRgb> tint,
                 const GlassWindowPicture &window, const QPoint &offset, const QRect &middle)
{
    const BentRows own(bent, edges.device, bent.devicePixelRatio() / edges.ratio, tint);
    return composeGlass(window, edges, offset, &own, middle);
}

} // namespace

std::shared_ptr<const QImage> sharedGlassWindow(const QImage &behind, const QRectF &area, const QSize &window,
                                                qreal ratio, std::optional<QRgb> tint, const QRect &part,
                                                const LiveBackdrop *backdrop)
{
    auto w = heldWindowPicture(behind, area, window, ratio, tint, part, backdrop);
    return {w, &w->image};
}

std::vector<GlassLedge> findGlassLedges(const QPainterPath &outer, const QSizeF &size)
{
    std::vector<GlassLedge> ledges;
    std::optional<GlassLedge> run;
    auto close = [&] {
        if (run && run->right - run->left >= 60)
            ledges.push_back(*run);
        run.reset();
    };
    for (double x = 4; x <= size.width() - 4; x += 8) {
        std::optional<double> top;
        for (double y = 0; y < size.height() / 2; y += 2) {
            if (outer.contains(QPointF(x, y))) {
                top = y;
                break;
            }
        }
        if (!top) {
            close();
            continue;
        }
        if (run && std::abs(*top - run->top) <= 2) {
            run->right = x;
            continue;
        }
        close();
        run = GlassLedge{x, x, *top};
    }
    close();
    return ledges;
}

void GlassClarity::provide(QWidget *scope, double transparency)
{
    if (scope)
        scope->setProperty(kClarityProperty, transparency);
}

double GlassClarity::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant held = w->property(kClarityProperty);
        if (held.isValid())
            return held.toDouble();
    }
    return 1.0;
}

std::optional<QColor> GlassClarity::veiled(std::optional<QColor> tint, double transparency,
                                           const QColor &panelTone)
{
    if (!(transparency < 1))
        return tint;
    QColor veil = panelTone;
    veil.setAlphaF(float(std::clamp((1 - transparency) * 0.9, 0.0, 1.0)));
    if (!tint)
        return veil;
    // Source-over of the tint on the veil.
    const double ta = tint->alphaF();
    const double va = veil.alphaF();
    const double a = ta + va * (1 - ta);
    if (a <= 0)
        return QColor(0, 0, 0, 0);
    auto mix = [&](double t, double v) { return (t * ta + v * va * (1 - ta)) / a; };
    return QColor::fromRgbF(float(mix(tint->redF(), veil.redF())), float(mix(tint->greenF(), veil.greenF())),
                            float(mix(tint->blueF(), veil.blueF())), float(a));
}

FrostedGlass::FrostedGlass(QWidget *host, Shape shape, QImage blurred)
    : _host(host)
    , _shape(std::move(shape))
    , _blurred(std::move(blurred))
{
    GlassScroll::markGlass(_host);
    frostedHosts()[_host] = this;
    // Until the refraction map arrives the glass is plain; then it turns liquid.
    // The host watches the load: a host gone before the map arrives takes its watch along.
    if (QFuture<QImage> load = LiquidGlass::load(); !load.isFinished() && _host) {
        auto *watch = new QFutureWatcher<QImage>(_host);
        QObject::connect(watch, &QFutureWatcherBase::finished, _host, [host = _host, watch] {
            host->update();
            watch->deleteLater();
        });
        watch->setFuture(load);
    }
}

FrostedGlass::~FrostedGlass()
{
    detach();
    const auto found = frostedHosts().find(_host);
    if (found != frostedHosts().end() && found->second == this)
        frostedHosts().erase(found);
}

FrostedGlass *FrostedGlass::of(const QWidget *host)
{
    const auto found = frostedHosts().find(host);
    return found == frostedHosts().end() ? nullptr : found->second;
}

// The edges of a panel's first size, being made in a worker.
struct FrostedGlass::PendingEdges {
    QSize size;
    qreal ratio = 1;
    QPainterPath outer;
    QFuture<std::shared_ptr<GlassEdges>> made;
};

void FrostedGlass::attach()
{
    follow();
    prepareEdges();
}

void FrostedGlass::prepareEdges()
{
    if (_edges || !_shape)
        return;
    const QSize size = _host->size();
    const qreal ratio = _host->devicePixelRatioF();
    if (_pendingEdges && _pendingEdges->size == size && _pendingEdges->ratio == ratio)
        return;
    const QRectF rect(QPointF(0, 0), QSizeF(size));
    QPainterPath outer = size.isEmpty() ? QPainterPath() : _shape(rect);
    if (outer.isEmpty())
        return;
    // The worker gets paths of its own (a shape may hand out a path it keeps): the shape is the
    // host's and stays on this thread.
    _pendingEdges = std::make_unique<PendingEdges>(PendingEdges{
        .size = size,
        .ratio = ratio,
        .outer = outer,
        .made =
            QtConcurrent::run(&workerPool(),
                              [size, ratio, outer = ownCopy(outer), rim = ownCopies(rimPaths(rect, _shape))] {
                                  return makeEdges(size, ratio, outer, rim);
                              }),
    });
}

std::shared_ptr<const GlassEdges> FrostedGlass::takeEdges(const Look &look)
{
    const std::unique_ptr<PendingEdges> pending = std::move(_pendingEdges);
    if (pending && pending->size == look.size && pending->ratio == look.ratio
        && pending->outer == look.outer) {
        // Waits for the worker, or makes them here when it has not started yet.
        std::shared_ptr<GlassEdges> made = pending->made.result();
        made->outer = look.outer;
        return made;
    }
    return makeEdges(look.size, look.ratio, look.outer,
                     rimPaths(QRectF(QPointF(0, 0), QSizeF(look.size)), _shape));
}

void FrostedGlass::follow()
{
    LiveBackdrop *now = LiveBackdrop::of(_host);
    if (now == _backdrop)
        return;
    detach();
    _backdrop = now;
    if (_backdrop)
        _backdrop->addGlass(_host);
}

void FrostedGlass::detach()
{
    if (_backdrop)
        _backdrop->removeGlass(_host);
    _backdrop = nullptr;
    _window.reset(); // a hidden panel does not hold the window's picture
}

void FrostedGlass::setBlurred(QImage blurred)
{
    _blurred = std::move(blurred);
    if (_host)
        _host->update();
}

std::optional<FrostedGlass::Behind> FrostedGlass::behind() const
{
    if (_backdrop && !_backdrop->published().isNull())
        return Behind{_backdrop->published(), _backdrop->cover(), _backdrop->publishedScale() > 0.5};
    if (!_blurred.isNull())
        return Behind{_blurred, coverOf(_blurred.size(), _host->window()->size()), false};
    if (_backdrop && !_backdrop->standIn().isNull()) {
        const QImage &standIn = _backdrop->standIn();
        return Behind{standIn, coverOf(standIn.size(), _host->window()->size()), false};
    }
    return std::nullopt;
}

FrostedGlass::Look FrostedGlass::look() const
{
    Look look;
    look.size = _host->size();
    look.ratio = _host->devicePixelRatioF();
    look.offset = _host->mapTo(_host->window(), QPoint(0, 0));
    look.window = _host->window()->size();
    if (const std::optional<Behind> b = behind()) {
        look.picture = b->image.cacheKey();
        look.area = b->area;
    }
    look.outer = _shape ? _shape(QRectF(QPointF(0, 0), QSizeF(look.size))) : QPainterPath();
    const AppSurfaces s = surfaces(_host);
    if (const std::optional<QColor> tint =
            GlassClarity::veiled(s.glassTint(), GlassClarity::of(_host), s.panel()))
        look.tint = tint->rgba();
    if (const QImage map = LiquidGlass::ready(); !map.isNull())
        look.map = map.cacheKey();
    return look;
}

QImage FrostedGlass::paintFresh() const
{
    const Look now = look();
    const std::optional<Behind> b = behind();
    const std::optional<QPoint> place = devicePlace(now.offset, now.ratio);
    if (!b || b->area.isEmpty() || now.size.isEmpty() || now.outer.isEmpty() || !place)
        return render(now, b ? refraction(now, *b, nullptr) : QImage());
    const auto edges =
        makeEdges(now.size, now.ratio, now.outer, rimPaths(QRectF(QPointF(0, 0), QSizeF(now.size)), _shape));
    const auto window = makeWindowPicture(b->image, b->area, now.window, now.ratio, now.tint);
    if (now.map != 0 && !LiquidGlass::ready().isNull()) {
        const LiquidBand band = liquidBand(now.size, now.ratio, bentScale(now, *b), LiquidGlass::ready());
        if (const QImage bent = refraction(now, *b, nullptr, band.skip); !bent.isNull())
            return bentGlass(bent, *edges, now.tint, *window, *place, band.middle);
    }
    return composeGlass(*window, *edges, *place);
}

QImage FrostedGlass::paintDirect() const
{
    const Look now = look();
    const std::optional<Behind> b = behind();
    return render(now, b ? refraction(now, *b, nullptr) : QImage());
}

QImage FrostedGlass::bentFresh() const
{
    const std::optional<Behind> b = behind();
    return b ? refraction(look(), *b, nullptr) : QImage();
}

int FrostedGlass::refractions() const
{
    return _liquid ? _liquid->computations() : 0;
}

double FrostedGlass::bentScale(const Look &look, const Behind &behind)
{
    // No finer than the picture behind (a capture is at half scale) nor than the screen.
    return std::min(look.ratio, behind.image.width() / behind.area.width());
}

QImage FrostedGlass::refraction(const Look &look, const Behind &behind, LiquidRefraction *kept,
                                const QRect &skip) const
{
    const QImage map = LiquidGlass::ready();
    if (look.map == 0 || map.isNull() || map.cacheKey() != look.map || behind.image.isNull()
        || behind.area.isEmpty() || look.size.isEmpty())
        return {};
    // The panel sits at its offset in the window, unscaled.
    const LiquidUniforms uniforms = liquidUniforms(
        QSizeF(look.size), QTransform::fromTranslate(look.offset.x(), look.offset.y()), behind.area);
    const double scale = bentScale(look, behind);
    return kept ? kept->refracted(uniforms, behind.image, map, behind.smooth, scale, skip)
                : refractLiquidGlass(uniforms, behind.image, map, behind.smooth, scale, skip);
}

QImage FrostedGlass::composeLiquid(const Look &look, const Behind &behind, const QPoint &place)
{
    const QImage map = LiquidGlass::ready();
    const LiquidBand band = liquidBand(look.size, look.ratio, bentScale(look, behind), map);
    if (!_liquid)
        _liquid = std::make_unique<LiquidRefraction>();
    const QImage bent = refraction(look, behind, _liquid.get(), band.skip);
    if (bent.isNull())
        return {};
    // The middle is the window's picture, shared with the plain panels; only the rims bend.
    return bentGlass(bent, *_edges, look.tint, windowPicture(look, behind), place, band.middle);
}

const GlassWindowPicture &FrostedGlass::windowPicture(const Look &look, const Behind &behind)
{
    _window = heldWindowPicture(behind.image, behind.area, look.window, look.ratio, look.tint,
                                QRect(look.offset, look.size), _backdrop);
    return *_window;
}

QImage FrostedGlass::render(const Look &look, const QImage &bent) const
{
    QImage image = blankImage(look.size, look.ratio);
    if (look.size.isEmpty() || look.outer.isEmpty())
        return image;
    const QRectF rect(QPointF(0, 0), QSizeF(look.size));
    const std::optional<Behind> b = behind();
    if (!b || b->area.isEmpty()) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 15));
        p.drawPath(look.outer);
        if (look.tint) {
            p.setBrush(QColor::fromRgba(*look.tint));
            p.drawPath(look.outer);
        }
        paintRim(p, rect, _shape);
        return image;
    }
    // The picture (it lies at `area` in the window; the panel sits at `offset` in it) under the
    // tint, cut to the outline, then the rim: the same steps the kept pieces take apart.
    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (bent.isNull())
        p.fillRect(rect, behindBrush(b->image, b->area, QPointF(look.offset)));
    else
        p.drawImage(bentPlace(bent), bent);
    if (look.tint)
        p.fillRect(rect, QColor::fromRgba(*look.tint));
    QImage mask = blankImage(look.size, look.ratio);
    {
        QPainter m(&mask);
        m.setRenderHint(QPainter::Antialiasing);
        m.setPen(Qt::NoPen);
        m.setBrush(Qt::white);
        m.drawPath(look.outer);
    }
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(QPointF(0, 0), mask);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setRenderHint(QPainter::Antialiasing);
    paintRim(p, rect, _shape);
    return image;
}

QImage FrostedGlass::compose(const Look &look)
{
    const std::optional<Behind> b = behind();
    const std::optional<QPoint> place = devicePlace(look.offset, look.ratio);
    if (!b || b->area.isEmpty() || look.size.isEmpty() || look.outer.isEmpty() || !place) {
        _window.reset();
        if (b && look.map != 0) {
            if (!_liquid)
                _liquid = std::make_unique<LiquidRefraction>();
            return render(look, refraction(look, *b, _liquid.get()));
        }
        return render(look);
    }
    if (!_edges || _edges->size != look.size || _edges->ratio != look.ratio || _edges->outer != look.outer)
        _edges = takeEdges(look);
    if (look.map != 0) {
        if (QImage liquid = composeLiquid(look, *b, *place); !liquid.isNull())
            return liquid;
    }
    _plain = true;
    return composeGlass(windowPicture(look, *b), *_edges, *place);
}

bool FrostedGlass::composeChanged(const Look &now)
{
    // Only the picture behind changed, the glass was made plain from the window's picture, and
    // the backdrop knows where its captures changed the picture since.
    if (!_kept || !_plain || !_backdrop || !_edges || now.map != 0 || now.ratio != std::floor(now.ratio)
        || _picture.isNull())
        return false;
    Look was = *_kept;
    was.picture = now.picture;
    if (!(was == now) || _edges->size != now.size || _edges->ratio != now.ratio || _edges->outer != now.outer)
        return false;
    const std::optional<Behind> b = behind();
    const std::optional<QPoint> place = devicePlace(now.offset, now.ratio);
    if (!b || b->area.isEmpty() || b->image.width() <= 0 || !place)
        return false;
    const std::optional<QRegion> changed = _backdrop->changedBetween(_kept->picture, now.picture);
    if (!changed)
        return false;
    // A changed pixel of the picture behind reaches the window pixels its smooth scaling touches
    // (as the window's picture is made again there).
    const int reach = int(std::ceil(1.5 * b->area.width() / b->image.width())) + 1;
    const QRect panel(now.offset, now.size);
    QRegion again;
    for (const QRect &r : *changed)
        again += r.adjusted(-reach, -reach, reach, reach).intersected(panel);
    const GlassWindowPicture &window = windowPicture(now, *b);
    const int ratio = int(now.ratio);
    for (const QRect &r : again) {
        const QRect local = r.translated(-now.offset);
        composeGlassPart(
            _picture, window, *_edges, *place,
            QRect(local.left() * ratio, local.top() * ratio, local.width() * ratio, local.height() * ratio));
    }
    return true;
}

void FrostedGlass::paint(QPainter &painter)
{
    follow();
    if (_backdrop) {
        _backdrop->ensurePublished();
        _backdrop->ensureCurrent();
    }
    Look now = look();
    if (!_kept || !(*_kept == now)) {
        if (!composeChanged(now)) {
            _plain = false;
            _picture = compose(now);
        }
        _kept = std::move(now);
        ++_renders;
    }
    painter.drawImage(QPointF(0, 0), _picture);
}

const std::vector<GlassLedge> &FrostedGlass::ledges()
{
    const QSizeF size = _host->size();
    const QPainterPath outer =
        _shape && !size.isEmpty() ? _shape(QRectF(QPointF(0, 0), size)) : QPainterPath();
    if (!_ledges || outer != _ledgePath) {
        _ledgePath = outer;
        _ledges = outer.isEmpty() ? std::vector<GlassLedge>{} : findGlassLedges(outer, size);
    }
    return *_ledges;
}

} // namespace tirven
