#include "ui/kit/tir_dialog_route.h"

#include "ui/kit/motion.h"
#include "ui/kit/overlay_host.h"
#include "ui/kit/tir_theme.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// The space kept free around a dialog, as alert dialogs do.
constexpr int kInsetX = 40;
constexpr int kInsetY = 24;

bool takesTab(const QWidget *w)
{
    return w->isVisibleTo(w->window()) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
}

} // namespace

struct TirDialogRoute::ResultAwaiter {
    std::shared_ptr<Waiter> waiter;

    bool await_ready() const noexcept { return waiter->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { waiter->handle = handle; }
    QVariant await_resume() const { return waiter->result; }
    // A frame destroyed while waiting must not be resumed later.
    ~ResultAwaiter()
    {
        if (waiter)
            waiter->handle = {};
    }
};

TirDialogRoute *TirDialogRoute::open(QWidget *context, const Builder &builder, Options options)
{
    // Over the app's content view: the window's own title bar stays usable, and the dialog goes
    // with the content when the window tears it down.
    QWidget *window = overlayHostOf(context);
    auto *route = new TirDialogRoute(window, std::move(options));
    if (const TirThemeRef theme = tirThemeOf(context))
        setTirTheme(route, theme);
    QWidget *content = builder(*route);
    route->_content = content;
    auto *frameLayout = new QVBoxLayout(route->_frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    if (route->_options.instant) {
        frameLayout->addWidget(content);
    } else {
        route->_grow = new TirWindowGrow(content);
        frameLayout->addWidget(route->_grow);
    }

    route->_previousFocus = QApplication::focusWidget();
    route->setGeometry(window->rect());
    route->show();
    route->raise();
    route->layoutFrame();

    // Focus moves into the dialog: the chosen widget, else the first Tab stop, else the route.
    QWidget *focus = route->_initialFocus;
    if (!focus) {
        for (QWidget *w : route->_frame->findChildren<QWidget *>()) {
            if (takesTab(w)) {
                focus = w;
                break;
            }
        }
    }
    (focus ? focus : route)->setFocus(Qt::OtherFocusReason);
    route->_lastFocus = focus;
    // Connected once the dialog holds the keyboard: the focus it leaves behind is not pulled back.
    connect(qApp, &QApplication::focusChanged, route,
            [route](QWidget *, QWidget *now) { route->focusChanged(now); });

    if (route->_style.animated && !route->_options.instant) {
        route->_animation->setStartValue(0.0);
        route->_animation->setEndValue(1.0);
        route->_animation->setDuration(route->_style.forwardMs);
        route->setValue(0);
        route->_animation->start();
    } else {
        route->setValue(1);
    }
    return route;
}

TirDialogRoute *TirDialogRoute::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *route = dynamic_cast<const TirDialogRoute *>(w))
            return const_cast<TirDialogRoute *>(route);
    }
    return nullptr;
}

TirDialogRoute::TirDialogRoute(QWidget *window, Options options)
    : QWidget(window)
    , _options(std::move(options))
    , _style(tirWindowStyle())
{
    static quint64 opened = 0;
    _openedAs = ++opened;
    // Every guard is taken now, while all the owned objects are alive: one of them may be a
    // child of another, and deleting the parent frees it before its turn comes.
    for (QObject *object : std::as_const(_options.owned))
        _owned.append(object);
    _options.owned.clear();
    setObjectName(u"dialog-barrier"_s);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoMousePropagation);
    _frame = new QWidget(this);
    _frame->setObjectName(u"dialog-frame"_s);
    // A dialog whose content grows (a preview, an error) is placed again at its new size.
    _frame->installEventFilter(this);
    // Clicks inside the dialog never reach the barrier.
    _frame->setAttribute(Qt::WA_NoMousePropagation);
    _fade = new QGraphicsOpacityEffect(_frame);
    _fade->setEnabled(false);
    _frame->setGraphicsEffect(_fade);
    _animation = new QVariantAnimation(this);
    connect(_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setValue(value.toReal()); });
    connect(_animation, &QVariantAnimation::finished, this, [this] {
        if (_closing)
            finish();
    });
    window->installEventFilter(this);
}

