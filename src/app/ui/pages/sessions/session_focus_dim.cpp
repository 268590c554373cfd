#include "ui/pages/sessions/session_focus_dim.h"

#include "ui/effects/play_look_rehearsal.h"
#include "ui/kit/motion.h"
#include "ui/pages/sessions/session_picture_cache.h"
#include "ui/pages/sessions/session_style.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace tirven {

namespace {

constexpr int kFocusDimMs = 450;

class FocusDimFilm final : public QWidget {
public:
    FocusDimFilm(const SessionFocusDim &dim, QWidget *parent)
        : QWidget(parent)
        , _dim(dim)
    {
        setObjectName(QStringLiteral("session-focus-film"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const double alpha = _dim.filmAlpha();
        if (alpha <= 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor film(Qt::black);
        film.setAlphaF(alpha);
        // Every dimmed tile of a size wears the same film: filled once, copied after.
        const QSizeF box = size();
        SessionPictureCache::paint(painter, QPointF(0, 0), box,
                                   QStringLiteral("session-dim-film-")
                                       + QString::number(quint64(film.rgba64()), 16),
                                   [box, film](QPainter &into) {
                                       into.setPen(Qt::NoPen);
                                       into.setBrush(film);
                                       into.drawRoundedRect(QRectF(QPointF(0, 0), box), 12, 12);
                                   });
    }

private:
    const SessionFocusDim &_dim;
};

} // namespace

SessionFocusDim::SessionFocusDim(QWidget *child, Clock &clock, bool dimmed, QWidget *parent)
    : QWidget(parent)
    , _scaled(new QWidget(this))
    , _child(child)
    , _dimmed(dimmed)
    , _fromAlpha(targetFilmAlpha(dimmed, false))
    , _toAlpha(_fromAlpha)
    , _fromScale(targetScale(dimmed, false))
    , _toScale(_fromScale)
    , _motion(
          clock, [this] { place(); }, 1)
{
    _scaled->setObjectName(QStringLiteral("session-focus-scale"));
    auto *layout = new QVBoxLayout(_scaled);
    layout->setContentsMargins(0, 0, 0, 0);
    if (_child)
        layout->addWidget(_child);
    _film = new FocusDimFilm(*this, _scaled);
    auto *rehearsal = new PlayLookRehearsal(_scaled);
    _rehearsal = rehearsal;
    // The row rehearses the card's own looks with the butterflies.
    rehearsal->setCardLooks(
        [](QPainter &painter, const QSizeF &size, const std::function<void(QPainter &)> &butterflies) {
            paintSessionRehearsalLooks(painter, size, butterflies);
        });
}

double SessionFocusDim::targetFilmAlpha(bool dimmed, bool hovered)
{
    return dimmed ? (hovered ? 0.14 : 0.4) : 0.0;
}

double SessionFocusDim::targetScale(bool dimmed, bool hovered)
{
    return dimmed ? (hovered ? 0.99 : 0.985) : 1.0;
}

double SessionFocusDim::filmAlpha() const
{
    const double t = ease(TirCurves::easeInOut(), _motion.value());
    return t >= 1 ? _toAlpha : _fromAlpha + (_toAlpha - _fromAlpha) * t;
}

double SessionFocusDim::scale() const
{
    const double t = ease(TirCurves::easeInOut(), _motion.value());
    return t >= 1 ? _toScale : _fromScale + (_toScale - _fromScale) * t;
}

void SessionFocusDim::setDimmed(bool dimmed)
{
    if (dimmed == _dimmed)
        return;
    _dimmed = dimmed;
    retarget();
}

void SessionFocusDim::retarget()
{
    // A change mid-motion starts from what is shown now.
    _fromAlpha = filmAlpha();
    _fromScale = scale();
    _toAlpha = targetFilmAlpha(_dimmed, _hovered);
    _toScale = targetScale(_dimmed, _hovered);
    _motion.run(0, 1, gentleDuration(kFocusDimMs));
}

QRect SessionFocusDim::scaledBox(QSize full, double scale)
{
    const QSizeF whole(full);
    const QSizeF shrunk = whole * scale;
    return QRectF(QPointF((whole.width() - shrunk.width()) / 2, (whole.height() - shrunk.height()) / 2),
                  shrunk)
        .toRect();
}

void SessionFocusDim::place()
{
    _scaled->setGeometry(scaledBox(size(), scale()));
    _film->setGeometry(_scaled->rect());
    _rehearsal->setGeometry(_scaled->rect());
    // The film and the rehearsal stay above the tile. Raising restacks and repaints, and this
    // runs on every resize of every tile, so only when something came above them.
    const QObjectList &stack = _scaled->children();
    if (stack.size() < 2 || stack.at(stack.size() - 2) != _film || stack.last() != _rehearsal) {
        _film->raise();
        _rehearsal->raise();
    }
    _film->update();
}

QSize SessionFocusDim::sizeHint() const
{
    return _child ? _child->sizeHint() : QSize();
}

QSize SessionFocusDim::minimumSizeHint() const
{
    return _child ? _child->minimumSizeHint() : QSize();
}

bool SessionFocusDim::event(QEvent *event)
{
    // The dim has no layout of its own: when the tile inside asks for another size (a row whose
    // controls went under its title), pass the request on so the list gives the tile its height.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::event(event);
}

void SessionFocusDim::resizeEvent(QResizeEvent *)
{
    place();
}

void SessionFocusDim::enterEvent(QEnterEvent *)
{
    _hovered = true;
    retarget();
}

void SessionFocusDim::leaveEvent(QEvent *)
{
    _hovered = false;
    retarget();
}

} // namespace tirven
