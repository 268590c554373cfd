#include "ui/effects/ambient_layers.h"

#include "ui/effects/frosted_glass.h"
#include "ui/effects/live_backdrop.h"
#include "ui/kit/motion_watch.h"
#include "ui/kit/panel.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace tirven {

namespace {

// The glass shows what is behind it blurred and dim: it takes the back layer's changes every
// third step (about ten times a second), which spares a capture of the backdrop and a repaint of
// the glass panels on the other steps.
constexpr qint64 kGlassSteps = 3;
// The ledges are read again every this many steps.
constexpr qint64 kLedgeSteps = 15;

bool layersStateRuns(Qt::ApplicationState state)
{
    return state == Qt::ApplicationActive || state == Qt::ApplicationInactive;
}

} // namespace

// One of the two painted layers: a picture only, named for assistive technology, never focused
// nor clicked.
class AmbientLayers::Layer final : public QWidget {
public:
    Layer(const Parts &parts, bool front, QWidget *parent)
        : QWidget(parent)
        , _parts(parts)
        , _front(front)
    {
        setObjectName(front ? parts.frontName : parts.backName);
        setAccessibleName(front ? parts.frontLabel : parts.backLabel);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The layer covers the window: most of its paints come from the widgets below it
        // repainting, and hold nothing of the effect.
        const QRect asked = event->rect();
        const std::vector<QRect> areas = _parts.paintedAreas(size(), _front);
        if (std::none_of(areas.begin(), areas.end(), [&](const QRect &r) { return r.intersects(asked); }))
            return;
        QPainter painter(this);
        painter.setClipRegion(event->region());
        _parts.paint(painter, size(), _front);
    }

private:
    const Parts &_parts;
    bool _front;
};

AmbientLayers::AmbientLayers(const void *owner, const Args &args, Parts parts)
    : _host(args.host)
    , _pages(args.pages)
    , _above(args.above)
    , _pointer(args.pointer)
    , _panelLedges(args.panelLedges)
    , _parts(std::move(parts))
    , _ticket(owner)
{
    Q_ASSERT(_host);
    _beat = args.beat ? args.beat : &AmbientBeat::of(_host);
    if (qGuiApp) {
        _appState = QGuiApplication::applicationState();
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { setAppState(state); });
    }
    _motionWatch = watchReducedMotion([this] { _parts.changed(); });
    _host->installEventFilter(this);
}

AmbientLayers::~AmbientLayers()
{
    _ticket.stop();
    if (_backdrop && _back)
        _backdrop->removeSource(_back);
    if (_host)
        _host->removeEventFilter(this);
    if (_window)
        _window->removeEventFilter(this);
    delete _back.data();
    delete _front.data();
}

QWidget *AmbientLayers::host() const
{
    return _host.data();
}

QWidget *AmbientLayers::backLayer() const
{
    return _back.data();
}

QWidget *AmbientLayers::frontLayer() const
{
    return _front.data();
}

void AmbientLayers::setAppState(Qt::ApplicationState state)
{
    _appState = state;
    _parts.changed();
}

bool AmbientLayers::resumed() const
{
    if (!_host || !_host->isVisible() || !layersStateRuns(_appState))
        return false;
    return !(_host->window()->windowState() & Qt::WindowMinimized);
}

void AmbientLayers::placeLayers()
{
    if (!_host)
        return;
    _back->setGeometry(_host->rect());
    _front->setGeometry(_host->rect());
}

void AmbientLayers::stackLayers()
{
    // Once, when they appear: notices and popups made later stay above the front layer.
    if (_pages && _pages->parentWidget() == _host)
        _back->stackUnder(_pages);
    else
        _back->lower();
    if (_above && _above->parentWidget() == _host)
        _front->stackUnder(_above);
    else
        _front->raise();
}

void AmbientLayers::followWindow()
{
    QWidget *window = _host ? _host->window() : nullptr;
    if (window == _window)
        return;
    if (_window)
        _window->removeEventFilter(this);
    _window = window;
    if (_window && _window != _host)
        _window->installEventFilter(this);
}

void AmbientLayers::show()
{
    // New layers go on top of the host's children, and are not hidden when the host is not shown
    // yet (at start-up): they are placed and stacked when made, not only when shown again.
    const bool made = !_back;
    if (made) {
        _back = new Layer(_parts, false, _host);
        _front = new Layer(_parts, true, _host);
    }
    if (made || _back->isHidden()) {
        placeLayers();
        stackLayers();
        _back->show();
        _front->show();
    }
    followWindow();
    if (!_backdrop && _host) {
        _backdrop = LiveBackdrop::of(_host);
        if (_backdrop) {
            _backdrop->addSource(
                _back,
                {.layer = _parts.backdropLayer,
                 .paint = [this](QPainter &painter,
                                 const QSizeF &size) { _parts.paintSeenByGlass(painter, size); },
                 .animated = true,
                 .margin = _parts.glassMargin});
        }
    }
}

