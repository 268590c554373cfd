#include "ui/effects/glass_shadow.h"

#include "ui/kit/surfaces.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace tirven {

namespace {

constexpr char kHostProperty[] = "tirvenGlassShadowHost";

// The standard deviation of a blur of the given radius (as box shadows define it).
double sigmaOf(double blur)
{
    return blur > 0 ? blur * 0.57735 + 0.5 : 0;
}

int extentOf(const PanelShadow &shadow)
{
    return int(std::ceil(3 * sigmaOf(shadow.blur)));
}

// The layers of the panels (UI thread only).
std::unordered_map<const QWidget *, QPointer<GlassShadow>> &layers()
{
    static std::unordered_map<const QWidget *, QPointer<GlassShadow>> held;
    return held;
}

// Three box blurs approach a Gaussian: the widths of the three boxes for `sigma`.
std::array<int, 3> boxesFor(double sigma)
{
    constexpr int n = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double mIdeal =
        (12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) / (-4.0 * lower - 4);
    const int m = int(std::lround(mIdeal));
    std::array<int, 3> boxes{};
    for (int i = 0; i < n; ++i)
        boxes[size_t(i)] = i < m ? lower : upper;
    return boxes;
}

// One box pass of `radius` along lines of `count` values `stride` apart; outside is clear.
void boxPass(uchar *line, int count, int stride, int radius, std::vector<int> &scratch)
{
    scratch.assign(size_t(count), 0);
    for (int i = 0; i < count; ++i)
        scratch[size_t(i)] = line[i * stride];
    const int width = 2 * radius + 1;
    int sum = 0;
    for (int i = 0; i <= std::min(radius, count - 1); ++i)
        sum += scratch[size_t(i)];
    for (int i = 0; i < count; ++i) {
        line[i * stride] = uchar((sum + width / 2) / width);
        const int enter = i + radius + 1;
        const int leave = i - radius;
        if (enter < count)
            sum += scratch[size_t(enter)];
        if (leave >= 0)
            sum -= scratch[size_t(leave)];
    }
}

// Blurs an alpha picture in place.
void blurAlpha(QImage &alpha, double sigma)
{
    if (sigma <= 0)
        return;
    std::vector<int> scratch;
    const int w = alpha.width();
    const int h = alpha.height();
    const int stride = int(alpha.bytesPerLine());
    uchar *bits = alpha.bits();
    for (const int box : boxesFor(sigma)) {
        const int radius = (box - 1) / 2;
        if (radius <= 0)
            continue;
        for (int y = 0; y < h; ++y)
            boxPass(bits + y * stride, w, 1, radius, scratch);
        for (int x = 0; x < w; ++x)
            boxPass(bits + x, h, stride, radius, scratch);
    }
}

// The panel's inside, clear of its anti-aliased rim: the glass covers the shadows there.
QRegion insideOf(const QPainterPath &outer)
{
    const QRegion filled(outer.toFillPolygon().toPolygon());
    return filled & filled.translated(1, 0) & filled.translated(-1, 0) & filled.translated(0, 1)
        & filled.translated(0, -1);
}

// The nearest scroll view whose viewport holds `widget`.
QAbstractScrollArea *scrollOf(const QWidget *widget)
{
    for (const QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w->parentWidget());
            area && area->viewport() == w)
            return area;
    }
    return nullptr;
}

} // namespace

const std::array<PanelShadow, 2> &glassPanelShadows()
{
    static const std::array<PanelShadow, 2> shadows{
        PanelShadow{QColor(0, 0, 0, 64), QPointF(0, 12), 40},
        PanelShadow{QColor(0, 0, 0, 89), QPointF(0, 1), 4},
    };
    return shadows;
}

QMargins GlassShadow::reach()
{
    QMargins m;
    for (const PanelShadow &s : glassPanelShadows()) {
        const int e = extentOf(s);
        m.setLeft(std::max(m.left(), e - int(std::floor(s.offset.x()))));
        m.setRight(std::max(m.right(), e + int(std::ceil(s.offset.x()))));
        m.setTop(std::max(m.top(), e - int(std::floor(s.offset.y()))));
        m.setBottom(std::max(m.bottom(), e + int(std::ceil(s.offset.y()))));
    }
    return m;
}

