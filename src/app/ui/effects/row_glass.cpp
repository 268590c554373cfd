/*
 * Cuts a row's rounded strip out of the picture behind the window and keeps it until something it
 * depends on changes. paint() follows the backdrop, gathers a Look as the key and calls compose()
 * only when that differs from the kept one. compose() joins a veiled picture of the whole window
 * with a table of the strip's edge coverage, copying pixels where it can; direct() draws the same
 * strip with the painter when there is no picture or the row has no exact pixel place. Edge tables
 * are shared between rows of one size.
 */
#include "ui/effects/row_glass.h"

#include "ui/effects/frosted_glass.h"
#include "ui/effects/glass_pixels.h"
#include "ui/effects/glass_scroll.h"
#include "ui/effects/live_backdrop.h"
#include "ui/kit/surfaces.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tirven {

// The rounded strip at one size: on each row the run fully inside is copied as it is; the
// coverage of the pixels outside that run (the corners) is kept.
struct RowGlassEdges {
    // The full run is lo up to but not including hi; `coverage` holds the rest, left part then
    // right. A line of 0 128 255 255 128 0 gives lo 2, hi 4 and stores 0 128 128 0.
    struct Row {
        int lo = 0;
        int hi = 0;
        size_t start = 0; // of the row's own pixels in `coverage`
    };
    QSize size;
    qreal ratio = 1;
    // In image pixels, while `size` is in widget units.
    QSize device;
    std::vector<Row> rows;
    std::vector<uchar> coverage;
};

namespace {

using glass::blankImage;
using glass::byteMul;
using glass::coverOf;
using glass::devicePlace;

QPainterPath stripOf(const QSize &size)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), RowGlass::kRadius, RowGlass::kRadius);
    return path;
}

QImage stripMask(const QSize &size, qreal ratio)
{
    QImage mask = glass::blankAlpha(size, ratio);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Opaque, so each mask byte is the pixel's coverage: 255 fully inside, less along the rounded
    // corners.
    p.setBrush(Qt::white);
    p.drawPath(stripOf(size));
    return mask;
}

std::shared_ptr<const RowGlassEdges> makeEdges(const QSize &size, qreal ratio)
{
    auto edges = std::make_shared<RowGlassEdges>();
    edges->size = size;
    edges->ratio = ratio;
    const QImage mask = stripMask(size, ratio);
    edges->device = mask.size();
    const int width = mask.width();
    edges->rows.reserve(size_t(mask.height()));
    for (int y = 0; y < mask.height(); ++y) {
        const uchar *line = mask.constScanLine(y);
        RowGlassEdges::Row row;
        // On a line without a full pixel lo and hi both end at `width`, so the whole line goes
        // into `coverage`.
        while (row.lo < width && line[row.lo] != 255)
            ++row.lo;
        row.hi = row.lo;
        while (row.hi < width && line[row.hi] == 255)
            ++row.hi;
        row.start = edges->coverage.size();
        for (int x = 0; x < width; ++x) {
            if (x < row.lo || x >= row.hi)
                edges->coverage.push_back(line[x]);
        }
        edges->rows.push_back(row);
    }
    return edges;
}

// The strips of one size in use, shared by the rows of a list (they are mostly one size).
std::shared_ptr<const RowGlassEdges> sharedEdges(const QSize &size, qreal ratio)
{
    // Weak, so a table lives only as long as some row holds it; each call first drops the expired
    // entries.
    static std::vector<std::weak_ptr<const RowGlassEdges>> held;
    std::erase_if(held, [](const std::weak_ptr<const RowGlassEdges> &e) { return e.expired(); });
    for (const auto &h : held) {
        if (auto e = h.lock(); e && e->size == size && e->ratio == ratio)
            return e;
    }
    auto made = makeEdges(size, ratio);
    held.push_back(made);
    return made;
}

