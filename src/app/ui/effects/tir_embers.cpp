#include "ui/effects/tir_embers.h"

#include "ui/effects/ambient_beat.h"
#include "ui/effects/frosted_glass.h"
#include "ui/effects/live_backdrop.h"
#include "ui/effects/spark_brush.h"
#include "ui/kit/motion.h"
#include "ui/kit/motion_watch.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QWidget>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr QRgb kEmberAshGrey = 0x6B625C;
// Embers further than this outside the layer are not painted.
constexpr double kEmberPaintMargin = 20;
// The glass shows the embers behind it blurred and dim: it takes their changes every third step
// (about ten times a second), which spares a capture of the backdrop and a repaint of the glass
// panels on the other steps.
constexpr qint64 kEmberGlassSteps = 3;

QColor emberAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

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

double emberBase(const Ember &e)
{
    return e.radius() * (e.stir * 0.4 + 1);
}

QRect emberGrown(const QRectF &r)
{
    return r.toAlignedRect().adjusted(-1, -1, 1, 1);
}

bool emberStateRuns(Qt::ApplicationState state)
{
    return state == Qt::ApplicationActive || state == Qt::ApplicationInactive;
}

} // namespace

// One of the two painted layers: it takes no pointer, no focus and no space in any layout.
class TirEmbers::Layer final : public QWidget {
public:
    Layer(TirEmbers &owner, bool front, QWidget *parent)
        : QWidget(parent)
        , _owner(owner)
        , _front(front)
    {
        setObjectName(front ? u"tir-embers-front"_s : u"tir-embers"_s);
        // A picture only: named for assistive technology, never focused nor clicked.
        setAccessibleName(front ? u"Brasas sobre os painéis"_s : u"Brasas ao fundo"_s);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        const EmberDrift *drift = _owner.drift();
        if (!drift)
            return;
        // The layer covers the window: most of its paints come from the widgets below it
        // repainting, and hold none of its embers.
        const QRect asked = event->rect();
        const std::vector<QRect> areas = paintedAreas(*drift, size(), _front);
        if (std::none_of(areas.begin(), areas.end(), [&](const QRect &r) { return r.intersects(asked); }))
            return;
        QPainter painter(this);
        painter.setClipRegion(event->region());
        paintDrift(painter, *drift, size(), _front, *_owner._brush);
    }

private:
    TirEmbers &_owner;
    bool _front;
};

TirEmbers::TirEmbers(Args args)
    : _args(std::move(args))
    , _host(_args.host)
    , _brush(std::make_unique<SparkBrush>())
{
    Q_ASSERT(_host);
    _beat = _args.beat ? _args.beat : &AmbientBeat::of(_host);
    if (qGuiApp) {
        _appState = QGuiApplication::applicationState();
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { setAppState(state); });
    }
    _motionWatch = watchReducedMotion([this] { sync(); });
    _host->installEventFilter(this);
}

TirEmbers::~TirEmbers()
{
    stop();
    if (_backdrop && _back)
        _backdrop->removeSource(_back);
    if (_host)
        _host->removeEventFilter(this);
    if (_window)
        _window->removeEventFilter(this);
    delete _back.data();
    delete _front.data();
}

QWidget *TirEmbers::backLayer() const
{
    return _back.data();
}

QWidget *TirEmbers::frontLayer() const
{
    return _front.data();
}

void TirEmbers::setEnabled(bool enabled)
{
    if (enabled == _enabled)
        return;
    _enabled = enabled;
    sync();
}

void TirEmbers::setAppState(Qt::ApplicationState state)
{
    _appState = state;
    sync();
}

bool TirEmbers::resumed() const
{
    if (!_host || !_host->isVisible() || !emberStateRuns(_appState))
        return false;
    const QWidget *window = _host->window();
    return !(window->windowState() & Qt::WindowMinimized);
}

void TirEmbers::placeLayers()
{
    if (!_host)
        return;
    _back->setGeometry(_host->rect());
    _front->setGeometry(_host->rect());
}

void TirEmbers::stackLayers()
{
    // Once, when they appear: notices and popups made later stay above the front layer.
    if (_args.pages && _args.pages->parentWidget() == _host)
        _back->stackUnder(_args.pages);
    else
        _back->lower();
    if (_args.above && _args.above->parentWidget() == _host)
        _front->stackUnder(_args.above);
    else
        _front->raise();
}