void GlassShadow::follow(QWidget *panel, Shape shape)
{
    if (!panel)
        return;
    // Made after the panel's first frame: the start-up frame paints no shadows.
    class FirstPaint final : public QObject {
    public:
        FirstPaint(QWidget *panel, Shape shape)
            : QObject(panel)
            , _shape(std::move(shape))
        {
            panel->installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && !_posted) {
                _posted = true;
                QMetaObject::invokeMethod(
                    this,
                    [this, panel = QPointer<QWidget>(qobject_cast<QWidget *>(watched))] {
                        if (panel && !GlassShadow::of(panel))
                            new GlassShadow(panel, std::move(_shape));
                        deleteLater();
                    },
                    Qt::QueuedConnection);
            }
            return false;
        }

    private:
        Shape _shape;
        bool _posted = false;
    };
    new FirstPaint(panel, std::move(shape));
}

GlassShadow *GlassShadow::of(const QWidget *panel)
{
    const auto found = layers().find(panel);
    return found == layers().end() ? nullptr : found->second.data();
}

void GlassShadow::provideHost(QWidget *host)
{
    if (host)
        host->setProperty(kHostProperty, true);
}

GlassShadow::GlassShadow(QWidget *panel, Shape shape)
    : _panel(panel)
    , _shape(std::move(shape))
{
    setObjectName(QStringLiteral("glass-shadow"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    layers()[panel] = this;
    connect(panel, &QObject::destroyed, this, [this, panel] {
        layers().erase(panel);
        deleteLater();
    });
    rewire();
}

GlassShadow::~GlassShadow()
{
    for (const auto &[panel, layer] : layers()) {
        if (layer == this) {
            layers().erase(panel);
            break;
        }
    }
}

// Finds the host and watches every widget from the panel up to it: any of them moving,
// resizing, showing, hiding or changing parent moves the layer.
void GlassShadow::rewire()
{
    for (const QPointer<QWidget> &w : _watched) {
        if (w)
            w->removeEventFilter(this);
    }
    _watched.clear();
    if (!_panel)
        return;
    const auto watch = [this](QWidget *w) {
        w->installEventFilter(this);
        _watched.emplace_back(w);
    };
    _scroll = scrollOf(_panel);
    QWidget *host = nullptr;
    if (_scroll) {
        host = _scroll->parentWidget();
    } else {
        for (QWidget *w = _panel->parentWidget(); w; w = w->parentWidget()) {
            if (w->property(kHostProperty).toBool() || w->isWindow()) {
                host = w;
                break;
            }
        }
    }
    if (!host) {
        // A scroll view or panel without a parent (taken out while its page is arranged
        // again): nowhere to paint until it is put back, which the watch up to the top sees.
        // Meanwhile the layer leaves its old host, which may go before the panel is put back.
        for (QWidget *w = _panel; w; w = w->parentWidget())
            watch(w);
        hide();
        _host = nullptr;
        if (parentWidget())
            setParent(nullptr);
        return;
    }
    QWidget *below = _panel; // the child of the host that holds the panel
    for (QWidget *w = _panel; w && w != host; w = w->parentWidget()) {
        below = w;
        watch(w);
    }
    // A widget without a parent that is not marked as a host is only where the panel waits
    // until it is put into a page again: when it is, the layer follows.
    if (!_scroll && !host->parentWidget() && !host->property(kHostProperty).toBool())
        watch(host);
    if (parentWidget() != host)
        setParent(host);
    _host = host;
    stackUnder(below);
    place();
}

void GlassShadow::place()
{
    if (!_panel || !_host)
        return;
    if (!_panel->isVisibleTo(_host) || _panel->size().isEmpty()) {
        hide();
        return;
    }
    const QMargins m = reach();
    const QRect panelRect(_panel->mapTo(_host, QPoint(0, 0)), _panel->size());
    const QRect layer = panelRect.marginsAdded(m);
    // Bounded by the scroll view's open sides, else by the host.
    const QRect bounds = _scroll ? _scroll->geometry().adjusted(-kOpenSide, 0, kOpenSide, 0) : _host->rect();
    QRegion seen(bounds.translated(-layer.topLeft()) & QRect(QPoint(0, 0), layer.size()));
    if (_shape)
        seen -= insideOf(_shape(QRectF(QPointF(0, 0), QSizeF(_panel->size())))).translated(m.left(), m.top());
    if (seen.isEmpty()) {
        hide();
        return;
    }
    if (geometry() != layer)
        setGeometry(layer);
    if (mask() != seen)
        setMask(seen);
    show();
}

bool GlassShadow::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        rewire();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        place();
        break;
    default:
        break;
    }
    return false;
}

