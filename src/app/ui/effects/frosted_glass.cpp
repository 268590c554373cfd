#include "ui/effects/frosted_glass.h"

#include "ui/effects/glass_scroll.h"
#include "ui/effects/liquid_glass.h"
#include "ui/effects/live_backdrop.h"
#include "ui/kit/surfaces.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace tirven {

namespace {

constexpr char kClarityProperty[] = "tirvenGlassClarity";

// Where a picture covering the window lies: scaled to cover, centred.
QRectF coverOf(const QSize &picture, const QSizeF &window)
{
    if (picture.isEmpty() || window.isEmpty())
        return {};
    const double scale = std::max(window.width() / picture.width(), window.height() / picture.height());
    const QSizeF size = QSizeF(picture) * scale;
    return {(window.width() - size.width()) / 2, (window.height() - size.height()) / 2, size.width(),
            size.height()};
}

// The glass of each host widget (UI thread only).
std::unordered_map<const QWidget *, FrostedGlass *> &frostedHosts()
{
    static std::unordered_map<const QWidget *, FrostedGlass *> hosts;
    return hosts;
}

// x × a / 255 on each channel of a premultiplied pixel, rounded as the raster engine rounds.
inline QRgb byteMul(QRgb x, uint a)
{
    uint t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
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

// A light rim, brightest along the lower right, and a thin inner line.
void paintRim(QPainter &p, const QRectF &rect, const FrostedGlass::Shape &shape)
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
    p.drawPath(shape(rect.adjusted(0.75, 0.75, -0.75, -0.75)));
    p.setPen(QPen(QColor(255, 255, 255, 38), 0.5));
    p.drawPath(shape(rect.adjusted(0.25, 0.25, -0.25, -0.25)));
}

QImage blankImage(const QSize &size, qreal ratio)
{
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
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

// What lies behind the whole window under one tint, at the window's device pixels.
struct GlassWindowPicture {
    qint64 picture = 0;
    QRectF area;
    QSize window;
    qreal ratio = 1;
    std::optional<QRgb> tint;
    QImage image;
};

namespace {

std::shared_ptr<const GlassEdges> makeEdges(const QSize &size, qreal ratio, const QPainterPath &outer,
                                            const FrostedGlass::Shape &shape)
{
    auto edges = std::make_shared<GlassEdges>();
    edges->size = size;
    edges->ratio = ratio;
    edges->outer = outer;
    QImage mask = blankImage(size, ratio);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPath(outer);
    }
    QImage rim = blankImage(size, ratio);
    {
        QPainter p(&rim);
        p.setRenderHint(QPainter::Antialiasing);
        paintRim(p, QRectF(QPointF(0, 0), QSizeF(size)), shape);
    }
    edges->device = mask.size();
    const int width = mask.width();
    edges->rows.reserve(size_t(mask.height()));
    for (int y = 0; y < mask.height(); ++y) {
        const auto *coverage = reinterpret_cast<const QRgb *>(mask.constScanLine(y));
        const auto *light = reinterpret_cast<const QRgb *>(rim.constScanLine(y));
        const auto clear = [&](int x) { return qAlpha(coverage[x]) == 255 && qAlpha(light[x]) == 0; };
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
            edges->coverage.push_back(uchar(qAlpha(coverage[x])));
            edges->rim.push_back(light[x]);
        }
        edges->rows.push_back(row);
    }
    return edges;
}

std::shared_ptr<const GlassWindowPicture> makeWindowPicture(const QImage &behind, const QRectF &area,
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
    QPainter p(&made->image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF rect(QPointF(0, 0), QSizeF(window));
    p.fillRect(rect, behindBrush(behind, area, QPointF(0, 0)));
    if (tint)
        p.fillRect(rect, QColor::fromRgba(*tint));
    return made;
}

// The window pictures in use, shared by the panels of one tint over one picture.
std::vector<std::weak_ptr<const GlassWindowPicture>> &windowPictures()
{
    static std::vector<std::weak_ptr<const GlassWindowPicture>> pictures;
    return pictures;
}

// The panel's glass: its part of the window's picture under its outline's coverage and rim.
QImage composeGlass(const GlassWindowPicture &window, const GlassEdges &edges, const QPoint &offset)
{
    QImage out(edges.device, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(edges.ratio);
    const QImage &behind = window.image;
    const int width = out.width();
    const int behindWidth = behind.width();
    for (int y = 0; y < out.height(); ++y) {
        const int by = offset.y() + y;
        const auto *src = by >= 0 && by < behind.height()
            ? reinterpret_cast<const QRgb *>(behind.constScanLine(by))
            : nullptr;
        const GlassEdges::Row &row = edges.rows[size_t(y)];
        const uchar *coverage = edges.coverage.data() + row.start;
        const QRgb *rim = edges.rim.data() + row.start;
        auto *dst = reinterpret_cast<QRgb *>(out.scanLine(y));
        // Pixels `from`..`to` of the row, the `at`th onwards of the row's kept ones.
        const auto blend = [&](int from, int to, size_t at) {
            for (int x = from; x < to; ++x, ++at) {
                const int bx = offset.x() + x;
                const QRgb seen = src && bx >= 0 && bx < behindWidth ? src[bx] : 0;
                const QRgb shaped = byteMul(seen, coverage[at]);
                dst[x] = rim[at] + byteMul(shaped, 255 - qAlpha(rim[at]));
            }
        };
        blend(0, row.lo, 0);
        if (row.lo < row.hi) {
            const int from = offset.x() + row.lo;
            const int to = offset.x() + row.hi;
            if (src && from >= 0 && to <= behindWidth) {
                std::memcpy(dst + row.lo, src + from, size_t(row.hi - row.lo) * sizeof(QRgb));
            } else {
                for (int x = row.lo; x < row.hi; ++x) {
                    const int bx = offset.x() + x;
                    dst[x] = src && bx >= 0 && bx < behindWidth ? src[bx] : 0;
                }
            }
        }
        blend(row.hi, width, size_t(row.lo));
    }
    return out;
}

// Where a panel's bent picture lies in it: its device pixel ratio is its scale (the raster
// engine would not scale an image of a ratio below 1 drawn at a point).
QRectF bentPlace(const QImage &bent)
{
    return {0, 0, bent.width() / bent.devicePixelRatio(), bent.height() / bent.devicePixelRatio()};
}

// A liquid panel's glass: its own bent picture, scaled to its device pixels and tinted, under its
// outline's coverage and rim.
QImage bentGlass(const QImage &bent, const GlassEdges &edges, std::optional<QRgb> tint)
{
    GlassWindowPicture panel;
    panel.image = blankImage(edges.size, edges.ratio);
    {
        QPainter p(&panel.image);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF rect(QPointF(0, 0), QSizeF(edges.size));
        p.drawImage(bentPlace(bent), bent);
        if (tint)
            p.fillRect(rect, QColor::fromRgba(*tint));
    }
    return composeGlass(panel, edges, QPoint(0, 0));
}

// The panel's place in the window's device pixels, when it is a whole pixel.
std::optional<QPoint> devicePlace(const QPoint &offset, qreal ratio)
{
    const QPointF place = QPointF(offset) * ratio;
    const QPoint whole = place.toPoint();
    if (std::abs(place.x() - whole.x()) > 1e-6 || std::abs(place.y() - whole.y()) > 1e-6)
        return std::nullopt;
    return whole;
}

} // namespace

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
    if (QFuture<QImage> load = LiquidGlass::load(); !load.isFinished() && _host)
        load.then(_host, [host = QPointer<QWidget>(_host)](const QImage &) {
            if (host)
                host->update();
        });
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

void FrostedGlass::attach()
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
    if (const QImage bent = refraction(now, *b, nullptr); !bent.isNull())
        return bentGlass(bent, *makeEdges(now.size, now.ratio, now.outer, _shape), now.tint);
    const auto edges = makeEdges(now.size, now.ratio, now.outer, _shape);
    const auto window = makeWindowPicture(b->image, b->area, now.window, now.ratio, now.tint);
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

QImage FrostedGlass::refraction(const Look &look, const Behind &behind, LiquidRefraction *kept) const
{
    const QImage map = LiquidGlass::ready();
    if (look.map == 0 || map.isNull() || map.cacheKey() != look.map || behind.image.isNull()
        || behind.area.isEmpty() || look.size.isEmpty())
        return {};
    // The panel sits at its offset in the window, unscaled.
    const LiquidUniforms uniforms = liquidUniforms(
        QSizeF(look.size), QTransform::fromTranslate(look.offset.x(), look.offset.y()), behind.area);
    // No finer than the picture behind (a capture is at half scale) nor than the screen.
    const double scale = std::min(look.ratio, behind.image.width() / behind.area.width());
    return kept ? kept->refracted(uniforms, behind.image, map, behind.smooth, scale)
                : refractLiquidGlass(uniforms, behind.image, map, behind.smooth, scale);
}

QImage FrostedGlass::composeLiquid(const Look &look, const QImage &bent)
{
    if (!_edges || _edges->size != look.size || _edges->ratio != look.ratio || _edges->outer != look.outer)
        _edges = makeEdges(look.size, look.ratio, look.outer, _shape);
    _window.reset(); // the liquid panel shows its own picture, not the window's
    return bentGlass(bent, *_edges, look.tint);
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
    if (look.map != 0) {
        if (!_liquid)
            _liquid = std::make_unique<LiquidRefraction>();
        if (const QImage bent = refraction(look, *b, _liquid.get()); !bent.isNull())
            return composeLiquid(look, bent);
    }
    if (!_edges || _edges->size != look.size || _edges->ratio != look.ratio || _edges->outer != look.outer)
        _edges = makeEdges(look.size, look.ratio, look.outer, _shape);
    const auto fits = [&](const GlassWindowPicture &w) {
        return w.picture == b->image.cacheKey() && w.area == b->area && w.window == look.window
            && w.ratio == look.ratio && w.tint == look.tint;
    };
    if (!_window || !fits(*_window)) {
        _window.reset();
        auto &shared = windowPictures();
        std::erase_if(shared, [](const std::weak_ptr<const GlassWindowPicture> &w) { return w.expired(); });
        for (const auto &held : shared) {
            if (auto w = held.lock(); w && fits(*w)) {
                _window = std::move(w);
                break;
            }
        }
        if (!_window) {
            _window = makeWindowPicture(b->image, b->area, look.window, look.ratio, look.tint);
            shared.push_back(_window);
        }
    }
    return composeGlass(*_window, *_edges, *place);
}

void FrostedGlass::paint(QPainter &painter)
{
    attach();
    if (_backdrop)
        _backdrop->ensurePublished();
    Look now = look();
    if (!_kept || !(*_kept == now)) {
        _picture = compose(now);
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
