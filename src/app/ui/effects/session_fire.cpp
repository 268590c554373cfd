/*
 * Burns flames around a card on a separate widget, since they reach beyond the card's own
 * rectangle. Setters and the watch lead to sync(), which starts or stops the ticks. Each tick
 * advances time and fade, places the layer over the card, renders the coarse image for the layer's
 * size and marks the outer band for repainting. The layer holds no picture of its own: it reads
 * image and fade from its owner when it paints.
 */
#include "ui/effects/session_fire.h"

#include "ui/kit/motion.h"

#include <QAbstractScrollArea>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Where the flames are laid: the content of the scroll view that holds the card (they scroll
// with it and stay inside its viewport), else the card's window.
QWidget *fireHost(QWidget *card)
{
    // Each ancestor is tried as the scrolled content: its parent must be the viewport and its
    // grandparent the scroll area. The innermost scroll area wins.
    for (QWidget *w = card->parentWidget(); w; w = w->parentWidget()) {
        QWidget *viewport = w->parentWidget();
        auto *scroll = viewport ? qobject_cast<QAbstractScrollArea *>(viewport->parentWidget()) : nullptr;
        if (scroll && scroll->viewport() == viewport)
            return w;
    }
    // A card that is itself a window has no widget around it to carry the flames, so place() gets
    // null and makes no layer.
    return card->window() == card ? nullptr : card->window();
}

} // namespace

// The flames' layer: above the card, no pointer, no focus.
class SessionFire::Layer final : public QWidget {
public:
    Layer(const SessionFire &owner, QWidget *parent)
        : QWidget(parent)
        , _owner(owner)
    {
        setObjectName(u"session-fire-paint"_s);
        // A picture only: named for assistive technology, never focused nor clicked.
        setAccessibleName(u"Chamas do bloco em andamento"_s);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        const QImage &image = _owner.image();
        if (image.isNull() || !(_owner.fade() > 0))
            return;
        QPainter painter(this);
        painter.setClipRegion(event->region());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The image has one pixel per cell, so its size times kCell is the area it covers on the
        // layer, and the smooth filter blends neighbouring cells.
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(image.size() * SessionFireField::kCell)), image);
    }

private:
    const SessionFire &_owner;
};

SessionFire::SessionFire(QWidget *card, AmbientBeat *beat)
    : _fixedBeat(beat)
{
    _watch.follow(card);
}

SessionFire::~SessionFire()
{
    stop();
    _watch.follow(nullptr);
    // The layer is a child of the host, not of this object, yet it refers back to it, so it has to
    // go first. If the host was destroyed earlier the QPointer is null and the delete does
    // nothing.
    delete _layer.data();
}

namespace {
bool &firePrepared()
{
    static bool prepared = false;
    return prepared;
}
} // namespace

void SessionFire::prepare()
{
    if (firePrepared())
        return;
    // A card's worth of flames, computed and dropped.
    QImage field;
    SessionFireField::render(SessionFireField::uniforms(QSizeF(432, 208), 0, 1), field);
    firePrepared() = true;
}

bool SessionFire::prepared()
{
    return firePrepared();
}

void SessionFire::forgetPrepared()
{
    firePrepared() = false;
}

bool SessionFire::shows(bool on)
{
    return on && !reducedMotion();
}

QWidget *SessionFire::layer() const
{
    return _layer.data();
}

void SessionFire::setCard(QWidget *card)
{
    if (card == _watch.card())
        return;
    _watch.follow(card);
    sync();
}

void SessionFire::setOn(bool on)
{
    _on = on;
    sync();
}

void SessionFire::setAppState(Qt::ApplicationState state)
{
    _watch.setAppState(state);
}

void SessionFire::sync()
{
    _watch.refreshWindow();
    QWidget *card = _watch.card();
    // Reduced motion ends the fire at once, without a fade. _on is kept, so a later sync() with
    // motion allowed starts again from a fade of 0.
    if (reducedMotion()) {
        stop();
        _fade = 0;
        _image = QImage();
        if (_layer)
            _layer->hide();
        return;
    }
    // Only the ticking ends here; fade and time stay, so the fire resumes where it was.
    if (!_watch.tickersEnabled()) {
        stop();
        // The flames are not the card's children: they leave with it.
        if (_layer && (!card || !card->isVisible()))
            _layer->hide();
        return;
    }
    // A fire switched off still needs ticks until its fade has reached 0.
    if (_on || _fade > 0)
        _watch.startTicking(_fixedBeat, [this](std::optional<double> passed) { tick(passed); });
    else
        stop();
}

void SessionFire::stop()
{
    _watch.stopTicking();
}

void SessionFire::tick(std::optional<double> passed)
{
    if (!passed || !_watch.card())
        return;
    const double dt = std::clamp(*passed, 0.0, kMaxStep);
    _t += dt;
    // A step of 0.045 s moves the fade by 0.1, up while on and down while off, so a switch halfway
    // turns round without a jump.
    _fade = std::clamp(_fade + (_on ? dt : -dt) / kFadeSeconds, 0.0, 1.0);
    // Placing comes before rendering because the picture is computed for the layer's size, and the
    // card may have moved or been resized since the last tick.
    place();
    if (_fade > 0 && _layer) {
        SessionFireField::render(SessionFireField::uniforms(_layer->size(), _t, _fade), _image);
        _layer->show();
    } else {
        _image = QImage();
        if (_layer)
            _layer->hide();
    }
    repaintBand();
    if (!_on && _fade <= 0)
        stop();
}

void SessionFire::place()
{
    QWidget *card = _watch.card();
    QWidget *host = card ? fireHost(card) : nullptr;
    if (!host)
        return;
    if (!_layer) {
        _layer = new Layer(*this, host);
        _layer->raise();
    } else if (_layer->parentWidget() != host) {
        // setParent() hides a widget; the show() later in the same tick brings the layer back
        // while the fade is above 0.
        _layer->setParent(host);
        _layer->raise();
    }
    const QPoint at = card->mapTo(host, QPoint(0, 0));
    const int side = int(SessionFireField::kSideMargin);
    const int top = int(SessionFireField::kTopMargin);
    // With margins of 16 and 32, a 400 × 200 card at (100, 100) gets a layer at (84, 68) of 432 ×
    // 248.
    const QRect geometry(at - QPoint(side, top), card->size() + QSize(2 * side, top + side));
    if (_layer->geometry() != geometry)
        _layer->setGeometry(geometry);
}

void SessionFire::repaintBand()
{
    if (!_layer || !_layer->isVisible())
        return;
    // The card itself shows through: only the band the flames can reach is painted again.
    const QRect all = _layer->rect();
    // Each strip reaches 4 px further in than the margin, over the card's edge.
    const int side = int(SessionFireField::kSideMargin) + 4;
    const int top = int(SessionFireField::kTopMargin) + 4;
    // The strips overlap at the corners; Qt joins pending updates into one region, so that costs
    // no second paint.
    _layer->update(QRect(0, 0, all.width(), top));
    _layer->update(QRect(0, all.height() - side, all.width(), side));
    _layer->update(QRect(0, 0, side, all.height()));
    _layer->update(QRect(all.width() - side, 0, side, all.height()));
}

} // namespace tirven
