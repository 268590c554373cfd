/*
 * Recognises a double click anywhere in a wrapped subtree without consuming a mouse event, then
 * calls the edit callback. Events seen by the filter go to pointerDown, pointerMove and pointerUp,
 * which share the tracked press and the place and time of the last click. A press inside an
 * ExcludeSessionEdit takes its pointer out of the gesture until the release.
 */
#include "ui/pages/sessions/session_edit_gesture.h"

#include "ui/kit/subtree_input_hub.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr double kEditSlopPx = 18;
constexpr qint64 kEditDoubleClickMs = 300;
constexpr double kEditDoubleClickPx = 100;

double editDistance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Falls back to pointer 0 for an event that carries no points.
int editPointerOf(const QMouseEvent &event)
{
    return event.points().isEmpty() ? 0 : event.points().first().id();
}

} // namespace

QString SessionEditGesture::hint()
{
    return u"Dois cliques ou F2 para editar o bloco."_s;
}

SessionEditGesture::SessionEditGesture(QWidget *child, std::function<void()> onEdit, Clock &clock,
                                       QWidget *parent)
    : QWidget(parent)
    , _onEdit(std::move(onEdit))
    , _clock(clock)
{
    setAccessibleDescription(hint());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    // Listening at the application sees every mouse event of the subtree before any widget
    // handles it, and consumes none.
    SubtreeInputHub::watch(this);
}

SessionEditGesture::~SessionEditGesture()
{
    SubtreeInputHub::unwatch(this);
}

bool SessionEditGesture::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto *target = qobject_cast<QWidget *>(watched);
    if (!target || (target != this && !isAncestorOf(target)))
        return false;
    const auto &mouse = static_cast<const QMouseEvent &>(*event);
    // An event that no widget accepts travels up to the parents; count it once.
    const SeenEvent seen{type, mouse.timestamp(), mouse.globalPosition()};
    if (_lastSeen == seen)
        return false;
    _lastSeen = seen;

    const int pointer = editPointerOf(mouse);
    const QPointF pos = mapFromGlobal(mouse.globalPosition());
    if (type == QEvent::MouseButtonPress) {
        bool excluded = false;
        // Walks from the pressed widget up to this one; a single excluding wrapper on the way is
        // enough.
        for (QWidget *w = target; w && w != this; w = w->parentWidget()) {
            if (dynamic_cast<ExcludeSessionEdit *>(w))
                excluded = true;
        }
        pointerDown(pointer, mouse.buttons(), pos, excluded);
    } else if (type == QEvent::MouseMove) {
        pointerMove(pointer, pos);
    } else {
        // The fallback clock serves events that carry no timestamp.
        const qint64 time = mouse.timestamp() != 0 ? qint64(mouse.timestamp()) : _clock.elapsedMs();
        pointerUp(pointer, pos, time);
    }
    return false;
}

void SessionEditGesture::clear()
{
    _tracked.reset();
    _downPosition.reset();
    _lastUpPosition.reset();
    _lastUpTimeMs.reset();
}

void SessionEditGesture::pointerDown(int pointer, Qt::MouseButtons buttons, QPointF pos, bool excluded)
{
    if (excluded)
        exclude(pointer);
    // The left button must be the only one down. Otherwise the press also discards an earlier
    // click, so the two cannot pair up.
    if (buttons == Qt::LeftButton && !_excluded.contains(pointer)) {
        _tracked = pointer;
        _downPosition = pos;
    } else {
        clear();
    }
}

void SessionEditGesture::pointerMove(int pointer, QPointF pos)
{
    // A drag of more than 18 px is no click, and it cancels the click before it as well.
    if (_tracked == pointer && _downPosition && editDistance(*_downPosition, pos) > kEditSlopPx)
        clear();
}

void SessionEditGesture::pointerUp(int pointer, QPointF pos, qint64 timeMs)
{
    if (_excluded.erase(pointer) > 0) {
        clear();
        return;
    }
    if (_tracked != pointer || !_downPosition) {
        clear();
        return;
    }
    // Releases at 1000 and 1250 ms, 10 px apart, make a double click. At 1301 ms the gap is 301,
    // so the second release becomes the first click of a new pair.
    const bool doubleClick = _lastUpTimeMs && timeMs >= *_lastUpTimeMs
        && timeMs - *_lastUpTimeMs <= kEditDoubleClickMs && _lastUpPosition
        && editDistance(*_lastUpPosition, pos) <= kEditDoubleClickPx;
    _lastUpTimeMs = timeMs;
    _lastUpPosition = pos;
    _tracked.reset();
    _downPosition.reset();
    if (!doubleClick)
        return;
    // Forgetting both clicks makes a third quick one start afresh instead of triggering the edit
    // again.
    clear();
    // After the release has been handled, and only while the gesture is still shown.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (isVisible() && _onEdit)
                _onEdit();
        },
        Qt::QueuedConnection);
}

// Adds no behaviour of its own: its type is what eventFilter looks for among the parents of the
// pressed widget.
ExcludeSessionEdit::ExcludeSessionEdit(QWidget *child, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
}

} // namespace tirven
