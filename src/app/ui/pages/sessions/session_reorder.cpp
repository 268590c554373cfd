/*
 * Reorders study blocks by mouse drag or by Alt with an arrow key. The area filters the
 * application's mouse events and calls the pressed row, which begins a drag record on the area's
 * activity. The activity stores the queue's order and revision in that record, finds the target
 * under the pointer and publishes the preview shifts; rows, targets and slots listen to it and
 * update the ghost, the fade, the indicators and the displaced tiles. A drop passes the stored
 * order and revision to the controller through the target. Ending a drag, dropped or not, goes
 * through `cancel`, which clears the current record before it notifies.
 */
#include "ui/pages/sessions/session_reorder.h"

#include "application/study/study_controller.h"
#include "domain/sessions/block_queue.h"
#include "ui/kit/motion.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_notice.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/pages/sessions/queue_motion_slot.h"
#include "ui/pages/sessions/session_style.h"
#include "ui/pages/sessions/session_tween.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

const QString kReorderMovedText = u"Bloco movido."_s;
const QString kReorderStaleUndoText =
    u"A lista mudou. A ordem não foi desfeita para preservar as mudanças."_s;
constexpr qint64 kReorderStaleNoticeMs = 4'000;
// Stands in when the row's child had no width as the drag began.
constexpr QSize kReorderGhostFallback(320, 72);

// Fills `owner` with `child`. The layout reparents the child, so the owner deletes it; a null
// child leaves the layout empty.
void reorderWrap(QWidget *owner, QWidget *child)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
}

// The ghost under the pointer: the tile's colour on the panel tone, a handle and the title.
class ReorderGhost final : public QWidget {
public:
    ReorderGhost(QString title, QColor color, QSize size, QWidget *parent)
        : QWidget(parent)
        , _title(std::move(title))
        , _color(std::move(color))
    {
        setObjectName(u"session-drag-ghost"_s);
        // The ghost lies under the pointer during the drag and must not catch events meant for the
        // tiles below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        resize(size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(0.92);
        // Half a pixel inside the widget, so that a one-pixel line centred on the edge is not cut
        // off.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(surfaces(this).panel());
        painter.drawRoundedRect(box, 12, 12);
        sessionDecoration(_color, true, {}, TirColors::hairline()).paint(painter, box);
        // The handle: two columns of three dots, 18 px, in the row's colour.
        const qreal handle = 18;
        // In a ghost 72 px high the handle starts at y = 27, which puts the dots' centres at y =
        // 30, 36 and 42, and at x = 22 and 28.
        const QPointF at(16, (height() - handle) / 2);
        painter.setBrush(_color);
        for (int column = 0; column < 2; ++column) {
            for (int row = 0; row < 3; ++row)
                painter.drawEllipse(at + QPointF(6 + column * 6, 3 + row * 6), 1.6, 1.6);
        }
        QFont font = this->font();
        font.setPixelSize(14);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        // The text starts at 16 + 18 + 8 = 42 and stops 16 px before the right edge; a ghost 320
        // px wide leaves it 262 px before it is elided.
        const QRectF text(at.x() + handle + 8, 0, width() - (at.x() + handle + 8) - 16, height());
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetrics(font).elidedText(_title, Qt::ElideRight, int(text.width())));
    }

private:
    QString _title;
    QColor _color;
};

// The drop indicator of a target: a bar in the accent (cards view) or an empty marker (list view).
class ReorderIndicator final : public QWidget {
public:
    explicit ReorderIndicator(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        // An explicit hide keeps the indicator from appearing together with its parent;
        // `refreshIndicator` shows it when a drop is possible.
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (width() > 0 && height() > 0)
            QPainter(this).fillRect(rect(), brandAccent(this));
    }
};

} // namespace

// Pure rules -----------------------------------------------------------------------------------

QStringList sessionDropOrder(const QStringList &order, const QString &movedId, const QString &targetId,
                             bool after)
{
    QStringList next = order;
    // The moved id goes out first, so the target's index counts in the shortened list. Moving A
    // after C in A B C D leaves B C D, finds C at 1 and inserts at 2: B C A D.
    next.removeAll(movedId);
    const qsizetype at = next.indexOf(targetId);
    // The target is unknown, or is the moved block itself, which was just taken out: the order
    // stays as it was.
    if (at < 0)
        return order;
    next.insert(after ? at + 1 : at, movedId);
    return next;
}