void TirEmbers::sync()
{
    if (!_enabled) {
        stop();
        if (_drift) {
            showDrift(std::nullopt);
            // The glass still shows the embers' glow: it looks again now, while the layer is
            // shown and empty, before the layer leaves the backdrop.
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
        return;
    }
    if (!_back) {
        _back = new Layer(*this, false, _host);
        _front = new Layer(*this, true, _host);
    }
    if (_back->isHidden()) {
        placeLayers();
        stackLayers();
        _back->show();
        _front->show();
    }
    QWidget *window = _host ? _host->window() : nullptr;
    if (window != _window) {
        if (_window)
            _window->removeEventFilter(this);
        _window = window;
        if (_window && _window != _host)
            _window->installEventFilter(this);
    }
    if (!_backdrop && _host) {
        _backdrop = LiveBackdrop::of(_host);
        if (_backdrop) {
            _backdrop->addSource(_back,
                                 {.layer = 2,
                                  .paint =
                                      [this](QPainter &painter, const QSizeF &size) {
                                          if (_drift)
                                              paintSeenByGlass(painter, *_drift, size, *_brush);
                                      },
                                  .animated = true});
        }
    }
    const bool still = reducedMotion();
    if (!_drift || _driftStill != still) {
        _driftStill = still;
        showDrift(still ? EmberDrift::still() : _args.drift ? _args.drift() : EmberDrift::alive());
    }
    if (still) {
        stop();
    } else if (resumed()) {
        if (!_running) {
            _last.reset();
            _running = true;
            _beat->add(this, [this](std::chrono::milliseconds elapsed) { beat(elapsed); });
        }
    } else {
        stop();
    }
}

void TirEmbers::stop()
{
    _running = false;
    if (_beat)
        _beat->remove(this);
}

void TirEmbers::showDrift(std::optional<EmberDrift> drift)
{
    _drift = std::move(drift);
    _ticks = 0;
    // Whatever was painted goes; the new drift paints where it lies.
    if (_back)
        _back->update();
    if (_front)
        _front->update();
    _backPainted.clear();
    _frontPainted.clear();
    if (_backdrop && _back)
        _backdrop->sourceChanged(_back, std::exchange(_glassRects, {}));
}

void TirEmbers::beat(std::chrono::milliseconds elapsed)
{
    const std::optional<std::chrono::milliseconds> previous = std::exchange(_last, elapsed);
    if (!previous)
        return;
    const double dt = std::clamp(double((elapsed - *previous).count()) / 1000.0, 0.0, 0.1);
    if (!_drift || !_host)
        return;
    const QSizeF size = _host->size();
    if (!(size.width() > 0 && size.height() > 0) || !(dt > 0))
        return;
    if (_ticks % 15 == 0)
        _drift->setLedges(ledges());
    ++_ticks;
    _drift->setPointer(pointer());
    _drift->step(size, dt);
    invalidate();
}

std::optional<QPointF> TirEmbers::pointer() const
{
    if (_args.pointer)
        return _args.pointer();
    if (!_host || !_host->underMouse())
        return std::nullopt;
    return _host->mapFromGlobal(QCursor::pos()).toPointF();
}

void TirEmbers::invalidate()
{
    const QSizeF size = _host->size();
    // What was painted last step is cleared and what is painted now is drawn: only those
    // rectangles of the layers (and of the pages between them) are painted again.
    const auto repaint = [&](Layer *layer, std::vector<QRect> &painted, bool front) {
        std::vector<QRect> now = paintedAreas(*_drift, size, front);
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
        if ((_ticks - 1) % kEmberGlassSteps != 0)
            return;
        std::vector<QRectF> now = glassAreas(*_drift);
        std::vector<QRectF> areas = std::exchange(_glassRects, now);
        areas.insert(areas.end(), now.begin(), now.end());
        _backdrop->sourceChanged(_back, std::move(areas));
    }
}

std::vector<Ledge> TirEmbers::ledges() const
{
    std::vector<Ledge> found;
    if (!_host || !_host->isVisible())
        return found;
    const double height = _host->height();
    const auto walk = [&](const auto &self, const QWidget *parent) -> void {
        for (const QObject *child : parent->children()) {
            if (!child->isWidgetType())
                continue;
            const auto *w = static_cast<const QWidget *>(child);
            if (w->isHidden() || w == _back || w == _front)
                continue;
            if (FrostedGlass *glass = FrostedGlass::of(w)) {
                if (w->width() <= 0 || w->height() <= 0)
                    continue;
                for (const GlassLedge &l : glass->ledges()) {
                    const QPointF p1 = w->mapTo(_host, QPointF(l.left, l.top));
                    const QPointF p2 = w->mapTo(_host, QPointF(l.right, l.top));
                    if (p1.y() > 8 && p1.y() < height - 8 && p2.x() - p1.x() > 40)
                        found.push_back({p1.x(), p2.x(), p1.y()});
                }
                continue; // a panel's own children are not ledges
            }
            self(self, w);
        }
    };
    walk(walk, _host);
    return found;
}

bool TirEmbers::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _host) {
        switch (event->type()) {
        case QEvent::Resize:
            if (_back)
                placeLayers();
            break;
        case QEvent::Show:
        case QEvent::Hide:
            sync();
            break;
        default:
            break;
        }
    }
    if (watched == _window
        && (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Show
            || event->type() == QEvent::Hide))
        sync();
    return false;
}