// The row's part of the window's picture under the strip's coverage.
QImage composeStrip(const QImage &behind, const RowGlassEdges &edges, const QPoint &offset)
{
    // Starts uninitialised; the three runs below write every pixel of each line between them.
    // `behind` is read as QRgb too, so it must have 32-bit premultiplied pixels.
    QImage out(edges.device, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(edges.ratio);
    const int width = out.width();
    const int behindWidth = behind.width();
    for (int y = 0; y < out.height(); ++y) {
        const int by = offset.y() + y;
        // A line above or below the picture has no source and comes out transparent.
        const auto *src = by >= 0 && by < behind.height()
            ? reinterpret_cast<const QRgb *>(behind.constScanLine(by))
            : nullptr;
        const RowGlassEdges::Row &row = edges.rows[size_t(y)];
        const uchar *coverage = edges.coverage.data() + row.start;
        auto *dst = reinterpret_cast<QRgb *>(out.scanLine(y));
        const auto seen = [&](int x) {
            const int bx = offset.x() + x;
            return src && bx >= 0 && bx < behindWidth ? src[bx] : QRgb(0);
        };
        // Runs on from the left part into the right one, as `coverage` leaves out the middle.
        size_t at = 0;
        for (int x = 0; x < row.lo; ++x, ++at)
            dst[x] = byteMul(seen(x), coverage[at]);
        if (row.lo < row.hi) {
            const int from = offset.x() + row.lo;
            // The block copy needs the whole run inside the picture. With offset 10, lo 2 and hi
            // 98 it reads pixels 12 to 107, so the picture must be at least 108 wide; otherwise
            // each pixel is checked.
            if (src && from >= 0 && offset.x() + row.hi <= behindWidth) {
                std::memcpy(dst + row.lo, src + from, size_t(row.hi - row.lo) * sizeof(QRgb));
            } else {
                for (int x = row.lo; x < row.hi; ++x)
                    dst[x] = seen(x);
            }
        }
        for (int x = row.hi; x < width; ++x, ++at)
            dst[x] = byteMul(seen(x), coverage[at]);
    }
    return out;
}

// What lies behind the whole window under the veil, made here from nothing (the kept strips
// take the picture the frosted panels share).
QImage windowPicture(const QImage &behind, const QRectF &area, const QSize &window, qreal ratio,
                     std::optional<QRgb> veil)
{
    QImage image = blankImage(window, ratio);
    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QBrush brush(behind);
    // Stretches the picture over `area`: one of 480 by 270 for an area of 1920 by 1080 is scaled
    // by 4, then moved to the area's corner.
    brush.setTransform(QTransform::fromTranslate(area.left(), area.top())
                           .scale(area.width() / behind.width(), area.height() / behind.height()));
    const QRectF rect(QPointF(0, 0), QSizeF(window));
    p.fillRect(rect, brush);
    if (veil)
        p.fillRect(rect, QColor::fromRgba(*veil));
    return image;
}

} // namespace

RowGlass::RowGlass(QWidget *host)
    : _host(host)
{
    GlassScroll::markGlass(_host);
}

RowGlass::~RowGlass()
{
    detach();
}

void RowGlass::attach()
{
    LiveBackdrop *now = LiveBackdrop::of(_host);
    if (now == _backdrop)
        return;
    // Leaves the old backdrop before `_backdrop` is overwritten, so the host does not stay
    // registered there.
    detach();
    _backdrop = now;
    if (_backdrop)
        _backdrop->addGlass(_host);
}

void RowGlass::detach()
{
    // The guarded pointer is null if the backdrop has already been destroyed. The kept strip and
    // its Look survive, so a row shown again unchanged needs no new one.
    if (_backdrop)
        _backdrop->removeGlass(_host);
    _backdrop = nullptr;
    _window.reset(); // a hidden row does not hold the window's picture
}

std::optional<RowGlass::Behind> RowGlass::behind() const
{
    const QSizeF window = _host->window()->size();
    if (_backdrop && !_backdrop->published().isNull())
        return Behind{_backdrop->published(), _backdrop->cover()};
    if (_backdrop && !_backdrop->standIn().isNull())
        return Behind{_backdrop->standIn(), coverOf(_backdrop->standIn().size(), window)};
    return std::nullopt;
}