// Tells how far each block must move to stand where `newOrder` puts it. Place i keeps the top of
// its old block, corrected by the height differences carried from the places before, so the gaps
// survive. Take A (top 0, height 50), B (60, 100) and C (170, 50), with A moved after B: B shifts
// by -60 and carries 50, A shifts by 60 + 50 = 110 and carries 0, C stays.
QHash<QString, qreal> sessionPreviewShifts(const QStringList &oldOrder, const QStringList &newOrder,
                                           const QHash<QString, qreal> &tops,
                                           const QHash<QString, qreal> &heights)
{
    QHash<QString, qreal> shifts;
    qreal carried = 0;
    for (qsizetype i = 0; i < newOrder.size() && i < oldOrder.size(); ++i) {
        const QString &item = newOrder[i];
        const QString &slot = oldOrder[i];
        const qreal newTop = tops.value(slot) + carried;
        const qreal shift = newTop - tops.value(item);
        // Half a pixel or less is rounding, not movement; such blocks are left out of the map.
        if (std::abs(shift) > 0.5)
            shifts.insert(item, shift);
        carried += heights.value(item) - heights.value(slot);
    }
    return shifts;
}

// Gives the scroll speed in pixels per second, negative upwards. It grows evenly from 0 at the
// inner limit of the edge band to the maximum at the viewport's edge and stays there beyond it.
// With a band of 40 and a top of 100, y = 110 gives (140 - 110) / 40 = 0.75 of the maximum.
qreal sessionEdgeSpeed(qreal y, qreal top, qreal bottom, bool canScrollUp, bool canScrollDown)
{
    // At most a quarter of the height, so a low viewport keeps a middle that does not scroll, and
    // at least 1, so the divisions below hold.
    const qreal edge = std::clamp((bottom - top) / 4, 1.0, SessionReorderArea::kEdgeBand);
    if (y < top + edge && canScrollUp)
        return -SessionReorderArea::kEdgeMaxSpeed * std::clamp((top + edge - y) / edge, 0.0, 1.0);
    if (y > bottom - edge && canScrollDown)
        return SessionReorderArea::kEdgeMaxSpeed * std::clamp((y - (bottom - edge)) / edge, 0.0, 1.0);
    return 0;
}

// The drag activity ----------------------------------------------------------------------------

bool SessionDragActivity::begin(const SessionBlockDragRef &drag)
{
    // One drag at a time: a second one is refused and the first goes on untouched. The caller
    // learns this by comparing `current()` with its own record.
    if (_current || !drag || !drag->controller)
        return false;
    // The snapshot must be complete before `publish`, because listeners may test the queue against
    // it at once.
    drag->revision = drag->controller->dataRevision();
    drag->order = blockOrder(drag->controller->state()->blocks());
    _current = drag;
    publish();
    return true;
}

void SessionDragActivity::update(const SessionBlockDragRef &drag, QPointF globalPos)
{
    // Moves of a drag that has ended, or was refused, no longer match the current record and are
    // ignored.
    if (drag && drag == _current && _pointer)
        _pointer(globalPos);
}

// True while this drag runs, the target belongs to the same controller and is another block, and
// the queue still equals the snapshot. Targets ask it before showing their indicator, and the area
// before a drop.
bool SessionDragActivity::accepts(const SessionBlockDragRef &drag, const StudyController *controller,
                                  const QString &targetId) const
{
    return drag && drag == _current && drag->controller && drag->controller == controller
        && targetId != drag->blockId && drag->controller->matchesBlockOrder(drag->revision, drag->order);
}

// Finds the target under the pointer and moves the indicator and the preview to it. Without a
// position or a drag, or with a queue that has changed, it finds none and so clears both; `cancel`
// relies on that.
void SessionDragActivity::resolve(std::optional<QPointF> globalPos)
{
    SessionOrderTarget *target = nullptr;
    SessionDropSide side = SessionDropSide::none;
    if (_current && globalPos && _current->controller
        && _current->controller->matchesBlockOrder(_current->revision, _current->order)) {
        for (const QPointer<SessionOrderTarget> &candidate : std::as_const(_targets)) {
            if (!candidate || candidate->controller() != _current->controller
                || candidate->blockId() == _current->blockId)
                continue;
            // A miss sets `side` back to none, so after the loop it agrees with `target`. The
            // first registered target that holds the point wins.
            side = candidate->side(*globalPos);
            if (side != SessionDropSide::none) {
                target = candidate;
                break;
            }
        }
    }
    // The old target lets go before the new one shows, so two indicators do not stand at once.
    if (_currentTarget != target && _currentTarget)
        _currentTarget->show(SessionDropSide::none);
    _currentTarget = target;
    if (target)
        target->show(side);
    previewOrder(target, side);
}

