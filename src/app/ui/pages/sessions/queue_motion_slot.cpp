/*
 * Shows a queue tile displaced from the slot that holds its place in the layout. Two tweens drive
 * the displacement: one eases the drag preview, the other a glide after a change of index.
 * setPlace() records where the tile was last shown, and settle() turns that into a glide offset
 * once the slot has its new position. Tween steps and the slot's own move, resize, show and hide
 * events end in showTile(), which adds both displacements to the slot's position.
 */
#include "ui/pages/sessions/queue_motion_slot.h"

#include "ui/kit/motion.h"

#include <QEvent>

namespace tirven {

namespace {

QEasingCurve queueGlideCurve()
{
    // easeInOutCubic
    return TirCurves::cubic(0.645, 0.045, 0.355, 1.0);
}

} // namespace

std::optional<QPointF> queueGlideStart(QPointF shownBefore, QPointF newPlace)
{
    const QPointF offset = shownBefore - newPlace;
    // Compares squared lengths, so 0.25 stands for half a pixel: an offset of (0.3, 0.3) gives
    // 0.18 and no glide, while (0, 0.5) gives 0.25 and glides.
    if (QPointF::dotProduct(offset, offset) < 0.25)
        return std::nullopt;
    return offset;
}

QPointF queueGlideShift(QPointF startOffset, double easedProgress)
{
    return startOffset * (1.0 - easedProgress);
}

QueueMotionSlot::QueueMotionSlot(QWidget *tile, int index, qreal shift, Clock &clock, QWidget *parent)
    : QWidget(parent)
    , _tile(tile)
    , _index(index)
    , _previewTo(shift)
    , _glide(
          clock, [this] { showTile(); }, 1)
    , _make(
          clock, [this] { showTile(); }, 1)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    if (_tile) {
        // The slot stands for the tile in the container's layout.
        setSizePolicy(_tile->sizePolicy());
        setMinimumSize(_tile->minimumSize());
        setMaximumSize(_tile->maximumSize());
        // The tile becomes the slot's sibling, so its geometry is in the same coordinates as the
        // slot's pos(). Reparenting hides a widget in Qt; showTile() makes it visible again.
        if (parent)
            _tile->setParent(parent);
        // The tile is not in the layout: when it asks for another size, the slot asks for it.
        _tile->installEventFilter(this);
    }
}

QueueMotionSlot::~QueueMotionSlot()
{
    // A sibling is not deleted with the slot, so the slot does it here. The QPointer is null if
    // the container destroyed the tile first, and deleting null does nothing.
    delete _tile;
}

QPointF QueueMotionSlot::glideShift() const
{
    return queueGlideShift(_glideOffset, ease(queueGlideCurve(), _glide.value()));
}

qreal QueueMotionSlot::preview() const
{
    return _previewStart + (_previewTo - _previewStart) * ease(TirCurves::easeOutCubic(), _make.value());
}

void QueueMotionSlot::setPlace(int index, qreal shift)
{
    if (index == _index) {
        if (shift == _previewTo)
            return;
        // A preview still moving continues from where it is.
        _previewStart = preview();
        _previewTo = shift;
        if (!reducedMotion()) {
            _make.run(0, 1, kPreviewMs);
            return;
        }
    } else {
        // Read before the preview fields are reset and while pos() is still the old place.
        // Including the current glide lets an interrupted one go on from where the tile is seen.
        if (!reducedMotion() && parentWidget())
            _remembered = QPointF(pos()) + glideShift() + QPointF(0, preview());
        _previewStart = 0;
        _previewTo = 0;
        _index = index;
        // The container lays the slots out again first; a slot that did not move settles here.
        QMetaObject::invokeMethod(
            this, [this] { settle(); }, Qt::QueuedConnection);
    }
    _make.set(1);
}

void QueueMotionSlot::settle()
{
    // Both the Move event and the queued call come here; the first one uses up the remembered
    // point and the other finds nothing to do.
    if (!_remembered)
        return;
    const QPointF before = *_remembered;
    _remembered.reset();
    if (const auto offset = queueGlideStart(before, QPointF(pos()))) {
        // At progress 0 the shift is the whole offset, so a tile last shown at y 200 whose new
        // place is y 120 starts 80 lower, where it was.
        _glideOffset = *offset;
        _glide.set(0);
        _glide.run(0, 1, kGlideMs);
    }
    showTile();
}

void QueueMotionSlot::showTile()
{
    if (!_tile)
        return;
    const QPointF at = QPointF(pos()) + glideShift() + QPointF(0, preview());
    _tile->setGeometry(QRect(at.toPoint(), size()));
    // isHidden() is the slot's own flag, so a hidden ancestor does not mark the tile as hidden.
    _tile->setVisible(!isHidden());
}

QSize QueueMotionSlot::sizeHint() const
{
    if (!_tile)
        return {};
    const QSize hint = _tile->sizeHint().isValid() ? _tile->sizeHint() : _tile->minimumSize();
    return hint.expandedTo(_tile->minimumSize()).boundedTo(_tile->maximumSize());
}

QSize QueueMotionSlot::minimumSizeHint() const
{
    return _tile ? _tile->minimumSizeHint() : QSize();
}

bool QueueMotionSlot::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _tile && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::eventFilter(watched, event);
}

bool QueueMotionSlot::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        if (_tile && parentWidget() && _tile->parentWidget() != parentWidget())
            _tile->setParent(parentWidget());
        showTile();
        break;
    case QEvent::Move:
        // Settling comes first so that the tile is placed with its glide offset, not at the bare
        // new position.
        settle();
        showTile();
        break;
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        showTile();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

} // namespace tirven