void AmbientLayers::hide(bool dropped)
{
    _ticket.stop();
    if (dropped) {
        cleared();
        // The glass still shows the effect's glow: it looks again now, while the layer is shown
        // and empty, before the layer leaves the backdrop.
        if (_backdrop)
            _backdrop->afterFrame();
    }
    if (_backdrop && _back)
        _backdrop->removeSource(_back);
    _backdrop = nullptr;
    if (_back) {
        _back->hide();
        _front->hide();
    }
}

void AmbientLayers::run(bool wanted)
{
    if (wanted && resumed())
        _ticket.start(*_beat, _parts.step);
    else
        _ticket.stop();
}

void AmbientLayers::cleared()
{
    _steps = 0;
    // Whatever was painted goes; what is shown now paints where it is.
    if (_back)
        _back->update();
    if (_front)
        _front->update();
    _backPainted.clear();
    _frontPainted.clear();
    if (_backdrop && _back)
        _backdrop->sourceChanged(_back, std::exchange(_glassRects, {}));
}

bool AmbientLayers::countStep()
{
    return _steps++ % kLedgeSteps == 0;
}

void AmbientLayers::stepped()
{
    if (!_host)
        return;
    const QSizeF size = _host->size();
    // What was painted last step is cleared and what is painted now is drawn: only those
    // rectangles of the layers (and of the pages between them) are painted again.
    const auto repaint = [&](Layer *layer, std::vector<QRect> &painted, bool front) {
        std::vector<QRect> now = _parts.paintedAreas(size, front);
        if (!layer)
            return;
        for (const QRect &r : painted)
            layer->update(r);
        for (const QRect &r : now)
            layer->update(r);
        painted = std::move(now);
    };
    repaint(_back, _backPainted, false);
    repaint(_front, _frontPainted, true);
    if (_backdrop && _back) {
        _backdrop->sourceStepped(_back);
        if ((_steps - 1) % kGlassSteps != 0)
            return;
        std::vector<QRectF> now = _parts.glassAreas(size);
        std::vector<QRectF> areas = std::exchange(_glassRects, now);
        areas.insert(areas.end(), now.begin(), now.end());
        _backdrop->sourceChanged(_back, std::move(areas));
    }
}

std::optional<QPointF> AmbientLayers::pointer() const
{
    if (_pointer)
        return _pointer();
    if (!_host || !_host->underMouse())
        return std::nullopt;
    return _host->mapFromGlobal(QCursor::pos()).toPointF();
}

std::vector<Ledge> AmbientLayers::ledges() const
{
    std::vector<Ledge> found;
    if (!_host || !_host->isVisible())
        return found;
    const double height = _host->height();
    const auto take = [&](const QWidget *w, double left, double right, double top) {
        const QPointF p1 = w->mapTo(_host, QPointF(left, top));
        QPointF p2 = w->mapTo(_host, QPointF(right, top));
        // Only the part of the edge its parents show (a scroll area may hide some or all of
        // it): what rests on it is drawn in front of whatever is shown there instead.
        QRectF shown = QRectF(w->rect()).translated(w->mapTo(_host, QPointF(0, 0)));
        for (const QWidget *p = w->parentWidget(); p && p != _host; p = p->parentWidget())
            shown &= QRectF(p->rect()).translated(p->mapTo(_host, QPointF(0, 0)));
        if (p1.y() < shown.top() || p1.y() >= shown.bottom())
            return;
        p2.setX(std::min(p2.x(), shown.right()));
        const QPointF from(std::max(p1.x(), shown.left()), p1.y());
        if (from.y() > 8 && from.y() < height - 8 && p2.x() - from.x() > 40)
            found.push_back({from.x(), p2.x(), from.y()});
    };
    const auto walk = [&](const auto &self, const QWidget *parent) -> void {
        for (const QObject *child : parent->children()) {
            if (!child->isWidgetType())
                continue;
            const auto *w = static_cast<const QWidget *>(child);
            if (w->isHidden() || w == _back || w == _front)
                continue;
            // A panel's own children are not ledges.
            if (FrostedGlass *glass = FrostedGlass::of(w)) {
                if (w->width() <= 0 || w->height() <= 0)
                    continue;
                for (const GlassLedge &l : glass->ledges())
                    take(w, l.left, l.right, l.top);
                continue;
            }
            if (const auto *panel = _panelLedges ? dynamic_cast<const Panel *>(w) : nullptr) {
                for (const PanelLedge &l : panel->ledges())
                    take(w, l.left, l.right, l.top);
                continue;
            }
            self(self, w);
        }
    };
    walk(walk, _host);
    return found;
}

bool AmbientLayers::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _host) {
        switch (event->type()) {
        case QEvent::Resize:
            if (_back)
                placeLayers();
            break;
        case QEvent::Show:
        case QEvent::Hide:
            _parts.changed();
            break;
        default:
            break;
        }
    }
    if (watched == _window
        && (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Show
            || event->type() == QEvent::Hide))
        _parts.changed();
    return false;
}

} // namespace tirven