void SessionDragActivity::previewOrder(SessionOrderTarget *target, SessionDropSide side)
{
    QHash<QString, qreal> shifts;
    // The shifts are worked out from tops and heights alone, which fits a column; the cards view
    // gets the indicator without a preview.
    if (_current && target && side != SessionDropSide::none && !_cards && _current->order.size() >= 2) {
        QHash<QString, qreal> tops;
        QHash<QString, qreal> heights;
        bool measured = true;
        for (const QString &id : std::as_const(_current->order)) {
            SessionOrderTarget *found = nullptr;
            for (const QPointer<SessionOrderTarget> &candidate : std::as_const(_targets)) {
                // A tile being rebuilt leaves its old, hidden target behind until it is deleted.
                if (candidate && candidate->isVisible() && candidate->blockId() == id
                    && candidate->controller() == _current->controller) {
                    found = candidate;
                    break;
                }
            }
            // The heights add up from block to block, so a single unmeasured one would misplace
            // those after it: then there is no preview at all.
            if (!found || !found->isVisible()) {
                measured = false;
                break;
            }
            // The resting place, not the shown one: tiles already displaced by the preview would
            // otherwise feed their shift into the next one.
            const QRectF box = found->restingGlobalRect();
            tops.insert(id, box.top());
            heights.insert(id, box.height());
        }
        if (measured) {
            const QStringList next = sessionDropOrder(_current->order, _current->blockId, target->blockId(),
                                                      side == SessionDropSide::after);
            shifts = sessionPreviewShifts(_current->order, next, tops, heights);
        }
    }
    // This runs on each pointer move; listeners hear of it only when the shifts differ, which
    // includes their return to none.
    if (shifts != _shifts) {
        _shifts = std::move(shifts);
        publish();
    }
}

void SessionDragActivity::cancel()
{
    if (!_current)
        return;
    // Cleared before `resolve`, which then finds no target and empties the shifts. If there were
    // shifts it publishes by itself, and listeners must already see that the drag is over.
    _current.reset();
    resolve(std::nullopt);
    publish();
}

void SessionDragActivity::finish(const SessionBlockDragRef &drag, QPointF globalPos)
{
    // The drop runs while the drag is still current, since `accepts` demands it. If the resulting
    // queue change has already cancelled the drag, `end` finds nothing left to do.
    if (drag && drag == _current && _finish)
        _finish(drag, globalPos);
    end(drag);
}

void SessionDragActivity::end(const SessionBlockDragRef &drag)
{
    if (drag && drag == _current)
        cancel();
}

void SessionDragActivity::publish()
{
    notifyListeners();
}

// The area -------------------------------------------------------------------------------------

SessionReorderArea::SessionReorderArea(StudyController &controller, bool cards, QWidget *child, Clock &clock,
                                       QWidget *parent)
    : QWidget(parent)
    , _controller(&controller)
    , _cards(cards)
    , _clock(clock)
{
    setObjectName(u"session-reorder-area"_s);
    reorderWrap(this, child);
    _activity._cards = cards;
    // The activity knows neither scrolling nor the clock; through these two callbacks it hands
    // pointer moves and drops to the area.
    _activity._pointer = [this](QPointF pos) { updatePointer(pos); };
    _activity._finish = [this](const SessionBlockDragRef &drag, QPointF pos) { finishDrag(drag, pos); };
    _activityListener = _activity.addListener([this] { activityChanged(); });
    subscribe();
    // Installed on the application, the filter sees mouse events before the tiles' own widgets do,
    // and also a release outside the area.
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // An inactive application may miss the release, so the drag ends here without a drop.
        if (state != Qt::ApplicationActive)
            _activity.cancel();
    });
}

SessionReorderArea::~SessionReorderArea()
{
    qApp->removeEventFilter(this);
    disconnect(qApp, nullptr, this, nullptr);
    // The tiles leave first, while the activity they are registered with still stands.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    stopScroll();
    unsubscribe();
    // The area's listener and callbacks go before the last `cancel`, which would otherwise call
    // back into an area being destroyed.
    _activity.removeListener(_activityListener);
    _activity._pointer = nullptr;
    _activity._finish = nullptr;
    _activity.cancel();
}

StudyController *SessionReorderArea::controller() const
{
    return _controller;
}

// The search starts at the parent, so a widget is not its own area. Outside any area the result is
// null.
SessionReorderArea *SessionReorderArea::of(const QWidget *widget)
{
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<SessionReorderArea *>(w))
            return area;
    }
    return nullptr;
}

void SessionReorderArea::subscribe()
{
    if (!_controller)
        return;
    _controllerListener = _controller->addListener([this] { controllerChanged(); });
    _completionListener = _controller->completion().addListener([this] { completionChanged(); });
}

void SessionReorderArea::unsubscribe()
{
    if (!_controller)
        return;
    _controller->removeListener(_controllerListener);
    _controller->completion().removeListener(_completionListener);
}

void SessionReorderArea::reconfigure(StudyController &controller, bool cards)
{
    if (_controller == &controller && _cards == cards)
        return;
    // A running drag holds the old controller and was resolved for the old layout, so it ends
    // before either changes.
    _activity.cancel();
    if (_controller != &controller) {
        // Must run while `_controller` is still the old one: the stored listeners are registered
        // there.
        unsubscribe();
        _controller = &controller;
        subscribe();
    }
    _cards = cards;
    _activity._cards = cards;
}