TirDialogRoute::~TirDialogRoute()
{
    // A focused control torn down with the dialog reports its focus change from ~QWidget, when
    // this is no dialog any more.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // A route torn down with its window still answers whoever waits: dismissed.
    if (!_waiter->done)
        complete(_waiter, QVariant());
    // The route's own descendants go with it.
    for (const QPointer<QObject> &object : std::exchange(_owned, {})) {
        if (object && !isAncestorOf(qobject_cast<QWidget *>(object.data())))
            delete object.data();
    }
}

void TirDialogRoute::complete(const std::shared_ptr<Waiter> &waiter, const QVariant &result)
{
    waiter->done = true;
    waiter->result = result;
    // The waiter resumes from the event loop, never inside the click that closed the dialog.
    QTimer::singleShot(0, qApp, [waiter] {
        if (auto handle = std::exchange(waiter->handle, {}))
            handle.resume();
    });
}

void TirDialogRoute::pop(const QVariant &result)
{
    if (_closing)
        return;
    _closing = true;
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (_previousFocus)
        _previousFocus->setFocus(Qt::OtherFocusReason);
    else if (hasFocus() || isAncestorOf(QApplication::focusWidget()))
        QApplication::focusWidget()->clearFocus();

    complete(_waiter, result);

    if (_style.animated && !_options.instant && _t > 0) {
        _animation->stop();
        _animation->setStartValue(_t);
        _animation->setEndValue(0.0);
        _animation->setDuration(std::max(1, int(std::lround(_style.reverseMs * _t))));
        _animation->start();
    } else {
        hide();
        QTimer::singleShot(0, this, [this] { finish(); });
    }
}

QCoro::Task<QVariant> TirDialogRoute::result()
{
    // A named awaiter: g++ 12 destroys a temporary awaiter with non-trivial members twice.
    ResultAwaiter awaiter{_waiter};
    co_return co_await awaiter;
}

qreal TirDialogRoute::opacity() const
{
    if (!_style.animated || _options.instant)
        return _closing ? 0.0 : 1.0;
    return ease(_closing ? _style.reverseCurve : _style.curve, _t);
}

void TirDialogRoute::setValue(qreal t)
{
    _t = t;
    const qreal o = opacity();
    _fade->setOpacity(o);
    // The effect renders off-screen; it is on only while the dialog moves.
    _fade->setEnabled(o < 1);
    if (_grow)
        _grow->refresh();
    update();
}

void TirDialogRoute::layoutFrame()
{
    const QRect area = rect().adjusted(kInsetX, kInsetY, -kInsetX, -kInsetY);
    QSize size = _frame->sizeHint().boundedTo(area.size());
    if (_frame->hasHeightForWidth())
        size.setHeight(
            std::min(area.height(), std::max(size.height(), _frame->heightForWidth(size.width()))));
    size = size.expandedTo(_frame->minimumSizeHint().boundedTo(area.size()));
    _frame->setGeometry(QRect(
        QPoint(area.center().x() - size.width() / 2 + 1, area.center().y() - size.height() / 2 + 1), size));
}

void TirDialogRoute::finish()
{
    if (_finishedOnce)
        return;
    _finishedOnce = true;
    hide();
    if (_finished)
        _finished();
    // Owned objects may be children of the dialog or of each other; each goes exactly once.
    for (const QPointer<QObject> &object : std::exchange(_owned, {}))
        delete object.data();
    deleteLater();
}

void TirDialogRoute::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor barrier = QColor::fromRgba(kBarrier);
    barrier.setAlphaF(barrier.alphaF() * float(opacity()));
    painter.fillRect(rect(), barrier);
}

void TirDialogRoute::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (_options.barrierDismissible && !_frame->geometry().contains(event->position().toPoint()))
        pop();
}

void TirDialogRoute::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (_options.barrierDismissible)
            pop();
        event->accept();
        return;
    }
    // Keys the dialog leaves alone never reach the page behind it.
    event->accept();
}

void TirDialogRoute::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

bool TirDialogRoute::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _frame && event->type() == QEvent::LayoutRequest) {
        layoutFrame();
    } else if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        layoutFrame();
    } else if (watched == parentWidget() && event->type() == QEvent::ChildAdded && !_closing) {
        // A widget added to the window later must not come over an open dialog; a dialog opened
        // later over this one stays above it.
        QTimer::singleShot(0, this, [this] {
            if (_closing)
                return;
            raise();
            QList<TirDialogRoute *> later;
            for (QObject *child : parentWidget()->children()) {
                auto *route = qobject_cast<TirDialogRoute *>(child);
                if (route && route->_openedAs > _openedAs)
                    later.append(route);
            }
            std::sort(later.begin(), later.end(), [](const TirDialogRoute *a, const TirDialogRoute *b) {
                return a->_openedAs < b->_openedAs;
            });
            for (TirDialogRoute *route : later)
                route->raise();
        });
    }
    return QWidget::eventFilter(watched, event);
}

