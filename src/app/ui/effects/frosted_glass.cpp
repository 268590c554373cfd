#include "ui/effects/frosted_glass.h"

#include "ui/effects/glass_scroll.h"
#include "ui/effects/live_backdrop.h"
#include "ui/kit/surfaces.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVariant>

#include <cmath>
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
    if (const std::optional<Behind> b = behind()) {
        look.picture = b->image.cacheKey();
        look.area = b->area;
    }
    look.outer = _shape ? _shape(QRectF(QPointF(0, 0), QSizeF(look.size))) : QPainterPath();
    const AppSurfaces s = surfaces(_host);
    if (const std::optional<QColor> tint =
            GlassClarity::veiled(s.glassTint(), GlassClarity::of(_host), s.panel()))
        look.tint = tint->rgba();
    return look;
}

QImage FrostedGlass::paintFresh() const
{
    return render(look());
}

QImage FrostedGlass::render(const Look &look) const
{
    QImage image((QSizeF(look.size) * look.ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(look.ratio);
    image.fill(Qt::transparent);
    if (look.size.isEmpty() || look.outer.isEmpty())
        return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const std::optional<Behind> b = behind();
    if (b && !b->area.isEmpty()) {
        // The picture lies at `area` in the window; the panel sits at `offset` in it.
        QBrush brush(b->image);
        brush.setTransform(
            QTransform::fromTranslate(b->area.left() - look.offset.x(), b->area.top() - look.offset.y())
                .scale(b->area.width() / b->image.width(), b->area.height() / b->image.height()));
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setBrush(brush);
    } else {
        p.setBrush(QColor(255, 255, 255, 15));
    }
    p.drawPath(look.outer);
    if (look.tint) {
        p.setBrush(QColor::fromRgba(*look.tint));
        p.drawPath(look.outer);
    }
    // A light rim, brightest along the lower right, and a thin inner line.
    const QRectF rect(QPointF(0, 0), QSizeF(look.size));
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
    p.drawPath(_shape(rect.adjusted(0.75, 0.75, -0.75, -0.75)));
    p.setPen(QPen(QColor(255, 255, 255, 38), 0.5));
    p.drawPath(_shape(rect.adjusted(0.25, 0.25, -0.25, -0.25)));
    return image;
}

void FrostedGlass::paint(QPainter &painter)
{
    attach();
    if (_backdrop)
        _backdrop->ensurePublished();
    Look now = look();
    if (!_kept || !(*_kept == now)) {
        _picture = render(now);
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