void SessionReorderArea::controllerChanged()
{
    // A copy of the reference, so the record outlives the `cancel` below. A queue that no longer
    // matches the snapshot would have its drop refused, so the drag ends at once.
    const SessionBlockDragRef drag = _activity.current();
    if (drag && (!drag->controller || !drag->controller->matchesBlockOrder(drag->revision, drag->order)))
        _activity.cancel();
}

void SessionReorderArea::completionChanged()
{
    // A completion that has a value ends the drag; its being cleared does not matter here.
    if (_controller && _controller->completion().value())
        _activity.cancel();
}

void SessionReorderArea::activityChanged()
{
    // The activity also publishes for a new preview; only the end of a drag needs tidying up.
    if (_activity.current())
        return;
    _pointer.reset();
    stopScroll();
    _dragging = false;
}

// Looks for the nearest scroll area around this one and gives, in global coordinates, its viewport
// and the part of this area visible in it. The result is null when there is none, and also when
// the area or the scroll area is hidden.
std::optional<SessionReorderArea::Geometry> SessionReorderArea::geometry() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        auto *scroll = qobject_cast<QAbstractScrollArea *>(w);
        // Sitting somewhere below a scroll area is not enough: only content inside the viewport is
        // moved by its scroll bars.
        if (!scroll || !scroll->viewport()->isAncestorOf(this))
            continue;
        if (!isVisible() || !scroll->isVisible())
            return std::nullopt;
        QWidget *viewport = scroll->viewport();
        const QRectF viewRect(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
        const QRectF own(mapToGlobal(QPoint(0, 0)), size());
        return Geometry{.scroll = scroll, .viewport = viewRect, .visible = viewRect.intersected(own)};
    }
    return std::nullopt;
}

qreal SessionReorderArea::edgeSpeed() const
{
    if (!_activity.current() || !_pointer)
        return 0;
    const auto geo = geometry();
    if (!geo || !geo->viewport.contains(*_pointer))
        return 0;
    const QPointF p = *_pointer;
    // The upper limit is left out on purpose of the test: a pointer above the area but still
    // within the viewport can scroll up. To the sides and below the visible part nothing scrolls.
    if (p.x() < geo->visible.left() || p.x() >= geo->visible.right() || p.y() >= geo->visible.bottom())
        return 0;
    const QScrollBar *bar = geo->scroll->verticalScrollBar();
    if (!bar)
        return 0;
    // At either end of the bar the speed becomes 0, which also stops the ticker.
    return sessionEdgeSpeed(p.y(), geo->viewport.top(), geo->viewport.bottom(), bar->value() > bar->minimum(),
                            bar->value() < bar->maximum());
}

void SessionReorderArea::updatePointer(QPointF globalPos)
{
    _pointer = globalPos;
    resolvePointer();
    // A pointer held still in the edge band sends no more moves, so a ticker keeps the list
    // scrolling. Further moves within the band leave the running ticker alone.
    if (edgeSpeed() != 0) {
        if (!_edgeTicker.isActive()) {
            _lastTickUs.reset();
            _edgeTicker = _clock.periodic(kEdgeFrameMs, [this] { scrollEdge(); });
        }
    } else {
        stopScroll();
    }
}

void SessionReorderArea::resolvePointer()
{
    std::optional<QPointF> pointer;
    // Only the part visible in the viewport counts; otherwise a tile scrolled out of sight could
    // become the target.
    if (const auto geo = geometry(); geo && _pointer && geo->visible.contains(*_pointer))
        pointer = _pointer;
    else if (!geo && _pointer)
        // Outside any scrolling list every part of the area counts.
        pointer = _pointer;
    _activity.resolve(pointer);
}

void SessionReorderArea::scrollEdge()
{
    const qreal speed = edgeSpeed();
    const auto geo = geometry();
    if (speed == 0 || !geo) {
        stopScroll();
        return;
    }
    const qint64 now = _clock.elapsedUs();
    // The first tick has no interval to measure, so it only records the time.
    const std::optional<qint64> last = std::exchange(_lastTickUs, now);
    if (!last)
        return;
    // The step follows the time really passed, in seconds, capped at 40 ms so that a stall causes
    // no jump: at 500 px per second one tick moves 20 px at most.
    const double dt = std::clamp(double(now - *last) / 1e6, 0.0, 0.04);
    QScrollBar *bar = geo->scroll->verticalScrollBar();
    const int next = std::clamp(int(std::lround(bar->value() + speed * dt)), bar->minimum(), bar->maximum());
    bar->setValue(next);
    QPointer<SessionReorderArea> self(this);
    // Scrolling puts another tile under a resting pointer, so the target is looked up again. It
    // waits for the event loop, and by then the drag may have ended or the area may be gone, hence
    // both checks.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && self->_activity.current())
                self->resolvePointer();
        },
        Qt::QueuedConnection);
}