double TirEmbers::haloRadius(const Ember &e)
{
    return emberBase(e) * (std::clamp(e.glow, 0.0, 1.45) * 2.6 + 3.2);
}

void TirEmbers::paintDrift(QPainter &painter, const EmberDrift &drift, QSizeF size, bool front,
                           const SparkBrush &brush)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const Ember &e : drift.embers()) {
        if (drift.inFront(e) != front || emberOutside(e, size))
            continue;
        const double base = emberBase(e);
        if (e.mood == EmberMood::ash) {
            const double k = std::clamp(e.ashTimer / 1.2, 0.0, 1.0);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.setBrush(emberAlpha(QColor(kEmberAshGrey), 0.7 * k));
            const double r = base * (0.4 * k + 0.5);
            painter.drawEllipse(e.position, r, r);
            continue;
        }
        const double g = e.glow;
        const double a = std::clamp(g, 0.0, 1.4);
        const QColor c = SparkBrush::colorOf(g);
        const double halo = haloRadius(e);
        if (halo > 0 && a > 0) {
            QRadialGradient glow(e.position, halo);
            glow.setColorAt(0, emberAlpha(c, 0.42 * a));
            glow.setColorAt(0.3, emberAlpha(c, 0.12 * a));
            glow.setColorAt(1, emberAlpha(c, 0));
            painter.setCompositionMode(QPainter::CompositionMode_Plus);
            painter.setBrush(glow);
            painter.drawEllipse(e.position, halo, halo);
        }
        if (base > 0) {
            QRadialGradient body(e.position, base);
            body.setColorAt(0, SparkBrush::colorOf(g + 0.25));
            body.setColorAt(0.55, c);
            body.setColorAt(
                1, emberMix(QColor(kEmberAshGrey), SparkBrush::colorOf(0.7 * g), std::min(1.6 * g, 1.0)));
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.setBrush(body);
            painter.drawEllipse(e.position, base, base);
        }
    }
    painter.restore();
    for (const Spark &s : drift.sparks()) {
        if (s.front == front)
            brush.paint(painter, s);
    }
}

void TirEmbers::paintSeenByGlass(QPainter &painter, const EmberDrift &drift, QSizeF size,
                                 const SparkBrush &brush)
{
    paintDrift(painter, drift, size, false, brush);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    for (const Ember &e : drift.embers()) {
        if (drift.inFront(e) || e.mood == EmberMood::ash)
            continue;
        const double halo = haloRadius(e);
        if (!(halo > 0))
            continue;
        const QColor c = SparkBrush::colorOf(e.glow);
        QRadialGradient glow(e.position, halo);
        glow.setColorAt(0, emberAlpha(c, 0.3 * std::clamp(e.glow, 0.0, 1.0)));
        glow.setColorAt(1, emberAlpha(c, 0));
        painter.setBrush(glow);
        painter.drawEllipse(e.position, halo, halo);
    }
    painter.restore();
}

std::vector<QRectF> TirEmbers::glassAreas(const EmberDrift &drift)
{
    std::vector<QRectF> areas;
    for (const Ember &e : drift.embers()) {
        if (drift.inFront(e))
            continue;
        const double half = haloRadius(e) + 62.4;
        areas.emplace_back(e.position - QPointF(half, half), QSizeF(2 * half, 2 * half));
    }
    for (const Spark &s : drift.sparks()) {
        if (s.front)
            continue;
        areas.push_back(
            QRectF(s.position, SparkBrush::tailOf(s)).normalized().adjusted(-64.4, -64.4, 64.4, 64.4));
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
        const double r = e.mood == EmberMood::ash ? emberBase(e) : std::max(haloRadius(e), emberBase(e));
        const QRectF box(e.position - QPointF(r, r), QSizeF(2 * r, 2 * r));
        if (box.intersects(layer))
            areas.push_back(emberGrown(box));
    }
    for (const Spark &s : drift.sparks()) {
        if (s.front != front)
            continue;
        const double w = SparkBrush::widthOf(s);
        const QRectF box = QRectF(s.position, SparkBrush::tailOf(s)).normalized().adjusted(-w, -w, w, w);
        if (box.intersects(layer))
            areas.push_back(emberGrown(box));
    }
    return areas;
}

} // namespace tirven