GlassShadow::Look GlassShadow::look() const
{
    Look look;
    if (!_panel)
        return look;
    look.size = _panel->size();
    look.ratio = devicePixelRatioF();
    look.outer = _shape ? _shape(QRectF(QPointF(0, 0), QSizeF(look.size))) : QPainterPath();
    look.theme = surfaces(_panel).panel().rgba();
    return look;
}

QImage GlassShadow::render(const Look &look)
{
    const QMargins m = reach();
    const QSize logical = look.size.grownBy(m);
    QImage picture((QSizeF(logical) * look.ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(look.ratio);
    picture.fill(Qt::transparent);
    if (look.size.isEmpty() || look.outer.isEmpty())
        return picture;
    QPainter out(&picture);
    out.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const PanelShadow &shadow : glassPanelShadows()) {
        // A wide blur loses nothing at a quarter of the pixels, a thin one (a few pixels) at
        // half of them; the layer is made again at each size, so a window resize stays cheap.
        const double sigma = sigmaOf(shadow.blur) * look.ratio;
        const double scale = sigma > 8 ? look.ratio / 4 : (sigma > 2 ? look.ratio / 2 : look.ratio);
        const QSize pixels((QSizeF(logical) * scale).toSize().expandedTo(QSize(1, 1)));
        QImage alpha(pixels, QImage::Format_Alpha8);
        alpha.fill(0);
        {
            QPainter p(&alpha);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(scale, scale);
            p.translate(m.left() + shadow.offset.x(), m.top() + shadow.offset.y());
            p.fillPath(look.outer, QColor(0, 0, 0, 255));
        }
        blurAlpha(alpha, sigmaOf(shadow.blur) * scale);
        // The blurred coverage in the shadow's colour, premultiplied.
        QImage tinted(pixels, QImage::Format_ARGB32_Premultiplied);
        const QRgb colour = shadow.color.rgba();
        for (int y = 0; y < pixels.height(); ++y) {
            const uchar *a = alpha.constScanLine(y);
            auto *t = reinterpret_cast<QRgb *>(tinted.scanLine(y));
            for (int x = 0; x < pixels.width(); ++x) {
                const uint k = (uint(a[x]) * qAlpha(colour) + 127) / 255;
                t[x] = qRgba(int((qRed(colour) * k + 127) / 255), int((qGreen(colour) * k + 127) / 255),
                             int((qBlue(colour) * k + 127) / 255), int(k));
            }
        }
        out.drawImage(QRectF(QPointF(0, 0), QSizeF(logical)), tinted);
    }
    return picture;
}

QImage GlassShadow::paintFresh() const
{
    return render(look());
}

void GlassShadow::paintEvent(QPaintEvent *event)
{
    Look now = look();
    if (!_kept || !(*_kept == now)) {
        _picture = render(now);
        _kept = std::move(now);
        ++_renders;
    }
    // Only the parts asked for: the mask leaves the panel's inside out of the region, and
    // copying its bounding rectangle would blend the whole layer again under the panel.
    QPainter painter(this);
    const qreal ratio = _picture.devicePixelRatio();
    for (const QRect &r : event->region())
        painter.drawImage(QRectF(r), _picture,
                          QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio));
}

} // namespace tirven