void SessionReorderArea::stopScroll()
{
    _edgeTicker.cancel();
    _lastTickUs.reset();
}

void SessionReorderArea::finishDrag(const SessionBlockDragRef &drag, QPointF globalPos)
{
    _pointer = globalPos;
    stopScroll();
    // Resolved once more at the drop point, because the list may have scrolled since the last
    // move.
    resolvePointer();
    QPointer<SessionOrderTarget> target = _activity.currentTarget();
    if (!target)
        return;
    const SessionDropSide side = target->side(globalPos);
    if (side == SessionDropSide::none)
        return;
    // The target gets the order and revision stored when the drag began, not the present ones, so
    // the controller judges the queue the user was looking at.
    if (_activity.accepts(drag, _controller, target->blockId()))
        target->move(drag->blockId, target->blockId(), side == SessionDropSide::after, drag->revision,
                     drag->order);
}

// Ends a drag whose window became too narrow or whose area was hidden. The width limit is the one
// that also keeps a press from starting a drag.
void SessionReorderArea::checkSurroundings()
{
    if (_activity.current() && (window()->width() < kMinDragWidth || !isVisible()))
        _activity.cancel();
}

bool SessionReorderArea::event(QEvent *event)
{
    if (event->type() == QEvent::Hide || event->type() == QEvent::Resize)
        checkSurroundings();
    return QWidget::event(event);
}

bool SessionReorderArea::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Escape is consumed only during a drag; otherwise it goes on to whatever else listens for
        // it.
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat() && _activity.current()) {
            _activity.cancel();
            return true;
        }
        return false;
    }
    case QEvent::Resize:
        // The window can change its width without resizing this area, so its own resize is watched
        // too.
        if (watched == window())
            checkSurroundings();
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        if (auto *widget = qobject_cast<QWidget *>(watched);
            widget && (widget == this || isAncestorOf(widget)))
            return pointerEvent(widget, event);
        // A release over a widget outside the area, or over none, still has to end the running
        // drag. It needs no target, so null is passed.
        if (event->type() == QEvent::MouseButtonRelease && _dragging)
            return pointerEvent(nullptr, event);
        return false;
    default:
        return false;
    }
}

// Turns raw mouse events into calls on the pressed row. The result is the filter's answer: true
// keeps the event from the widget. Until the pointer has moved far enough everything passes
// through, so ordinary clicks still work.
bool SessionReorderArea::pointerEvent(QWidget *target, QEvent *event)
{
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const QPointF global = mouse->globalPosition();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // Another button pressed during the drag is swallowed, so nothing under the ghost reacts
        // to it.
        if (_dragging)
            return true;
        _pressedRow = nullptr;
        if (mouse->button() != Qt::LeftButton || mouse->buttons() != Qt::LeftButton)
            return false;
        if (window()->width() < kMinDragWidth)
            return false;
        // Walks outwards from the pressed widget. An exclusion met before the row leaves the press
        // to the control inside it.
        for (QWidget *w = target; w && w != this; w = w->parentWidget()) {
            if (dynamic_cast<ExcludeSessionDrag *>(w))
                return false;
            if (auto *row = dynamic_cast<SessionDragRow *>(w)) {
                _pressedRow = row;
                _pressAt = global;
                break;
            }
        }
        return false;
    }
    case QEvent::MouseMove:
        if (!_pressedRow)
            return false;
        if (!_dragging) {
            // The distance is the sum of both axes: 6 px across and 5 px down count as 11.
            if ((global - _pressAt).manhattanLength() < QApplication::startDragDistance())
                return false;
            if (window()->width() < kMinDragWidth) {
                _pressedRow = nullptr;
                return false;
            }
            _pressedRow->dragStarted(_pressAt);
            // `dragStarted` reports nothing back, so success is read from the activity: its
            // current record must be the one the row has just made.
            _dragging = _activity.current() && _activity.current() == _pressedRow->_drag;
            if (!_dragging) {
                _pressedRow = nullptr;
                return false;
            }
        }
        if (_activity.current() != _pressedRow->_drag) {
            // Cancelled meanwhile: the rest of this press moves nothing.
            _dragging = false;
            _pressedRow = nullptr;
            return true;
        }
        _pressedRow->dragMoved(global);
        return true;
    case QEvent::MouseButtonRelease: {
        // Releasing another button leaves the drag running, and during a drag that release is
        // swallowed.
        if (mouse->button() != Qt::LeftButton)
            return _dragging;
        // The state is cleared before the row is told, because the drop can rebuild the tiles and
        // delete the row.
        QPointer<SessionDragRow> row = std::exchange(_pressedRow, nullptr);
        const bool dragged = std::exchange(_dragging, false);
        if (!dragged)
            return false;
        if (row)
            row->dragEnded(global);
        // The release ends the drag; no tap on what lies under it.
        return true;
    }
    default:
        return false;
    }
}

