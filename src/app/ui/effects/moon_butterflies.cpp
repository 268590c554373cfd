#include "ui/effects/moon_butterflies.h"

#include "ui/effects/ambient_beat.h"
#include "ui/effects/butterfly_brush.h"
#include "ui/effects/frosted_glass.h"
#include "ui/effects/live_backdrop.h"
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

constexpr QRgb kMoonGlow = 0x9FC6FF;
// A butterfly's halo reaches at most 2.5 of its radii: three keep the whole drawing.
constexpr double kMoonReach = 3;
// The glass shows the butterflies behind it blurred and dim: it takes their changes every third
// step, which spares a capture of the backdrop and a repaint of the glass panels on the others.
constexpr qint64 kMoonGlassSteps = 3;

bool moonStateRuns(Qt::ApplicationState state)
{
    return state == Qt::ApplicationActive || state == Qt::ApplicationInactive;
}

struct MoonPlace {
    QPointF centre;
    double radius = 0;
};

MoonPlace moonPlace(const Butterfly &b, const MageRoom &room)
{
    return {b.position * room.scale + room.offset, b.size * room.scale / 2};
}

bool moonOutside(const MoonPlace &p, QSizeF size)
{
    const double m = kMoonReach * p.radius;
    return p.centre.x() < -m || p.centre.y() < -m || p.centre.x() > size.width() + m
        || p.centre.y() > size.height() + m;
}

} // namespace

MageRoom MageRoom::fit(QSizeF size)
{
    const double s = std::max(size.width() / kWidth, size.height() / kHeight);
    return {QPointF((size.width() - kWidth * s) / 2, (size.height() - kHeight * s) / 2), s};
}

// One of the two painted layers: it takes no pointer, no focus and no space in any layout.
class MoonButterflies::Layer final : public QWidget {
public:
    Layer(MoonButterflies &owner, bool front, QWidget *parent)
        : QWidget(parent)
        , _owner(owner)
        , _front(front)
    {
        setObjectName(front ? u"moon-butterflies-glow"_s : u"moon-butterflies"_s);
        // A picture only: named for assistive technology, never focused nor clicked.
        setAccessibleName(front ? u"Borboletas sobre os painéis"_s : u"Borboletas ao fundo"_s);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        const ButterflyFlock *flock = _owner.flock();
        if (!flock)
            return;
        // Most paints of a layer over the window come from the widgets below it repainting.
        const QRect asked = event->rect();
        const std::vector<QRect> areas = paintedAreas(*flock, size(), _front);
        if (std::none_of(areas.begin(), areas.end(), [&](const QRect &r) { return r.intersects(asked); }))
            return;
        QPainter painter(this);
        painter.setClipRegion(event->region());
        paintFlock(painter, *flock, size(), _front, _front ? *_owner._frontBrush : *_owner._backBrush);
    }

private:
    MoonButterflies &_owner;
    bool _front;
};

MoonButterflies::MoonButterflies(Args args)
    : _args(std::move(args))
    , _host(_args.host)
    , _backBrush(std::make_unique<ButterflyBrush>())
    , _frontBrush(std::make_unique<ButterflyBrush>())
    , _glassBrush(std::make_unique<ButterflyBrush>())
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

MoonButterflies::~MoonButterflies()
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

QWidget *MoonButterflies::backLayer() const
{
    return _back.data();
}

QWidget *MoonButterflies::frontLayer() const
{
    return _front.data();
}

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
    const bool first = _page < 0;
    _page = page;
    if (first || !_flock)
        return;
    _flock->takeOff();
    _ticks = 0;
}

void MoonButterflies::setAppState(Qt::ApplicationState state)
{
    _appState = state;
    sync();
}

bool MoonButterflies::resumed() const
{
    if (!_host || !_host->isVisible() || !moonStateRuns(_appState))
        return false;
    return !(_host->window()->windowState() & Qt::WindowMinimized);
}

void MoonButterflies::placeLayers()
{
    if (!_host)
        return;
    _back->setGeometry(_host->rect());
    _front->setGeometry(_host->rect());
}

void MoonButterflies::stackLayers()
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

void MoonButterflies::sync()
{
    if (!_enabled) {
        stop();
        if (_flock) {
            showFlock(std::nullopt);
            // The glass still shows the butterflies' glow: it looks again now, while the layer
            // is shown and empty, before the layer leaves the backdrop.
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
                                 {.layer = 1,
                                  .paint =
                                      [this](QPainter &painter, const QSizeF &size) {
                                          if (_flock)
                                              paintSeenByGlass(painter, *_flock, size, *_glassBrush);
                                      },
                                  .animated = true});
        }
    }
    const bool still = reducedMotion();
    if (!_flock || _flockStill != still || _flockMoon != _moon) {
        _flockStill = still;
        _flockMoon = _moon;
        showFlock(still             ? ButterflyFlock::still(_moon)
                      : _args.flock ? _args.flock(_moon)
                                    : ButterflyFlock::alive(_moon));
    }
    if (!still && resumed()) {
        if (!_running) {
            _last.reset();
            _running = true;
            _beat->add(this, [this](std::chrono::milliseconds elapsed) { beat(elapsed); });
        }
    } else {
        stop();
    }
}