bool TirDialogRoute::isTopmost() const
{
    if (!parentWidget())
        return true;
    for (QObject *child : parentWidget()->children()) {
        const auto *route = qobject_cast<const TirDialogRoute *>(child);
        if (route && route != this && !route->_closing && route->_openedAs > _openedAs)
            return false;
    }
    return true;
}

void TirDialogRoute::focusChanged(QWidget *now)
{
    if (_closing || !now)
        return;
    if (now == this || isAncestorOf(now)) {
        if (_frame->isAncestorOf(now))
            _lastFocus = now;
        return;
    }
    // A popup menu closing after its choice opened this dialog hands the keyboard back to the
    // window, and the window to what it remembers: the control the menu was opened from. The
    // same goes for a window activated again and for a control behind that takes the focus.
    // Once per change: an overlay that keeps the keyboard too gets the last word, never a loop.
    if (_pullingFocus || !isTopmost() || !liesBehind(now))
        return;
    _pullingFocus = true;
    focusInside()->setFocus(Qt::OtherFocusReason);
    _pullingFocus = false;
}

bool TirDialogRoute::liesBehind(const QWidget *widget) const
{
    const QWidget *host = parentWidget();
    if (!widget || !host || widget->window() != window() || widget == this || isAncestorOf(widget))
        return false;
    // The content view, or the window around it.
    if (widget->isAncestorOf(this))
        return true;
    const QWidget *top = widget;
    while (top && top->parentWidget() != host)
        top = top->parentWidget();
    // Outside the content view (the window's title bar) or stacked above this dialog.
    if (!top)
        return false;
    const QObjectList &stack = host->children();
    return stack.indexOf(top) < stack.indexOf(this);
}

QWidget *TirDialogRoute::focusInside() const
{
    if (_lastFocus && _lastFocus->isVisible() && _lastFocus->isEnabled())
        return _lastFocus;
    for (QWidget *w : _frame->findChildren<QWidget *>()) {
        if (takesTab(w))
            return w;
    }
    return const_cast<TirDialogRoute *>(this);
}

bool TirDialogRoute::focusNextPrevChild(bool next)
{
    // Tab cycles inside the dialog only.
    QList<QWidget *> stops;
    for (QWidget *w : _frame->findChildren<QWidget *>()) {
        if (takesTab(w))
            stops.append(w);
    }
    if (stops.isEmpty())
        return true;
    // Follow the window's focus chain order, restricted to the dialog.
    QList<QWidget *> chain;
    for (QWidget *w = _frame->nextInFocusChain(); w && w != _frame; w = w->nextInFocusChain()) {
        if (stops.contains(w) && !chain.contains(w))
            chain.append(w);
        if (chain.size() == stops.size())
            break;
    }
    if (chain.isEmpty())
        chain = stops;
    const qsizetype at = chain.indexOf(QApplication::focusWidget());
    const qsizetype n = chain.size();
    const qsizetype to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
    QWidget *stop = chain[to];
    stop->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // A scroll area shows the control Tab reaches only when the key passed through it; coming
    // from outside (the actions back into a long body) it stays where it was scrolled.
    for (QWidget *w = stop->parentWidget(); w && w != _frame; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w))
            area->ensureWidgetVisible(stop);
    }
    return true;
}

QCoro::Task<QVariant> showTirDialog(TirDialogRoute::Builder builder, QWidget *context, bool instant)
{
    TirDialogRoute *route =
        TirDialogRoute::open(context, builder, {.barrierDismissible = true, .instant = instant, .owned = {}});
    co_return co_await route->result();
}

QCoro::Task<QVariant> showOwnedDialog(TirDialogRoute::Builder builder, QWidget *context,
                                      QList<QObject *> owned, bool barrierDismissible, bool instant)
{
    TirDialogRoute *route = TirDialogRoute::open(
        context, builder,
        {.barrierDismissible = barrierDismissible, .instant = instant, .owned = std::move(owned)});
    co_return co_await route->result();
}

} // namespace tirven