// The order target ------------------------------------------------------------------------------

SessionOrderTarget::SessionOrderTarget(StudyController &controller, QString blockId, bool cards,
                                       const Builder &builder, QWidget *parent)
    : QWidget(parent)
    , _controller(&controller)
    , _blockId(std::move(blockId))
    , _cards(cards)
{
    setObjectName(u"session-order-"_s + _blockId);
    setFocusPolicy(Qt::NoFocus);
    // The builder receives a target still under construction: its controller, id and layout kind
    // are set, but the indicator is made only below.
    _child = builder ? builder(*this) : nullptr;
    reorderWrap(this, _child);
    _indicator = new ReorderIndicator(this);
}

SessionOrderTarget::~SessionOrderTarget()
{
    if (_area) {
        SessionDragActivity &activity = _area->activity();
        // The listener captures this target and must not outlive it.
        activity.removeListener(_listener);
        activity._targets.removeAll(QPointer<SessionOrderTarget>(this));
        if (activity._currentTarget == this)
            activity._currentTarget = nullptr;
    }
}

// Registers the target with its nearest area and, if the tile has moved to another, withdraws it
// from the old one first. Repeated calls within the same area do nothing.
void SessionOrderTarget::attach()
{
    SessionReorderArea *area = SessionReorderArea::of(this);
    if (area == _area)
        return;
    if (_area) {
        _area->activity().removeListener(_listener);
        _area->activity()._targets.removeAll(QPointer<SessionOrderTarget>(this));
        if (_area->activity()._currentTarget == this)
            _area->activity()._currentTarget = nullptr;
    }
    _area = area;
    if (_area) {
        _area->activity()._targets.append(this);
        _listener = _area->activity().addListener([this] { refreshIndicator(); });
    }
    refreshIndicator();
}

bool SessionOrderTarget::event(QEvent *event)
{
    // `ParentChange` reaches only the widget whose own parent changed. When an ancestor is placed
    // into the area, `Show` is what makes the target look again.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        attach();
    return QWidget::event(event);
}

StudyController *SessionOrderTarget::controller() const
{
    return _controller;
}

// Gives the target's global box as if no glide or preview displaced it. When none of its ancestors
// has a slot, its position on screen is used.
QRectF SessionOrderTarget::restingGlobalRect() const
{
    // The tile may be shown displaced by its queue slot (glide or preview): measure on the slot.
    for (const QWidget *tile = this; tile; tile = tile->parentWidget()) {
        const QWidget *container = tile->parentWidget();
        if (!container)
            break;
        for (QObject *child : container->children()) {
            const auto *slot = dynamic_cast<const QueueMotionSlot *>(child);
            if (!slot)
                continue;
            if (slot->tile() == tile) {
                // Slot and tile share a parent, and the slot marks where the tile rests. A target
                // at (8, 4) inside its tile, with the slot at (100, 200), rests at (108, 204).
                const QPoint inTile = tile == this ? QPoint() : mapTo(tile, QPoint(0, 0));
                return {QPointF(slot->mapToGlobal(QPoint(0, 0)) + inTile), QSizeF(size())};
            }
        }
    }
    return {QPointF(mapToGlobal(QPoint(0, 0))), QSizeF(size())};
}

SessionDropSide SessionOrderTarget::side(QPointF globalPos) const
{
    if (!isVisible() || width() <= 0 || height() <= 0)
        return SessionDropSide::none;
    const QRectF box = restingGlobalRect();
    // Left and top belong to the box, right and bottom do not, so tiles that touch do not both
    // claim the shared edge.
    if (globalPos.x() < box.left() || globalPos.x() >= box.right() || globalPos.y() < box.top()
        || globalPos.y() >= box.bottom())
        return SessionDropSide::none;
    const QPointF local = globalPos - box.topLeft();
    // The exact middle counts as before: in a tile 80 px high, y = 40 drops before it and y = 41
    // after it. Cards are split left and right instead.
    const bool after = _cards ? local.x() > box.width() / 2 : local.y() > box.height() / 2;
    return after ? SessionDropSide::after : SessionDropSide::before;
}

void SessionOrderTarget::show(SessionDropSide side)
{
    if (side == _shown)
        return;
    _shown = side;
    refreshIndicator();
}