void MoonButterflies::stop()
{
    _running = false;
    if (_beat)
        _beat->remove(this);
}

void MoonButterflies::showFlock(std::optional<ButterflyFlock> flock)
{
    _flock = std::move(flock);
    _ticks = 0;
    // Whatever was painted goes; the new flock paints where it flies.
    if (_back)
        _back->update();
    if (_front)
        _front->update();
    _backPainted.clear();
    _frontPainted.clear();
    if (_backdrop && _back)
        _backdrop->sourceChanged(_back, std::exchange(_glassRects, {}));
}

void MoonButterflies::beat(std::chrono::milliseconds elapsed)
{
    // The first step after a start or a pause is a short one, as if one frame had passed.
    const std::optional<std::chrono::milliseconds> previous = std::exchange(_last, elapsed);
    const double passed = previous ? double((elapsed - *previous).count()) / 1000.0 : 0.0;
    const double dt = std::clamp(passed, 1.0 / 60, 1.0 / 15);
    if (!_flock || !_host)
        return;
    const QSizeF size = _host->size();
    if (!(size.width() > 0 && size.height() > 0))
        return;
    const MageRoom room = MageRoom::fit(size);
    if (_ticks % 15 == 0)
        _flock->setLedges(ledges());
    ++_ticks;
    const std::optional<QPointF> at = pointer();
    _flock->setPointer(at ? std::optional<QPointF>((*at - room.offset) / room.scale) : std::nullopt);
    _flock->setScareRadius(90 / room.scale);
    _flock->step(dt);
    invalidate();
}

std::optional<QPointF> MoonButterflies::pointer() const
{
    if (_args.pointer)
        return _args.pointer();
    if (!_host || !_host->underMouse())
        return std::nullopt;
    return _host->mapFromGlobal(QCursor::pos()).toPointF();
}

void MoonButterflies::invalidate()
{
    const QSizeF size = _host->size();
    // What was painted last step is cleared and what is painted now is drawn: only those
    // rectangles of the layers (and of the pages between them) are painted again.
    const auto repaint = [&](Layer *layer, std::vector<QRect> &painted, bool front) {
        std::vector<QRect> now = paintedAreas(*_flock, size, front);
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
        if ((_ticks - 1) % kMoonGlassSteps != 0)
            return;
        std::vector<QRectF> now = glassAreas(*_flock, size);
        std::vector<QRectF> areas = std::exchange(_glassRects, now);
        areas.insert(areas.end(), now.begin(), now.end());
        _backdrop->sourceChanged(_back, std::move(areas));
    }
}

std::vector<Ledge> MoonButterflies::ledges() const
{
    std::vector<Ledge> found;
    if (!_host || !_host->isVisible())
        return found;
    const QSizeF size = _host->size();
    const MageRoom room = MageRoom::fit(size);
    const double height = size.height();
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
                        found.push_back({(p1.x() - room.offset.x()) / room.scale,
                                         (p2.x() - room.offset.x()) / room.scale,
                                         (p1.y() - room.offset.y()) / room.scale});
                }
                continue; // a panel's own children are not ledges
            }
            self(self, w);
        }
    };
    walk(walk, _host);
    return found;
}

bool MoonButterflies::eventFilter(QObject *watched, QEvent *event)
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
    const MageRoom room = MageRoom::fit(size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    for (const Butterfly &b : flock.butterflies()) {
        if (flock.inFront(b))
            continue;
        const QPointF c = b.position * room.scale + room.offset;
        const double r = b.size * room.scale * 1.5;
        if (!(r > 0))
            continue;
        QColor from(kMoonGlow);
        from.setAlphaF(float(std::clamp(glowOf(flock, b) * 0.3, 0.0, 1.0)));
        QColor to(kMoonGlow);
        to.setAlphaF(0);
        QRadialGradient glow(c, r);
        glow.setColorAt(0, from);
        glow.setColorAt(1, to);
        painter.setBrush(glow);
        painter.drawEllipse(c, r, r);
    }
    painter.restore();
}

std::vector<QRectF> MoonButterflies::glassAreas(const ButterflyFlock &flock, QSizeF size)
{
    const MageRoom room = MageRoom::fit(size);
    std::vector<QRectF> areas;
    for (const Butterfly &b : flock.butterflies()) {
        if (flock.inFront(b))
            continue;
        const double half = b.size * room.scale / 2 * 3 + 62.4;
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
        if (moonOutside(p, size) || flock.inFront(b) != front)
            continue;
        const double m = kMoonReach * p.radius;
        const QRectF box(p.centre - QPointF(m, m), QSizeF(2 * m, 2 * m));
        if (box.intersects(layer))
            areas.push_back(box.toAlignedRect().adjusted(-1, -1, 1, 1));
    }
    return areas;
}

} // namespace tirven