RowGlass::Look RowGlass::look() const
{
    Look look;
    look.size = _host->size();
    look.ratio = _host->devicePixelRatioF();
    look.offset = _host->mapTo(_host->window(), QPoint(0, 0));
    look.window = _host->window()->size();
    if (const std::optional<Behind> b = behind()) {
        // The cache key changes with the image's content, so a new picture is noticed without
        // comparing pixels. It stays 0 when there is none.
        look.picture = b->image.cacheKey();
        look.area = b->area;
    }
    const AppSurfaces s = surfaces(_host);
    if (const std::optional<QColor> veil =
            GlassClarity::veiled(s.glassTint(), GlassClarity::of(_host), s.panel()))
        look.veil = veil->rgba();
    return look;
}

QImage RowGlass::direct(const Look &look) const
{
    QImage image = blankImage(look.size, look.ratio);
    if (look.size.isEmpty())
        return image;
    const QRectF rect(QPointF(0, 0), QSizeF(look.size));
    const std::optional<Behind> b = behind();
    QPainter p(&image);
    if (!b || b->area.isEmpty()) {
        // No picture at all: only the veil shows.
        if (look.veil) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(*look.veil));
            p.drawPath(stripOf(look.size));
        }
        return image;
    }
    // The picture (it lies at `area` in the window; the row sits at `offset` in it) under the
    // veil, cut to the strip: the same steps the kept pieces take apart.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Shifted back by the row's offset: for a row 200 down the window and a picture starting at 0,
    // the brush starts at -200, so the row shows the part lying behind it.
    QBrush brush(b->image);
    brush.setTransform(
        QTransform::fromTranslate(b->area.left() - look.offset.x(), b->area.top() - look.offset.y())
            .scale(b->area.width() / b->image.width(), b->area.height() / b->image.height()));
    p.fillRect(rect, brush);
    if (look.veil)
        p.fillRect(rect, QColor::fromRgba(*look.veil));
    // Multiplies what is drawn so far by the mask's alpha, which cuts the corners out of picture
    // and veil together.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(QPointF(0, 0), stripMask(look.size, look.ratio));
    return image;
}

RowGlass::Made RowGlass::compose(const Look &look, bool keep) const
{
    const std::optional<Behind> b = behind();
    const std::optional<QPoint> place = devicePlace(look.offset, look.ratio);
    // Copying pixels needs a picture and an exact place in device pixels. The direct strip comes
    // without edges or window picture, so paint() then holds neither.
    if (!b || b->area.isEmpty() || look.size.isEmpty() || !place)
        return {direct(look), nullptr, nullptr};
    Made made;
    // A row that only moved keeps its own table; after a change of size it looks in the shared
    // list. Without `keep` the table is built anew and the list stays untouched.
    made.edges = keep && _edges && _edges->size == look.size && _edges->ratio == look.ratio ? _edges
        : keep ? sharedEdges(look.size, look.ratio)
               : makeEdges(look.size, look.ratio);
    // Kept strips take the picture the frosted panels of the same tint share; a fresh one makes
    // its own.
    made.window = keep ? sharedGlassWindow(b->image, b->area, look.window, look.ratio, look.veil,
                                           QRect(look.offset, look.size), _backdrop)
                       : std::make_shared<const QImage>(
                           windowPicture(b->image, b->area, look.window, look.ratio, look.veil));
    made.strip = composeStrip(*made.window, *made.edges, *place);
    return made;
}

QImage RowGlass::paintFresh() const
{
    return compose(look(), false).strip;
}

QImage RowGlass::paintDirect() const
{
    return direct(look());
}

void RowGlass::paint(QPainter &painter)
{
    attach();
    if (_backdrop) {
        // Must come before look(), which reads the backdrop's picture and its key.
        _backdrop->ensurePublished();
        _backdrop->ensureCurrent();
    }
    Look now = look();
    // The first paint has no kept Look and so always composes.
    if (!_kept || !(*_kept == now)) {
        Made made = compose(now, true);
        _picture = std::move(made.strip);
        _edges = std::move(made.edges);
        _window = std::move(made.window); // none without a picture: nothing held
        _kept = std::move(now);
        ++_renders;
    }
    painter.drawImage(QPointF(0, 0), _picture);
}

} // namespace tirven