void SessionOrderTarget::refreshIndicator()
{
    // This also runs on each publish of the activity and asks `accepts` again, so the indicator
    // goes when the drag ends or the queue changes.
    const bool shows = _area && _shown != SessionDropSide::none && _area->activity().current()
        && _area->activity().accepts(_area->activity().current(), _controller, _blockId);
    if (!shows) {
        _indicator->hide();
        return;
    }
    const bool before = _shown == SessionDropSide::before;
    _indicator->setObjectName(u"block-drop-"_s + _blockId + (before ? u"-before"_s : u"-after"_s));
    // Cards get a bar 3 px wide, at x = 197 for "after" in a card 200 px wide. The list gets a
    // marker without size on the upper or lower edge, since its tiles already make room.
    if (_cards)
        _indicator->setGeometry(before ? 0 : width() - 3, 0, 3, height());
    else
        _indicator->setGeometry(0, before ? 0 : height(), 0, 0);
    _indicator->raise();
    _indicator->show();
}

void SessionOrderTarget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The "after" place depends on the width or height, so a visible indicator has to follow the
    // new size.
    if (_indicator->isVisible())
        refreshIndicator();
}

void SessionOrderTarget::keyPressEvent(QKeyEvent *event)
{
    // The focus must be on `_focusNode` itself: keys that rise from other controls in the tile are
    // passed on, as are repeats from a held key.
    if (event->isAutoRepeat() || !(event->modifiers() & Qt::AltModifier) || !_focusNode
        || QApplication::focusWidget() != _focusNode || !_controller) {
        event->ignore();
        return;
    }
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        step = -1;
        break;
    case Qt::Key_Down:
    case Qt::Key_Right:
        step = 1;
        break;
    default:
        event->ignore();
        return;
    }
    // Accepted before the bounds are checked, so at either end of the queue the key does nothing
    // instead of travelling on to a parent.
    event->accept();
    const QStringList ids = blockOrder(_controller->state()->blocks());
    const qsizetype index = ids.indexOf(_blockId);
    if (index < 0 || index + step < 0 || index + step >= ids.size())
        return;
    // The neighbour is the target. For C in A B C, a step up gives B as target with `after` false,
    // hence A C B.
    move(_blockId, ids[index + step], step > 0, _controller->dataRevision(), ids);
}

// Asks the controller to place the block and offers to undo it; an empty result shows no notice.
// The arguments are copies, because the controller's notification can delete the target or the
// drag record they were read from.
void SessionOrderTarget::move(QString blockId, QString targetId, bool after, qint64 revision,
                              QStringList order)
{
    const QPointer<StudyController> controller = _controller;
    if (!controller)
        return;
    const QPointer<SessionOrderTarget> self(this);
    const std::optional<BlockOrderUndo> undo =
        controller->placeBlock(blockId, targetId, after, order, revision);
    // The controller's notification may have rebuilt the page, and this target with it.
    if (!undo || !self)
        return;
    // Looked up now, because this target may no longer exist when undo is pressed.
    const QPointer<TirNoticeHost> host = TirNoticeHost::of(this);
    showUndoNotice(this, kReorderMovedText, [controller, undo = *undo, revision, host] {
        // A refused undo is explained by a second notice. If the controller is gone, nothing is
        // said.
        if (!controller || controller->undoBlockShuffle(undo, revision))
            return;
        if (host)
            host->showNotice(kReorderStaleUndoText, {}, {}, kReorderStaleNoticeMs);
    });
}

// The drag row -----------------------------------------------------------------------------------

SessionDragRow::SessionDragRow(StudyController &controller, QString blockId, QString title, QColor color,
                               QWidget *child, Clock &clock, QWidget *parent)
    : QWidget(parent)
    , _controller(&controller)
    , _blockId(std::move(blockId))
    , _title(std::move(title))
    , _color(std::move(color))
    , _child(child)
    , _clock(clock)
{
    setObjectName(u"block-drag-"_s + _blockId);
    setCursor(Qt::OpenHandCursor);
    reorderWrap(this, child);
}

SessionDragRow::~SessionDragRow()
{
    if (_area) {
        // The listener goes first, so that the `cancel` below does not call into this
        // half-destroyed row.
        _area->activity().removeListener(_listener);
        if (_drag && _area->activity().current() == _drag)
            _area->activity().cancel();
    }
    // The ghost is a child of the area, so it would not go with the row.
    delete _ghost;
}

// Gives the row's record, made on first use. `dragStarted` replaces it, so a reference kept from
// an earlier drag no longer matches the current one.
const SessionBlockDragRef &SessionDragRow::drag()
{
    if (!_drag)
        _drag = std::make_shared<SessionBlockDrag>(
            SessionBlockDrag{.controller = _controller, .blockId = _blockId});
    return _drag;
}

double SessionDragRow::childOpacity() const
{
    return _fade && _fade->isEnabled() ? _fade->opacity() : 1.0;
}

// Called with the place of the press, not of the move that started the drag. Outside any area it
// does nothing, and the caller sees no current drag.
void SessionDragRow::dragStarted(QPointF globalPos)
{
    SessionReorderArea *area = SessionReorderArea::of(this);
    if (!area)
        return;
    if (_area != area) {
        if (_area)
            _area->activity().removeListener(_listener);
        _area = area;
        // Registered before `begin`, whose notification is what makes `activityChanged` create the
        // ghost.
        _listener = _area->activity().addListener([this] { activityChanged(); });
    }
    // A fresh record per drag: it carries the queue as this drag saw it.
    _drag =
        std::make_shared<SessionBlockDrag>(SessionBlockDrag{.controller = _controller, .blockId = _blockId});
    _sizeAtStart = _child && _child->width() > 0 ? _child->size() : QSize();
    // Keeps the grabbed point under the pointer: a press at (130, 210) on a child at (100, 200)
    // gives (30, 10), which `placeGhost` takes off the pointer again.
    _grabOffset = _child ? globalPos - QPointF(_child->mapToGlobal(QPoint(0, 0))) : QPointF();
    _lastPointer.reset();
    _area->activity().begin(_drag);
}

void SessionDragRow::dragMoved(QPointF globalPos)
{
    if (!_area)
        return;
    _lastPointer = globalPos;
    placeGhost();
    _area->activity().update(_drag, globalPos);
}

void SessionDragRow::dragEnded(QPointF globalPos)
{
    if (!_area)
        return;
    // The drop may rebuild the page and delete this row, so the call works on local copies, not on
    // members.
    const QPointer<SessionReorderArea> area = _area;
    const SessionBlockDragRef drag = _drag;
    // The last reported move comes before the release point, so the drop lands where the preview
    // last stood.
    area->activity().finish(drag, _lastPointer.value_or(globalPos));
}

void SessionDragRow::activityChanged()
{
    const bool current = _drag && _area && _area->activity().current() == _drag;
    // The activity notifies for each new preview too; the row acts only when its own drag begins
    // or ends.
    if (current == _current)
        return;
    _current = current;
    // The effect is made on the first drag and then kept, disabled, so rows that are never dragged
    // do not carry one.
    if (!_fade && _child) {
        _fade = new QGraphicsOpacityEffect(_child);
        _fade->setEnabled(false);
        _child->setGraphicsEffect(_fade);
        _fadeMotion = std::make_unique<SessionTween>(
            _clock,
            [this] {
                _fade->setOpacity(_fadeMotion->value());
                // At full opacity the effect is switched off and the child paints directly.
                _fade->setEnabled(_fadeMotion->value() < 1);
            },
            1);
    }
    // Starts from the opacity shown now, so a drag that ends during the fade turns back without a
    // jump. With reduced motion the duration is 0.
    if (_fadeMotion)
        _fadeMotion->run(_fadeMotion->value(), current ? kDraggedOpacity : 1.0,
                         reducedMotion() ? 0 : kFadeMs);
    if (current) {
        delete _ghost;
        // Made a child of the area, so that it can travel over the other tiles and is not clipped
        // to its row.
        _ghost = new ReorderGhost(_title, _color,
                                  _sizeAtStart.isValid() ? _sizeAtStart : kReorderGhostFallback, _area);
        placeGhost();
        _ghost->show();
        _ghost->raise();
    } else {
        delete _ghost;
    }
}

void SessionDragRow::placeGhost()
{
    if (!_ghost || !_area)
        return;
    // Before the first move there is no pointer yet. Row corner plus grab offset, less the same
    // offset, puts the ghost exactly on the row.
    const QPointF pointer = _lastPointer.value_or(QPointF(mapToGlobal(QPoint(0, 0))) + _grabOffset);
    _ghost->move(_area->mapFromGlobal((pointer - _grabOffset).toPoint()));
    // Raised on each move, since tiles may have been restacked or added meanwhile.
    _ghost->raise();
}

// Shifts and exclusion ------------------------------------------------------------------------------

SessionDragShift::SessionDragShift(SessionReorderArea &area, QString blockId, QueueMotionSlot &slot)
    : QObject(&slot)
    , _area(&area)
    , _blockId(std::move(blockId))
    , _slot(slot)
{
    // The slot is this object's parent and deletes it, so the slot reference held here does not
    // outlast the slot.
    _listener = area.activity().addListener([this] { apply(); });
}

SessionDragShift::~SessionDragShift()
{
    // The slot may outlive the area; then there is no activity left to leave.
    if (_area)
        _area->activity().removeListener(_listener);
}

void SessionDragShift::apply()
{
    // Replaces only the shift and hands the slot its own index back. When the drag ends, the
    // emptied preview arrives by the same path and the tile returns to its place.
    if (_area)
        _slot.setPlace(_slot.index(), _area->activity().shiftOf(_blockId));
}

ExcludeSessionDrag::ExcludeSessionDrag(QWidget *child, QWidget *parent)
    : QWidget(parent)
{
    // The wrapper has no behaviour of its own: `pointerEvent` recognises its type on the way up
    // from the pressed widget and starts no drag.
    reorderWrap(this, child);
}

} // namespace tirven
